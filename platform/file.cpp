#include "platform/file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zd {

File::~File() { close(); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    m_fd = other.m_fd;
    other.m_fd = -1;
  }
  return *this;
}

void File::close() {
  if (m_fd >= 0) ::close(m_fd);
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
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<long long>(got);
}

bool File::seek(uint64_t offset) {
  return m_fd >= 0 && offset <= static_cast<uint64_t>(INT64_MAX) &&
         ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool File::writeAll(const void* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::write(m_fd, static_cast<const char*>(p) + done, n - done);
    if (r < 0 && errno == EINTR) continue;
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
  File f(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return File();
  return f;
}

namespace {
constexpr char kTempPrefix[] = ".tmp-";
constexpr char kTempSuffix[] = "XXXXXX";
}

size_t tempPathSize(const char* target, const char* prefix) {
  return std::strlen(target) + std::strlen(prefix ? prefix : kTempPrefix) + sizeof kTempSuffix;
}

File createBeside(const char* target, char* tempPath, const char* prefix) {
  if (!prefix) prefix = kTempPrefix;
  const char* slash = std::strrchr(target, '/');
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
  return errno == ENOENT;
}

bool renameOver(const char* from, const char* to) { return ::rename(from, to) == 0; }

void removeFile(const char* path) { ::unlink(path); }

int regularFileMode(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

bool makeDirectory(const char* path) { return ::mkdir(path, 0777) == 0 || errno == EEXIST; }

}  // namespace zd
