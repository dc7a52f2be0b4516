// The socket client against real peers on loopback: a small Python server
// for the answers no real server gives, and `openssl ocsp -port` as a real
// HTTP/1.0 peer.
#include <gtest/gtest.h>

#include <chrono>

#include <string>

#include "api/net/SocketClient.h"
#include "common/peer.h"
#include "common/testutil.h"

namespace {

class SocketClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    peer_ = new zdtest::PeerProcess({"python3", ZD_SOURCE_DIR "/tests/api/net/http_peer.py"});
    port_ = std::atoi(peer_->readLine().c_str());
  }
  static void TearDownTestSuite() {
    delete peer_;
    peer_ = nullptr;
  }

  // One exchange: a POST of body to path; the header's code, and the body.
  static int exchange(SocketClient& c, const std::string& path, const std::string& body, int* length,
                      BinStr* out) {
    if (c.connect("127.0.0.1", static_cast<unsigned short>(port_)) != 0) return -1;
    std::string req = "POST " + path + " HTTP/1.0\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body;
    if (c.send(BinStr(req.data(), static_cast<int>(req.size()))) != 0) return -2;
    int rc = c.readHeader(length, "\r\n");
    if (rc != 0) return rc;
    return out ? c.recvBody(*length, *out) : 0;
  }

  static zdtest::PeerProcess* peer_;
  static int port_;
};

zdtest::PeerProcess* SocketClientTest::peer_ = nullptr;
int SocketClientTest::port_ = 0;

}  // namespace

TEST_F(SocketClientTest, PostAndReadTheBody) {
  ASSERT_GT(port_, 0);
  SocketClient c;
  c.setTimeout(5);
  std::string body(70000, 'q');
  body[0] = 0;  // bytes, not text
  int len = 0;
  BinStr out;
  ASSERT_EQ(exchange(c, "/echo", body, &len, &out), 0) << c.getErrorMessage().c_str();
  EXPECT_EQ(len, 70000);
  EXPECT_EQ(std::string(out.c_str(), out.getLength()), body);
  // The field in capitals without a blank before the digits.
  SocketClient d;
  ASSERT_EQ(exchange(d, "/caps", "", &len, &out), 0);
  EXPECT_EQ(len, 12);
  EXPECT_EQ(std::string(out.c_str(), out.getLength()), "hello world!");
  // A host name is resolved.
  SocketClient e;
  EXPECT_EQ(e.connect("localhost", static_cast<unsigned short>(port_)), 0);
}

TEST_F(SocketClientTest, BadAnswers) {
  struct Case {
    const char* path;
    int rc;
    const char* text;  // the start of the error text
  };
  const Case cases[] = {
      {"/nolength", 2, nullptr},
      {"/negative", 4, "Content-Length \"-5\""},
      {"/huge", 4, "Content-Length \"16777217\""},
      {"/halfbody", 1, "The connection closed..."},
  };
  for (const auto& k : cases) {
    SocketClient c;
    c.setTimeout(5);
    int len = -1;
    BinStr out;
    EXPECT_EQ(exchange(c, k.path, "x", &len, &out), k.rc) << k.path;
    if (k.text) {
      EXPECT_EQ(std::string(c.getErrorMessage().c_str()).rfind(k.text, 0), 0u) << c.getErrorMessage().c_str();
    }
  }
  SocketClient c;
  BinStr out;
  EXPECT_EQ(c.recvBody(SocketClient::kMaxContentLength + 1, out), 1);
}

TEST_F(SocketClientTest, TimeOutsAndRefusals) {
  SocketClient c;
  c.setTimeout(1);
  int len = 0;
  EXPECT_EQ(exchange(c, "/silent", "x", &len, nullptr), 256);
  EXPECT_STREQ(c.getErrorMessage().c_str(), "Recieve Header TimeOut!!");
  // A peer sending one byte well within each wait is still bounded by the
  // time-out for the whole header.
  SocketClient t;
  t.setTimeout(2);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(exchange(t, "/trickle", "x", &len, nullptr), 256);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  // Nothing listens on a port that was just free.
  SocketClient d;
  d.setTimeout(2);
  int port = zdtest::freePort();
  EXPECT_EQ(d.connect("127.0.0.1", static_cast<unsigned short>(port)), 4);
  EXPECT_EQ(std::string(d.getErrorMessage().c_str()).rfind("<socketlib> fnc=connect,code=0x", 0), 0u);
  EXPECT_EQ(d.connect("no-such-host.invalid", 80), 2);
  EXPECT_EQ(d.connect("", 80), 2);
  EXPECT_EQ(d.connect(nullptr, 80), 2);
}

// openssl's OCSP responder is a real HTTP/1.0 server; the request is one
// openssl made, the answer a signed OCSP response.
TEST_F(SocketClientTest, OpensslResponderAnswers) {
  std::string dir = zdtest::scratchDir();
  zdtest::openssl("req -x509 -newkey rsa:2048 -nodes -subj /CN=ocsp-ca -days 2 -keyout " + dir + "/ca.key -out " + dir +
                  "/ca.pem");
  zdtest::openssl("ocsp -issuer " + dir + "/ca.pem -serial 7 -no_nonce -reqout " + dir + "/req.der");
  zdtest::writeFile(dir + "/index.txt", {});
  int port = zdtest::freePort();
  zdtest::PeerProcess ocsp({"openssl", "ocsp", "-port", std::to_string(port), "-index", dir + "/index.txt", "-CA",
                            dir + "/ca.pem", "-rsigner", dir + "/ca.pem", "-rkey", dir + "/ca.key"});
  ASSERT_TRUE(ocsp.waitForLine("ACCEPT"));
  zdtest::Bytes der = zdtest::readFile(dir + "/req.der");
  SocketClient c;
  c.setTimeout(10);
  ASSERT_EQ(c.connect("127.0.0.1", static_cast<unsigned short>(port)), 0);
  std::string req = "POST / HTTP/1.0\r\nContent-Type: application/ocsp-request\r\nContent-Length: " +
                    std::to_string(der.size()) + "\r\n\r\n" + std::string(der.begin(), der.end());
  ASSERT_EQ(c.send(BinStr(req.data(), static_cast<int>(req.size()))), 0);
  int len = 0;
  ASSERT_EQ(c.readHeader(&len, "\r\n"), 0) << c.getErrorMessage().c_str();
  BinStr body;
  ASSERT_EQ(c.recvBody(len, body), 0);
  ASSERT_GT(len, 100);
  // A successful OCSPResponse of the basic type (the serial is unknown to
  // the index, which is a status inside it).
  zdtest::writeFile(dir + "/resp.der", zdtest::Bytes(body.data(), body.data() + body.getLength()));
  std::string text = zdtest::openssl("ocsp -respin " + dir + "/resp.der -resp_text -noverify");
  EXPECT_NE(text.find("OCSP Response Status: successful"), std::string::npos) << text;
}
