// The blocking TCP client under the library's HTTP/1.0 exchanges (OCSP, the
// validation server, the time-stamp authority): connect, send a request
// whole, read the response header for its Content-Length and then exactly
// that many body bytes.  The time-out bounds the whole header and, again,
// the whole body, not each read.
// One object serves one exchange; 256 from any call means a time-out.
#pragma once

#include <chrono>

#include "base/BinStr.h"

class SocketClient {
 public:
  // The largest body a response may announce.
  static constexpr int kMaxContentLength = 16 * 1024 * 1024;

  SocketClient();
  virtual ~SocketClient();

  // Seconds a connection, a whole header or a whole body may take; 0 or
  // less means 600.
  void setTimeout(int seconds) { timeoutSeconds = seconds; }
  // 0 connected; 2 the host does not resolve; 3 no socket; 4 the connection
  // was refused or not made in time.
  int connect(const char* host, unsigned short port);
  // 0, or 1 when the peer does not take the bytes.
  int send(const BinStr& data);
  // Reads the header up to the blank line after it (at most 2047 bytes) and
  // takes its Content-Length: 0; 2 no "content-length:"; 3 no terminator
  // after it; 4 a length that is not a number from 0 to kMaxContentLength;
  // otherwise the code of the read that failed (256: time-out).
  int readHeader(int* contentLength, const char* terminator);
  // Exactly n bytes (n below 1: none) within the time-out: 0; 1 failure or
  // peer closed; 256.
  int recvBody(int n, BinStr& out);
  int recvExact(int n, unsigned char* buf);
  void close();
  BinStr& getErrorMessage() { return lastError; }

 private:
  using Clock = std::chrono::steady_clock;
  using Deadline = Clock::time_point;
  int recvWait(int n, unsigned char* buf, const char* timeoutText, Deadline deadline);
  Deadline deadlineFromNow() const;
  int waitSeconds() const { return timeoutSeconds > 0 ? timeoutSeconds : 600; }

  int s;
  BinStr lastError;
  int timeoutSeconds;
};
