// The builder's forms and attribute order, the processor's checks (a
// tampering table), the paths of existing messages, and KCDSA / HAS-160
// signers, which openssl cannot check, against frozen messages in
// tests/vectors/pkix/signeddata_kcdsa.txt.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/kcdsakeys.h"
#include "pkix/signeddata/signeddata_support.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/signeddata/PSignedData.h"
#include "src/ASN1Pkix/signeddata/PSignedDataProcess.h"
#include "src/QKCrypto/QKHash.h"

namespace {

using sdtest::sign;
using sdtest::SignOptions;
using sdtest::verify;
using zdtest::bin;
using zdtest::Bytes;
using zdtest::bytesOf;
using zdtest::cat;
using zdtest::hex;
using zdtest::opensslKey;
using zdtest::tlv;

// The tampering tests search the encoded message for "Signed c", so a change to this text has to
// keep those eight octets or change the patterns with them.
const Bytes kContent = zdtest::bytes("Signed content.");
const char* const kSignedDataOid = "1 2 840 113549 1 7 2";
const char* const kNoSignerCert = "Can't verify signature. Because there is not signer certificate.";

// alg takes the same numbers as SignOptions::hashAlg, so 6 gives the digest that a default signer
// puts in messageDigest. The check is EXPECT because ASSERT returns without a value, which a
// function returning Bytes can't do.
Bytes digestOf(int alg, const Bytes& data) {
  QKHash hash;
  BinStr out;
  EXPECT_EQ(hash.DigestData(alg, bin(data), out), 0);
  return bytesOf(out);
}

Bytes oidDer(const char* oid) {
  ASN1ObjectIdentifier o;
  EXPECT_EQ(o.setOID(oid), 0);
  return bytesOf(o.toASN1Object());
}

RSignerInfo signerInfo(RSignedData& sd, int i = 0) {
  // A separate object parsed from the encoding: changing it leaves sd as it was until
  // withSignerInfo puts it back.
  RSignerInfo si(BinStr(sd.getSignerInfos().getSignerInfo(i)));
  EXPECT_EQ(si.getStatus(), 0);
  return si;
}

// A SignedData with signer info 0 replaced.
Bytes withSignerInfo(RSignedData sd, RSignerInfo& si) {
  // sd came by value, so the caller's message keeps its signer. The new set holds si alone, which
  // turns a message of several signers into one with a single signer. Nothing is signed again: si
  // keeps its old signature value.
  RSignerInfos infos;
  EXPECT_EQ(infos.addSignerInfo(si), 0);
  EXPECT_EQ(sd.setSignerInfos(infos), 0);
  return sdtest::encode(sd);
}

// The same members without the certificates field.
Bytes withoutCertificates(RSignedData& sd) {
  // Starting from an empty object leaves certificates unset. The signature doesn't cover that
  // field, so the result still verifies once the certificate comes from elsewhere, as the end of
  // TamperingTable shows.
  RSignedData bare;
  EXPECT_EQ(bare.setVersion(sd.getVersion()), 0);
  EXPECT_EQ(bare.setDigestAlgorithms(sd.getDigestAlgorithms()), 0);
  EXPECT_EQ(bare.setEncapContentInfo(sd.getEncapContentInfo()), 0);
  EXPECT_EQ(bare.setSignerInfos(sd.getSignerInfos()), 0);
  return sdtest::encode(bare);
}

// Flips the first octet of der at or after `from` that equals `was`.
Bytes flip(Bytes der, const Bytes& pattern) {
  auto it = std::search(der.begin(), der.end(), pattern.begin(), pattern.end());
  EXPECT_NE(it, der.end());
  // The octet changed is the last one of the first full match: for "Signed c" the c (63) becomes b
  // (62). No length changes, so the message still decodes and the failure comes from the checks,
  // not from the parser.
  if (it != der.end()) *(it + static_cast<long>(pattern.size()) - 1) ^= 0x01;
  return der;
}

// ---- the builder

TEST(PSignedData, FormsVersionsAndContentFields) {
  const zdtest::KeyMaterial& key = opensslKey("rsa:2048");
  const Bytes tlvContent = hex("3006020101020102");  // one DER value: SEQUENCE { 1, 2 }
  // version and signedAttrs are expected results. In the CMS form a type other than data raises
  // the version from 1 to 3, while PKCS#7 stays at 1. Such a type also brings signed attributes
  // when attrs is false, so the two rows without them are the ones with plain data.
  struct Case {
    const char* name;
    uint8_t option;
    const char* type;
    Bytes content;
    bool attrs;
    int version;
    bool signedAttrs;
  } cases[] = {
      {"CMS data", 0, nullptr, kContent, false, 1, false},
      {"CMS data by OID text", 0, "1 2 840 113549 1 7 1", kContent, false, 1, false},
      {"CMS other type", 0, "1 2 840 113549 1 9 16 1 4", tlvContent, false, 3, true},
      {"PKCS#7 other type", PSignedData::kPkcs7, "1 2 840 113549 1 9 16 1 4", tlvContent, false, 1, true},
      {"CMS empty", 0, nullptr, Bytes(), true, 1, true},
      {"PKCS#7 empty", PSignedData::kPkcs7, nullptr, Bytes(), true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignOptions o;
    o.option = c.option;
    o.attrs = c.attrs;
    o.contentType = c.type;
    const Bytes der = sign(key, c.content, o);
    RSignedData sd = sdtest::signedData(der);
    EXPECT_EQ(sd.getVersion(), c.version);
    RSignerInfo si = signerInfo(sd);
    EXPECT_EQ((si.getBitMask() & RSignerInfo::kSignedAttrs) != 0, c.signedAttrs);
    const bool pkcs7 = c.option & PSignedData::kPkcs7;
    const bool nonData = c.type && std::string(c.type) != "1 2 840 113549 1 7 1";
    if (pkcs7 && nonData) {
      // Carried raw, digested over its contents octets.
      EXPECT_EQ(sd.getBitMask(), RSignedData::kPkcs7);
      EXPECT_EQ(bytesOf(sd.getContentInfo().getContent()), tlvContent);
    } else if (pkcs7 && c.content.empty()) {
      EXPECT_EQ(sd.getContentInfo().getBitMask() & RContentInfo::kContent, 0);
    } else {
      // An empty content still gives an eContent in the CMS form.
      EXPECT_NE(sd.getEncapContentInfo().getBitMask() & REncapsulatedContentInfo::kContent, 0);
      EXPECT_EQ(bytesOf(sd.getEncapContentInfo().getContent()), c.content);
    }
    const auto v = verify(der);
    EXPECT_EQ(v.rc, 0) << v.error;
    EXPECT_EQ(v.signers, 1);
  }
  // The PKCS#7 digest of non-data content covers SEQUENCE's contents only.
  SignOptions o;
  o.option = PSignedData::kPkcs7;
  o.contentType = "1 2 840 113549 1 9 16 1 4";
  RSignedData sd = sdtest::signedData(sign(key, tlvContent, o));
  RSignerInfo si = signerInfo(sd);
  // The SEQUENCE 30 06 02 01 01 02 01 02 is digested as its last six octets, without tag and
  // length. The search runs over the hex text of the whole attribute set, so it doesn't depend on
  // where messageDigest stands.
  EXPECT_NE(zdtest::hexOf(si.getSignedAttrs().getSetEncoding()).find(zdtest::toHex(digestOf(6, hex("020101020102")))),
            std::string::npos);
}

// The builder gets a digest and no content, so its message has no eContent. That message then
// passes three checks that supply the content differently: as a file for openssl, as octets, and
// as the digest alone. With none of them the result is 4120, the code a failed signature also
// gives.
TEST(PSignedData, DetachedDigestGivenAndOpensslChecksItAgainstTheFile) {
  const zdtest::KeyMaterial& key = opensslKey("rsa:2048");
  const Bytes digest = digestOf(6, kContent);
  PSignedData sd;
  sd.setOption(PSignedData::kContentInfo);
  // The 6 names the algorithm that made the digest and matches the one given to addSignerCert
  // below.
  ASSERT_EQ(sd.setMessageDigest(bin(digest), 6), 0);
  const time_t t = 1700000000;
  sd.setSigningTime(&t);
  ASSERT_EQ(sd.addSignerCert(bin(key.cert), bin(key.pkcs8), 6), 0) << sd.getErrorMessage().c_str();
  BinStr out;
  ASSERT_EQ(sd.makeSignedData(out), 0);
  const Bytes der = bytesOf(out);
  RSignedData parsed = sdtest::signedData(der);
  EXPECT_EQ(parsed.getEncapContentInfo().getBitMask() & REncapsulatedContentInfo::kContent, 0);
  EXPECT_NE(zdtest::hexOf(signerInfo(parsed).getSignedAttrs().getSetEncoding()).find(zdtest::toHex(digest)),
            std::string::npos);

  std::string text;
  EXPECT_EQ(sdtest::opensslVerify(der, key.certPem, false, sdtest::file("detached.bin", kContent), &text), 0)
      << text;
  EXPECT_EQ(verify(der, &kContent).rc, 0);
  PSignedDataProcess p;
  // Set before parseSignedData, which also verifies in the same call.
  p.setContentDigest(bin(digest));
  EXPECT_EQ(p.parseSignedData(out, true), 0) << p.getErrorMessage().c_str();
  time_t signedAt = 0;
  EXPECT_EQ(p.getSigningTime(0, signedAt), 0);
  EXPECT_EQ(signedAt, t);
  // Without content or digest there is nothing to compare with.
  EXPECT_EQ(verify(der).rc, 4120);
}

TEST(PSignedData, AttributesSortAsDerSetOfWhateverTheirNumber) {
  // Nine attributes; two that agree over the shorter one's length, and the
  // longer one zero beyond: equal under the padding rule, input order kept.
  RAttributes in;
  std::vector<Bytes> attrs;
  // Longest first, so the input stands in reverse order. One 0x41 gives an encoding that starts 30
  // 09 and nine give 30 11, so the length octet alone settles the order of these nine.
  for (int i = 9; i >= 1; --i) attrs.push_back(tlv(0x30, cat({oidDer("1 2 3"), tlv(0x31, tlv(0x04, Bytes(i, 0x41)))})));
  // This one and the next start 30 07 and sort ahead of the nine. This one has six octets after
  // its header although it declares seven; padded with one zero it equals the next.
  attrs.push_back(hex("3007060104310204"));
  attrs.push_back(hex("300706010431020400"));
  for (const Bytes& a : attrs) ASSERT_EQ(in.add(bin(a)), 0);
  PSignedData sd;
  RAttributes out;
  ASSERT_EQ(sd.BER2DER(in, out), 0) << sd.getErrorMessage().c_str();
  ASSERT_EQ(out.getCount(), 11);
  for (int i = 0; i + 1 < out.getCount(); ++i) {
    const Bytes a = bytesOf(BinStr(out.get(i))), b = bytesOf(BinStr(out.get(i + 1)));
    // The comparison of std::vector would rank a shorter prefix below the longer value. Padding
    // both to one length first makes the first two elements equal, which is why the check allows
    // equality.
    Bytes pa = a, pb = b;
    pa.resize(std::max(a.size(), b.size()), 0);
    pb.resize(pa.size(), 0);
    EXPECT_LE(pa, pb) << i;
  }
  // Equal elements keep the order in which they were added; an unstable sort could swap these two.
  EXPECT_EQ(bytesOf(BinStr(out.get(0))), hex("3007060104310204"));
  EXPECT_EQ(bytesOf(BinStr(out.get(1))), hex("300706010431020400"));
}

TEST(PSignedData, CaCertificatesAndDigestAlgorithmsStandOnce) {
  const zdtest::KeyMaterial& key = opensslKey("rsa:2048");
  const zdtest::KeyMaterial& ca1 = opensslKey("rsa:1024");
  const zdtest::KeyMaterial& ca2 = opensslKey("ec:secp224r1");
  // Two of the four certificates should add nothing: ca1 the second time, and the signer's own,
  // which addSignerCert has put in by then.
  const Bytes caPubs = tlv(0x30, cat({ca1.cert, ca2.cert, ca1.cert, key.cert}));
  PSignedData sd;
  sd.setContent(bin(kContent), nullptr);
  sd.setSigningTime(nullptr);
  ASSERT_EQ(sd.addSignerCert(bin(key.cert), bin(key.pkcs8), 6), 0);
  ASSERT_EQ(sd.addCaPubs(bin(caPubs)), 0) << sd.getErrorMessage().c_str();
  ASSERT_EQ(sd.addCaPubs(bin(tlv(0x30, ca2.cert))), 0);
  ASSERT_EQ(sd.addCaPubs(bin(hex("3000"))), 0);
  // The SHA-256 identifier is there already from the signer's hashAlg 6, so the call succeeds and
  // the count below stays 1.
  EXPECT_EQ(sd.addAlgToDigestAlgorithmIdentifiers(BinStr("2 16 840 1 101 3 4 2 1")), 0);
  BinStr out;
  ASSERT_EQ(sd.makeSignedData(out), 0);
  RSignedData parsed = sdtest::signedData(bytesOf(out));
  ASSERT_EQ(parsed.getCertificates().getCount(), 3);  // signer, ca1, ca2
  EXPECT_EQ(bytesOf(BinStr(parsed.getCertificates().getCertificateChoices(1))), ca1.cert);
  EXPECT_EQ(parsed.getDigestAlgorithms().getCount(), 1);
  PSignedDataProcess p;
  ASSERT_EQ(p.parseSignedData(out, true), 0);
  BinStr rest;
  ASSERT_EQ(p.getCaPubs(rest), 0);
  EXPECT_EQ(bytesOf(rest), tlv(0x30, cat({ca1.cert, ca2.cert})));

  EXPECT_EQ(PSignedData().addCaPubs(bin(hex("0400"))), 1);
  // A carried extended certificate cannot be compared: refused.
  RSignedData ext = sdtest::signedData(sign(key, kContent));
  RCertificateSet set;
  // Replacing the outer tag 30 with a0 makes the same octets a [0] choice, the extended
  // certificate form. The length octets still fit, so the set takes it and the refusal comes from
  // addCaPubs.
  RCertificateChoices extended(bin(cat({hex("a0"), Bytes(ca1.cert.begin() + 1, ca1.cert.end())})));
  ASSERT_EQ(set.addCertificateChoices(extended), 0);
  ASSERT_EQ(ext.setCertificates(set), 0);
  PSignedData adder;
  ASSERT_EQ(adder.setSignedData(bin(sdtest::encode(ext)), nullptr), 0);
  EXPECT_EQ(adder.addCaPubs(bin(caPubs)), 7);
  EXPECT_NE(std::string(adder.getErrorMessage().c_str()).find("Only X.509 certificate format supported."),
            std::string::npos);
}

TEST(PSignedData, ExistingMessagesTakeSignersAndRefuseWhatTheyCannot) {
  const zdtest::KeyMaterial& first = opensslKey("rsa:2048");
  const zdtest::KeyMaterial& second = opensslKey("rsa:1024");
  // A detached message takes a signer once its content is given.
  SignOptions o;
  o.option = PSignedData::kDetached;
  const Bytes detached = sign(first, kContent, o);
  PSignedData noContent;
  // A null content pointer leaves the message to supply its own content, which a detached one
  // can't do.
  EXPECT_EQ(noContent.setSignedData(bin(detached), nullptr), 6);
  EXPECT_NE(std::string(noContent.getErrorMessage().c_str())
                .find("The SignedData does not contain contents. so, Set to be signed content."),
            std::string::npos);
  // The new signer uses algorithm 5 and the first one 6, so the message ends with two digest
  // algorithms, as checked below.
  const BinStr out = bin(sdtest::addSigner(detached, second, 5, &kContent));
  EXPECT_EQ(out.data()[0], 0x30);
  ASN1Sequence bare;
  // A ContentInfo has two components, a SignedData at least four (version, digestAlgorithms,
  // encapContentInfo, signerInfos), so the count tells the two forms apart.
  ASSERT_EQ(bare.fromASN1Object(out), 0);
  EXPECT_NE(bare.getComponentCount(), 2);  // bare as it came
  auto v = verify(bytesOf(out), &kContent);
  EXPECT_EQ(v.rc, 0) << v.error;
  EXPECT_EQ(v.signers, 2);
  EXPECT_EQ(sdtest::signedData(bytesOf(out)).getDigestAlgorithms().getCount(), 2);

  // PKCS#7 content that is no OCTET STRING takes no further signer.
  SignOptions p7;
  p7.option = PSignedData::kPkcs7;
  p7.contentType = "1 2 840 113549 1 9 16 1 4";
  EXPECT_EQ(PSignedData().setSignedData(bin(sign(first, hex("3003020101"), p7)), nullptr), 3);
  // A ContentInfo of another type.
  RContentInfo data;
  data.setContentType("1 2 840 113549 1 7 1");
  data.setContent(bin(hex("0400")));
  EXPECT_EQ(PSignedData().setSignedData(BinStr(data.toASN1Object()), nullptr), 4110);
  PSignedData stamper;
  // The outcome is read from getStatus() and is the same 4110 that setSignedData returns for this
  // type.
  stamper.setTimeStampToken(BinStr(data.toASN1Object()), 0, bin(hex("3000")));
  EXPECT_EQ(stamper.getStatus(), 4110);
}

// ---- the processor

TEST(PSignedDataProcess, TamperingTable) {
  // namedKey makes a new key pair at each call, so key and impostor share subject and serial but
  // not the public key. Their names must differ because they become file names; a shared one would
  // overwrite the first pair's files.
  const zdtest::KeyMaterial& key = sdtest::namedKey("tamper", "rsa:2048", "/CN=Tamper/O=Test", "0x7A3F");
  const zdtest::KeyMaterial impostor = sdtest::namedKey("impostor", "rsa:2048", "/CN=Tamper/O=Test", "0x7A3F");
  const zdtest::KeyMaterial& other = opensslKey("ec:secp224r1");
  SignOptions o;
  // A fixed time puts a known text into the signed attributes: 1700000000 is 2023-11-14 22:13:20
  // UTC, encoded 231114221320Z, which a row below searches for. The flip turns its Z (5a) into 5b.
  o.signingTime = 1700000000;
  const Bytes good = sign(key, kContent, o);
  RSignedData sd = sdtest::signedData(good);
  RSignerInfo si = signerInfo(sd);
  const Bytes sig = bytesOf(si.getSignature());
  const Bytes digest = digestOf(6, kContent);

  // contentType changed outside the signature.
  RSignedData otherType = sd;
  // The signed contentType attribute still holds the old type, so the two disagree. The row
  // expects 21 for this, not the 4120 of a failed signature.
  REncapsulatedContentInfo encap = sd.getEncapContentInfo();
  encap.setContentType(BinStr("1 2 840 113549 1 7 5"));
  ASSERT_EQ(otherType.setEncapContentInfo(encap), 0);

  // The impostor certificate: the same issuer and serial, another key.
  RSignedData swapped = sd;
  RCertificateSet impostorSet;
  RCertificateChoices choice;
  choice.setCertificateDER(bin(impostor.cert));
  impostorSet.addCertificateChoices(choice);
  ASSERT_EQ(swapped.setCertificates(impostorSet), 0);

  // A second signer whose certificate is absent, beside one that verifies.
  const Bytes twoSigners = sdtest::addSigner(withoutCertificates(sd), other, 6);

  // The notice writes the subject /CN=Tamper/O=Test with its last part first and the types in
  // lower case.
  const std::string dn = "o=Test,cn=Tamper";
  // The notice carries this text in CP949, so the literal is converted before the comparison. It
  // ends at the opening parenthesis, which leaves the rest of the notice unchecked.
  const std::string sigNotice = dn + zdtest::cp949("가 서명한 서명값 검증 실패. (");
  // Among the flip rows, the content row alone leaves signature and signed attributes whole, so it
  // is the one reported as a hash mismatch. A changed messageDigest is reported as a failed
  // signature, because the signature covers the attribute holding it. The patterns cut from sig
  // and digest are eight octets long, and flip changes the eighth.
  struct Case {
    const char* name;
    Bytes der;
    int rc;
    // Signers that verified, not signers present. The twoSigners row expects rc 0 with a count of
    // 1 and a notice about the other, so a return of 0 doesn't say that all signers passed; the
    // count has to be read too.
    int signers;
    std::string notice;  // prefix
  } cases[] = {
      {"untouched", good, 0, 1, ""},
      {"content octet", flip(good, zdtest::bytes("Signed c")), 4120, 0, dn + "'s content Hash value is not same."},
      {"signed attribute octet", flip(good, zdtest::bytes("231114221320Z")), 4120, 0, sigNotice},
      {"signature octet", flip(good, Bytes(sig.begin(), sig.begin() + 8)), 4120, 0, sigNotice},
      {"messageDigest", flip(good, Bytes(digest.begin(), digest.begin() + 8)), 4120, 0, sigNotice},
      {"contentType", sdtest::encode(otherType), 21, 0, ""},
      {"certificate missing", withoutCertificates(sd), 4120, 0, kNoSignerCert},
      {"certificate missing, another signer verified", twoSigners, 0, 1, kNoSignerCert},
      {"certificate of another key", sdtest::encode(swapped), 4120, 0, sigNotice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto v = verify(c.der);
    EXPECT_EQ(v.rc, c.rc) << v.error;
    EXPECT_EQ(v.signers, c.signers);
    // An empty expected notice matches any text, so the untouched and contentType rows say nothing
    // about it.
    EXPECT_EQ(v.notice.substr(0, c.notice.size()), c.notice);
  }
  // The missing certificate given by the caller.
  const Bytes bare = withoutCertificates(sd);
  const auto v = verify(bare, nullptr, &key.cert);
  EXPECT_EQ(v.rc, 0) << v.error;
  EXPECT_EQ(v.signers, 1);
}

TEST(PSignedDataProcess, SignerLookupAndAttributeChecks) {
  const zdtest::KeyMaterial& key = opensslKey("rsa:2048");
  const Bytes der = sign(key, kContent);
  RSignedData sd = sdtest::signedData(der);

  // Bare and wrapped read alike.
  const auto bare = verify(der);
  const auto wrapped = verify(sdtest::wrapped(der));
  EXPECT_EQ(bare.rc, 0);
  EXPECT_EQ(wrapped.rc, 0);
  EXPECT_EQ(wrapped.signers, bare.signers);

  // The issuer as a PrintableString where the certificate has UTF8String.
  RSignerInfo si = signerInfo(sd);
  // Tag 13 marks the PrintableString, so these issuer octets differ from the certificate's and the
  // match has to rest on the decoded name. The signature doesn't cover the signer identifier, so
  // it still verifies after the change.
  RIssuerAndSerialNumber isn(bin(tlv(0x30, cat({tlv(0x30, tlv(0x31, tlv(0x30, cat({oidDer("2 5 4 3"),
                                                                                      tlv(0x13, zdtest::bytes("rsa2048"))})))),
                                                 tlv(0x02, bytesOf(si.getSid().getIssuerAndSerialNumber().getSerialNumber(true)))}))));
  ASSERT_EQ(isn.getStatus(), 0);
  RSignerIdentifier sid;
  ASSERT_EQ(sid.setIssuerAndSerialNumber(isn), 0);
  ASSERT_EQ(si.setSid(sid), 0);
  auto v = verify(withSignerInfo(sd, si));
  EXPECT_EQ(v.rc, 0) << v.error;
  EXPECT_EQ(v.signers, 1);

  // RSASSA-PSS is refused.
  RSignerInfo pss = signerInfo(sd);
  // Only the identifier changes; the signature is the one made before. The 10 shows that the
  // algorithm itself is refused, since a failed signature would give 4120.
  RAlgorithmIdentifier pssAlg;
  pssAlg.setAlgorithm("1 2 840 113549 1 1 10", true);
  ASSERT_EQ(pss.setSignatureAlgorithm(pssAlg), 0);
  v = verify(withSignerInfo(sd, pss));
  EXPECT_EQ(v.rc, 10);
  EXPECT_NE(v.error.find("The RSA-PSS is not supported."), std::string::npos);

  // The PKCS#7 form (non-data content) reads version 1 only, of the
  // SignedData and of its signers; the CMS form any a SignedData has.
  SignOptions p7;
  p7.option = PSignedData::kPkcs7;
  p7.contentType = "1 2 840 113549 1 9 16 1 4";
  RSignedData pkcs7 = sdtest::signedData(sign(key, hex("3003020101"), p7));
  EXPECT_EQ(verify(sdtest::encode(pkcs7)).rc, 0);
  RSignedData v3 = pkcs7;
  ASSERT_EQ(v3.setVersion(3), 0);
  v = verify(sdtest::encode(v3));
  EXPECT_EQ(v.rc, 1);
  EXPECT_NE(v.error.find("Only v1 signedData is supported."), std::string::npos);
  // A signer's version has a code of its own, 6, against 1 for that of the SignedData. Both
  // versions lie outside the signature, so neither result comes from a broken signature.
  RSignerInfo si3 = signerInfo(pkcs7);
  ASSERT_EQ(si3.setVersion(3), 0);
  EXPECT_EQ(verify(withSignerInfo(pkcs7, si3)).rc, 6);
  RSignedData cmsV4 = sd;
  ASSERT_EQ(cmsV4.setVersion(4), 0);
  EXPECT_EQ(verify(sdtest::encode(cmsV4)).rc, 0);
  // A number no SignedData version has is refused.
  for (int odd : {0, 2}) {
    SCOPED_TRACE(odd);
    RSignedData cms = sd;
    ASSERT_EQ(cms.setVersion(odd), 0);
    const auto r = verify(sdtest::encode(cms));
    EXPECT_EQ(r.rc, 13);
    EXPECT_NE(r.error.find("is no version of a SignedData"), std::string::npos) << r.error;
  }

  // No signers at all.
  RSignedData none = sd;
  ASSERT_EQ(none.setSignerInfos(RSignerInfos()), 0);
  v = verify(sdtest::encode(none));
  EXPECT_EQ(v.rc, 4120);
  EXPECT_EQ(v.notice, "The Data does not Signed.");

  // Another ContentInfo type; getters before their steps.
  RContentInfo data;
  data.setContentType("1 2 840 113549 1 7 1");
  data.setContent(bin(hex("0400")));
  PSignedDataProcess p;
  EXPECT_EQ(p.parseSignedData(BinStr(data.toASN1Object()), true), 4110);
  BinStr out;
  // The refused type left nothing parsed, so these three calls answer 1.
  EXPECT_EQ(p.getCaPubs(out), 1);
  EXPECT_EQ(p.processSignerInfos(), 1);
  EXPECT_EQ(p.getSignerInfo_Signature(0, out), 1);

  // A signer without signingTime reads as time 0; one carried certificate
  // that is the signer's leaves no CA certificates.
  SignOptions plain;
  plain.attrs = false;
  PSignedDataProcess q;
  ASSERT_EQ(q.parseSignedData(bin(sign(key, kContent, plain)), true), 0);
  // Starting at 5 proves that getSigningTime writes the 0 itself.
  time_t t = 5;
  EXPECT_EQ(q.getSigningTime(0, t), 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(q.getCaPubs(out), 5);
  EXPECT_EQ(bytesOf(q.getSignerCert(0)), key.cert);
  // getSignerCert returns the certificate, so a bad index shows in getStatus(). With one signer, 1
  // is the first index out of range.
  q.getSignerCert(1);
  EXPECT_EQ(q.getStatus(), 2);
}

TEST(PSignedDataProcess, EssCertificateHashMustNameTheSignerCertificate) {
  // Two certificates of one key with the same issuer and serial: the
  // signer info matches either, the ESS hash only the one signed for.
  const zdtest::KeyMaterial& key = sdtest::namedKey("ess", "rsa:2048", "/CN=ESS", "0x99");
  const std::string dir = zdtest::scratchDir();
  // This reuses the key file, and 40 days against namedKey's 30 makes the certificate octets, and
  // so their hash, differ. With one public key behind both certificates the signature verifies
  // under either, which leaves the ESS hash to tell them apart.
  zdtest::openssl("req -x509 -new -key " + key.keyPem + " -subj /CN=ESS -set_serial 0x99 -days 40 -outform DER -out " +
                  dir + "/ess2.cer");
  const Bytes twin = zdtest::readFile(dir + "/ess2.cer");
  SignOptions o;
  o.essCert = true;
  RSignedData sd = sdtest::signedData(sign(key, kContent, o));
  EXPECT_EQ(verify(sdtest::encode(sd)).rc, 0);
  RCertificateSet set;
  RCertificateChoices choice;
  choice.setCertificateDER(bin(twin));
  set.addCertificateChoices(choice);
  ASSERT_EQ(sd.setCertificates(set), 0);
  const auto v = verify(sdtest::encode(sd));
  EXPECT_EQ(v.rc, 31);
  EXPECT_NE(v.error.find("Invalid CertHash value."), std::string::npos);
}

// ---- KCDSA and HAS-160

// A certificate for a KCDSA key, assembled by hand: the processor reads its
// names and key, never its own signature.
Bytes kcdsaCert(const zdtest::KeyMaterial& key, const std::string& cn) {
  const Bytes name = tlv(0x30, tlv(0x31, tlv(0x30, cat({oidDer("2 5 4 3"), tlv(0x0C, zdtest::bytes(cn))}))));
  const Bytes alg = tlv(0x30, oidDer("1 2 410 200004 1 8"));
  // a003020102 is [0] around INTEGER 2, which means X.509 version 3, and 020205a1 is the serial
  // number 1441. The order is fixed by the certificate format: version, serial, algorithm, issuer,
  // validity, subject, key.
  const Bytes tbs = tlv(0x30, cat({hex("a003020102"), hex("020205a1"), alg, name,
                                   tlv(0x30, cat({tlv(0x17, zdtest::bytes("260101000000Z")),
                                                  tlv(0x17, zdtest::bytes("360101000000Z"))})),
                                   name, key.spki}));
  // The leading 00 is the BIT STRING's count of unused bits; SEQUENCE { 1, 1 } follows it.
  return tlv(0x30, cat({tbs, alg, tlv(0x03, hex("003006020101020101"))}));
}

TEST(PSignedData, KcdsaAndHas160SignersAgainstFrozenMessages) {
  const auto golden = zdtest::readNameValues(zdtest::vectorsDir() + "/pkix/signeddata_kcdsa.txt");
  struct Case {
    // Also the entry looked up in the vectors file and, through kcdsaCert, the certificate's
    // common name. Renaming a case therefore changes the message, and its frozen hex has to be
    // made again.
    const char* name;
    const char* key;
    int hashAlg;
    uint8_t option;
  } cases[] = {
      {"kcdsa1024_has160_cms", "kcdsa:1024", 9, 0},
      {"kcdsa1024_sha1_pkcs7", "kcdsa:1024", 5, PSignedData::kPkcs7 | PSignedData::kContentInfo},
      {"kcdsa2048_sha256_cms", "kcdsa:2048", 6, PSignedData::kContentInfo},
      {"kcdsa2048_has160_pkcs7", "kcdsa:2048", 9, PSignedData::kPkcs7},
  };
  // With this variable set, each case verifies its fresh message, prints it as a name = hex line
  // and skips the frozen comparison.
  const bool regenerate = std::getenv("ZD_REGENERATE_GOLDEN") != nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, so that replacing cert leaves the key material behind opensslKey as it was.
    zdtest::KeyMaterial key = opensslKey(c.key);
    key.cert = kcdsaCert(key, c.name);
    Bytes der;
    {
      // KCDSA uses a random number for each signature, so two runs would give different octets.
      // The fixed nonce makes the message repeatable, and the braces end its life right after
      // signing.
      zdtest::FixedNonce nonce("1d5fe9a1c0b3e2f4a6978877665544332211");
      SignOptions o;
      o.hashAlg = c.hashAlg;
      o.option = c.option;
      // Fixed because the current time would change the signed octets. It is also the start of the
      // validity period in kcdsaCert.
      o.signingTime = 1767225600;  // 2026-01-01
      o.essCert = true;
      der = sign(key, kContent, o);
    }
    auto v = verify(der);
    EXPECT_EQ(v.rc, 0) << v.error;
    EXPECT_EQ(v.signers, 1);
    if (regenerate) {
      std::printf("%s = %s\n", c.name, zdtest::toHex(der).c_str());
      continue;
    }
    // ASSERT, because at() below would throw for a name the file lacks.
    ASSERT_TRUE(golden.count(c.name));
    EXPECT_EQ(zdtest::toHex(der), golden.at(c.name));
    // The frozen message is verified apart from the fresh one, so a change in the builder and a
    // change in the processor show up as different failures.
    v = verify(hex(golden.at(c.name)));
    EXPECT_EQ(v.rc, 0) << v.error;
    // Another content does not pass for it.
    const Bytes tampered = flip(hex(golden.at(c.name)), zdtest::bytes("Signed c"));
    EXPECT_EQ(verify(tampered).rc, 4120);
  }
}

}  // namespace
