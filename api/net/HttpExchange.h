// One HTTP/1.0 POST over SocketClient for the library's services (the
// time-stamp authority, OCSP, the validation server): the request line, the
// headers and the body written as each peer expects them, then the body of
// the answer its header announces.
#pragma once
#include <initializer_list>

#include "api/ApiContext.h"

struct HttpHeader {
  const char* name;
  BinStr value;
};

struct HttpRequest {
  const char* path;  // as it stands in the request line
  // "\r\n", or "\n" for a peer that reads and writes bare line feeds
  // (requests and answers alike).
  const char* eol;
  std::initializer_list<HttpHeader> headers;
  const BinStr& body;
};

// What the caller answers for each way the exchange fails.  The texts are
// UTF-8 formats: connectText takes the host (%s), the port (%d) and the
// socket's reason (%s); sendText and receiveText the reason alone.  A
// server that does not answer in time is 1008 "<server>의 응답메시지 수신
// 실패(<reason>)".
struct HttpFailures {
  const char* server;
  int connect;
  const char* connectText;
  int send;
  const char* sendText;
  int receive;
  const char* receiveText;
};

// Sends request to host:port and leaves the answer's body in responseOut.
// A port outside 1..65535 is a failure to connect, never another port.
// timeoutSeconds as SocketClient::setTimeout.  0, or the caller's code
// recorded in the context.
int HttpExchange(TAVO_CTX* ctx, const char* funcName, const char* host, int port, int timeoutSeconds,
                 const HttpRequest& request, const HttpFailures& failures, BinStr& responseOut);
