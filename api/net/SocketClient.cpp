/*
 * Wraps one blocking socket and turns its failures into return codes, with the reason text kept in
 * lastError. A successful connect comes first; send then writes the request, readHeader finds the
 * body's length and recvBody reads that many bytes. All receiving passes through recvWait, which
 * works against a deadline its caller fixes once.
 */
#include "api/net/SocketClient.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "api/ApiContext.h"
#include "base/ErrorTrail.h"
#include "platform/socket.h"

SocketClient::SocketClient() : s(-1), timeoutSeconds(0) {}

SocketClient::~SocketClient() { close(); }

void SocketClient::close() {
  zd::closeSocket(s);
  // The destructor closes again after an explicit close(); without the reset it could close a
  // descriptor number the system has since given to someone else.
  s = -1;
}

int SocketClient::connect(const char* host, unsigned short port) {
  close();
  if (!host || !*host) return 2;
  char dotted[16];
  if (!zd::resolveIPv4(host, dotted)) {
    lastError = zd::format(zd::api::ksc("Host Name(%s)에 대한 IP 주소를 찾는데 실패하였습니다.<socketlib> "
                                        "fnc=gethostbyname,code=0x%x").c_str(),
                           host, 0);
    return 2;
  }
  int err = 0, stage = 0;
  s = zd::tcpConnect(dotted, port, waitSeconds(), &err, &stage);
  if (s < 0) {
    lastError = zd::format(stage == 3 ? "<socketlib> fnc=socket,code=0x%x" : "<socketlib> fnc=connect,code=0x%x",
                           err);
    // The stage from tcpConnect is returned unchanged, so its numbers are part of this method's
    // result.
    return stage;
  }
  return 0;
}

int SocketClient::send(const BinStr& data) {
  const unsigned char* p = data.data();
  long left = data.getLength();
  // One call may take only part of the data: if 600 of 1000 bytes go, the next round sends the
  // other 400. A result of 0 counts as failure too, or the loop might never end.
  while (left > 0) {
    int err = 0;
    long n = zd::sendSome(s, p, static_cast<size_t>(left), &err);
    if (n <= 0) {
      lastError = zd::format("<socketlib> fnc=send,code=0x%x", err);
      return 1;
    }
    p += n;
    left -= n;
  }
  return 0;
}

int SocketClient::recvWait(int n, unsigned char* buf, const char* timeoutText, Deadline deadline) {
  int got = 0;
  while (got < n) {
    int err = 0;
    // What is left of the time-out for the whole head or body, so a peer
    // that trickles a byte at a time cannot hold the call beyond it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // waitReadable takes whole seconds, so the rest is rounded up: 300 ms becomes 1, where plain
    // division would give 0. The wait can therefore outlast the deadline, and the next line turns
    // data that came too late into a time-out.
    int w = left <= 0 ? 0 : zd::waitReadable(s, static_cast<int>((left + 999) / 1000), &err);
    if (w > 0 && Clock::now() >= deadline) w = 0;
    if (w < 0) {
      lastError = zd::format("<socketlib> fnc=select,code=0x%x", err);
      return 1;
    }
    if (w == 0) {
      lastError = timeoutText;
      return 256;
    }
    if (w == 2) {
      lastError = "FD_ISSET failed!!";
      return 1;
    }
    long r = zd::recvSome(s, buf + got, static_cast<size_t>(n - got), &err);
    if (r < 0) {
      lastError = zd::format("<socketlib> fnc=recv,code=0x%x", err);
      return 1;
    }
    // The peer closed before all n bytes came; a short body is a failure, not a partial result.
    if (r == 0) {
      lastError = "The connection closed...";
      return 1;
    }
    got += static_cast<int>(r);
  }
  return 0;
}

SocketClient::Deadline SocketClient::deadlineFromNow() const {
  return Clock::now() + std::chrono::seconds(waitSeconds());
}

int SocketClient::recvExact(int n, unsigned char* buf) {
  if (n < 1) return 0;
  // Each call starts a fresh deadline, which is why readHeader calls recvWait directly with one of
  // its own for all its bytes.
  return recvWait(n, buf, "Recieve Header TimeOut!!", deadlineFromNow());
}

int SocketClient::recvBody(int n, BinStr& out) {
  // Emptied before any check, so a refused or timed-out body does not leave an earlier answer in
  // out.
  out.clear();
  if (n < 1) return 0;
  // Tested before the buffer is sized, for callers whose n did not come from readHeader.
  if (n > kMaxContentLength) {
    lastError = zd::format("Content-Length %d is over the limit of %d", n, kMaxContentLength);
    return 1;
  }
  std::vector<unsigned char> buf;
  try {
    buf.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    lastError = "Memory allocation is failed.";
    return 1;
  }
  int rc = recvWait(n, buf.data(), "Receive Body TimeOut!!", deadlineFromNow());
  if (rc == 0 && out.setData(buf.data(), n) != 0) {
    lastError = "Memory allocation is failed.";
    return 1;
  }
  return rc;
}

int SocketClient::readHeader(int* contentLength, const char* terminator) {
  if (!terminator || !*terminator) terminator = "\r\n";
  // CR and LF are counted alike, so a blank line is 4 in a row for "\r\n" and 2 for "\n". The
  // terminator must match the peer: with "\n", a single "\r\n" would already end the header.
  const size_t endCount = 2 * std::strlen(terminator);
  std::string head;
  size_t lineEnds = 0;
  const Deadline deadline = deadlineFromNow();
  while (head.size() < 2047 && lineEnds < endCount) {
    unsigned char c;
    // One byte at a time, so nothing of the body is consumed past the blank line.
    int rc = recvWait(1, &c, "Recieve Header TimeOut!!", deadline);
    if (rc != 0) return rc;
    if (c == '\r' || c == '\n') {
      ++lineEnds;
      head += static_cast<char>(c);
    } else {
      lineEnds = 0;
      // Lower case lets the field name match however the peer writes it.
      head += static_cast<char>(std::tolower(c));
    }
  }
  const char kField[] = "content-length:";
  size_t at = head.find(kField);
  if (at == std::string::npos) {
    lastError = zd::api::ksc("응답 메시지에서 \"content-length:\" 문자열을 찾는데 실패하였습니다.");
    return 2;
  }
  // sizeof counts the NUL, hence 15 characters to skip, not 16.
  at += sizeof kField - 1;
  size_t end = head.find(terminator, at);
  if (end == std::string::npos) {
    lastError = zd::format(zd::api::ksc("응답 메시지에서 %s 문자열을 찾는데 실패하였습니다.").c_str(), terminator);
    return 3;
  }
  std::string digits = head.substr(at, end - at);
  // Blanks around the number are dropped: " 128" gives b 1 and e 3, so "128". A value of blanks
  // alone becomes empty and is refused below.
  size_t b = digits.find_first_not_of(" \t");
  size_t e = digits.find_last_not_of(" \t");
  digits = b == std::string::npos ? std::string() : digits.substr(b, e - b + 1);
  // Only a plain decimal number within the cap is a length: a negative, an
  // empty or an enormous one would have the body read go wrong.
  bool ok = !digits.empty() && digits.size() <= 9 && digits.find_first_not_of("0123456789") == std::string::npos;
  // Nine digits are at most 999999999, which fits even a 32-bit long, so strtol cannot overflow;
  // -1 sends refused text into the error branch.
  long v = ok ? std::strtol(digits.c_str(), nullptr, 10) : -1;
  if (v < 0 || v > kMaxContentLength) {
    lastError = zd::format("Content-Length \"%s\" is not a length from 0 to %d", digits.c_str(),
                           kMaxContentLength);
    return 4;
  }
  *contentLength = static_cast<int>(v);
  return 0;
}
