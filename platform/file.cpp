/*
 * Wraps descriptors and paths for code that reads and replaces whole files. A File owns one
 * descriptor and closes it when it goes or takes over another. To replace a file, a caller sizes a
 * buffer with tempPathSize, lets createBeside fill it and open the new file, writes and syncs,
 * then calls renameOver with that name. The other functions answer questions about paths, with
 * sameFile relying on placeOf for files that do not exist yet.
 */
#include "platform/file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zd {

File::~File() { close(); }

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the descriptor and lose it.
  if (this != &other) {
    close();
    m_fd = other.m_fd;
    other.m_fd = -1;
  }
  return *this;
}

void File::close() {
  if (m_fd >= 0) ::close(m_fd);
  // The reset makes a second close, such as the destructor's, do nothing. It also keeps a
  // descriptor number the system has since reused from being closed.
  m_fd = -1;
}

bool File::size(uint64_t* n) const {
  struct stat st;
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || st.st_size < 0) return false;
  *n = static_cast<uint64_t>(st.st_size);
  return true;
}

long long File::readAll(void* p, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(m_fd, static_cast<char*>(p) + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    // An error after some bytes were read still gives -1, and the partial count is lost. A count
    // below n therefore means end of file.
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<long long>(got);
}

bool File::seek(uint64_t offset) {
  // The range test comes before the cast, since a larger offset would turn negative as off_t.
  return m_fd >= 0 && offset <= static_cast<uint64_t>(INT64_MAX) &&
         ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool File::writeAll(const void* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::write(m_fd, static_cast<const char*>(p) + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    // A write that accepts nothing counts as failure, so the loop cannot spin without progress.
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

bool File::sync() { return m_fd >= 0 && ::fsync(m_fd) == 0; }

bool File::setMode(unsigned mode) { return m_fd >= 0 && ::fchmod(m_fd, mode) == 0; }

bool pathExists(const char* path) {
  struct stat st;
  return path && *path && ::stat(path, &st) == 0;
}

File openForRead(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return File();
  // The File takes the descriptor before the checks, so each return below closes it or hands it
  // on.
  File f(fd);
  struct stat st;
  // Asking the open descriptor instead of the path ensures that the file checked is the file
  // returned.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return File();
  return f;
}

namespace {
constexpr char kTempPrefix[] = ".tmp-";
// mkostemp requires the name to end in exactly these six characters and replaces them in place.
constexpr char kTempSuffix[] = "XXXXXX";
}

size_t tempPathSize(const char* target, const char* prefix) {
  // An upper bound that counts the whole target, not just its directory. For "a/b" and the default
  // prefix it gives 3 + 5 + 7 = 15, while "a/.tmp-XXXXXX" needs 14 with its terminator, which
  // sizeof includes.
  return std::strlen(target) + std::strlen(prefix ? prefix : kTempPrefix) + sizeof kTempSuffix;
}

File createBeside(const char* target, char* tempPath, const char* prefix) {
  if (!prefix) prefix = kTempPrefix;
  const char* slash = std::strrchr(target, '/');
  // The slash is kept in the length: "a/b" gives 2, and a target without a slash gives 0, which
  // leaves the name relative to the current directory.
  size_t dirLen = slash ? static_cast<size_t>(slash - target) + 1 : 0;
  size_t prefixLen = std::strlen(prefix);
  std::memcpy(tempPath, target, dirLen);
  std::memcpy(tempPath + dirLen, prefix, prefixLen);
  std::memcpy(tempPath + dirLen + prefixLen, kTempSuffix, sizeof kTempSuffix);
  int fd = ::mkostemp(tempPath, O_CLOEXEC);  // mode 0600
  return fd < 0 ? File() : File(fd);
}

bool writableOrAbsent(const char* path) {
  // No O_TRUNC and no O_CREAT: the probe changes nothing.  O_NONBLOCK keeps
  // a FIFO without reader from blocking.
  int fd = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  // ENOENT also arises when a directory of the path is missing, so true does not promise that the
  // file can be created.
  return errno == ENOENT;
}

// rename works only within one file system, which is why the new file is created in the target's
// own directory.
bool renameOver(const char* from, const char* to) { return ::rename(from, to) == 0; }

void removeFile(const char* path) { ::unlink(path); }

bool removeRegularFile(const char* path) {
  struct stat st;
  // unlink never takes a directory, and lstat sees a link as itself.
  return path && ::lstat(path, &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path) == 0;
}

int regularFileMode(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes
  // 0644.
  return static_cast<int>(st.st_mode & 07777);
}

namespace {

// The absolute place a path that does not exist yet names: the deepest
// directory of it that exists by its real path, the rest resolved by
// name.  Empty when the current directory cannot be had.
std::string placeOf(const char* path) {
  std::string full(path);
  if (full[0] != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return std::string();
    full = std::string(cwd) + "/" + full;
    std::free(cwd);
  }
  std::vector<std::string> parts;
  size_t from = 0;
  // from may equal the size, after a trailing slash or for an empty text; the part is then empty
  // and gets skipped.
  while (from <= full.size()) {
    size_t to = full.find('/', from);
    if (to == std::string::npos) to = full.size();
    const std::string part = full.substr(from, to - from);
    if (part == "..") {
      // ".." at the root has nothing to remove, so "/../a" resolves to "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    from = to + 1;
  }
  // The longest prefix that exists, by its real path.
  for (size_t keep = parts.size(); keep-- > 0;) {
    // keep starts one below the number of parts, so the last name is not looked up itself. For
    // /a/b/c where only /a exists, /a/b fails, then /a gives its real path and "/b/c" is appended.
    std::string prefix;
    for (size_t i = 0; i < keep; ++i) prefix += "/" + parts[i];
    if (prefix.empty()) prefix = "/";
    char* real = ::realpath(prefix.c_str(), nullptr);
    if (!real) continue;
    std::string place(real);
    std::free(real);
    // A real path of "/" already ends in the separator, so no second one is added.
    for (size_t i = keep; i < parts.size(); ++i) place += (place == "/" ? "" : "/") + parts[i];
    return place;
  }
  std::string place;
  for (const std::string& part : parts) place += "/" + part;
  return place;
}

}  // namespace

bool sameFile(const char* a, const char* b) {
  if (!a || !*a || !b || !*b) return false;
  struct stat sa, sb;
  const bool hasA = ::stat(a, &sa) == 0;
  const bool hasB = ::stat(b, &sb) == 0;
  // The inode number is unique only within a device, so both are compared. Hard links and symbolic
  // links to one file thus count as the same file.
  if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (hasA || hasB) return false;
  const std::string pa = placeOf(a);
  // Two places that could not be determined are both empty and must not pass as equal.
  return !pa.empty() && pa == placeOf(b);
}

bool makeDirectory(const char* path) { return ::mkdir(path, 0777) == 0 || errno == EEXIST; }

}  // namespace zd
