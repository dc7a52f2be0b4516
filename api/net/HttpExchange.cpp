/*
 * Runs one exchange on a local SocketClient: the request is built whole in memory, then connect,
 * send, readHeader and recvBody follow in that order. The first step that fails ends it with the
 * caller's code for that step, and the destructor closes the socket on those early returns.
 */
#include "api/net/HttpExchange.h"

#include "api/net/SocketClient.h"

using namespace zd::api;

int HttpExchange(TAVO_CTX* ctx, const char* funcName, const char* host, int port, int timeoutSeconds,
                 const HttpRequest& request, const HttpFailures& failures, BinStr& responseOut) {
  BinStr http("POST ");
  http += request.path;
  http += " HTTP/1.0";
  http += request.eol;
  // No Content-Length is added here; the caller's headers carry it.
  for (const HttpHeader& header : request.headers) {
    http += header.name;
    http += ": ";
    http += header.value;
    http += request.eol;
  }
  http += request.eol;
  http += request.body;

  SocketClient s;
  s.setTimeout(timeoutSeconds);
  // The range is tested before the cast, which would turn 65616 into port 80.
  if (port < 1 || port > 65535 || s.connect(host, static_cast<unsigned short>(port)) != 0) {
    return failf(ctx, failures.connect, funcName, failures.connectText, host, port, s.getErrorMessage().c_str());
  }
  if (s.send(http) != 0) return failf(ctx, failures.send, funcName, failures.sendText, s.getErrorMessage().c_str());
  int length = 0;
  int rc = s.readHeader(&length, request.eol);
  if (rc == 0) rc = s.recvBody(length, responseOut);
  if (rc == 256) {
    return failf(ctx, 1008, funcName, "%s의 응답메시지 수신 실패(%s)", ksc(failures.server).c_str(),
                 s.getErrorMessage().c_str());
  }
  if (rc != 0) return failf(ctx, failures.receive, funcName, failures.receiveText, s.getErrorMessage().c_str());
  s.close();
  return 0;
}
