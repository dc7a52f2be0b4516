/*
 * Fills a buffer with kernel random octets, using getrandom first and the device file where that
 * call does not exist. Both loops carry on after short reads and interrupted calls.
 */
#include "platform/entropy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace zd {

namespace {

bool fromDevice(unsigned char* p, std::size_t n) {
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (n > 0) {
    ssize_t got = ::read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    // End of file fails as well; otherwise a zero count would loop forever.
    if (got <= 0) {
      ::close(fd);
      return false;
    }
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  ::close(fd);
  return true;
}

}  // namespace

bool osEntropy(void* out, std::size_t n) {
  unsigned char* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    ssize_t got = ::getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Only the octets still due are read from the device.
      return errno == ENOSYS && fromDevice(p, n);
    }
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace zd
