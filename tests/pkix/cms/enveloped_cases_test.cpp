// The recipient-info, enveloped, encrypted and signed-and-enveloped records
// over hand-made DER: the choices and their tagged forms, optional fields
// and the indexes after them, counts, refused versions, and input cut short
// or damaged anywhere.
#include <gtest/gtest.h>

#include "common/binstr.h"
#include "src/ASN1Pkix/cms/REnvelopedData.h"
#include "src/ASN1Pkix/cms/RKeyAgreeRecipientInfo.h"
#include "src/ASN1Pkix/cms/RRecipientInfo.h"
#include "src/ASN1Pkix/cms/RSignedAndEnvelopedData.h"

namespace {

using zdtest::bin;
using zdtest::Bytes;
using zdtest::cat;
using zdtest::hex;
using zdtest::hexOf;
using zdtest::tlv;

// Each constant here is a complete tag-length-value except kKekFields, because cat joins raw
// octets and adds no header of its own. This one is INTEGER 0: tag 02, length 1, value 00.
const Bytes kVersion0 = hex("020100");
const Bytes kVersion4 = hex("020104");
const Bytes kAlg = tlv(0x30, hex("06052b0e03021a"));  // sha1, no parameters
const Bytes kOctets = tlv(0x04, hex("0102030405"));
// An issuer and serial number with an empty issuer name and serial 5: 30 05 30 00 02 01 05.
const Bytes kIsn = tlv(0x30, cat({tlv(0x30, {}), hex("020105")}));
const Bytes kKekid = tlv(0x30, tlv(0x04, hex("0a0b")));
// Left without an outer SEQUENCE so a test can wrap it both ways: A2 around a 30 for the explicit
// form, or A2 directly around the fields for the implicit one.
const Bytes kKekFields = cat({kVersion4, kKekid, kAlg, kOctets});
const Bytes kKtri = tlv(0x30, cat({kVersion0, kIsn, kAlg, kOctets}));
// The encrypted content is the optional [0] field in primitive form, 80 02 aa bb, so the octets
// sit directly under the context tag with no inner OCTET STRING.
const Bytes kEci = tlv(0x30, cat({hex("06092a864886f70d010701"), kAlg, tlv(0x80, hex("aabb"))}));
// One attribute in a SET with tag 31. Inside a message the same attributes sit under A1, so a test
// using this must compare against the SET encoding rather than the field as sent.
const Bytes kAttrs = tlv(0x31, tlv(0x30, cat({hex("06092a864886f70d010903"), tlv(0x31, hex("06092a864886f70d010701"))})));

// Matches a fragment, so a nested record's text is still found when the outer record's message
// holds more around it. find gives -1 when the text is absent.
bool has(RObject& r, const char* text) { return r.getErrorMessage().find(text) != -1; }

// Each row gives the expected return code, the choice left afterwards (0 after a failure) and,
// where it matters, a piece of the error text.
TEST(RecipientInfoCases, Choices) {
  struct Case {
    Bytes der;
    int code;
    uint8_t choice;
    const char* text;
  };
  const Bytes opk = tlv(0x30, cat({kAlg, hex("030200ff")}));
  // Called on the spot with opk, so kari is the finished field list, not a function. Like
  // kKekFields it has no outer SEQUENCE. The closing empty SEQUENCE stands for zero encrypted
  // keys, which the decoder is expected to accept.
  const Bytes kari = [&](const Bytes& originator) {
    return cat({kVersion0, tlv(0xA0, tlv(0xA1, originator)), kAlg, tlv(0x30, {})});
  }(opk);
  // The code tells which branch failed even when the text is the same: three fields under A2 give
  // 4, five fields in an untagged SEQUENCE give 2, and both report a count that is not 4. The last
  // row is a lone tag octet with no length.
  const Case cases[] = {
      {kKtri, 0, RRecipientInfo::kKeyTrans, nullptr},
      {tlv(0xA2, tlv(0x30, kKekFields)), 0, RRecipientInfo::kKEK, nullptr},
      // RFC 5652's IMPLICIT form is read as well.
      {tlv(0xA2, kKekFields), 0, RRecipientInfo::kKEK, nullptr},
      {tlv(0xA1, tlv(0x30, kari)), 0, RRecipientInfo::kKeyAgree, nullptr},
      {tlv(0xA1, kari), 0, RRecipientInfo::kKeyAgree, nullptr},
      {tlv(0xA3, tlv(0x30, {})), 5, 0, "Unknown component is chosen."},
      {tlv(0xA4, tlv(0x30, {})), 5, 0, "Unknown component is chosen."},
      {tlv(0xA2, tlv(0x30, cat({kVersion4, kKekid, kAlg}))), 4, 0, "The number of components is not 4."},
      {tlv(0x30, cat({kVersion0, kIsn, kAlg, kOctets, kOctets})), 2, 0, "The number of components is not 4."},
      {hex("30"), 1, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zdtest::toHex(c.der));
    RRecipientInfo ri;
    EXPECT_EQ(ri.fromASN1Object(bin(c.der)), c.code) << ri.getErrorMessage().c_str();
    EXPECT_EQ(ri.getBitMask(), c.choice);
    if (c.code == 0) {
      // Byte equality also pins the tagging form: a record read as implicit must be written back
      // as implicit, not turned into the explicit form.
      EXPECT_EQ(ri.toASN1Object(), bin(c.der));
    }
    if (c.text) {
      EXPECT_TRUE(has(ri, c.text)) << ri.getErrorMessage().c_str();
    }
  }
  // Encoding with nothing chosen returns an empty string and records the error in the object, so
  // the status is read after the call.
  RRecipientInfo none;
  EXPECT_TRUE(none.toASN1Object().isEmpty());
  EXPECT_EQ(none.getStatus(), 1);
  EXPECT_TRUE(has(none, "Any component is not chosen."));
}

// Builds through setters the same record that kKekFields spells out by hand, so the encoder is
// checked against independent bytes and not only against its own decoder.
TEST(RecipientInfoCases, BuiltKekAndKeyTransport) {
  RKEKIdentifier kekid;
  kekid.setKeyIdentifier(bin(hex("0a0b")));
  RKEKRecipientInfo kekri;
  ASSERT_EQ(kekri.setVersion(4), 0);
  // 4 is accepted while 5 and -1 are refused. The refusals must not disturb the stored value,
  // which is why getVersion still has to give 4 afterwards.
  EXPECT_EQ(kekri.setVersion(5), 1);
  EXPECT_EQ(kekri.setVersion(-1), 1);
  EXPECT_TRUE(has(kekri, "Data version is incorrect."));
  EXPECT_EQ(kekri.getVersion(), 4);
  ASSERT_EQ(kekri.setKekid(kekid), 0);
  RAlgorithmIdentifier alg;
  ASSERT_EQ(alg.fromASN1Object(bin(kAlg)), 0);
  ASSERT_EQ(kekri.setKeyEncryptionAlgorithm(alg), 0);
  kekri.setEncryptedKey(bin(hex("0102030405")));
  RRecipientInfo ri;
  ASSERT_EQ(ri.setKEKRecipientInfo(kekri), 0);
  EXPECT_EQ(ri.getBitMask(), RRecipientInfo::kKEK);
  // Storing the record in the choice puts A2 around its whole SEQUENCE, so a built value comes out
  // in the explicit form.
  EXPECT_EQ(hexOf(ri.getEncoded()), zdtest::toHex(tlv(0xA2, tlv(0x30, kKekFields))));
  // The caller's record keeps its own form.
  EXPECT_EQ(hexOf(kekri.toASN1Object()), zdtest::toHex(tlv(0x30, kKekFields)));

  // A failed setter leaves the choice and the stored DER as they were.
  RKeyTransRecipientInfo broken;
  RRecipientIdentifier unchosen;
  // An identifier with no choice made has nothing to encode, so the setter must refuse it.
  EXPECT_EQ(broken.setRid(unchosen), 1);
  RKeyTransRecipientInfo ktri(bin(kKtri));
  ASSERT_EQ(ktri.getStatus(), 0);
  EXPECT_EQ(hexOf(ktri.getEncryptedKey()), "0102030405");
  EXPECT_EQ(ktri.getRid().getBitMask(), RRecipientIdentifier::kIssuerAndSerialNumber);

  // The empty list is checked before anything is added: it encodes as a SET of length zero, and a
  // refused add must leave the count at 0.
  RRecipientInfos list;
  EXPECT_EQ(hexOf(list.toASN1Object()), "3100");
  EXPECT_EQ(list.getCount(), 0);
  EXPECT_EQ(list.addRecipientInfo(RRecipientInfo()), 1);
  EXPECT_EQ(list.getCount(), 0);
  ASSERT_EQ(list.addRecipientInfo(ri), 0);
  EXPECT_EQ(list.getRecipientInfo(0), ri.getEncoded());
  // Index 1 is one past the only entry. The returned value is ignored because the failure is
  // reported through the status.
  list.getRecipientInfo(1);
  EXPECT_EQ(list.getStatus(), 1);
}

TEST(RecipientInfoCases, Identifiers) {
  RRecipientIdentifier rid;
  Bytes keyId(20, 0x5a);
  ASSERT_EQ(rid.setSubjectKeyIdentifier(bin(keyId)), 0);
  // 80 is the primitive [0] tag and 14 is the length in hex, matching the 20 octets of keyId.
  EXPECT_EQ(hexOf(rid.getEncoded()), "8014" + zdtest::toHex(keyId));
  EXPECT_EQ(rid.getBitMask(), RRecipientIdentifier::kSubjectKeyIdentifier);
  EXPECT_EQ(rid.fromASN1Object(bin(tlv(0x85, hex("01")))), 0);
  EXPECT_EQ(rid.getBitMask(), RRecipientIdentifier::kSubjectKeyIdentifier);
  // A constructed [0] holding an OCTET STRING is refused here. The object still held a choice from
  // the call before, so the 0 that follows shows a failed decode clears old state.
  EXPECT_EQ(rid.fromASN1Object(bin(tlv(0xA0, tlv(0x04, hex("01"))))), 3);
  EXPECT_EQ(rid.getBitMask(), 0);
  EXPECT_EQ(rid.fromASN1Object(bin(kIsn)), 0);
  EXPECT_EQ(rid.getBitMask(), RRecipientIdentifier::kIssuerAndSerialNumber);
}

TEST(RecipientInfoCases, OaepParametersAndKekIdentifier) {
  RRSAES_OAEP_params fresh;
  // Every field of these parameters is optional, so a fresh object encodes as an empty SEQUENCE.
  EXPECT_EQ(hexOf(fresh.toASN1Object()), "3000");
  RRSAES_OAEP_params p;
  EXPECT_EQ(p.fromASN1Object(bin(hex("3000"))), 0);
  EXPECT_EQ(p.getBitMask(), 0);
  // Field [1] is left out between [0] and [2], so the decoder has to place the second component by
  // its tag and not by its position.
  const Bytes withTwo = tlv(0x30, cat({tlv(0xA0, kAlg), tlv(0xA2, kAlg)}));
  EXPECT_EQ(p.fromASN1Object(bin(withTwo)), 0);
  EXPECT_EQ(p.getBitMask(), RRSAES_OAEP_params::kHashAlgorithm | RRSAES_OAEP_params::kPSourceAlgorithm);
  EXPECT_EQ(hexOf(p.toASN1Object()), zdtest::toHex(withTwo));

  RKEKIdentifier kekid;
  // The optional date is skipped, so the second component is a SEQUENCE and must be taken as the
  // other attribute. 06 01 2a is the short OID 1.2.
  const Bytes withOther = tlv(0x30, cat({tlv(0x04, hex("01")), tlv(0x30, hex("06012a"))}));
  EXPECT_EQ(kekid.fromASN1Object(bin(withOther)), 0);
  EXPECT_EQ(kekid.getBitMask(), RKEKIdentifier::kOther);
  EXPECT_EQ(hexOf(kekid.toASN1Object()), zdtest::toHex(withOther));
  // The month is 13, so the time has the right tag and length but an impossible value, and the
  // decode must fail.
  const Bytes withDate = tlv(0x30, cat({tlv(0x04, hex("01")), tlv(0x18, zdtest::bytes("20201301000000Z"))}));
  EXPECT_EQ(kekid.fromASN1Object(bin(withDate)), 7);
  EXPECT_EQ(kekid.fromASN1Object(bin(hex("3000"))), 2);
  EXPECT_TRUE(has(kekid, "At least 1 component is required."));
}

TEST(KeyAgreeCases, OriginatorsAndCounts) {
  const Bytes opk = tlv(0x30, cat({kAlg, hex("030200ff")}));
  struct Case {
    Bytes der;
    int code;
    const char* text;
  };
  // With ukm set, an A1 field goes in between the originator and the algorithm and moves the later
  // fields up by one. Otherwise the empty Bytes adds nothing.
  auto kari = [](const Bytes& originatorField, bool ukm) {
    return tlv(0x30, cat({kVersion0, originatorField, ukm ? tlv(0xA1, tlv(0x04, hex("01"))) : Bytes(), kAlg,
                          tlv(0x30, {})}));
  };
  // Code 7 marks an error inside the originator, 5 a missing [0] wrapper around it, and 2 a wrong
  // count of outer fields. The row with a trailing NULL (05 00) gives the originator key three
  // components where two are required.
  const Case cases[] = {
      {kari(tlv(0xA0, kIsn), false), 0, nullptr},
      {kari(tlv(0xA0, kIsn), true), 0, nullptr},
      {kari(tlv(0xA0, tlv(0x80, hex("0102"))), false), 0, nullptr},
      {kari(tlv(0xA0, tlv(0xA1, opk)), false), 0, nullptr},
      // RFC 5652: originatorKey [1] IMPLICIT, its fields under A1.
      {kari(tlv(0xA0, tlv(0xA1, cat({kAlg, hex("030200ff")}))), false), 0, nullptr},
      {kari(tlv(0xA0, tlv(0xA2, opk)), false), 7, "Unknown component is contained."},
      {kari(kIsn, false), 5, "originator component is not [0] Explicit."},
      {kari(tlv(0xA0, tlv(0xA1, tlv(0x30, cat({kAlg, hex("030200ff"), hex("0500")})))), false), 7,
       "The number of components is not 2."},
      {tlv(0x30, cat({kVersion0, tlv(0xA0, kIsn), kAlg})), 2, "At least 4 components are required."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zdtest::toHex(c.der));
    RKeyAgreeRecipientInfo r;
    EXPECT_EQ(r.fromASN1Object(bin(c.der)), c.code) << r.getErrorMessage().c_str();
    if (c.text) {
      EXPECT_TRUE(has(r, c.text)) << r.getErrorMessage().c_str();
    }
  }
  RKeyAgreeRecipientInfo withUkm;
  ASSERT_EQ(withUkm.fromASN1Object(bin(kari(tlv(0xA0, kIsn), true))), 0);
  EXPECT_EQ(withUkm.getBitMask(), RKeyAgreeRecipientInfo::kUkm);

  struct Choice {
    Bytes der;
    int code;
    uint8_t choice;
  };
  // The same choices decoded on their own. Tag A2 gives 5 here, while the table above expects 7
  // for it, since there the failure is passed up through the enclosing record.
  const Choice choices[] = {{kIsn, 0, ROriginatorIdentifierOrKey::kIssuerAndSerialNumber},
                            {tlv(0x80, hex("01")), 0, ROriginatorIdentifierOrKey::kSubjectKeyIdentifier},
                            {tlv(0xA1, opk), 0, ROriginatorIdentifierOrKey::kOriginatorKey},
                            {tlv(0xA2, opk), 5, 0}};
  for (const Choice& c : choices) {
    ROriginatorIdentifierOrKey o;
    EXPECT_EQ(o.fromASN1Object(bin(c.der)), c.code);
    EXPECT_EQ(o.getBitMask(), c.choice);
  }
}

TEST(EnvelopedDataCases, OptionalFieldsAndCounts) {
  const Bytes ris = tlv(0x31, kKtri);
  // Certificates and CRLs are both present but empty, A0 04 A0 00 A1 00, which must still set both
  // bits.
  const Bytes originator = tlv(0xA0, cat({tlv(0xA0, {}), tlv(0xA1, {})}));
  struct Case {
    Bytes der;
    int code;
    uint8_t bits;
  };
  // The recipients are at index 1 without an originator and at index 2 with one, so these rows
  // check that later indexes shift. In the last row the count is right but a SEQUENCE stands where
  // the recipient SET belongs, giving 10 instead of the count error 2.
  const Case cases[] = {
      {tlv(0x30, cat({kVersion0, ris, kEci})), 0, 0},
      {tlv(0x30, cat({hex("020102"), originator, ris, kEci})), 0, REnvelopedData::kOriginatorInfo},
      {tlv(0x30, cat({kVersion0, ris, kEci, tlv(0xA1, tlv(0x30, cat({hex("06012a"), hex("3100")})))})), 0,
       REnvelopedData::kUnprotectedAttrs},
      {tlv(0x30, cat({kVersion0, ris})), 2, 0},
      {tlv(0x30, cat({kVersion0, kEci, ris})), 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zdtest::toHex(c.der));
    REnvelopedData env(bin(c.der));
    EXPECT_EQ(env.getStatus(), c.code) << env.getErrorMessage().c_str();
    // The bits and the re-encoding are compared only for rows that decode.
    if (c.code != 0) continue;
    EXPECT_EQ(env.getBitMask(), c.bits);
    EXPECT_EQ(env.toASN1Object(), bin(c.der));
  }
  REnvelopedData twoComponents(bin(tlv(0x30, cat({kVersion0, ris}))));
  EXPECT_TRUE(has(twoComponents, "At least 3 components is required."));

  REnvelopedData withOriginator(bin(tlv(0x30, cat({hex("020102"), originator, ris, kEci}))));
  // Held by reference and used again below when the new message is built, so withOriginator has to
  // stay alive until then.
  ROriginatorInfo& info = withOriginator.getOriginatorInfo();
  EXPECT_EQ(info.getBitMask(), ROriginatorInfo::kCerts | ROriginatorInfo::kCrls);
  ROriginatorInfo empty;
  EXPECT_EQ(empty.fromASN1Object(bin(hex("3000"))), 0);
  EXPECT_EQ(empty.getBitMask(), 0);
  EXPECT_EQ(hexOf(ROriginatorInfo().toASN1Object()), "3000");

  // Built: version, recipients, content, and attributes and an originator
  // taken from a decoded message; the decoding gives them back.
  REnvelopedData built;
  ASSERT_EQ(built.setVersion(2), 0);
  EXPECT_EQ(built.setVersion(5), 1);
  RRecipientInfos recipients;
  recipients.fromASN1Object(bin(ris));
  ASSERT_EQ(built.setOriginatorInfo(info), 0);
  ASSERT_EQ(built.setRecipientInfos(recipients), 0);
  REncryptedContentInfo eci;
  ASSERT_EQ(eci.fromASN1Object(bin(kEci)), 0);
  ASSERT_EQ(built.setEncryptedContentInfo(eci), 0);
  RAttributes attrs;
  attrs.fromASN1Object(bin(kAttrs));
  ASSERT_EQ(built.setUnprotectedAttrs(attrs), 0);
  REnvelopedData back(built.toASN1Object());
  ASSERT_EQ(back.getStatus(), 0) << back.getErrorMessage().c_str();
  EXPECT_EQ(back.getBitMask(), REnvelopedData::kOriginatorInfo | REnvelopedData::kUnprotectedAttrs);
  // The attributes went in as a SET and travel under the context tag, so getSetEncoding must
  // restore the 31 form for this to match kAttrs.
  EXPECT_EQ(back.getUnprotectedAttrs().getSetEncoding(), bin(kAttrs));
  EXPECT_EQ(back.getOriginatorInfo().getBitMask(), ROriginatorInfo::kCerts | ROriginatorInfo::kCrls);
  EXPECT_EQ(back.toASN1Object(), built.toASN1Object());
}

TEST(EnvelopedDataCases, EncryptedContentAndEncryptedData) {
  REncryptedContentInfo eci;
  ASSERT_EQ(eci.setContentType(BinStr("1 2 840 113549 1 7 1")), 0);
  EXPECT_EQ(eci.setContentType(BinStr("x")), 1);
  RAlgorithmIdentifier alg;
  alg.fromASN1Object(bin(kAlg));
  ASSERT_EQ(eci.setContentEncryptionAlgorithm(alg), 0);
  ASSERT_EQ(eci.setEncryptedContent(bin(hex("010203"))), 0);
  const std::string encoded = hexOf(eci.toASN1Object());
  // Ten hex digits are the last five octets: tag 80, length 3, then 01 02 03. This shows the
  // content was written as a primitive [0] field.
  EXPECT_EQ(encoded.substr(encoded.size() - 10), "8003010203");
  REncryptedContentInfo back;
  ASSERT_EQ(back.fromASN1Object(eci.toASN1Object()), 0);
  EXPECT_EQ(back.getBitMask(), REncryptedContentInfo::kEncryptedContent);
  EXPECT_EQ(hexOf(back.getEncryptedContent()), "010203");
  // back still holds 010203 from the decode above. Reading a message without the optional content
  // must clear both the bit and the old octets.
  ASSERT_EQ(back.fromASN1Object(bin(tlv(0x30, cat({hex("06092a864886f70d010701"), kAlg})))), 0);
  EXPECT_EQ(back.getBitMask(), 0);
  EXPECT_TRUE(back.getEncryptedContent().isEmpty());
  EXPECT_EQ(back.getContentType(), BinStr("1 2 840 113549 1 7 1"));

  REncryptedData ed;
  const Bytes withAttrs = tlv(0x30, cat({kVersion0, kEci, tlv(0xA1, tlv(0x30, cat({hex("06012a"), hex("3100")})))}));
  ASSERT_EQ(ed.fromASN1Object(bin(withAttrs)), 0) << ed.getErrorMessage().c_str();
  EXPECT_EQ(ed.getBitMask(), REncryptedData::kUnprotectedAttrs);
  EXPECT_EQ(ed.toASN1Object(), bin(withAttrs));
  // The count is enough this time, but an empty SET stands where the SEQUENCE is expected, so the
  // error is about the tag. With only the version present, the count fails first and gives 2.
  EXPECT_EQ(ed.fromASN1Object(bin(tlv(0x30, cat({kVersion0, hex("3100")})))), 8);
  EXPECT_TRUE(has(ed, "encryptedContentInfo is not ASN1_TAG_SEQUENCE."));
  EXPECT_EQ(ed.fromASN1Object(bin(tlv(0x30, kVersion0))), 2);
}

TEST(SignedAndEnvelopedCases, OptionalIndexesAndChoices) {
  const Bytes ris = tlv(0x31, kKtri), digests = tlv(0x31, kAlg), sis = tlv(0x31, {});
  const Bytes certs = tlv(0xA0, {}), crls = tlv(0xA1, {});
  struct Case {
    Bytes der;
    int code;
    uint8_t bits;
  };
  // The signer SET is last, at index 4, 5 or 6 depending on how many of the two optional fields
  // come before it. Each of those is told apart by its tag, A0 or A1. The final row has five
  // components but ends in a SEQUENCE, so it passes the count and fails on the signer field.
  const Case cases[] = {
      {tlv(0x30, cat({kVersion0, ris, digests, kEci, sis})), 0, 0},
      {tlv(0x30, cat({kVersion0, ris, digests, kEci, certs, sis})), 0, RSignedAndEnvelopedData::kCertificates},
      {tlv(0x30, cat({kVersion0, ris, digests, kEci, crls, sis})), 0, RSignedAndEnvelopedData::kCrls},
      {tlv(0x30, cat({kVersion0, ris, digests, kEci, certs, crls, sis})), 0,
       RSignedAndEnvelopedData::kCertificates | RSignedAndEnvelopedData::kCrls},
      {tlv(0x30, cat({kVersion0, ris, digests, kEci})), 2, 0},
      {tlv(0x30, cat({kVersion0, ris, digests, kEci, kEci})), 21, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zdtest::toHex(c.der));
    RSignedAndEnvelopedData sed;
    EXPECT_EQ(sed.fromASN1Object(bin(c.der)), c.code) << sed.getErrorMessage().c_str();
    if (c.code != 0) continue;
    EXPECT_EQ(sed.getBitMask(), c.bits);
    EXPECT_EQ(sed.toASN1Object(), bin(c.der));
  }
  RSignedAndEnvelopedData four;
  four.fromASN1Object(bin(tlv(0x30, cat({kVersion0, ris, digests, kEci}))));
  EXPECT_TRUE(has(four, "At least 5 components are required."));

  RExtendedCertificateOrCertificate none;
  EXPECT_TRUE(none.toASN1Object().isEmpty());
  EXPECT_EQ(none.getStatus(), 3);
  EXPECT_TRUE(has(none, "Any component does not choosen"));
  // An algorithm identifier is not a certificate in either form. The code shows which branch was
  // taken: 3 for the untagged certificate, 2 for the extended one under A0.
  EXPECT_EQ(none.fromASN1Object(bin(kAlg)), 3);
  EXPECT_EQ(none.fromASN1Object(bin(tlv(0xA0, kAlg))), 2);
}

// Every prefix of a message fails; every changed octet decodes or fails,
// never reads outside the input.
TEST(EnvelopedDataCases, TruncatedAndDamaged) {
  // Carries both optional fields and two kinds of recipient, so that cuts and changed octets land
  // in as many decoding paths as possible.
  const Bytes der = tlv(0x30, cat({hex("020102"), tlv(0xA0, cat({tlv(0xA0, {}), tlv(0xA1, {})})),
                                   tlv(0x31, cat({kKtri, tlv(0xA2, kKekFields)})), kEci,
                                   tlv(0xA1, tlv(0x30, cat({hex("06012a"), hex("3100")})))}));
  // Starts at 0 to include empty input and stops one short of the full length, since the whole
  // message is valid.
  for (size_t n = 0; n < der.size(); ++n) {
    REnvelopedData env(bin(Bytes(der.begin(), der.begin() + static_cast<long>(n))));
    EXPECT_NE(env.getStatus(), 0) << n;
  }
  for (size_t i = 0; i < der.size(); ++i) {
    // 01 turns tag 30 into 31 or shifts a length by one; 20 flips the constructed bit, as in A0 to
    // 80; 80 turns a short length such as 05 into the long form 85; ff inverts the whole octet.
    for (uint8_t x : {0x01, 0x20, 0x80, 0xff}) {
      Bytes d = der;
      d[i] ^= x;
      REnvelopedData env(bin(d));
      // Some changes only alter a value and still decode, which is allowed. Those messages go on
      // to be encoded and have their recipients read, so the later code sees odd input too.
      if (env.getStatus() != 0) continue;
      env.toASN1Object();
      for (int k = 0; k < env.getRecipientInfos().getCount(); ++k) {
        RRecipientInfo ri(env.getRecipientInfos().getRecipientInfo(k));
        RKEKRecipientInfo kekri;
        // Every recipient is tried as a KEK record whatever its real choice, and the result is
        // ignored: the point is that the call returns without a bad read.
        kekri.fromASN1Object(ri.getEncoded());
      }
    }
  }
}

}  // namespace
