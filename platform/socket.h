// The TCP services of the operating system as the library's HTTP/1.0
// clients need them: IPv4 name resolution, a connect bounded in time,
// readiness waits in whole seconds, sends that never raise SIGPIPE.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zd {

// The dotted IPv4 text of host: unchanged when it is made of digits and "."
// only, otherwise the first IPv4 address the resolver gives.  False when it
// does not resolve.
bool resolveIPv4(const char* host, char dotted[16]);

// A connected TCP socket to ip:port, or -1 with *err the system's error.
// stage tells where it failed: 3 no socket, 4 the connection (refused, or
// not made within timeoutSeconds).
int tcpConnect(const char* dotted, uint16_t port, int timeoutSeconds, int* err, int* stage);

// 1 readable (or hung up), 0 the wait expired, -1 the wait failed (*err
// set), 2 woken for something else (an error condition).
int waitReadable(int fd, int seconds, int* err);
// Bytes sent or received, or -1 (*err set); 0 from receiving: the peer closed.
long sendSome(int fd, const void* p, size_t n, int* err);
long recvSome(int fd, void* p, size_t n, int* err);
void closeSocket(int fd);

}  // namespace zd
