// The one HTTP exchange under the time-stamp, OCSP and validation-server
// clients, against the loopback peer of the socket tests.
#include <gtest/gtest.h>

#include <string>

#include "api/net/HttpExchange.h"
#include "base/Format.h"
#include "common/peer.h"
#include "tests/api/api_ctx.h"

namespace {

const HttpFailures kFailures = {"시험 서버", 7001, "connect %s:%d %s", 7002, "send %s", 7003, "receive %s"};

int post(Ctx& ctx, int port, const char* path, const BinStr& body, BinStr& out) {
  const HttpRequest request = {path,
                               "\r\n",
                               {{"Content-Type", "application/octet-stream"},
                                {"Content-Length", zd::format("%d", body.getLength())}},
                               body};
  return HttpExchange(ctx.p, "exchange", "127.0.0.1", port, 5, request, kFailures, out);
}

}  // namespace

TEST(HttpExchange, AnswersAndFailures) {
  zdtest::PeerProcess peer({"python3", ZD_SOURCE_DIR "/tests/api/net/http_peer.py"});
  const int port = std::atoi(peer.readLine().c_str());
  ASSERT_GT(port, 0);
  Ctx ctx;
  const BinStr body("\0body bytes", 11);
  BinStr out;
  ASSERT_EQ(post(ctx, port, "/echo", body, out), 0) << ctx.err();
  EXPECT_EQ(out, body);
  // The caller's code for an answer that breaks off.
  EXPECT_EQ(post(ctx, port, "/halfbody", body, out), 7003);
  EXPECT_EQ(ctx.err(), "[exchange] receive The connection closed...");
  // A port outside 1..65535 is no connection, never a connection to the
  // port it would wrap to.
  for (int bad : {0, -1, 65536, 65536 + port}) {
    EXPECT_EQ(post(ctx, bad, "/echo", body, out), 7001) << bad;
    EXPECT_EQ(ctx.err(), "[exchange] connect 127.0.0.1:" + std::to_string(bad) + " ");
  }
}
