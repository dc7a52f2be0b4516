// The key-container exports with the openssl command line as the oracle:
// our PFX read by `openssl pkcs12 -legacy`, openssl's PFX files and those
// of the cryptography vectors read here, PKCS#8 keys both ways with
// `openssl pkcs8`, the key-pair check and the key descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "api/zadadod_ed.h"
#include "base/Base64.h"
#include "common/testutil.h"
#include "pkix/keys/key_material.h"
#include "src/ASN1Pkix/pkcs12/PPKCS12.h"
#include "tests/api/api_bin.h"
#include "tests/api/api_ctx.h"
#include "tests/api/cms/cms_fixture.h"

namespace {

using apitest::Bin;
using apitest::failedWith;
using cmstest::fixture;
using zdtest::Bytes;
using zdtest::opensslKey;
using zdtest::shellQuote;

// file() stores bytes under the fixture's folder and hands back their path; path() just names a
// place there for openssl to write to. The names are fixed, so a later use of the same name
// replaces the content, and a result has to be read before the next one is made.
std::string file(const std::string& name, const Bytes& data) { return cmstest::file(name, data); }
std::string path(const std::string& name) { return fixture().dir + "/" + name; }

// The KCDSA certificates of the frozen SignedData vectors (their keys are
// those of tests/vectors/kcdsa).
Bytes kcdsaCert(int bits) {
  // The vectors are hex text of whole CMS messages, and the certificate is cut out of them by its
  // DER headers. For 1024 bits the marker is a0 82 02 52, the [0] certificates field, then 30 82
  // 02 4e, the certificate's SEQUENCE.
  auto v = zdtest::readNameValues(zdtest::vectorsDir() + "/pkix/signeddata_kcdsa.txt");
  const std::string h = bits == 1024 ? v.at("kcdsa1024_has160_cms") : v.at("kcdsa2048_sha256_cms");
  const std::string marker = bits == 1024 ? "a08202523082024e" : "a08203e1308203dd";
  const size_t at = h.find(marker);
  EXPECT_NE(at, std::string::npos);
  // The length in the SEQUENCE header leaves out the header's own 4 octets: 0x24e + 4 = 0x252,
  // which is the length the enclosing field gives, and 0x3dd + 4 = 0x3e1 likewise.
  const size_t len = (bits == 1024 ? 0x24e : 0x3dd) + 4;
  // Skipping 8 hex digits passes the 4 octets of the enclosing field's header; len octets are len
  // * 2 digits, so 594 octets take 1188.
  return zdtest::hex(h.substr(at + 8, len * 2));
}

// Takes off the PEM armour, so that a certificate from openssl's listing can be compared octet by
// octet with the fixture's DER.
Bytes derOfPem(const std::string& pem) {
  BinStr der;
  EXPECT_EQ(pemDecode(BinStr(pem.c_str()), der), 0);
  return Bytes(der.data(), der.data() + der.getLength());
}

// Both openssl commands write the public key in the same PEM form, so the result for a certificate
// and the result for a private key are equal exactly when the two belong together. The two scratch
// files are reused by the next call.
Bytes publicKeyOf(const std::string& pem, bool isCert) {
  const std::string in = file("pub_in.pem", zdtest::bytes(pem)), out = path("pub_out.pem");
  zdtest::openssl((isCert ? "x509 -pubkey -noout -in " : "pkey -pubout -in ") + shellQuote(in) + " -out " +
                  shellQuote(out));
  return zdtest::readFile(out);
}

// The four places an import may fill. The tests read a null pData as "nothing was put here", so a
// new Outputs goes with each import: a buffer left from an earlier one would hide an import that
// filled nothing.
struct Outputs {
  Bin signCert, signKey, kmCert, kmKey;
  int import(Ctx& c, const char* password, const Bytes& pfx) {
    Bin in(pfx);
    return TAVO_PFX_Import(c.p, password, in.p(), signCert.p(), signKey.p(), kmCert.p(), kmKey.p());
  }
  bool empty() const { return !signCert.b.pData && !signKey.b.pData && !kmCert.b.pData && !kmKey.b.pData; }
};

// Exports a signing and a key-management pair, has openssl list the file, and matches certificates
// to keys by localKeyID, so the grouping is judged by a reader other than our import. Our own
// import then has to return both pairs byte for byte.
TEST(KeyContainerExports, PfxReadByOpensslLegacy) {
  const cmstest::Fixture& f = fixture();
  Ctx c;
  Bin sc(f.signer1.cert), sk(f.signer1.pkcs8), kc(f.noSign.cert), kk(f.noSign.pkcs8), pfx;
  ASSERT_EQ(TAVO_PFX_Export(c.p, "pfx password", sc.p(), sk.p(), kc.p(), kk.p(), pfx.p()), 0) << c.err();
  const std::string p12 = file("ours.p12", pfx.bytes());
  const std::string listing = path("ours.txt");
  // -legacy makes the older PKCS#12 algorithms available to openssl, and -nodes writes the keys
  // unencrypted, so that publicKeyOf can open them without a password. The password holds a blank
  // and so must be quoted for the shell.
  zdtest::openssl("pkcs12 -info -legacy -nodes -passin pass:" + shellQuote("pfx password") + " -in " +
                  shellQuote(p12) + " -out " + shellQuote(listing));
  const Bytes raw = zdtest::readFile(listing);
  const std::string text(raw.begin(), raw.end());
  // The certificates and keys by their localKeyID.
  std::map<std::string, std::string> certs, keys;
  // openssl prints a bag's attributes ahead of its PEM block, so the last localKeyID seen belongs
  // to the block that follows. A non-empty kind means the reader is inside a block.
  std::istringstream lines(text);
  std::string line, id, block, kind;
  while (std::getline(lines, line)) {
    if (line.find("localKeyID:") != std::string::npos) id = line.substr(line.find(':') + 1);
    if (line.rfind("-----BEGIN ", 0) == 0) {
      kind = line;
      block.clear();
    }
    // Runs after the BEGIN check and before the END check, so both marker lines become part of the
    // block and it stays valid PEM.
    if (!kind.empty()) block += line + "\n";
    if (line.rfind("-----END ", 0) == 0) {
      (kind.find("CERTIFICATE") != std::string::npos ? certs : keys)[id] = block;
      kind.clear();
    }
  }
  // Blocks of one kind that share an id fall on the same map entry, so a count of two also shows
  // that the two ids differ.
  ASSERT_EQ(certs.size(), 2u) << text;
  ASSERT_EQ(keys.size(), 2u) << text;
  std::vector<Bytes> found;
  for (const auto& [keyId, pem] : certs) {
    ASSERT_TRUE(keys.count(keyId)) << keyId;
    // Equal public keys show that the shared localKeyID joins a certificate to its own key, and
    // not merely to some key of the file.
    EXPECT_EQ(publicKeyOf(pem, true), publicKeyOf(keys[keyId], false));
    found.push_back(derOfPem(pem));
  }
  // The map is ordered by the id's text, which says nothing about which pair was written first, so
  // either order is accepted.
  EXPECT_TRUE((found == std::vector<Bytes>{f.signer1.cert, f.noSign.cert} ||
               found == std::vector<Bytes>{f.noSign.cert, f.signer1.cert}));
  // Read back here: each pair in its place.
  Outputs out;
  ASSERT_EQ(out.import(c, "pfx password", pfx.bytes()), 0) << c.err();
  EXPECT_EQ(out.signCert.bytes(), f.signer1.cert);
  EXPECT_EQ(out.signKey.bytes(), f.signer1.pkcs8);
  EXPECT_EQ(out.kmCert.bytes(), f.noSign.cert);
  EXPECT_EQ(out.kmKey.bytes(), f.noSign.pkcs8);
  // The key-management pair alone leaves the signing outputs untouched.
  Bin only;
  ASSERT_EQ(TAVO_PFX_Export(c.p, "pw", nullptr, nullptr, kc.p(), kk.p(), only.p()), 0) << c.err();
  Outputs km;
  ASSERT_EQ(km.import(c, "pw", only.bytes()), 0) << c.err();
  EXPECT_EQ(km.signCert.b.pData, nullptr);
  EXPECT_EQ(km.signKey.b.pData, nullptr);
  EXPECT_EQ(km.kmCert.bytes(), f.noSign.cert);
  EXPECT_EQ(km.kmKey.bytes(), f.noSign.pkcs8);
}

TEST(KeyContainerExports, PfxFilesOfOtherTools) {
  const cmstest::Fixture& f = fixture();
  Ctx c;
  // One file made by openssl: whose pair it holds, further arguments for the export, and whether
  // the pair must come out in the signing outputs (sign) or in the key-management ones.
  struct Case {
    const cmstest::Party* party;
    std::string extra;
    bool sign;
  };
  // -certfile adds the CA certificate without a key; it must neither count as a pair nor disturb
  // the one beside it. The noKeyUsage pair is expected in the signing outputs, the noSign pair in
  // the others.
  for (const Case& k : {Case{&f.signer1, "", true}, Case{&f.signer1, "-certfile " + shellQuote(f.ca.certPem), true},
                        Case{&f.noSign, "", false}, Case{&f.noKeyUsage, "-certfile " + shellQuote(f.ca.certPem), true}}) {
    SCOPED_TRACE(k.extra);
    const std::string out = path("openssl.p12");
    zdtest::openssl("pkcs12 -export -legacy -passout pass:secret -inkey " + shellQuote(k.party->keyPem) + " -in " +
                    shellQuote(k.party->certPem) + " " + k.extra + " -out " + shellQuote(out));
    Outputs o;
    ASSERT_EQ(o.import(c, "secret", zdtest::readFile(out)), 0) << c.err();
    EXPECT_EQ((k.sign ? o.signCert : o.kmCert).bytes(), k.party->cert);
    EXPECT_EQ((k.sign ? o.signKey : o.kmKey).bytes(), k.party->pkcs8);
    // The place of the other kind must stay null. Where the file also carries the CA certificate,
    // this shows that a certificate without a key is not put into the free place.
    EXPECT_EQ((k.sign ? o.kmCert : o.signCert).b.pData, nullptr);
    // A wrong password opens nothing.
    Outputs wrong;
    // The password differs from the right one in the case of one letter. Code 1301 tells the
    // caller to ask again, unlike 2201, which stands for a file that cannot be processed.
    EXPECT_TRUE(failedWith(c, wrong.import(c, "Secret", zdtest::readFile(out)), 1301, "TAVO_PFX_Import",
                           "비밀번호를 확인하세요."));
    EXPECT_TRUE(wrong.empty());
  }
  // The files of the cryptography vectors in the PKCS#12 algorithms.
  const std::string vectors = zdtest::cryptoVectorsDir() + "/pkcs12/";
  Outputs legacy;
  ASSERT_EQ(legacy.import(c, "cryptography", zdtest::readFile(vectors + "cert-rc2-key-3des.p12")), 0) << c.err();
  EXPECT_NE(legacy.signCert.b.pData, nullptr);
  EXPECT_NE(legacy.signKey.b.pData, nullptr);
  // A key bag in the clear is a bag the container does not file: refused,
  // not dropped.
  Outputs clear;
  EXPECT_EQ(clear.import(c, "cryptography", zdtest::readFile(vectors + "cert-none-key-none.p12")), 2201);
  EXPECT_TRUE(clear.empty());
  // openssl's modern default (PBES2 with AES, an HMAC-SHA256 MAC) and its
  // vector are refused, and nothing is filled.
  const std::string modern = path("modern.p12");
  // The command used for the readable files above, less -legacy, so that openssl applies its own
  // default algorithms.
  zdtest::openssl("pkcs12 -export -passout pass:secret -inkey " + shellQuote(f.signer1.keyPem) + " -in " +
                  shellQuote(f.signer1.certPem) + " -out " + shellQuote(modern));
  // The password is right in both rows, so the refusal must be 2201 and not 1301, which would
  // blame the password for an algorithm that is not supported.
  for (auto [pfx, password] : {std::pair<Bytes, const char*>{zdtest::readFile(modern), "secret"},
                               {zdtest::readFile(zdtest::cryptoVectorsDir() + "/pkcs12/cert-key-aes256cbc.p12"),
                                "cryptography"}}) {
    Outputs o;
    EXPECT_TRUE(failedWith(c, o.import(c, password, pfx), 2201, "TAVO_PFX_Import",
                           "PFX 파일을 처리하는데 실패하였습니다."));
    EXPECT_TRUE(o.empty());
  }
}

TEST(KeyContainerExports, PfxPairRules) {
  const cmstest::Fixture& f = fixture();
  Ctx c;
  // Builds the container with PPKCS12 directly, because TAVO_PFX_Export takes at most one signing
  // and one key-management pair and so cannot produce three pairs, or two for signing.
  auto build = [](std::initializer_list<const cmstest::Party*> parties) {
    PPKCS12 p;
    p.setPassword("pw");
    for (const cmstest::Party* q : parties) {
      EXPECT_EQ(p.setKeyAndCert(BinStr(q->pkcs8.data(), static_cast<int>(q->pkcs8.size())),
                                BinStr(q->cert.data(), static_cast<int>(q->cert.size()))),
                0);
    }
    BinStr der;
    EXPECT_EQ(p.makePKCS12Data(der), 0);
    return Bytes(der.data(), der.data() + der.getLength());
  };
  Outputs three;
  // Two signers and one key-management party make three pairs, one over the limit. The whole file
  // is refused; the pairs that would have fitted are not handed out either.
  EXPECT_TRUE(failedWith(c, three.import(c, "pw", build({&f.signer1, &f.signer2, &f.noSign})), 2201, "TAVO_PFX_Import",
                         "인증서와 개인키 쌍이 2개를 초과하는 PFX는 처리할 수 없습니다."));
  EXPECT_TRUE(three.empty());
  // Two signing pairs: the second wins.
  Outputs two;
  // Two pairs are within the limit, yet both belong in the signing outputs. The later one replaces
  // the earlier, and the key-management place stays null and does not take the surplus pair.
  ASSERT_EQ(two.import(c, "pw", build({&f.signer1, &f.signer2})), 0) << c.err();
  EXPECT_EQ(two.signCert.bytes(), f.signer2.cert);
  EXPECT_EQ(two.signKey.bytes(), f.signer2.pkcs8);
  EXPECT_EQ(two.kmCert.b.pData, nullptr);
  // A PFX with a certificate but no pair is no success.
  const std::string certOnly = path("cert_only.p12");
  zdtest::openssl("pkcs12 -export -legacy -nokeys -passout pass:pw -in " + shellQuote(f.ca.certPem) + " -out " +
                  shellQuote(certOnly));
  Outputs none;
  // The password is right and the file is readable, but returning 0 with four empty outputs would
  // look like a successful import to the caller.
  EXPECT_TRUE(failedWith(c, none.import(c, "pw", zdtest::readFile(certOnly)), 2201, "TAVO_PFX_Import",
                         "PFX 파일에 인증서와 개인키 쌍이 없습니다."));
  EXPECT_TRUE(none.empty());
  // Export: the pair rules in their order.
  Bin sc(f.signer1.cert), sk(f.signer1.pkcs8), empty, out, bad(zdtest::bytes("no key"));
  // Starts as a DER SEQUENCE, as a certificate does, but its header claims 0x7fff = 32767 octets
  // while 17 follow: 3 from the hex and 14 of text. A look at the first tag alone would let it
  // through.
  Bin notCert(zdtest::cat({zdtest::hex("30 82 7f ff 02 01 00"), zdtest::bytes("no certificate")}));
  const char* ex = "TAVO_PFX_Export";
  const char* im = "TAVO_PFX_Import";
  // Rows of a deferred call with the function name, code and text it must report. Some break
  // several rules at once to pin down which is reported first: the second lacks the signing key,
  // the key-management key and the output, and must complain about the signing pair. A null
  // pointer means a pair is not given, while an empty buffer is one given without content. The
  // import rows with a null output pass a certificate as PFX, so the pointers must be checked
  // before the data is parsed.
  const struct {
    const char* fn;
    std::function<int()> call;
    int code;
    const char* text;
  } kRows[] = {
      {ex, [&] { return TAVO_PFX_Export(c.p, "", sc.p(), sk.p(), nullptr, nullptr, out.p()); }, 1006,
       "비밀번호를 지정해 주세요"},
      {ex, [&] { return TAVO_PFX_Export(c.p, "pw", sc.p(), nullptr, sc.p(), nullptr, nullptr); }, 1006,
       "서명용 인증서와 개인키 모두를 설정해야 합니다."},
      {ex, [&] { return TAVO_PFX_Export(c.p, "pw", nullptr, nullptr, nullptr, nullptr, out.p()); }, 1006,
       "서명용 또는 키분배용 중 하나는 설정해야 합니다."},
      {ex, [&] { return TAVO_PFX_Export(c.p, "pw", sc.p(), sk.p(), nullptr, sk.p(), out.p()); }, 1006,
       "키분배용 인증서와 개인키 모두를 설정해야 합니다."},
      {ex, [&] { return TAVO_PFX_Export(c.p, "pw", sc.p(), sk.p(), nullptr, nullptr, nullptr); }, 1006,
       "pPFX의 포인터가 NULL 입니다."},
      {ex, [&] { return TAVO_PFX_Export(c.p, "pw", empty.p(), sk.p(), nullptr, nullptr, out.p()); }, 1006,
       "서명용 인증서가 비어있습니다."},
      {ex, [&] { return TAVO_PFX_Export(c.p, "pw", sc.p(), empty.p(), nullptr, nullptr, out.p()); }, 1006,
       "서명용 개인키가 비어있습니다."},
      {ex, [&] { return TAVO_PFX_Export(c.p, "pw", nullptr, nullptr, empty.p(), sk.p(), out.p()); }, 1006,
       "암호용 인증서가 비어있습니다."},
      {ex, [&] { return TAVO_PFX_Export(c.p, "pw", sc.p(), sk.p(), sc.p(), empty.p(), out.p()); }, 1006,
       "암호용 개인키가 비어있습니다."},
      {ex, [&] { return TAVO_PFX_Export(c.p, "pw", sc.p(), bad.p(), nullptr, nullptr, out.p()); }, 1300,
       "잘못된 개인키 입니다."},
      // What the file would carry as certificate must be one.
      {ex, [&] { return TAVO_PFX_Export(c.p, "pw", notCert.p(), sk.p(), nullptr, nullptr, out.p()); }, 1245,
       "인증서가 아닙니다."},
      {ex, [&] { return TAVO_PFX_Export(c.p, "pw", sc.p(), sk.p(), notCert.p(), sk.p(), out.p()); }, 1245,
       "인증서가 아닙니다."},
      {im, [&] { return TAVO_PFX_Import(c.p, nullptr, sc.p(), out.p(), out.p(), out.p(), out.p()); }, 1006,
       "비밀번호를 지정해 주세요."},
      {im, [&] { return TAVO_PFX_Import(c.p, "pw", empty.p(), out.p(), out.p(), out.p(), out.p()); }, 1006,
       "PFX 데이터를 지정해 주세요."},
      {im, [&] { return TAVO_PFX_Import(c.p, "pw", sc.p(), nullptr, out.p(), out.p(), out.p()); }, 1006,
       "pSignCert의 포인터가 NULL 입니다."},
      {im, [&] { return TAVO_PFX_Import(c.p, "pw", sc.p(), out.p(), nullptr, out.p(), out.p()); }, 1006,
       "pSignPriKey의 포인터가 NULL 입니다."},
      {im, [&] { return TAVO_PFX_Import(c.p, "pw", sc.p(), out.p(), out.p(), nullptr, out.p()); }, 1006,
       "pKmCert의 포인터가 NULL 입니다."},
      {im, [&] { return TAVO_PFX_Import(c.p, "pw", sc.p(), out.p(), out.p(), out.p(), nullptr); }, 1006,
       "pKmPriKey의 포인터가 NULL 입니다."},
  };
  // The calls run here, one after another on the same context, so the message compared has to be
  // that of the latest call.
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.text);
    EXPECT_TRUE(failedWith(c, row.call(), row.code, row.fn, row.text));
  }
  // The rows share this one buffer for their results, so a single check at the end shows that no
  // refused call wrote to it.
  EXPECT_EQ(out.b.pData, nullptr);
}

// ---- PKCS#8

TEST(KeyContainerExports, Pkcs8BothWaysWithOpenssl) {
  const cmstest::Fixture& f = fixture();
  Ctx c;
  Bin plain(f.signer1.pkcs8);
  // Ours, opened by openssl where it knows the scheme, and by us.
  for (auto [api, opensslReads] : {std::pair<int, bool>{16, true}, {32, true}, {48, true}, {64, false}, {80, false}}) {
    SCOPED_TRACE(api);
    Bin enc, dec;
    // Our own decryption takes no scheme number and has to find the scheme in the encrypted key
    // itself. For 64 and 80 this round trip is the whole check, as openssl does not read them.
    ASSERT_EQ(TAVO_PRIKEY_Encrypt(c.p, api, "key password", plain.p(), enc.p()), 0) << c.err();
    ASSERT_EQ(TAVO_PRIKEY_Decrypt(c.p, "key password", enc.p(), dec.p()), 0) << c.err();
    EXPECT_EQ(dec.bytes(), f.signer1.pkcs8);
    if (opensslReads) {
      // openssl writes the key it read in the traditional form; once more
      // through -topk8 it is a PrivateKeyInfo again.
      const std::string in = file("ours.p8", enc.bytes()), key = path("ours.key"), out = path("ours.plain");
      // Once a provider is named, openssl no longer loads the default one by itself, so both are
      // listed: legacy for old algorithms, default for the rest.
      zdtest::openssl("pkcs8 -provider legacy -provider default -inform DER -in " + shellQuote(in) +
                      " -passin pass:" + shellQuote("key password") + " -out " + shellQuote(key));
      zdtest::openssl("pkcs8 -topk8 -nocrypt -in " + shellQuote(key) + " -outform DER -out " + shellQuote(out));
      EXPECT_EQ(zdtest::readFile(out), f.signer1.pkcs8);
    }
  }
  // openssl's, in PBES2 and PBES1 schemes.
  for (const char* scheme : {"-v2 des3", "-v2 seed-cbc", "-v2 des-cbc", "-v1 PBE-SHA1-3DES",
                             "-v1 PBE-MD5-DES", "-v2 des3 -v2prf hmacWithSHA256"}) {
    SCOPED_TRACE(scheme);
    const std::string out = path("openssl.p8");
    // The scheme reaches our side through the file alone: the decrypt call below gets just the
    // password, so cipher, salt and iteration count, and the HMAC-SHA256 setting of the last
    // scheme, must be read from the key's algorithm identifier.
    zdtest::openssl("pkcs8 -provider legacy -provider default -topk8 " + std::string(scheme) + " -in " +
                    shellQuote(f.signer1.keyPem) + " -passout pass:pw -outform DER -out " + shellQuote(out));
    Bin enc(zdtest::readFile(out)), dec;
    ASSERT_EQ(TAVO_PRIKEY_Decrypt(c.p, "pw", enc.p(), dec.p()), 0) << c.err();
    EXPECT_EQ(dec.bytes(), f.signer1.pkcs8);
    Bin wrong;
    // A wrong password must give the password error and leave the output null, so that no wrongly
    // decrypted octets reach the caller.
    EXPECT_TRUE(failedWith(c, TAVO_PRIKEY_Decrypt(c.p, "pW", enc.p(), wrong.p()), 1301, "TAVO_PRIKEY_Decrypt",
                           "비밀번호를 확인하세요."));
    EXPECT_EQ(wrong.b.pData, nullptr);
  }
  Bin dec, enc;
  // A plain key is told apart from a wrong password: 1306 here against 1301 above.
  EXPECT_TRUE(failedWith(c, TAVO_PRIKEY_Decrypt(c.p, "pw", plain.p(), dec.p()), 1306, "TAVO_PRIKEY_Decrypt",
                         "암호화된 개인키가 아닙니다."));
  // 96 is one step of 16 past 80, the highest number encrypted with above. Key and password are
  // good, so the number alone causes the refusal.
  EXPECT_TRUE(failedWith(c, TAVO_PRIKEY_Encrypt(c.p, 96, "pw", plain.p(), enc.p()), 1800, "TAVO_PRIKEY_Encrypt",
                         "지원되지 않는 대칭키 알고리즘입니다."));
  Bin notKey(zdtest::bytes("not a key"));
  // Scheme 48 is known to work from the loop above, so the failure must come from the content:
  // data that is no private key is refused and not encrypted as it stands.
  EXPECT_TRUE(failedWith(c, TAVO_PRIKEY_Encrypt(c.p, 48, "pw", notKey.p(), enc.p()), 1305, "TAVO_PRIKEY_Encrypt",
                         "복호화된 개인키가 아닙니다."));
}

TEST(KeyContainerExports, ChangePasswordKeepsTheScheme) {
  const cmstest::Fixture& f = fixture();
  Ctx c;
  Bin plain(f.signer1.pkcs8);
  // The DER object identifier of SEED-CBC, 1.2.410.200004.1.4. The parts above 127 take several
  // octets of 7 bits: 83 1a is 3 * 128 + 26 = 410, and 8c 9a 44 is 12 * 16384 + 26 * 128 + 68 =
  // 200004.
  const Bytes seedCbc = zdtest::hex("06 08 2a 83 1a 8c 9a 44 01 04");
  for (int api : {48, 64}) {
    SCOPED_TRACE(api);
    Bin enc, changed, dec, old;
    ASSERT_EQ(TAVO_PRIKEY_Encrypt(c.p, api, "old", plain.p(), enc.p()), 0) << c.err();
    // No scheme is passed, so the call has to take it from the key it opens. Running the loop with
    // two schemes shows that it does not fall back to a fixed one.
    ASSERT_EQ(TAVO_PRIKEY_ChangePasswd(c.p, "old", "new", enc.p(), changed.p()), 0) << c.err();
    ASSERT_EQ(TAVO_PRIKEY_Decrypt(c.p, "new", changed.p(), dec.p()), 0) << c.err();
    EXPECT_EQ(dec.bytes(), f.signer1.pkcs8);
    EXPECT_EQ(TAVO_PRIKEY_Decrypt(c.p, "old", changed.p(), old.p()), 1301);
    // The same scheme (and its algorithm identifier up to the salt).
    const Bytes a = enc.bytes(), b = changed.bytes();
    // Comparing with api == 48 tests both directions: the identifier must be found for 48 and must
    // be absent for 64, before the change and after it.
    EXPECT_EQ(std::search(a.begin(), a.end(), seedCbc.begin(), seedCbc.end()) != a.end(), api == 48);
    EXPECT_EQ(std::search(b.begin(), b.end(), seedCbc.begin(), seedCbc.end()) != b.end(), api == 48);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 20), Bytes(b.begin(), b.begin() + 20));
    // The same scheme must not mean the same file: the key has been encrypted anew, not handed
    // back as it came.
    EXPECT_NE(a, b);
  }
  Bin enc, out;
  ASSERT_EQ(TAVO_PRIKEY_Encrypt(c.p, 48, "old", plain.p(), enc.p()), 0);
  EXPECT_TRUE(failedWith(c, TAVO_PRIKEY_ChangePasswd(c.p, "wrong", "new", enc.p(), out.p()), 1301,
                         "TAVO_PRIKEY_ChangePasswd", "비밀번호를 확인하세요."));
  // An unencrypted key gives 1304 here, although TAVO_PRIKEY_Decrypt reports 1306 for the same
  // input.
  EXPECT_TRUE(failedWith(c, TAVO_PRIKEY_ChangePasswd(c.p, "old", "new", plain.p(), out.p()), 1304,
                         "TAVO_PRIKEY_ChangePasswd", "잘못된 암호화된 개인키입니다."));
  // Both refused changes were given this buffer, and neither may have filled it.
  EXPECT_EQ(out.b.pData, nullptr);
}

// ---- pairs and descriptions

TEST(KeyContainerExports, CheckKeyPair) {
  Ctx c;
  // The matching rows below ask opensslKey for the same kind again and rely on getting the same
  // key back. For KCDSA it must be the vectors' key, since the certificate is cut from a frozen
  // message.
  const Bytes rsaCert = opensslKey("rsa:2048").cert, ecCert = opensslKey("ec:secp160r1").cert;
  const Bytes k1024 = kcdsaCert(1024), k2048 = kcdsaCert(2048);
  // The mismatches cover a key of the same algorithm but another size, a key on another curve, and
  // a key of another algorithm. All of them are well-formed keys and must end in 1303, not in a
  // parsing error.
  const struct {
    const Bytes& cert;
    const Bytes& key;
    bool match;
  } kCases[] = {
      {rsaCert, opensslKey("rsa:2048").pkcs8, true},
      {ecCert, opensslKey("ec:secp160r1").pkcs8, true},
      {k1024, opensslKey("kcdsa:1024").pkcs8, true},
      {k2048, opensslKey("kcdsa:2048").pkcs8, true},
      {rsaCert, opensslKey("rsa:1024").pkcs8, false},
      {rsaCert, opensslKey("ec:secp160r1").pkcs8, false},
      {ecCert, opensslKey("ec:sect163k1").pkcs8, false},
      {k1024, opensslKey("kcdsa:2048").pkcs8, false},
      {k2048, opensslKey("rsa:2048").pkcs8, false},
  };
  for (const auto& k : kCases) {
    Bin cert(k.cert), key(k.key);
    const int rc = TAVO_PRIKEY_CheckKeyPair(c.p, cert.p(), key.p());
    if (k.match) {
      EXPECT_EQ(rc, 0) << c.err();
    } else {
      EXPECT_TRUE(failedWith(c, rc, 1303, "TAVO_PRIKEY_CheckKeyPair", "키쌍이 맞지 않습니다."));
    }
  }
  Bin cert(rsaCert), none;
  // The certificate stands in for the key here. The missing certificate has to be reported before
  // the second argument is looked at, or the error would be about a bad key.
  EXPECT_TRUE(failedWith(c, TAVO_PRIKEY_CheckKeyPair(c.p, none.p(), cert.p()), 1006, "TAVO_PRIKEY_CheckKeyPair",
                         "인증서(pCert)를 지정해 주세요."));
  EXPECT_TRUE(failedWith(c, TAVO_PRIKEY_CheckKeyPair(c.p, cert.p(), none.p()), 1006, "TAVO_PRIKEY_CheckKeyPair",
                         "개인키(pPriKey)를 지정해 주세요."));
}

TEST(KeyContainerExports, KeyDescriptions) {
  Ctx c;
  // Algorithm and size are judged separately: a size or curve without a description of its own
  // gives "Unknown" while the algorithm is still named, as for rsa:3072 and secp224r1. Curves are
  // described by their WTLS number and not by bits.
  const struct {
    const char* kind;
    const char* alg;
    const char* size;
  } kCases[] = {
      {"rsa:512", "RSA", "512 Bits"},        {"rsa:1024", "RSA", "1024 Bits"},     {"rsa:2048", "RSA", "2048 Bits"},
      {"rsa:3072", "RSA", "Unknown"},        {"ec:sect163k1", "ECC", "WTLS 3"},    {"ec:c2pnb163v1", "ECC", "WTLS 5"},
      {"ec:secp160r1", "ECC", "WTLS 7"},     {"ec:secp224r1", "ECC", "Unknown"},   {"kcdsa:1024", "KCDSA", "1024 Bits"},
      {"kcdsa:2048", "KCDSA", "2048 Bits"},
      // By the bits: a 1023-bit modulus fills 128 octets as a 1024-bit one does.
      {"rsa:1023", "RSA", "Unknown"},        {"rsa:2047", "RSA", "Unknown"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.kind);
    const zdtest::KeyMaterial& m = opensslKey(k.kind);
    Bin pri(m.pkcs8), pub(m.spki);
    char alg[50], size[50];
    // Filled with a non-zero letter first, so that a zero found later must have been written by
    // the call. "512 Bits" ends at index 8, so size[49] == 0 shows that the buffer is cleared up
    // to its 50th octet; a caller has to provide all 50.
    std::memset(alg, 'x', sizeof alg);
    std::memset(size, 'x', sizeof size);
    ASSERT_EQ(TAVO_PRIKEY_GetKeyInfo(c.p, pri.p(), alg, size), 0) << c.err();
    EXPECT_STREQ(alg, k.alg);
    EXPECT_STREQ(size, k.size);
    EXPECT_EQ(size[49], 0);
    ASSERT_EQ(TAVO_PUBKEY_GetKeyInfo(c.p, pub.p(), alg, size), 0) << c.err();
    EXPECT_STREQ(alg, k.alg);
    EXPECT_STREQ(size, k.size);
  }
  // An algorithm of none of the three is no failure.
  const std::string pem = path("ed25519.pem"), p8 = path("ed25519.p8"), spki = path("ed25519.spki");
  // An Ed25519 key is valid but neither RSA, ECC nor KCDSA. It is written as PKCS#8 and as a DER
  // public key, the forms the two calls take.
  zdtest::openssl("genpkey -algorithm ED25519 -out " + shellQuote(pem));
  zdtest::openssl("pkcs8 -topk8 -nocrypt -in " + shellQuote(pem) + " -outform DER -out " + shellQuote(p8));
  zdtest::openssl("pkey -in " + shellQuote(pem) + " -pubout -outform DER -out " + shellQuote(spki));
  Bin pri(zdtest::readFile(p8)), pub(zdtest::readFile(spki)), bad(zdtest::bytes("junk"));
  char alg[50], size[50];
  ASSERT_EQ(TAVO_PRIKEY_GetKeyInfo(c.p, pri.p(), alg, size), 0);
  EXPECT_STREQ(alg, "Unknown");
  EXPECT_STREQ(size, "Unknown");
  ASSERT_EQ(TAVO_PUBKEY_GetKeyInfo(c.p, pub.p(), alg, size), 0);
  EXPECT_STREQ(alg, "Unknown");
  EXPECT_STREQ(size, "Unknown");
  // Junk is a failure, unlike the unknown algorithm above, and the code tells which kind of key
  // was expected: 1300 for a private key, 1818 for a public one.
  EXPECT_TRUE(failedWith(c, TAVO_PRIKEY_GetKeyInfo(c.p, bad.p(), alg, size), 1300, "TAVO_PRIKEY_GetKeyInfo",
                         "잘못된 개인키 입니다."));
  EXPECT_TRUE(failedWith(c, TAVO_PUBKEY_GetKeyInfo(c.p, bad.p(), alg, size), 1818, "TAVO_PUBKEY_GetKeyInfo",
                         "잘못된 공개키입니다."));
  // alg held "Unknown" from the Ed25519 key; a failed call must leave an empty string, so that an
  // old description is not taken for the answer.
  EXPECT_EQ(alg[0], 0);
  Bin none;
  EXPECT_TRUE(failedWith(c, TAVO_PUBKEY_GetKeyInfo(c.p, none.p(), alg, size), 1006, "TAVO_PUBKEY_GetKeyInfo",
                         "공개키(pPubKey)를 지정해 주세요."));
  // The key is valid here, so it is the null output pointer that has to be caught and named.
  EXPECT_TRUE(failedWith(c, TAVO_PRIKEY_GetKeyInfo(c.p, pri.p(), nullptr, size), 1006, "TAVO_PRIKEY_GetKeyInfo",
                         "pszAlgorithm의 포인터가 NULL입니다."));
}

}  // namespace
