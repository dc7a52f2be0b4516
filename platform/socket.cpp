/*
 * Provides blocking TCP over IPv4 with a time limit on connecting. A host goes through resolveIPv4
 * to dotted text, which tcpConnect turns into a descriptor that the caller owns and gives back
 * through closeSocket. Sending and receiving retry when a signal interrupts them but may move
 * fewer bytes than asked, so callers must loop. pollFor does the waiting for both the connect and
 * waitReadable.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zd {

namespace {

bool dottedOnly(const char* s) {
  for (; *s; ++s) {
    if (!((*s >= '0' && *s <= '9') || *s == '.')) return false;
  }
  return true;
}

int pollFor(int fd, short events, int seconds, int* err) {
  pollfd p{fd, events, 0};
  // The product is formed in 64 bits and then capped: 3000000 seconds is 3000000000 ms, too large
  // for poll's int, so the wait becomes 0x7fffffff ms.
  const long long ms = static_cast<long long>(seconds) * 1000;
  for (;;) {
    int rc = ::poll(&p, 1, ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms));
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) {
      *err = errno;
      return -1;
    }
    if (rc == 0) return 0;
    // Readable data, or a peer that hung up (its recv then says so).
    return (p.revents & (events | POLLHUP)) ? 1 : 2;
  }
}

}  // namespace

bool resolveIPv4(const char* host, char dotted[16]) {
  if (!host || !*host) return false;
  if (dottedOnly(host)) {
    if (std::strlen(host) > 15) return false;
    // The form is not checked here: "1.2.3" passes and is refused later by inet_pton in
    // tcpConnect, with EINVAL and stage 4.
    std::strcpy(dotted, host);
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return false;
  // The AF_INET hint restricts the results to IPv4, which makes this cast valid.
  auto* in = reinterpret_cast<sockaddr_in*>(res->ai_addr);
  bool ok = ::inet_ntop(AF_INET, &in->sin_addr, dotted, 16) != nullptr;
  ::freeaddrinfo(res);
  return ok;
}

int tcpConnect(const char* dotted, uint16_t port, int timeoutSeconds, int* err, int* stage) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (::inet_pton(AF_INET, dotted, &addr.sin_addr) != 1) {
    *err = EINVAL;
    *stage = 4;
    return -1;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *err = errno;
    *stage = 3;
    return -1;
  }
  // Non-blocking for the connection only, so it can be bounded in time.
  int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // EINPROGRESS is the normal answer of a non-blocking connect. An immediate success skips the
  // wait, and other errors go to the failure branch below.
  if (rc != 0 && errno == EINPROGRESS) {
    int w = pollFor(fd, POLLOUT, timeoutSeconds, err);
    // Both 1 and 2 go on from here, since being woken does not yet mean being connected; SO_ERROR
    // then tells the outcome.
    if (w <= 0) {
      if (w == 0) *err = ETIMEDOUT;
      ::close(fd);
      *stage = 4;
      return -1;
    }
    int soErr = 0;
    socklen_t len = sizeof soErr;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
    rc = soErr == 0 ? 0 : -1;
    // The failure branch below reads errno, so the socket's pending error is put there.
    errno = soErr;
  }
  if (rc != 0) {
    *err = errno;
    ::close(fd);
    *stage = 4;
    return -1;
  }
  ::fcntl(fd, F_SETFL, flags);
  // The original flags are back in place, so later sends and receives on the socket block.
  return fd;
}

int waitReadable(int fd, int seconds, int* err) { return pollFor(fd, POLLIN, seconds, err); }

long sendSome(int fd, const void* p, size_t n, int* err) {
  for (;;) {
    // With MSG_NOSIGNAL, sending to a peer that has closed gives EPIPE instead of a signal that
    // would end the process.
    ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) *err = errno;
    return static_cast<long>(r);
  }
}

long recvSome(int fd, void* p, size_t n, int* err) {
  for (;;) {
    ssize_t r = ::recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) *err = errno;
    return static_cast<long>(r);
  }
}

void closeSocket(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace zd
