// The file services of the operating system, as the whole-file helpers need
// them: open, size, read and write whole buffers, directories, and the
// create-beside-then-rename step that replaces a file without ever leaving
// it half written.  Paths are byte strings; "/" alone separates directories.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zd {

// An open file descriptor, closed when the object goes.
class File {
 public:
  File() = default;
  explicit File(int fd) : m_fd(fd) {}
  ~File();
  File(File&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool isOpen() const { return m_fd >= 0; }
  // Size of the open file; false when it cannot be obtained.
  bool size(uint64_t* n) const;
  // Reads until n bytes or the end of the file; the count, or -1 on error.
  long long readAll(void* p, size_t n);
  // Moves the read and write position to offset bytes from the start.
  bool seek(uint64_t offset);
  // Writes all n bytes; false on error or a short write.
  bool writeAll(const void* p, size_t n);
  // Flushes to the device; false on error.
  bool sync();
  bool setMode(unsigned mode);
  void close();

 private:
  int m_fd = -1;
};

// True when the path names an existing file or directory.
bool pathExists(const char* path);
// Opens an existing regular file for reading (a directory is refused).
File openForRead(const char* path);
// Creates a uniquely named new file, mode 0600, in the directory of target
// (the current directory when target has no "/"); its name goes to tempPath,
// which holds at least tempPathSize(target) bytes.
// prefix names the new file (before its six random characters); null: ".tmp-".
File createBeside(const char* target, char* tempPath, const char* prefix = nullptr);
size_t tempPathSize(const char* target, const char* prefix = nullptr);
// False when the path names something that cannot be opened for writing
// (a read-only file, a directory, a name too long); true when it can be, or
// when nothing is there yet.  A replacement by rename needs no write access
// to the old file, so writers ask this first.
bool writableOrAbsent(const char* path);
// Atomically puts `from` in the place of `to`.
bool renameOver(const char* from, const char* to);
void removeFile(const char* path);
// Removes the path only when it is a regular file (not a directory, a link
// or a device); false otherwise or when the removal fails.
bool removeRegularFile(const char* path);
// Permission bits of an existing regular file, or -1.
int regularFileMode(const char* path);
// Whether two paths name one file: by device and inode where both exist;
// where neither does, by the place they name once written (the real path
// of the nearest existing directory, then the rest with "." and ".."
// resolved).  False when either is empty, or only one exists.
bool sameFile(const char* a, const char* b);
// Creates one directory; an existing one is no failure to the caller, who
// simply goes on.
bool makeDirectory(const char* path);

}  // namespace zd
