// The key-sharing and PEM exports: every subset of the shares at the
// threshold rebuilds the secret and one share fewer does not; PEM armour
// against the PEM files openssl writes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "common/testutil.h"
#include "tests/api/api_bin.h"
#include "tests/api/api_ctx.h"
#include "tests/api/cms/cms_fixture.h"

namespace {

using apitest::Bin;
using apitest::failedWith;
using cmstest::fixture;
using zdtest::Bytes;
using zdtest::shellQuote;

// Owns the shares that TAVO_KEY_Share writes into b and releases them at the end of the scope.
// Pass it by reference: a copy would hold the same pointers and delete them a second time.
struct Shares {
  std::vector<TAVO_BINSTR> b;
  // The entries are value-initialised, so deleting them is also in order when no share was ever
  // written.
  explicit Shares(size_t n) : b(n) {}
  ~Shares() {
    for (auto& s : b) TAVO_BINSTR_Delete(&s);
  }
};

// Joins the shares whose bits are set in mask: 5, binary 101, picks shares 0 and 2. The code goes
// out through rc so that the caller can assert on it, since a function returning a value cannot
// use ASSERT itself.
Bytes unite(Ctx& c, const Shares& all, unsigned mask, int* rc) {
  // Copies of the structs and not of the data behind them. The shares stay owned by all, so
  // nothing here may delete them.
  std::vector<TAVO_BINSTR> chosen;
  for (size_t i = 0; i < all.b.size(); ++i)
    if (mask & (1u << i)) chosen.push_back(all.b[i]);
  Bin key;
  *rc = TAVO_KEY_Unite(c.p, chosen.data(), static_cast<int>(chosen.size()), key.p());
  return key.bytes();
}

TEST(KeyShareExports, EverySubsetAtTheThresholdRebuilds) {
  Ctx c;
  // 16 bytes with a zero in front and 0xff at the end, so handling the secret as text or as a
  // number would show.
  const Bytes secret = zdtest::hex("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e ff");
  Bin key(secret);
  for (int n = 1; n <= 8; ++n) {
    for (int k = 1; k <= n; ++k) {
      SCOPED_TRACE(std::to_string(k) + " of " + std::to_string(n));
      Shares shares(static_cast<size_t>(n));
      ASSERT_EQ(TAVO_KEY_Share(c.p, key.p(), n, k, shares.b.data()), 0) << c.err();
      // A 16-byte secret gives shares of 32 bytes whatever the count and the threshold.
      for (const auto& s : shares.b) ASSERT_EQ(s.nDataLen, 32);
      // Starts at 1, so Unite never gets an empty set; with a threshold of 1 there is thus no case
      // of one share fewer.
      for (unsigned mask = 1; mask < (1u << n); ++mask) {
        const int count = __builtin_popcount(mask);
        // Tries the subsets at the threshold, those one below it and the full set. For 3 of 5 that
        // is 10 + 10 + 1 = 21 of the 31 masks.
        if (count != k && count != k - 1 && count != n) continue;
        int rc = 0;
        const Bytes got = unite(c, shares, mask, &rc);
        // Expected to be 0 below the threshold too: Unite does not report that shares are lacking,
        // and the wrong secret is the only sign of it.
        ASSERT_EQ(rc, 0) << c.err();
        if (count >= k) {
          EXPECT_EQ(got, secret) << mask;
        } else {
          EXPECT_NE(got, secret) << mask;
        }
      }
    }
  }
  // A secret that starts with a zero keeps it (binary, by length).
  Shares five(5);
  ASSERT_EQ(TAVO_KEY_Share(c.p, key.p(), 5, 3, five.b.data()), 0);
  // Shares 4, 0 and 2, out of order, since Unite must not depend on the order. These are borrowed
  // structs; five still owns the data.
  std::vector<TAVO_BINSTR> reordered = {five.b[4], five.b[0], five.b[2]};
  Bin back;
  ASSERT_EQ(TAVO_KEY_Unite(c.p, reordered.data(), 3, back.p()), 0);
  EXPECT_EQ(back.bytes(), secret);
}

TEST(KeyShareExports, CountsAndArguments) {
  Ctx c;
  Bin key(zdtest::bytes("a secret")), empty, out;
  // One more than the 64 shares allowed, so the calls that pass 65 have an array of that length
  // behind them.
  Shares s(65);
  const char* share = "TAVO_KEY_Share";
  const char* unite = "TAVO_KEY_Unite";
  const std::string countText = "총 분할할 키의 갯수(nShareCnt)를 지정하세요.";
  const std::string requireText = "키 복구 시 필요한 갯수(nRequireCnt)를 지정하세요.";
  // The calls run in table order and capture by reference. Each Share row is meant to fail, so s
  // is still empty when the last Unite row passes three entries and gets the text for a missing
  // key. The row with both counts 0 expects the text about nShareCnt, which is thus checked before
  // nRequireCnt.
  const struct {
    const char* fn;
    std::function<int()> call;
    std::string text;
  } kRows[] = {
      {share, [&] { return TAVO_KEY_Share(c.p, empty.p(), 3, 2, s.b.data()); }, "분할할 키(pKey)를 지정하세요."},
      {share, [&] { return TAVO_KEY_Share(c.p, key.p(), 0, 0, s.b.data()); }, countText},
      {share, [&] { return TAVO_KEY_Share(c.p, key.p(), -1, 1, s.b.data()); }, countText},
      {share, [&] { return TAVO_KEY_Share(c.p, key.p(), 65, 2, s.b.data()); }, countText},
      {share, [&] { return TAVO_KEY_Share(c.p, key.p(), 3, 0, s.b.data()); }, requireText},
      {share, [&] { return TAVO_KEY_Share(c.p, key.p(), 3, 4, s.b.data()); }, requireText},
      {share, [&] { return TAVO_KEY_Share(c.p, key.p(), 3, -2, s.b.data()); }, requireText},
      {share, [&] { return TAVO_KEY_Share(c.p, key.p(), 3, 2, nullptr); }, "pSharedKey의 포인터가 NULL입니다."},
      {unite, [&] { return TAVO_KEY_Unite(c.p, s.b.data(), 0, out.p()); }, "키 갯수(nSharedCnt)를 지정하세요."},
      {unite, [&] { return TAVO_KEY_Unite(c.p, s.b.data(), -3, out.p()); }, "키 갯수(nSharedCnt)를 지정하세요."},
      {unite, [&] { return TAVO_KEY_Unite(c.p, s.b.data(), 65, out.p()); }, "키 갯수(nSharedCnt)를 지정하세요."},
      {unite, [&] { return TAVO_KEY_Unite(c.p, s.b.data(), 3, out.p()); }, "분할된 키(pKey)를 지정하세요."},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.text);
    EXPECT_TRUE(failedWith(c, row.call(), 1006, row.fn, row.text));
  }
  // 64 shares can be made; the second of three empty is refused.
  ASSERT_EQ(TAVO_KEY_Share(c.p, key.p(), 64, 64, s.b.data()), 0) << c.err();
  // Borrows two filled shares around an empty one, which shows that the check goes past the first
  // entry.
  std::vector<TAVO_BINSTR> gap = {s.b[0], TAVO_BINSTR{}, s.b[2]};
  EXPECT_TRUE(failedWith(c, TAVO_KEY_Unite(c.p, gap.data(), 3, out.p()), 1006, unite, "분할된 키(pKey)를 지정하세요."));
  // The first three shares are filled by now, so the null output is the one argument left to
  // refuse.
  EXPECT_TRUE(failedWith(c, TAVO_KEY_Unite(c.p, s.b.data(), 3, nullptr), 1006, unite, "pKey의 포인터가 NULL입니다."));
  // Each failing Unite call with an output was given out, and none may have left data in it.
  EXPECT_EQ(out.b.pData, nullptr);
}

// ---- PEM

std::string text(const Bin& b) { return std::string(b.b.pData, b.b.pData + b.b.nDataLen); }

// openssl's PEM text (LF lines) as the exports write it: CR LF, no line
// break after the last line.
std::string crlf(std::string lf) {
  while (!lf.empty() && lf.back() == '\n') lf.pop_back();
  std::string out;
  for (char ch : lf) {
    // The trailing line feeds are gone by now, so "a\nb\n" becomes "a\r\nb". The input must have
    // no carriage returns of its own, or they would be doubled.
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

TEST(PemExports, AgainstOpensslFiles) {
  const cmstest::Fixture& f = fixture();
  const std::string dir = f.dir;
  // A CRL and a PKCS#7 of the fixture's CA, each as DER and PEM.
  const std::string crlPem = dir + "/pem.crl", crlDer = dir + "/pem.crl.der", p7Pem = dir + "/pem.p7",
                    p7Der = dir + "/pem.p7.der", index = dir + "/index.txt", conf = dir + "/crl.cnf",
                    certDer = cmstest::file("pem_cert.der", f.signer1.cert);
  // openssl ca wants its database to exist; an empty one gives a CRL that revokes nothing.
  zdtest::writeFile(index, {});
  zdtest::writeFile(conf, zdtest::bytes("[ca]\ndefault_ca = c\n[c]\ndatabase = " + index +
                                        "\ndefault_md = sha256\ndefault_crl_days = 30\n"));
  zdtest::openssl("ca -gencrl -config " + shellQuote(conf) + " -keyfile " + shellQuote(f.ca.keyPem) + " -cert " +
                  shellQuote(f.ca.certPem) + " -out " + shellQuote(crlPem));
  // Converted from the PEM file and not generated again, as a second CRL could carry other times
  // and so other bytes.
  zdtest::openssl("crl -in " + shellQuote(crlPem) + " -outform DER -out " + shellQuote(crlDer));
  zdtest::openssl("crl2pkcs7 -in " + shellQuote(crlPem) + " -certfile " + shellQuote(f.signer1.certPem) + " -out " +
                  shellQuote(p7Pem));
  zdtest::openssl("pkcs7 -in " + shellQuote(p7Pem) + " -outform DER -out " + shellQuote(p7Der));
  auto str = [](const std::string& path) {
    const Bytes b = zdtest::readFile(path);
    return std::string(b.begin(), b.end());
  };
  Ctx c;
  // Types 4 and 5 share one PKCS#7 file: both must give the very text openssl writes for it.
  const struct {
    int type;
    std::string pem;
    Bytes der;
  } kCases[] = {
      {1, str(f.signer1.certPem), f.signer1.cert},
      {3, str(crlPem), zdtest::readFile(crlDer)},
      {4, str(p7Pem), zdtest::readFile(p7Der)},
      {5, str(p7Pem), zdtest::readFile(p7Der)},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.type);
    Bin der(k.der), pem, back;
    ASSERT_EQ(TAVO_PEM_Encode(c.p, k.type, der.p(), pem.p()), 0) << c.err();
    EXPECT_EQ(text(pem), crlf(k.pem));
    ASSERT_EQ(TAVO_PEM_Decode(c.p, pem.p(), back.p()), 0) << c.err();
    EXPECT_EQ(back.bytes(), k.der);
    // openssl's own file (LF, final newline) decodes the same.
    Bin theirs(zdtest::bytes(k.pem)), fromTheirs;
    ASSERT_EQ(TAVO_PEM_Decode(c.p, theirs.p(), fromTheirs.p()), 0) << c.err();
    EXPECT_EQ(fromTheirs.bytes(), k.der);
  }
  // openssl reads what we write, CR LF and all.
  Bin der(f.signer1.cert), pem;
  ASSERT_EQ(TAVO_PEM_Encode(c.p, 1, der.p(), pem.p()), 0);
  const std::string ours = cmstest::file("ours.pem", pem.bytes()), check = dir + "/ours.der";
  zdtest::openssl("x509 -in " + shellQuote(ours) + " -outform DER -out " + shellQuote(check));
  EXPECT_EQ(zdtest::readFile(check), f.signer1.cert);
  // Keys of every PEM label decode whatever the label; a WTLS label is
  // written as given.
  const std::string keyDer = dir + "/pem_key.der", rsaPem = dir + "/pem_rsa.pem";
  // With -traditional openssl writes the algorithm's own key format in place of PKCS#8, so both
  // the label and the bytes differ from the fixture's file.
  zdtest::openssl("pkey -in " + shellQuote(f.signer1.keyPem) + " -traditional -out " + shellQuote(rsaPem));
  zdtest::openssl("pkey -in " + shellQuote(f.signer1.keyPem) + " -traditional -outform DER -out " + shellQuote(keyDer));
  // Each file must give back the DER it holds: decoding strips the armour and does not convert one
  // key format into the other.
  for (auto [pemText, expect] : {std::pair<std::string, Bytes>{str(f.signer1.keyPem), f.signer1.pkcs8},
                                 {str(rsaPem), zdtest::readFile(keyDer)}}) {
    Bin in(zdtest::bytes(pemText)), out;
    ASSERT_EQ(TAVO_PEM_Decode(c.p, in.p(), out.p()), 0) << c.err();
    EXPECT_EQ(out.bytes(), expect);
  }
  Bin wtls;
  ASSERT_EQ(TAVO_PEM_Encode(c.p, 2, der.p(), wtls.p()), 0);
  EXPECT_EQ(text(wtls).rfind("-----BEGIN WTLS CERTIFICATE-----\r\n", 0), 0u);
  // A label that does not match the type, and bare Base64, decode the same.
  std::string relabelled = crlf(str(f.signer1.certPem));
  for (auto [from, to] : {std::pair<std::string, std::string>{"BEGIN CERTIFICATE", "BEGIN X509 CRL"},
                           {"END CERTIFICATE", "END X509 CRL"}}) {
    // The two labels differ in length, so the position is searched for anew each time. The text
    // must be present, or replace would throw.
    relabelled.replace(relabelled.find(from), from.size(), to);
  }
  Bin relabel(zdtest::bytes(relabelled)), out1;
  ASSERT_EQ(TAVO_PEM_Decode(c.p, relabel.p(), out1.p()), 0) << c.err();
  EXPECT_EQ(out1.bytes(), f.signer1.cert);
  // An END line before the BEGIN line: no END follows the BEGIN.
  Bin reversed(zdtest::bytes("-----END X-----\nQUJD\n-----BEGIN X-----")), outReversed;
  // Both markers are there and the body is valid Base64, so the refusal comes from their order
  // alone.
  EXPECT_EQ(TAVO_PEM_Decode(c.p, reversed.p(), outReversed.p()), 4106) << c.err();
  EXPECT_EQ(outReversed.b.pData, nullptr);
  Bin bare, out2;
  // Type 0 writes the Base64 without marker lines.
  ASSERT_EQ(TAVO_PEM_Encode(c.p, 0, der.p(), bare.p()), 0);
  EXPECT_EQ(text(bare).find("-----"), std::string::npos);
  ASSERT_EQ(TAVO_PEM_Decode(c.p, bare.p(), out2.p()), 0);
  EXPECT_EQ(out2.bytes(), f.signer1.cert);
}

TEST(PemExports, EdgesAndArguments) {
  Ctx c;
  // 48 bytes: one line of 64 characters between the markers.
  Bin data(Bytes(48, 0xab)), pem, bare, out;
  ASSERT_EQ(TAVO_PEM_Encode(c.p, 1, data.p(), pem.p()), 0);
  std::string expected = "-----BEGIN CERTIFICATE-----\r\n";
  // Three bytes of 0xab are the 6-bit values 42, 58, 46 and 43, or "q6ur"; 48 bytes make 16 such
  // groups, 64 characters.
  for (int i = 0; i < 16; ++i) expected += "q6ur";
  expected += "\r\n-----END CERTIFICATE-----";
  EXPECT_EQ(text(pem), expected);
  ASSERT_EQ(TAVO_PEM_Encode(c.p, 0, data.p(), bare.p()), 0);
  // Exactly the 64 characters, so no line break follows a full last line.
  EXPECT_EQ(text(bare).size(), 64u);
  // One past the highest type, 5; the next call takes one below the lowest, 0. Both expect an
  // empty detail text.
  EXPECT_TRUE(failedWith(c, TAVO_PEM_Encode(c.p, 6, data.p(), out.p()), 2003, "TAVO_PEM_Encode", ""));
  EXPECT_TRUE(failedWith(c, TAVO_PEM_Encode(c.p, -1, data.p(), out.p()), 2003, "TAVO_PEM_Encode", ""));
  // No END line, and a body that is not Base64.
  Bin cut(zdtest::bytes("-----BEGIN CERTIFICATE-----\r\nq6ur\r\n")), junk(zdtest::bytes("not base64!"));
  EXPECT_TRUE(failedWith(c, TAVO_PEM_Decode(c.p, cut.p(), out.p()), 4106, "TAVO_PEM_Decode",
                         "PEM 메시지를 디코딩하는데 실패하였습니다."));
  // Without markers the input is taken as bare Base64, and "!" is not in that alphabet. The code
  // is the same as for a missing END line.
  EXPECT_EQ(TAVO_PEM_Decode(c.p, junk.p(), out.p()), 4106);
  Bin empty;
  EXPECT_TRUE(failedWith(c, TAVO_PEM_Encode(c.p, 1, empty.p(), out.p()), 1006, "TAVO_PEM_Encode",
                         "인코딩할 데이터(pData)를 지정해 주세요."));
  EXPECT_TRUE(failedWith(c, TAVO_PEM_Encode(c.p, 1, data.p(), nullptr), 1006, "TAVO_PEM_Encode",
                         "pEncData의 포인터가 NULL입니다."));
  EXPECT_TRUE(failedWith(c, TAVO_PEM_Decode(c.p, nullptr, out.p()), 1006, "TAVO_PEM_Decode",
                         "디코딩할 데이터(pEncData)를 지정해 주세요."));
  // pem still holds the good message from above, so the null output is all there is to refuse.
  EXPECT_TRUE(failedWith(c, TAVO_PEM_Decode(c.p, pem.p(), nullptr), 1006, "TAVO_PEM_Decode",
                         "pData의 포인터가 NULL입니다."));
  // The failing calls above shared out as their output, and it must still be empty after the last
  // of them.
  EXPECT_EQ(out.b.pData, nullptr);
}

}  // namespace
