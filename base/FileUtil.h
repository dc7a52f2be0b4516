// Whole-file helpers: test for a file, read a whole file, write a whole
// file (creating missing parent directories).  Only "/" separates
// directories.
#pragma once
#include <cstddef>
#include <memory>

#include "base/BinStr.h"
#include "platform/file.h"

// False for an empty path; otherwise whether a file or directory exists.
bool fileExists(const char* path);

// 0; 1 empty path; 2 cannot be opened (missing, a directory, not readable);
// 3 size unknown or too large for a BinStr; 4 no memory; 5 read error;
// 6 fewer bytes than the size.  out is unchanged on failure.
int readWholeFile(const char* path, BinStr& out);

// Replaces the file by exactly the bytes of data.  The bytes go to a new file
// beside the target that is renamed over it only once complete, so a failed
// write never damages the old file.  New files get mode 0600; a replaced
// file keeps its mode, and one that may not be written is not replaced.
// 0; 1 empty path; 3 cannot create and the path has 512 characters or more;
// 5 no directory part to create, or still cannot create (or put in place)
// the file after making its directories; 6 the write fails.
// tempPrefix names the new file beside the target (null: ".tmp-").
int writeWholeFile(const char* path, const BinStr& data, const char* tempPrefix = nullptr);

// The new version of a file, written piece by piece beside it and put in its
// place only by commit, so that the target holds either its old contents or
// all of the new ones: an object that goes without commit (a failed or
// abandoned write) removes what it wrote.  The file being replaced is only
// ever renamed over, never opened for writing.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile() { discard(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // 0; 1 empty path; 2 the target may not be written (a read-only file, a
  // directory); 3 the new file cannot be created (no such directory, no
  // right to write there); 4 no memory.  The directory is not made.
  int open(const char* target, const char* tempPrefix = nullptr);
  bool isOpen() const { return m_file.isOpen(); }
  // Appends n bytes; false when they could not all be written (a full
  // disk, the file size limit).
  bool write(const void* p, size_t n);
  // Flushes the new file to the device, gives it the old file's mode (a new
  // file keeps 0600) and renames it over the target.  0; 6 the flush fails;
  // 5 the rename fails.  On failure the new file is gone and the target as
  // it was.
  int commit();
  // Removes the new file (nothing when none is open).
  void discard();
  // The new file while open (read and write; a caller that reads back what
  // it wrote seeks first).
  zd::File& file() { return m_file; }

 private:
  std::unique_ptr<char[]> m_temp;
  std::unique_ptr<char[]> m_target;
  zd::File m_file;
};
