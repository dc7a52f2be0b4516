// CA certificates and trust lists for the validation service: the caller's
// bundle, the cache under the work directory (with names that cannot leave
// it), and the directory behind both.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "api/ApiContext.h"
#include "api/trust/CaCertificates.h"
#include "api/trust/Cache.h"
#include "common/testutil.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "tests/api/ldap/ldap_fixture.h"

using zdtest::Bytes;

namespace {

// A context over a work directory of its own and a settings file naming the
// test directory's CAs.
struct WorkCtx {
  TAVO_CTX* p = nullptr;
  std::string work;
  // The checks here are EXPECT because a constructor cannot use gtest's fatal ASSERT macros, which
  // return from the function. A failed setup is therefore reported and the test still goes on with
  // the context.
  WorkCtx(const std::string& url, const std::string& name) {
    work = zdtest::scratchDir() + "/" + name;
    mkdir(work.c_str(), 0700);
    EXPECT_EQ(TAVO_API_Init(&p, work.c_str()), 0);
    const std::string conf = work + "/settings.ini";
    // Only the second entry has a CTL line, so a trust list can be found for the Root CA but not
    // for the Sub CA. The entry order matters: TrustListFromTheDirectory expects index 1 for
    // [LDAP_INFO2].
    zdtest::writeFile(conf, zdtest::bytes("[VALIDATOIN_OPTION]\nLDAP_INFO_COUNT = 2\n"
                                          "[LDAP_INFO1]\nDN = cn=Sub CA,o=Test,c=KR\nURL = " + url + "\n"
                                          "[LDAP_INFO2]\nDN = cn=Root CA,o=Test,c=KR\nURL = " + url +
                                          "\nCTL = cn=Lists,o=Test,c=KR\n"));
    EXPECT_EQ(TAVO_API_SetConfFile(p, conf.c_str()), 0);
  }
  ~WorkCtx() { TAVO_API_Finish(&p); }
};

// The length is passed explicitly because DER holds zero octets, at which a C string would end.
BinStr bin(const Bytes& b) { return BinStr(b.data(), static_cast<int>(b.size())); }

// A directory counts as well as a file, so this serves both for the cache directory and for single
// entries. Any failure of stat reads as absent.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class CaCertificatesTest : public zdtest::LdapPki {};

}  // namespace

TEST(CacheNames, EscapedInsideTheCache) {
  struct Case {
    std::string name;
    std::string escaped;
  };
  // Only a leading dot is escaped: "../../etc/passwd" becomes "%2E.%2F..%2Fetc%2Fpasswd". The
  // later dots may stay, since with every slash turned into %2F the name is one path component and
  // cannot climb. The percent sign itself becomes %25, so that a literal "%2F" in a name does not
  // collide with an escaped slash.
  const Case cases[] = {
      {"cn=Root CA,o=Test,c=KR", "cn=Root CA,o=Test,c=KR"},
      {"cn=a/b\\c", "cn=a%2Fb%5Cc"},
      {"..", "%2E."},
      {"../../etc/passwd", "%2E.%2F..%2Fetc%2Fpasswd"},
      {std::string("a\0b", 3), "a%00b"},
      {"\xc8\xab\xb1\xe6\xb5\xbf", "%C8%AB%B1%E6%B5%BF"},  // CP949 text
      {"100%", "100%25"},
  };
  for (const auto& k : cases) {
    BinStr out = zd::cache::escapeName(BinStr(k.name.data(), static_cast<int>(k.name.size())));
    // Compared by length and not as a C string, so that a NUL left unescaped in the "a\0b" case
    // would show up as a difference.
    EXPECT_EQ(std::string(out.c_str(), out.getLength()), k.escaped) << k.escaped;
  }
  TAVO_CTX* ctx = nullptr;
  // The trailing slash is deliberate: "/w/" must give "/w/cache/..." with a single slash. Only the
  // text of the path is checked, and nothing is written under it.
  ASSERT_EQ(TAVO_API_Init(&ctx, "/w/"), 0);
  EXPECT_STREQ(zd::cache::path(ctx, "CRL", BinStr("../x"), ".crl").c_str(), "/w/cache/CRL/%2E.%2Fx.crl");
  TAVO_API_Finish(&ctx);
}

TEST_F(CaCertificatesTest, CallerBundleCacheAndDirectory) {
  // The caller's bundle wins; no cache is made.
  {
    WorkCtx c(ldap_->url(), "given");
    TAVO_BINSTR given{};
    TAVO_BINSTR_SetData(pki_->root.data(), static_cast<int>(pki_->root.size()), &given);
    ASSERT_EQ(TAVO_API_SetCaPubs(c.p, &given), 0);
    BinStr out;
    // Starts as true so that the false expected below must have been stored by the call.
    bool cached = true;
    // The bundle comes back as it was given, holding just the root, although the settings name a
    // directory that could have been asked.
    ASSERT_EQ(GetCaPubsForCert(c.p, "f", 1, bin(pki_->signer), false, out, &cached), 0);
    EXPECT_EQ(out, bin(pki_->root));
    EXPECT_FALSE(cached);
    EXPECT_FALSE(exists(c.work + "/cache"));
    TAVO_BINSTR_Delete(&given);
  }
  // From the directory, then from the cache; an uncached run asks again.
  WorkCtx c(ldap_->url(), "fetched");
  BinStr first, second;
  bool cached = true;
  ASSERT_EQ(GetCaPubsForCert(c.p, "f", 1, bin(pki_->signer), false, first, &cached), 0) << c.p->pszErrMsg;
  EXPECT_FALSE(cached);
  PCertUtil2 util;
  // The cache entry is named after the certificate's issuer, not its subject. The expected path
  // leaves out escapeName, which works only while the issuer's DN has no character that function
  // would change.
  const BinStr issuer = util.getIssuerDN(bin(pki_->signer));
  const std::string file = c.work + "/cache/CaPubs/" + std::string(issuer.c_str()) + ".cpb";
  ASSERT_TRUE(exists(file)) << file;
  // The same arguments as before: the file written by the first call is the only reason for the
  // different answer in cached.
  ASSERT_EQ(GetCaPubsForCert(c.p, "f", 1, bin(pki_->signer), false, second, &cached), 0);
  EXPECT_TRUE(cached);
  EXPECT_EQ(first, second);
  // The true argument passes over the cache even though the entry checked above is still there.
  ASSERT_EQ(GetCaPubsForCert(c.p, "f", 1, bin(pki_->signer), true, second, &cached), 0);
  EXPECT_FALSE(cached);
  // Without the cache nothing is written.
  WorkCtx off(ldap_->url(), "nocache");
  // A work directory of its own is needed here, since the one of c already has a cache and the
  // check for a missing directory would fail.
  off.p->bUseCache = 0;
  ASSERT_EQ(GetCaPubsForCert(off.p, "f", 1, bin(pki_->signer), false, second, &cached), 0);
  EXPECT_FALSE(exists(off.work + "/cache"));
  // A cache that cannot be written does not fail a fetch that worked.
  WorkCtx blocked(ldap_->url(), "blocked");
  // A plain file takes the place of the cache directory, so no subdirectory or entry can be
  // created beneath it. The call must still return 0 and the same bundle as the first fetch.
  zdtest::writeFile(blocked.work + "/cache", zdtest::bytes("not a directory"));
  ASSERT_EQ(GetCaPubsForCert(blocked.p, "f", 1, bin(pki_->signer), false, second, &cached), 0);
  EXPECT_EQ(second, first);
  // A certificate that does not parse.
  EXPECT_EQ(GetCaPubsForCert(c.p, "f", 3, BinStr("\x30\x00", 2), false, second, &cached), 1200);
}

TEST_F(CaCertificatesTest, TrustListFromTheDirectory) {
  WorkCtx c(ldap_->url(), "ctl");
  BinStr ctl;
  bool cached = true;
  int index = -1;
  const BinStr root("cn=Root CA,o=Test,c=KR");
  ASSERT_EQ(FetchCTL(c.p, root, false, ctl, &cached, &index), 0) << c.p->pszErrMsg;
  // The index counts from zero, so the Root CA's [LDAP_INFO2] gives 1.
  EXPECT_EQ(index, 1);  // "NULL" is no value
  EXPECT_EQ(ctl, BinStr("\x30\x03\x02\x01\x07", 5));
  EXPECT_FALSE(cached);
  // Another starting value than the -1 above must lead to the same success; the Root CA's entry is
  // still reached when index comes in as 0.
  index = 0;
  ASSERT_EQ(FetchCTL(c.p, root, false, ctl, &cached, &index), 0);
  // Not in the settings.
  index = -1;
  EXPECT_EQ(FetchCTL(c.p, BinStr("cn=Other,c=KR"), false, ctl, &cached, &index), 2011);
  // A cached list is found first.
  ASSERT_TRUE(zd::cache::write(zd::cache::path(c.p, "CTL", root, ".stl"), BinStr("cached", 6)));
  ASSERT_EQ(FetchCTL(c.p, root, false, ctl, &cached, &index), 0);
  EXPECT_TRUE(cached);
  EXPECT_EQ(ctl, BinStr("cached", 6));
  // The planted entry is still in place, so cached turning false shows that the directory was
  // asked again.
  ASSERT_EQ(FetchCTL(c.p, root, true, ctl, &cached, &index), 0);
  EXPECT_FALSE(cached);
}

namespace {

std::string q(const std::string& s) { return zdtest::shellQuote(s); }

// A certificate trust list listing the SHA-1 hashes given, signed by the
// named certificate's key with openssl cms.
Bytes makeCtl(const std::string& dir, const std::string& signer, const std::vector<std::string>& sha1Hex,
              const std::string& thisUpdate, const std::string& nextUpdate) {
  // Numbers the files ctl0, ctl1 and so on, so that lists made in one run do not overwrite each
  // other's .cnf, .der and .p7.
  static int n = 0;
  const std::string base = dir + "/ctl" + std::to_string(n++);
  // Input for openssl's ASN.1 generator: SEQUENCE:name refers to section [name], and the fields
  // are encoded in the order of their lines, so reordering them changes the structure. UTCTIME has
  // two-digit years, where 49 means 2049 and 50 means 1950. [subjects] must come last, because the
  // loop below appends to it.
  std::string conf = "asn1=SEQUENCE:ctl\n[ctl]\nversion=INTEGER:1\nusage=SEQUENCE:usage\nid=FORMAT:HEX,OCTETSTRING:0102\n"
                     "seq=INTEGER:7\nthis=UTCTIME:" + thisUpdate + "\nnext=UTCTIME:" + nextUpdate +
                     "\nalg=SEQUENCE:sha1\nsubjects=SEQUENCE:subjects\n[usage]\nu=OID:serverAuth\n"
                     "[sha1]\noid=OID:sha1\nnull=NULL\n[subjects]\n";
  // All references go in before the first [s0] header, since a header ends [subjects]. Two hashes
  // give s0=SEQUENCE:s0 and s1=SEQUENCE:s1 here, then the sections [s0] and [s1] from the second
  // loop.
  for (size_t i = 0; i < sha1Hex.size(); ++i) conf += "s" + std::to_string(i) + "=SEQUENCE:s" + std::to_string(i) + "\n";
  for (size_t i = 0; i < sha1Hex.size(); ++i) {
    conf += "[s" + std::to_string(i) + "]\nhash=FORMAT:HEX,OCTETSTRING:" + sha1Hex[i] + "\n";
  }
  zdtest::writeFile(base + ".cnf", zdtest::bytes(conf));
  zdtest::openssl("asn1parse -genconf " + q(base + ".cnf") + " -out " + q(base + ".der") + " -noout");
  // -nodetach keeps the list inside the signed message, and -binary stops openssl from converting
  // line ends, which would damage the DER. The signer's .pem and .key must already be in dir.
  zdtest::openssl("cms -sign -binary -nodetach -outform DER -econtent_type 1.3.6.1.4.1.311.10.1 -in " + q(base + ".der") +
                  " -signer " + q(dir + "/" + signer + ".pem") + " -inkey " + q(dir + "/" + signer + ".key") +
                  " -out " + q(base + ".p7"));
  return zdtest::readFile(base + ".p7");
}

std::string sha1Of(const Bytes& der) {
  const std::string f = zdtest::scratchDir() + "/h.der";
  zdtest::writeFile(f, der);
  std::string out;
  // With -r openssl prints the hash first and the file name after it, so cut keeps the first
  // field. The line end has to go as well, as the result is pasted into a line of makeCtl's
  // configuration.
  zdtest::run("openssl dgst -sha1 -r " + q(f) + " | cut -d' ' -f1", &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

TEST_F(CaCertificatesTest, TrustListsSignedByATrustedRoot) {
  const std::string& d = pki_->dir;
  const Bytes other = zdtest::makeCert(d, "other", "/C=KR/O=Other/CN=Other Root",
                                       "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign", "");
  const std::string rootHash = sha1Of(pki_->root);
  // The root's hash stands second, so a search that looked only at the first entry would fail. The
  // list runs from 2020-01-01 to 2049-12-31, and the two times tried below lie on either side of
  // that.
  const Bytes good = makeCtl(d, "other", {"00112233445566778899aabbccddeeff00112233", rootHash}, "200101000000Z", "491231000000Z");
  WorkCtx c(ldap_->url(), "ctlverify");
  // The arguments are the list, the certificate looked up in it and the trusted root that must
  // have signed it. The next two checks each change just one of the last two.
  EXPECT_EQ(VerifyCTL(c.p, bin(good), bin(pki_->root), bin(other)), 0) << c.p->pszErrMsg;
  // Not listed.
  EXPECT_EQ(VerifyCTL(c.p, bin(good), bin(pki_->sub), bin(other)), 1232);
  // Signed by another key than the trusted root's.
  EXPECT_EQ(VerifyCTL(c.p, bin(good), bin(pki_->root), bin(pki_->root)), 1231);
  // Stale, and not yet issued.
  c.p->tVerifyTime = 2524608000;  // 2050
  // 2524608000 is 2050-01-01 00:00 UTC, one day past the list's next update.
  EXPECT_EQ(VerifyCTL(c.p, bin(good), bin(pki_->root), bin(other)), 1249);
  c.p->tVerifyTime = 946684800;  // 2000
  EXPECT_EQ(VerifyCTL(c.p, bin(good), bin(pki_->root), bin(other)), 1250);
  // Without this reset the list would still be refused as not yet issued, and the changed octet
  // below would pass its check for the wrong reason.
  c.p->tVerifyTime = 0;
  // A changed octet in the signed list.
  Bytes bad = good;
  // Which field the middle octet falls in depends on the encoding, so the check asks only for a
  // failure and not for a certain code.
  bad[bad.size() / 2] ^= 0x01;
  EXPECT_NE(VerifyCTL(c.p, bin(bad), bin(pki_->root), bin(other)), 0);
  EXPECT_EQ(VerifyCTL(c.p, bin(pki_->root), bin(pki_->root), bin(other)), 1246);

  // Through TAVO_CERT_Verify: only the other root is trusted, and the trust
  // list it signed, published in the directory, lists our root.
  std::string out;
  ASSERT_TRUE(ldap_->add("dn: cn=Other Lists,o=Test,c=KR\nobjectClass: applicationProcess\nobjectClass: zdTestPki\n"
                         "cn: Other Lists\n" + zdtest::ldifBinary("certificateTrustList", good) + "\n",
                         &out))
      << out;
  const std::string conf = c.work + "/trust.ini";
  // Here the Root CA's entry has no CTL line. The list is named under Other Root, the authority
  // that signed it, and that is where it must be looked up.
  zdtest::writeFile(conf, zdtest::bytes("[VALIDATOIN_OPTION]\nLDAP_INFO_COUNT = 3\n"
                                        "[LDAP_INFO1]\nDN = cn=Sub CA,o=Test,c=KR\nURL = " + ldap_->url() + "\n"
                                        "[LDAP_INFO2]\nDN = cn=Root CA,o=Test,c=KR\nURL = " + ldap_->url() + "\n"
                                        "[LDAP_INFO3]\nDN = cn=Other Root,o=Other,c=KR\nURL = " + ldap_->url() +
                                        "\nCTL = cn=Other Lists,o=Test,c=KR\n"));
  TAVO_BINSTR anchor{}, cert{};
  TAVO_BINSTR_SetData(other.data(), static_cast<int>(other.size()), &anchor);
  TAVO_BINSTR_SetData(pki_->signer.data(), static_cast<int>(pki_->signer.size()), &cert);
  // The signer's own root is not added, so the verification below can succeed only through the
  // list that names it.
  ASSERT_EQ(TAVO_CERT_AddTrustedCert(c.p, &anchor), 0);
  ASSERT_EQ(TAVO_CERT_SetVerifyEnv(c.p, 1, 16, 1, nullptr, nullptr), 0);
  EXPECT_EQ(TAVO_CERT_Verify(c.p, &cert, 1, nullptr, conf.c_str(), 0, nullptr, nullptr), 0) << c.p->pszErrMsg;
  // The verified list went to the cache under the trusted root's name.
  EXPECT_TRUE(exists(c.work + "/cache/CTL/cn=Other Root,o=Other,c=KR.stl"));
  // A root no list names.
  WorkCtx d2(ldap_->url(), "ctlnone");
  // The same anchor in a new context with its own work directory, so the list cached for c cannot
  // help.
  ASSERT_EQ(TAVO_CERT_AddTrustedCert(d2.p, &anchor), 0);
  ASSERT_EQ(TAVO_CERT_SetVerifyEnv(d2.p, 1, 16, 1, nullptr, nullptr), 0);
  const std::string conf2 = d2.work + "/trust.ini";
  // Differs from the first settings only in the last line, which names cn=Lists instead of
  // cn=Other Lists. The failure below is therefore down to the list.
  zdtest::writeFile(conf2, zdtest::bytes("[VALIDATOIN_OPTION]\nLDAP_INFO_COUNT = 3\n"
                                         "[LDAP_INFO1]\nDN = cn=Sub CA,o=Test,c=KR\nURL = " + ldap_->url() + "\n"
                                         "[LDAP_INFO2]\nDN = cn=Root CA,o=Test,c=KR\nURL = " + ldap_->url() + "\n"
                                         "[LDAP_INFO3]\nDN = cn=Other Root,o=Other,c=KR\nURL = " + ldap_->url() +
                                         "\nCTL = cn=Lists,o=Test,c=KR\n"));
  EXPECT_NE(TAVO_CERT_Verify(d2.p, &cert, 1, nullptr, conf2.c_str(), 0, nullptr, nullptr), 0);
  // Released only here because both contexts' calls use the anchor and the certificate.
  TAVO_BINSTR_Delete(&anchor);
  TAVO_BINSTR_Delete(&cert);
}
