// What a context keeps of the CRLs it checked: one context carried through
// checks whose CRL or issuer differs by a byte, whose list gained a serial,
// or whose time differs, answers each time as a fresh context does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ApiContext.h"
#include "api/verify/Revocation.h"
#include "common/testutil.h"
#include "tests/api/ldap/ldap_fixture.h"

using zdtest::Bytes;

namespace {

BinStr bin(const Bytes& b) { return BinStr(b.data(), static_cast<int>(b.size())); }

// The first offset of pattern in der.
size_t find(const Bytes& der, const Bytes& pattern) {
  for (size_t i = 0; i + pattern.size() <= der.size(); ++i) {
    if (std::equal(pattern.begin(), pattern.end(), der.begin() + static_cast<std::ptrdiff_t>(i))) return i;
  }
  ADD_FAILURE() << "pattern not found";
  return 0;
}

Bytes flipped(Bytes der, size_t at) {
  der[at] ^= 0x01;
  return der;
}

struct Outcome {
  int code;
  std::string revTime;
  int reason;
  std::string text;
  bool operator==(const Outcome& o) const {
    return code == o.code && revTime == o.revTime && reason == o.reason && text == o.text;
  }
};

Outcome check(TAVO_CTX* ctx, const Bytes& crl, const Bytes& cert, const Bytes& issuer, time_t at) {
  ClearApiError(ctx);  // as every export does first
  ctx->tVerifyTime = at;
  BinStr t;
  Outcome o;
  o.reason = -1;
  o.code = CheckCertInCRL(ctx, bin(crl), bin(cert), bin(issuer), t, &o.reason);
  o.revTime.assign(t.c_str(), static_cast<size_t>(t.getLength()));
  o.text = ctx->pszErrMsg ? ctx->pszErrMsg : "";
  return o;
}

}  // namespace

TEST(CrlMemo, KeptContextAnswersAsAFreshOne) {
  const std::string dir = zdtest::scratchDir() + "/crlmemo";
  zdtest::run("mkdir -p " + zdtest::shellQuote(dir));
  const std::string ca = "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign";
  zdtest::makeCert(dir, "root", "/C=KR/O=Test/CN=Root CA", ca, "");
  const Bytes sub = zdtest::makeCert(dir, "sub", "/C=KR/O=Test/CN=Sub CA", ca, "root");
  const Bytes signer = zdtest::makeCert(dir, "signer", "/C=KR/O=Test/CN=Signer", "keyUsage=digitalSignature", "sub");
  const Bytes revoked = zdtest::makeCert(dir, "revoked", "/C=KR/O=Test/CN=Revoked", "keyUsage=digitalSignature", "sub");
  const Bytes empty = zdtest::makeCrl(dir, "sub", {});
  const Bytes listing = zdtest::makeCrl(dir, "sub", {{"revoked", "-crl_reason keyCompromise"}});
  // A byte of the modulus of the issuer's key; of the CRL's signature; of
  // its thisUpdate (inside the signed part, a time that still reads).
  const Bytes otherKey = flipped(sub, find(sub, {0x02, 0x81, 0x81}) + 20);
  const Bytes badSignature = flipped(empty, empty.size() - 1);
  const Bytes badTbs = flipped(empty, find(empty, {0x17, 0x0d}) + 2 + 11);
  const time_t now = zd::api::now();

  struct Case {
    const Bytes* crl;
    const Bytes* cert;
    const Bytes* issuer;
    time_t at;
    int code;
    bool listed;
  };
  const std::vector<Case> cases = {
      {&empty, &revoked, &sub, 0, 0, false},
      {&empty, &revoked, &sub, 0, 0, false},           // the same again, from what was kept
      {&listing, &revoked, &sub, 0, 0, true},          // a serial added
      {&badSignature, &signer, &sub, 0, 1211, false},
      {&empty, &signer, &otherKey, 0, 1211, false},    // the issuer differs by a byte of its key
      {&empty, &signer, &sub, now + 10 * 86400, 1212, false},
      {&empty, &signer, &sub, now - 86400, 1213, false},
      {&listing, &signer, &sub, 0, 0, false},
      {&listing, &revoked, &sub, 0, 0, true},
      {&badTbs, &signer, &sub, 0, 1211, false},
      {&empty, &revoked, &sub, 0, 0, false},
      {&listing, &revoked, &otherKey, 0, 1211, false},
      {&listing, &revoked, &sub, now + 10 * 86400, 1212, false},
  };
  TAVO_CTX* kept = nullptr;
  ASSERT_EQ(TAVO_API_Init(&kept, dir.c_str()), 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Outcome k = check(kept, *c.crl, *c.cert, *c.issuer, c.at);
    TAVO_CTX* fresh = nullptr;
    ASSERT_EQ(TAVO_API_Init(&fresh, dir.c_str()), 0);
    const Outcome f = check(fresh, *c.crl, *c.cert, *c.issuer, c.at);
    TAVO_API_Finish(&fresh);
    EXPECT_TRUE(k == f) << "case " << i << ": kept " << k.code << " " << k.text << ", fresh " << f.code << " " << f.text;
    EXPECT_EQ(k.code, c.code) << "case " << i << ": " << k.text;
    EXPECT_EQ(!k.revTime.empty(), c.listed) << "case " << i;
    if (c.listed) {
      EXPECT_EQ(k.reason, 1) << "case " << i;
    }
  }
  TAVO_API_Finish(&kept);
}
