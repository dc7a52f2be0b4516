// One-shot and member getters of single certificate fields, and the
// certificate list that travels as a SEQUENCE OF Certificate.
#include "src/QKProcess/cert/PCertUtil2.h"
#include "src/QKProcess/cert/PCertificates.h"

#include <gtest/gtest.h>

#include "tests/process/common/cert_der.h"

namespace {

using namespace zdtest;

// Takes the length from the BinStr, so a zero byte inside the value would not cut the comparison
// short.
std::string text(const BinStr& s) { return std::string(s.c_str(), static_cast<size_t>(s.getLength())); }
// Looks for a part of the message only, so a test does not depend on the rest of its wording.
bool mentions(PObject& o, const char* what) { return text(o.getErrorMessage()).find(what) != std::string::npos; }

TEST(CertUtil2, SerialWithoutItsSignOctet) {
  // One leading 00 or FF is dropped if more bytes follow: "00 80" shows 80 and "FF 7F" shows 7f. A
  // lone 00 stays, and "00 00 80" loses just one byte and shows 0080.
  struct Case {
    const char* contents;
    const char* shown;
  } cases[] = {{"00 80", "80"}, {"00", "00"}, {"FF 7F", "7f"}, {"7F", "7f"}, {"00 00 80", "0080"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    CertSpec certSpec;
    certSpec.serialContents = hex(c.contents);
    const BinStr der = bin(buildCert(certSpec));
    PCertUtil2 u;
    EXPECT_EQ(c.shown, hexOf(u.getSerialNo(der)));
    ASSERT_EQ(0, u.setCertificate(der));
    // The one-shot form takes the DER as its argument, the member form uses what setCertificate
    // stored; both must show the same.
    EXPECT_EQ(c.shown, hexOf(u.getSerialNo()));
    EXPECT_EQ(0, u.getStatus());
  }
}

// The computed key identifier is what openssl writes for
// subjectKeyIdentifier=hash (RFC 5280 method 1), and the other fields are
// those the inspector's records hold.
TEST(CertUtil2, FieldsOfAnOpensslCertificate) {
  const Bytes cert = opensslCert("subjectKeyIdentifier=hash\nbasicConstraints=critical,CA:TRUE\n",
                                 "/C=KR/O=Org/CN=Hong");
  const BinStr der = bin(cert);
  // The lambda writes the certificate while the command text is being put together, so the file
  // exists before openssl runs.
  std::string out = openssl("x509 -inform DER -in " +
                            shellQuote([&] {
                              std::string p = scratchDir() + "/ski.der";
                              writeFile(p, cert);
                              return p;
                            }()) +
                            " -noout -ext subjectKeyIdentifier");
  std::string ski;
  // The search starts after the first line because that label contains hex letters too. Colons and
  // blanks fall away: "AB:CD" becomes "abcd".
  for (char ch : out.substr(out.find('\n') + 1))
    if (isxdigit(static_cast<unsigned char>(ch))) ski += static_cast<char>(tolower(ch));

  PCertUtil2 u;
  EXPECT_EQ(ski, hexOf(u.getSubjectKeyId(der)));
  // Method 1 is a SHA-1 over the key bits, hence 20 bytes.
  EXPECT_EQ(20, u.getSubjectKeyId(der).getLength());
  // The text runs from the last name component to the first, the reverse of the order given to
  // openssl.
  EXPECT_EQ("cn=Hong,o=Org,c=KR", text(u.getSubjectDN(der)));
  EXPECT_EQ("cn=Hong,o=Org,c=KR", text(u.getIssuerDN(der)));
  EXPECT_EQ("1 2 840 10045 2 1", text(u.getPublicKeyAlgorithm(der)));
  // 65 = 1 + 32 + 32, an uncompressed point on a 256-bit curve. The unused-bits octet of the BIT
  // STRING is not part of the result, or there would be 66.
  EXPECT_EQ(65, u.getSubjectPublicKey(der).getLength());
  const std::string spki = hexOf(u.getSubjectPublicKeyInfo(der));
  // The key info has to be a piece of the certificate as it stands, not a new encoding that might
  // differ.
  EXPECT_NE(std::string::npos, hexOf(der).find(spki));
  const std::string subject = hexOf(u.getSubject(der));
  EXPECT_EQ("30", subject.substr(0, 2));
  time_t notAfter = 0;
  EXPECT_EQ(0, u.getValidityNotAfter_value(der, notAfter));
  EXPECT_GT(notAfter, time(nullptr));

  ASSERT_EQ(0, u.setCertificate(der));
  EXPECT_EQ(ski, hexOf(u.getSubjectKeyId()));
  EXPECT_EQ(subject, hexOf(u.getSubject()));
  // The certificate is self-signed, so issuer and subject have the same encoding.
  EXPECT_EQ(subject, hexOf(u.getIssuer()));
  EXPECT_EQ("cn=Hong,o=Org,c=KR", text(u.getSubjectDN()));
  EXPECT_EQ("cn=Hong,o=Org,c=KR", text(u.getIssuerDN()));
  EXPECT_EQ("1 2 840 10045 2 1", text(u.getPublicKeyAlgorithm()));
  EXPECT_EQ(65, u.getSubjectPublicKey().getLength());
  // The value is what the extension's OCTET STRING holds, which for this extension is again an
  // OCTET STRING: 04 14 and the 20 bytes.
  EXPECT_EQ("0414" + ski, hexOf(u.getExtensionValue("2 5 29 14")));
  EXPECT_EQ("30030101ff", hexOf(u.getExtensionValue("2 5 29 19")));
  EXPECT_EQ(0, u.getStatus());
  // A missing extension gives an empty result; the status 4096 tells it apart from a certificate
  // that was never set, which gives 1.
  EXPECT_TRUE(u.getExtensionValue("2 5 29 35").isEmpty());
  EXPECT_EQ(4096, u.getStatus());
  EXPECT_TRUE(mentions(u, "The extension does not exist."));
  // A later success leaves status 0 again.
  u.getSerialNo();
  EXPECT_EQ(0, u.getStatus());
}

TEST(CertUtil2, MemberFormsNeedACertificate) {
  PCertUtil2 u;
  // The getters are overloaded, and the array's type picks the forms without an argument.
  BinStr& (PCertUtil2::*members[])() = {&PCertUtil2::getSerialNo,          &PCertUtil2::getIssuer,
                                        &PCertUtil2::getIssuerDN,          &PCertUtil2::getSubject,
                                        &PCertUtil2::getSubjectDN,         &PCertUtil2::getPublicKeyAlgorithm,
                                        &PCertUtil2::getSubjectPublicKey,  &PCertUtil2::getSubjectKeyId};
  for (auto m : members) {
    EXPECT_TRUE((u.*m)().isEmpty());
    EXPECT_EQ(1, u.getStatus());
    EXPECT_TRUE(mentions(u, "The certificate does not set."));
  }
  u.getExtensionValue("2 5 29 35");
  EXPECT_EQ(1, u.getStatus());
  EXPECT_TRUE(mentions(u, "The certificate does not set."));
}

TEST(CertUtil2, DataThatIsNoCertificate) {
  // Well-formed DER, a SEQUENCE with the INTEGER 0, so the refusal concerns the structure and not
  // broken lengths.
  const BinStr junk = binHex("30 03 02 01 00");
  PCertUtil2 u;
  BinStr& (PCertUtil2::*oneShots[])(const BinStr&) = {
      &PCertUtil2::getSerialNo,  &PCertUtil2::getIssuerDN,           &PCertUtil2::getSubjectDN,
      &PCertUtil2::getPublicKeyAlgorithm, &PCertUtil2::getSubjectPublicKeyInfo, &PCertUtil2::getSubjectPublicKey,
      &PCertUtil2::getSubjectKeyId};
  for (auto m : oneShots) {
    EXPECT_TRUE((u.*m)(junk).isEmpty());
    EXPECT_EQ(1, u.getStatus());
  }
  u.getSubject(junk);
  // The raw subject and the end of validity report 4107 here, where the getters above report 1.
  EXPECT_EQ(4107, u.getStatus());
  time_t t = 7;
  EXPECT_EQ(4107, u.getValidityNotAfter_value(junk, t));
  // On failure the caller's time keeps its value.
  EXPECT_EQ(7, t);
  EXPECT_EQ(1, u.setCertificate(junk));

  // A name outside the DN table's types is no DN text.
  CertSpec certSpec;
  certSpec.subject = tlv(0x30, tlv(0x31, tlv(0x30, cat({oidDer("2.5.4.65"), tlvS(0x0C, "x")}))));
  const BinStr odd = bin(buildCert(certSpec));
  u.getSubjectDN(odd);
  EXPECT_EQ(2, u.getStatus());
  EXPECT_TRUE(mentions(u, "Wrong RDNSequence form."));
  EXPECT_EQ(0, u.setCertificate(odd));
  EXPECT_FALSE(u.getSubject().isEmpty());
}

TEST(CertUtil2, NotAfterBeyond2038) {
  CertSpec certSpec;
  // A two-digit year below 50 means 20xx, so the start is the last second of 2049 and the end
  // follows one second later. That end, 2524608000, is above 2147483647 and does not fit a signed
  // 32-bit time.
  certSpec.validity = tlv(0x30, cat({tlvS(0x17, "491231235959Z"), tlvS(0x18, "20500101000000Z")}));
  PCertUtil2 u;
  time_t t = 0;
  EXPECT_EQ(0, u.getValidityNotAfter_value(bin(buildCert(certSpec)), t));
  EXPECT_EQ(2524608000LL, static_cast<int64_t>(t));
}

// A list that was never filled and one set from an empty SEQUENCE both count 0, but only the
// second can be written out. Failed calls leave the caller's output as it was.
TEST(Certificates, ListLifecycle) {
  PCertificates list;
  BinStr out("kept");
  EXPECT_EQ(0, list.getCount());
  EXPECT_EQ(1, list.getCerts(out));
  EXPECT_TRUE(mentions(list, "At first, add Cert"));
  EXPECT_EQ(1, list.getCert(0, out));
  EXPECT_TRUE(mentions(list, "At first, set Certificates"));
  EXPECT_EQ("kept", text(out));

  EXPECT_EQ(0, list.setCerts(binHex("30 00")));
  EXPECT_EQ(0, list.getCount());
  EXPECT_EQ(0, list.getCerts(out));
  EXPECT_EQ("3000", hexOf(out));

  CertSpec certSpec;
  const Bytes a = buildCert(certSpec);
  certSpec.serialContents = hex("02");
  const Bytes b = buildCert(certSpec);
  EXPECT_EQ(0, list.addCert(bin(a)));
  EXPECT_EQ(0, list.addCert(bin(b)));
  EXPECT_EQ(0, list.addCert(binHex("01 02 03")));  // taken as it is
  EXPECT_EQ(3, list.getCount());
  EXPECT_EQ(2, list.getCert(3, out));
  EXPECT_TRUE(mentions(list, "The cert count is 3."));
  EXPECT_EQ(2, list.getCert(-1, out));
  EXPECT_EQ(0, list.getCert(1, out));
  EXPECT_EQ(toHex(b), hexOf(out));
  ASSERT_EQ(0, list.getCerts(out));
  const std::string all = hexOf(out);
  // Entries are wrapped in the order they were added, without being decoded, which is why three
  // bytes that are no certificate come out unchanged.
  EXPECT_EQ(toHex(tlv(0x30, cat({a, b, hex("01 02 03")}))), all);

  // A list's DER read into a fresh list gives the same entries.
  PCertificates again;
  ASSERT_EQ(0, again.setCerts(bin(tlv(0x30, cat({a, b})))));
  EXPECT_EQ(2, again.getCount());
  EXPECT_EQ(0, again.getCert(0, out));
  EXPECT_EQ(toHex(a), hexOf(out));
  // The header promises five bytes and one follows.
  EXPECT_EQ(2, again.setCerts(binHex("30 05 02")));
}

}  // namespace
