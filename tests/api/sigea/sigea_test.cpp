// Challenge-response authentication between two processes, a server and a
// client, exchanging the challenge and the response over a pipe; the
// client's signature checked independently by `openssl dgst -verify` over
// Ra || Rb || "client", the messages' layout by a TLV walk of the test's
// own, and the refusals with their codes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "pkix/keys/key_material.h"
#include "process/common/cert_der.h"
#include "tests/api/api_ctx.h"
#include "tests/api/cms/cms_fixture.h"

namespace {

using zdtest::Bytes;
using zdtest::cat;
using zdtest::hex;
using zdtest::tlv;

using zdtest::Bin;

// The components of a DER SEQUENCE as TLVs (definite lengths only).
std::vector<Bytes> components(const Bytes& der) {
  auto header = [&](size_t at, size_t& len) {
    size_t n = der.at(at + 1), hdr = 2;
    if (n & 0x80) {
      const size_t k = n & 0x7f;
      n = 0;
      for (size_t i = 0; i < k; ++i) n = n << 8 | der.at(at + 2 + i);
      hdr += k;
    }
    len = n;
    return hdr;
  };
  std::vector<Bytes> out;
  size_t len = 0;
  size_t at = header(0, len);
  while (at < der.size()) {
    size_t n = 0;
    const size_t hdr = header(at, n);
    out.emplace_back(der.begin() + static_cast<long>(at), der.begin() + static_cast<long>(at + hdr + n));
    at += hdr + n;
  }
  return out;
}

Bytes contents(const Bytes& tlvBytes) {
  size_t hdr = 2;
  if (tlvBytes.at(1) & 0x80) hdr += tlvBytes[1] & 0x7f;
  return Bytes(tlvBytes.begin() + static_cast<long>(hdr), tlvBytes.end());
}

// A certificate for a KCDSA key, assembled by hand (no keyUsage: signing is
// allowed); the exports read its key, never its own signature.
Bytes kcdsaCert(const zdtest::KeyMaterial& key) {
  const Bytes name = tlv(0x30, tlv(0x31, tlv(0x30, cat({zdtest::oidDer("2.5.4.3"), tlv(0x0C, zdtest::bytes("KCDSA client"))}))));
  const Bytes alg = tlv(0x30, zdtest::oidDer("1.2.410.200004.1.8"));
  const Bytes tbs = tlv(0x30, cat({hex("a003020102"), hex("020205a1"), alg, name,
                                   tlv(0x30, cat({tlv(0x17, zdtest::bytes("260101000000Z")),
                                                  tlv(0x17, zdtest::bytes("360101000000Z"))})),
                                   name, key.spki}));
  return tlv(0x30, cat({tbs, alg, tlv(0x03, hex("003006020101020101"))}));
}

bool writeMsg(int fd, const Bytes& m) {
  const uint32_t n = static_cast<uint32_t>(m.size());
  return write(fd, &n, sizeof n) == sizeof n && write(fd, m.data(), n) == static_cast<ssize_t>(n);
}

bool readMsg(int fd, Bytes& m) {
  uint32_t n = 0;
  if (read(fd, &n, sizeof n) != sizeof n || n > (1u << 20)) return false;
  m.resize(n);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = read(fd, m.data() + got, n - got);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// The client in a process of its own: reads a challenge from `in`, answers
// on `out` with a response made by its own context, as long as challenges
// come.  Exits 0 when every response was made.
[[noreturn]] void client(int in, int out, const Bytes& cert, const Bytes& key) {
  TAVO_CTX* ctx = nullptr;
  int status = TAVO_API_Init(&ctx, "/tmp/work/");
  Bytes challenge;
  while (status == 0 && readMsg(in, challenge)) {
    TAVO_BINSTR c{}, k{}, ch{}, resp{};
    TAVO_BINSTR_SetData(cert.data(), static_cast<int>(cert.size()), &c);
    TAVO_BINSTR_SetData(key.data(), static_cast<int>(key.size()), &k);
    TAVO_BINSTR_SetData(challenge.data(), static_cast<int>(challenge.size()), &ch);
    status = TAVO_SIGEA_MakeResponse(ctx, &ch, &c, &k, &resp);
    if (status == 0 && !writeMsg(out, Bytes(resp.pData, resp.pData + resp.nDataLen))) status = -1;
    TAVO_BINSTR_Delete(&c);
    TAVO_BINSTR_Delete(&k);
    TAVO_BINSTR_Delete(&ch);
    TAVO_BINSTR_Delete(&resp);
  }
  TAVO_API_Finish(&ctx);
  _exit(status == 0 ? 0 : 1);
}

// A client process for one key; ask() sends a challenge and waits for the
// response.
class ClientProcess {
 public:
  ClientProcess(const Bytes& cert, const Bytes& key) {
    int toClient[2], fromClient[2];
    EXPECT_EQ(pipe(toClient), 0);
    EXPECT_EQ(pipe(fromClient), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(toClient[1]);
      close(fromClient[0]);
      client(toClient[0], fromClient[1], cert, key);
    }
    close(toClient[0]);
    close(fromClient[1]);
    out_ = toClient[1];
    in_ = fromClient[0];
  }
  ~ClientProcess() {
    close(out_);
    close(in_);
    int status = 0;
    waitpid(pid_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the client failed";
  }
  Bytes ask(const Bytes& challenge) {
    Bytes response;
    EXPECT_TRUE(writeMsg(out_, challenge));
    EXPECT_TRUE(readMsg(in_, response));
    return response;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
};

Bytes makeChallenge(Ctx& c) {
  Bin ch;
  EXPECT_EQ(TAVO_SIGEA_MakeChallenge(c.p, ch.p()), 0) << c.err();
  return ch.bytes();
}

int verify(Ctx& c, const Bytes& response, const Bytes& challenge, Bytes* cert = nullptr) {
  Bin r(response), ch(challenge), out;
  const int rc = TAVO_SIGEA_VerifyResponse(c.p, r.p(), ch.p(), out.p());
  if (cert) *cert = out.bytes();
  if (rc != 0) {
    EXPECT_EQ(out.b.pData, nullptr) << "nothing written on failure";
  }
  return rc;
}

bool failedWith(Ctx& c, int rc, int code, const char* fn, const char* text, bool trail) {
  const std::string err = c.err();
  const std::string head = "[" + std::string(fn) + "] " + zdtest::cp949(text);
  EXPECT_EQ(rc, code) << err;
  EXPECT_EQ(err.compare(0, head.size(), head), 0) << err;
  EXPECT_EQ(err.find("<radavude>") != std::string::npos, trail) << err;
  return rc == code;
}

TEST(Sigea, ChallengesAreTwentyBytesAndDiffer) {
  Ctx c;
  const Bytes a = makeChallenge(c), b = makeChallenge(c);
  ASSERT_EQ(a.size(), 20u);
  EXPECT_EQ(Bytes(a.begin(), a.begin() + 4), hex("30 12 04 10"));
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), hex("30 12 04 10"));
  EXPECT_NE(a, b);
}

// Server here, client in a child process: an RSA and a KCDSA signer.  The
// RSA signature is checked by openssl as well.
TEST(Sigea, ServerAndClientInTwoProcesses) {
  const cmstest::Fixture& f = cmstest::fixture();
  zdtest::KeyMaterial kcdsa = zdtest::opensslKey("kcdsa:1024");
  kcdsa.cert = kcdsaCert(kcdsa);
  struct Signer {
    const char* name;
    Bytes cert, key;
    const char* algOid;  // the response's signature algorithm, SHA-1 with the key's
    std::string pubPem;  // for openssl; empty for KCDSA
  } signers[] = {
      {"rsa", f.signer1.cert, f.signer1.pkcs8, "1.2.840.113549.1.1.5", f.signer1.keyPem},
      {"kcdsa", kcdsa.cert, kcdsa.pkcs8, "1.2.410.200004.1.9", ""},
  };
  for (const Signer& s : signers) {
    SCOPED_TRACE(s.name);
    Ctx server;
    ClientProcess clientProcess(s.cert, s.key);
    const Bytes challenge = makeChallenge(server);
    const Bytes response = clientProcess.ask(challenge);
    Bytes clientCert;
    ASSERT_EQ(verify(server, response, challenge, &clientCert), 0) << server.err();
    EXPECT_EQ(clientCert, s.cert);

    // The layout, by the test's own reading.
    const std::vector<Bytes> parts = components(response);
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0][0], 0x04);
    const Bytes ra = contents(parts[0]);
    EXPECT_EQ(ra.size(), 16u);
    EXPECT_EQ(parts[1], tlv(0x04, zdtest::bytes("client")));
    const Bytes algOid = zdtest::oidDer(s.algOid);
    const Bytes algBody = contents(parts[2]);
    EXPECT_EQ(Bytes(algBody.begin(), algBody.begin() + static_cast<long>(algOid.size())), algOid);
    EXPECT_EQ(parts[3][0], 0x03);
    EXPECT_EQ(contents(parts[3])[0], 0x00) << "no unused bits";
    EXPECT_EQ(parts[4], s.cert);

    // Ra || Rb || "client" under openssl's verification.
    if (!s.pubPem.empty()) {
      const Bytes rb = contents(components(challenge)[0]);
      const Bytes sig = contents(parts[3]);
      const std::string data = zdtest::scratchPath("sigea.data", cat({ra, rb, zdtest::bytes("client")}));
      const std::string sigPath = zdtest::scratchPath("sigea.sig", Bytes(sig.begin() + 1, sig.end()));
      const std::string pub = zdtest::scratchDir() + "/sigea.pub";
      zdtest::openssl("pkey -in " + zdtest::shellQuote(s.pubPem) + " -pubout -out " + zdtest::shellQuote(pub));
      const std::string out = zdtest::openssl("dgst -sha1 -verify " + zdtest::shellQuote(pub) + " -signature " +
                                              zdtest::shellQuote(sigPath) + " " + zdtest::shellQuote(data));
      EXPECT_NE(out.find("Verified OK"), std::string::npos) << out;
    }

    // A response verifies only against its own challenge: a replay for a
    // new challenge fails.
    const Bytes next = makeChallenge(server);
    EXPECT_TRUE(failedWith(server, verify(server, response, next), 1810, "TAVO_SIGEA_VerifyResponse",
                           "서명값을 검증하는데 실패하였습니다.", false));
    // The same client answers the new one.
    EXPECT_EQ(verify(server, clientProcess.ask(next), next), 0) << server.err();
  }
}

// Refusals: another signer's key under this certificate, a certificate
// that does not allow signing, an encrypted key, malformed challenges and
// responses.
TEST(Sigea, RefusalsWithTheirCodes) {
  const cmstest::Fixture& f = cmstest::fixture();
  Ctx c;
  const Bytes challenge = makeChallenge(c);
  auto respond = [&](const Bytes& ch, const Bytes& cert, const Bytes& key, Bytes* out) {
    Bin a(ch), b(cert), k(key), r;
    const int rc = TAVO_SIGEA_MakeResponse(c.p, a.p(), b.p(), k.p(), r.p());
    if (out) *out = r.bytes();
    if (rc != 0) {
      EXPECT_EQ(r.b.pData, nullptr);
    }
    return rc;
  };
  Bytes good;
  ASSERT_EQ(respond(challenge, f.signer1.cert, f.signer1.pkcs8, &good), 0) << c.err();

  // signer2's key under signer1's certificate: refused before signing.
  // Put together afterwards (signer2's response carrying signer1's
  // certificate), the server's check fails.
  EXPECT_TRUE(failedWith(c, respond(challenge, f.signer1.cert, f.signer2.pkcs8, nullptr), 1814,
                         "TAVO_SIGEA_MakeResponse", "키쌍이 맞는지 확인하세요.", true));
  Bytes bySigner2;
  ASSERT_EQ(respond(challenge, f.signer2.cert, f.signer2.pkcs8, &bySigner2), 0) << c.err();
  std::vector<Bytes> swapped = components(bySigner2);
  ASSERT_EQ(swapped.size(), 5u);
  swapped[4] = f.signer1.cert;
  Bytes forged;
  for (const Bytes& part : swapped) forged = cat({forged, part});
  EXPECT_EQ(verify(c, tlv(0x30, forged), challenge), 1810);
  // No digital signature in the key usage.
  EXPECT_TRUE(failedWith(c, respond(challenge, f.noSign.cert, f.noSign.pkcs8, nullptr), 1510,
                         "TAVO_SIGEA_MakeResponse", "서명용 인증서가 아닙니다.", false));
  EXPECT_TRUE(failedWith(c, respond(challenge, f.signer1.cert, f.encryptedKey, nullptr), 1305,
                         "TAVO_SIGEA_MakeResponse", "복호화된 개인키가 아닙니다.", false));

  // Challenges of the wrong form, in both directions.
  const Bytes rb = contents(components(challenge)[0]);
  struct BadChallenge {
    const char* name;
    Bytes der;
    bool trail;
  } badChallenges[] = {
      {"two octet strings", tlv(0x30, cat({tlv(0x04, rb), tlv(0x04, rb)})), false},
      {"empty sequence", hex("30 00"), false},
      {"an integer inside", tlv(0x30, hex("02 01 05")), true},
      {"not a sequence", tlv(0x04, rb), true},
      {"truncated", Bytes(challenge.begin(), challenge.end() - 1), true},
      // Rb is the 16 bytes a challenge is made with, and the challenge is
      // one value.
      {"15-byte random", tlv(0x30, tlv(0x04, Bytes(15, 0x5a))), false},
      {"17-byte random", tlv(0x30, tlv(0x04, Bytes(17, 0x5a))), false},
      {"two octets after it", cat({challenge, hex("00 00")}), true},
  };
  for (const auto& b : badChallenges) {
    SCOPED_TRACE(b.name);
    EXPECT_TRUE(failedWith(c, respond(b.der, f.signer1.cert, f.signer1.pkcs8, nullptr), 4000,
                           "TAVO_SIGEA_MakeResponse", "잘못된 형식의 도전값입니다.", b.trail));
    EXPECT_TRUE(failedWith(c, verify(c, good, b.der), 4000, "TAVO_SIGEA_VerifyResponse",
                           "잘못된 형식의 도전값입니다.", b.trail));
  }
  // Responses of the wrong form.
  const std::vector<Bytes> p = components(good);
  auto with = [&](int i, const Bytes& part) {
    std::vector<Bytes> q = p;
    q[static_cast<size_t>(i)] = part;
    Bytes all;
    for (const auto& x : q) all = cat({all, x});
    return tlv(0x30, all);
  };
  const Bytes sigBits = contents(p[3]);
  struct BadResponse {
    const char* name;
    Bytes der;
    bool trail;
  } badResponses[] = {
      {"four components", tlv(0x30, cat({p[0], p[1], p[2], p[3]})), false},
      {"not a sequence", tlv(0x31, cat({p[0], p[1], p[2], p[3], p[4]})), false},
      {"Client with a capital C", with(1, tlv(0x04, zdtest::bytes("Client"))), false},
      {"Ra an integer", with(0, tlv(0x02, hex("01"))), true},
      {"name an UTF8String", with(1, tlv(0x0c, zdtest::bytes("client"))), true},
      {"algorithm not a sequence", with(2, tlv(0x04, hex("00"))), true},
      {"algorithm without a hash", with(2, tlv(0x30, zdtest::oidDer("1.2.840.113549.1.1.1"))), true},
      {"signature an octet string", with(3, tlv(0x04, Bytes(sigBits.begin() + 1, sigBits.end()))), false},
      {"signature with unused bits", with(3, tlv(0x03, cat({hex("01"), Bytes(sigBits.begin() + 1, sigBits.end())}))), false},
  };
  for (const auto& b : badResponses) {
    SCOPED_TRACE(b.name);
    EXPECT_TRUE(failedWith(c, verify(c, b.der, challenge), 4002, "TAVO_SIGEA_VerifyResponse",
                           "잘못된 응답 메시지입니다.", b.trail));
  }
  // A certificate component that is no certificate cannot verify.
  EXPECT_EQ(verify(c, with(4, tlv(0x30, hex("02 01 00"))), challenge), 1810);
}

// Every export: 1001 for a null context, each argument test with its text.
TEST(Sigea, FrameOfEveryExport) {
  Bin some(hex("30 00")), empty, out;
  EXPECT_EQ(TAVO_SIGEA_MakeChallenge(nullptr, out.p()), 1001);
  EXPECT_EQ(TAVO_SIGEA_MakeResponse(nullptr, some.p(), some.p(), some.p(), out.p()), 1001);
  EXPECT_EQ(TAVO_SIGEA_VerifyResponse(nullptr, some.p(), some.p(), out.p()), 1001);
  Ctx c;
  const struct {
    const char* fn;
    std::function<int()> call;
    const char* text;
  } rows[] = {
      {"TAVO_SIGEA_MakeChallenge", [&] { return TAVO_SIGEA_MakeChallenge(c.p, nullptr); }, "pChallenge의 포인터가 NULL입니다."},
      {"TAVO_SIGEA_MakeResponse", [&] { return TAVO_SIGEA_MakeResponse(c.p, empty.p(), some.p(), some.p(), out.p()); },
       "서버로부터 받은 도전값(pChallenge)을 지정하세요."},
      {"TAVO_SIGEA_MakeResponse", [&] { return TAVO_SIGEA_MakeResponse(c.p, some.p(), nullptr, some.p(), out.p()); },
       "서명용 인증서(pCert)를 지정하세요."},
      {"TAVO_SIGEA_MakeResponse", [&] { return TAVO_SIGEA_MakeResponse(c.p, some.p(), some.p(), empty.p(), out.p()); },
       "서명용 개인키(pPriKey)를 지정하세요."},
      {"TAVO_SIGEA_MakeResponse", [&] { return TAVO_SIGEA_MakeResponse(c.p, some.p(), some.p(), some.p(), nullptr); },
       "pResponse의 포인터가 NULL입니다."},
      {"TAVO_SIGEA_VerifyResponse", [&] { return TAVO_SIGEA_VerifyResponse(c.p, nullptr, some.p(), out.p()); },
       "클라이언트로 부터 받은 응답 메시지(pResponse)를 지정하세요."},
      {"TAVO_SIGEA_VerifyResponse", [&] { return TAVO_SIGEA_VerifyResponse(c.p, some.p(), empty.p(), out.p()); },
       "도전값(pChallenge)를 지정하세요."},
      {"TAVO_SIGEA_VerifyResponse", [&] { return TAVO_SIGEA_VerifyResponse(c.p, some.p(), some.p(), nullptr); },
       "pCert의 포인터가 NULL입니다."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_TRUE(failedWith(c, r.call(), 1006, r.fn, r.text, false));
  }
  EXPECT_EQ(out.b.pData, nullptr);
}

}  // namespace
