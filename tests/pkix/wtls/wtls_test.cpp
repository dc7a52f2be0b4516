// The public-key info builder against openssl's own SubjectPublicKeyInfo
// for the same keys (tests/vectors/pkix/wtls/make_keys.sh), and the WTLS
// reader on hand-built certificates: every field at its limits, every
// malformed field with its code.
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/RRSAPublicKey.h"
#include "src/ASN1Pkix/wtls/PGenKeyPair.h"
#include "src/ASN1Pkix/wtls/WCertUtil.h"
#include "tests/pkix/names/name_der.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

namespace {

using namespace zdtest;

std::string keyPath(const std::string& name) { return vectorsDir() + "/pkix/wtls/" + name + ".pem"; }

// Every call overwrites the same scratch file, so the bytes are read back before the function
// returns.
Bytes opensslDer(const std::string& args) {
  const std::string out = scratchDir() + "/out.der";
  openssl(args + " -outform DER -out " + out);
  return readFile(out);
}

// The public point of an EC key, from `openssl ec -text`.
Bytes ecPoint(const std::string& name) {
  // The point stands after "pub:" as colon-separated hex on lines indented by four blanks; the
  // first line without that indent ends it.
  std::string text = openssl("ec -noout -text -in " + keyPath(name));
  std::istringstream in(text.substr(text.find("pub:") + 4));
  std::string line, hexText;
  std::getline(in, line);  // the rest of the "pub:" line
  while (std::getline(in, line) && line.rfind("    ", 0) == 0) hexText += line;
  return hex(hexText);
}

// One key in the forms the tests need: its two numbers, the bare RSAPublicKey, and the
// SubjectPublicKeyInfo around it.
struct RsaKey {
  Bytes modulus, exponent, pkcs1, spki;
};
// openssl supplies both encodings, while modulus and exponent are taken from the bare key by
// RRSAPublicKey. A failed read is only noted with EXPECT, since the function has to return a key.
RsaKey rsaKey(int bits) {
  RsaKey k;
  const std::string path = keyPath("rsa" + std::to_string(bits));
  k.pkcs1 = opensslDer("rsa -in " + path + " -RSAPublicKey_out");
  k.spki = opensslDer("rsa -in " + path + " -pubout");
  RRSAPublicKey rec;
  EXPECT_EQ(0, rec.fromASN1Object(bin(k.pkcs1)));
  k.modulus = bytesOf(rec.getModulus());
  k.exponent = bytesOf(rec.getPublicExponent());
  return k;
}

TEST(PublicKeyInfoBuilder, SameAsOpensslForRsaAndEcKeys) {
  const int rsaBits[] = {512, 1024, 2048};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(rsaBits[i]);
    RsaKey k = rsaKey(rsaBits[i]);
    PGenKeyPair builder;
    BinStr spki;
    // Algorithm numbers 1, 2 and 3 go with 512, 1024 and 2048 bits, hence i + 1.
    ASSERT_EQ(0, builder.makePublicKeyInfoWithGeneratedKey(i + 1, bin(k.pkcs1), spki));
    EXPECT_EQ(toHex(k.spki), hexOf(spki));
  }
  struct Ec {
    const char* curve;
    int nAlgo;
  } curves[] = {{"secp160r1", 15}, {"c2pnb163v1", 16}, {"sect163k1", 17}};
  for (const Ec& c : curves) {
    SCOPED_TRACE(c.curve);
    PGenKeyPair builder;
    BinStr spki;
    // An EC key is handed in as a BIT STRING: a zero octet for no unused bits, then the encoded
    // point.
    ASSERT_EQ(0, builder.makePublicKeyInfoWithGeneratedKey(c.nAlgo, bin(tlv(0x03, cat({{0}, ecPoint(c.curve)}))), spki))
        << builder.getErrorMessage().c_str();
    EXPECT_EQ(toHex(opensslDer("ec -in " + keyPath(c.curve) + " -pubout")), hexOf(spki));
  }
}

// KCDSA: the domain parameters go into the algorithm identifier and the
// INTEGER y becomes the key.
TEST(PublicKeyInfoBuilder, KcdsaKeySplitsIntoParametersAndKey) {
  const Bytes key = readFile(vectorsDir() + "/pkix/keys/kcdsa_pub.der");  // SEQUENCE { p, q, g, y }
  ASN1Sequence parts;
  ASSERT_EQ(0, parts.fromASN1Object(bin(key)));
  ASSERT_EQ(4, parts.getComponentCount());
  // The components are taken with their tags and lengths, so p, q and g can be joined into a new
  // SEQUENCE as they are and y stays a complete INTEGER.
  Bytes pqg, y = bytesOf(parts.getComponent(3));
  for (int i = 0; i < 3; ++i) {
    Bytes c = bytesOf(parts.getComponent(i));
    pqg.insert(pqg.end(), c.begin(), c.end());
  }
  // The expected form is SEQUENCE { SEQUENCE { OID, SEQUENCE { p, q, g } }, BIT STRING { 0,
  // INTEGER y } }. The OID bytes read 1 2 410 200004 1 21: 83 1A, for instance, is 3 * 128 + 26 =
  // 410.
  const Bytes expected = tlv(0x30, cat({tlv(0x30, cat({hex("06 08 2A 83 1A 8C 9A 44 01 15"), tlv(0x30, pqg)})),
                                        tlv(0x03, cat({{0}, y}))}));
  PGenKeyPair builder;
  BinStr spki;
  ASSERT_EQ(0, builder.PublicKeyInfo(8, bin(key), spki)) << builder.getErrorMessage().c_str();
  EXPECT_EQ(toHex(expected), hexOf(spki));
}

TEST(PublicKeyInfoBuilder, RefusalsLeaveTheOutputAlone) {
  // Algorithm 18 gets a well-formed BIT STRING and fails later than 4 and 27, so it has another
  // code with the same kind of text. For 15 the key has the OCTET STRING tag, and for 7 it is an
  // INTEGER. A null text means that the message is not compared.
  struct Case {
    int nAlgo;
    Bytes key;
    int rc;
    const char* text;
  } cases[] = {
      {18, tlv(0x03, hex("00 04 01 02")), 16, "nAlgo(18) is unknown algorithm."},
      {4, {}, 1, "nAlgo(4) is unknown algorithm."},
      {27, {}, 1, "nAlgo(27) is unknown algorithm."},
      {15, hex("04 03 00 04 01"), 19, nullptr},
      {7, hex("02 01 01"), 25, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nAlgo);
    PGenKeyPair builder;
    // A marker value: after each refusal it must still be there, which shows that output is
    // written only on success.
    BinStr spki("unchanged");
    EXPECT_EQ(c.rc, builder.PublicKeyInfo(c.nAlgo, bin(c.key), spki));
    EXPECT_STREQ("unchanged", spki.c_str());
    if (c.text) {
      EXPECT_NE(nullptr, std::strstr(builder.getErrorMessage().c_str(), c.text));
    }
    PGenKeyPair outer;
    // The outer method turns each of these codes into 1. Its message must begin with the source
    // position and name the method, so a caller finds the inner code only by calling
    // PublicKeyInfo.
    EXPECT_EQ(1, outer.makePublicKeyInfoWithGeneratedKey(c.nAlgo, bin(c.key), spki));
    EXPECT_EQ(0, std::strncmp(outer.getErrorMessage().c_str(), "[PGenKeyPair.cpp:", 17));
    EXPECT_NE(nullptr, std::strstr(outer.getErrorMessage().c_str(), "makePublicKeyInfoWithGeneratedKey"));
  }
  BinStr oid;
  EXPECT_EQ(0, PGenKeyPair::GetOIDbyAlgorithm(9, oid));
  EXPECT_STREQ("1 2 410 200004 1 21", oid.c_str());
  EXPECT_EQ(1, PGenKeyPair::GetEccOID(18, oid));
}

// A WTLS certificate by fields; the defaults make an rsa certificate with
// parameter index 0.
struct Wtls {
  // build writes the fields in wire order and checks nothing, so a test can spoil one field and
  // leave the rest well formed. Names have a one-byte length, the RSA numbers and the signature a
  // two-byte one.
  Bytes head = {1, 2};  // version, signature algorithm
  uint8_t issuerType = 1;
  Bytes issuer = bytes("Issuer CA");
  // Two four-byte times, 0x3E8 = 1000 and 0x7D0 = 2000; the first must be the smaller.
  Bytes validity = hex("00 00 03 E8 00 00 07 D0");
  uint8_t subjectType = 1;
  Bytes subject = bytes("Subject");
  uint8_t keyType = 2;
  uint8_t index = 0;
  // Written as it stands, without a length of its own. A test that sets index 255 must put the
  // length bytes in here, as {0, 0} does for an empty set.
  Bytes parameters = {};  // after an index of 255
  Bytes exponent = hex("01 00 01");
  Bytes modulus = Bytes(128, 0xC5);
  Bytes point = {};
  Bytes signature = Bytes(128, 0x5A);
  Bytes tail = {};

  Bytes build() const {
    Bytes out = head;
    // High byte first: 300 is written as 01 2C.
    auto u16 = [&](size_t n) {
      out.push_back(static_cast<uint8_t>(n >> 8));
      out.push_back(static_cast<uint8_t>(n));
    };
    auto put = [&](const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
    out.push_back(issuerType);
    u16(4);
    out.push_back(static_cast<uint8_t>(issuer.size()));
    put(issuer);
    put(validity);
    out.push_back(subjectType);
    u16(4);
    out.push_back(static_cast<uint8_t>(subject.size()));
    put(subject);
    out.push_back(keyType);
    out.push_back(index);
    put(parameters);
    // Only type 2 has an exponent and a modulus. Every other value, unknown ones included, is
    // followed by a point with a one-byte length.
    if (keyType == 2) {
      u16(exponent.size());
      put(exponent);
      u16(modulus.size());
      put(modulus);
    } else {
      out.push_back(static_cast<uint8_t>(point.size()));
      put(point);
    }
    u16(signature.size());
    put(signature);
    put(tail);
    return out;
  }
};

int parse(const Bytes& cert, WCertUtil& reader) { return reader.parseWTLSCertificate(bin(cert)); }

TEST(WtlsReader, ReadsCertificatesAndHandsOnTheirKeys) {
  // rsa with index 255 and an empty parameter set; the raw form.
  Wtls w;
  w.index = 255;
  w.parameters = {0, 0};
  WCertUtil reader;
  ASSERT_EQ(0, parse(w.build(), reader)) << reader.getErrorMessage().c_str();
  EXPECT_EQ("Issuer CA", std::string(reader.getIssuer().c_str()));
  EXPECT_EQ(1000u, reader.getNotBefore());
  EXPECT_EQ(toHex(w.signature), hexOf(reader.getSignature()));
  const Bytes full = w.build();
  // The signed part is everything before the signature field, which takes 130 bytes here: two of
  // length and 128 of signature.
  EXPECT_EQ(toHex(Bytes(full.begin(), full.end() - 130)), hexOf(reader.getSignedPart()));
  BinStr raw;
  ASSERT_EQ(0, reader.getPublicKeyInfo(raw, true));
  // The raw form repeats the certificate's key fields: type 02, index ff, empty parameter set
  // 0000, exponent length 0003 with 010001, modulus length 0080 and the modulus.
  EXPECT_EQ("02ff0000000301000100" + std::string("80") + toHex(w.modulus), hexOf(raw));

  // The key info of an rsa key equals openssl's.
  RsaKey k = rsaKey(1024);
  // The filler modulus is replaced by that of a real key, so that openssl has a key info to
  // compare with.
  w.exponent = k.exponent;
  w.modulus = k.modulus;
  WCertUtil rsa;
  ASSERT_EQ(0, parse(w.build(), rsa));
  BinStr spki;
  ASSERT_EQ(0, rsa.getPublicKeyInfo(spki, false)) << rsa.getErrorMessage().c_str();
  EXPECT_EQ(toHex(k.spki), hexOf(spki));

  // The parameter index names the curve, and it has to lead to the same algorithm parameters as
  // openssl writes for that curve.
  struct Ec {
    const char* curve;
    uint8_t index;
  } curves[] = {{"sect163k1", 3}, {"c2pnb163v1", 5}, {"secp160r1", 7}};
  for (const Ec& c : curves) {
    SCOPED_TRACE(c.curve);
    Wtls e;
    e.head = {1, 1};
    e.keyType = 4;
    e.index = c.index;
    e.point = ecPoint(c.curve);
    WCertUtil ec;
    ASSERT_EQ(0, parse(e.build(), ec)) << ec.getErrorMessage().c_str();
    ASSERT_EQ(0, ec.getPublicKeyInfo(spki, false)) << ec.getErrorMessage().c_str();
    EXPECT_EQ(toHex(opensslDer("ec -in " + keyPath(c.curve) + " -pubout")), hexOf(spki));
    ASSERT_EQ(0, ec.getPublicKeyInfo(raw, true));
    // In the raw form a zero byte stands before the point length, whereas the certificate itself
    // has the length byte alone.
    EXPECT_EQ(toHex(cat({{4, c.index, 0, static_cast<uint8_t>(e.point.size())}, e.point})), hexOf(raw));
  }

  // Nothing parsed: nothing handed on.
  WCertUtil none;
  BinStr out("unchanged");
  // The return value is 0 even though nothing was written, so a caller cannot tell from it that a
  // key was delivered.
  EXPECT_EQ(0, none.getPublicKeyInfo(out, false));
  EXPECT_STREQ("unchanged", out.c_str());
  // A modulus of another size has no key info.
  Wtls odd;
  odd.modulus = Bytes(96, 0xC5);
  WCertUtil oddReader;
  ASSERT_EQ(0, parse(odd.build(), oddReader));
  EXPECT_EQ(2, oddReader.getPublicKeyInfo(out, false));
}

TEST(WtlsReader, FieldsAtTheirLimitsAndEachMalformedField) {
  using Change = std::function<void(Wtls&)>;
  // Each change spoils a fresh default certificate. The codes rise in field order: 4 to 9 issuer,
  // 10 validity, 11 to 16 subject, 17 key type, 18 to 21 parameters. The size cases stretch the
  // signature: the default takes 301 bytes, so 1500 - 301 + 128 = 1327 signature bytes make
  // exactly 1500. The validity FF FF FF FF to 1 is accepted because times compare as signed, which
  // makes the first one -1.
  struct Case {
    const char* what;
    Change change;
    int rc;
    const char* text;
  } cases[] = {
      {"names of 254 bytes", [](Wtls& w) { w.issuer = Bytes(254, 'i'); w.subject = Bytes(254, 's'); }, 0, nullptr},
      {"empty names and signature", [](Wtls& w) { w.issuer = {}; w.subject = {}; w.signature = {}; }, 0, nullptr},
      {"whole input of 1500 bytes", [](Wtls& w) { w.signature = Bytes(1500 - Wtls().build().size() + 128, 1); }, 0, nullptr},
      {"1501 bytes", [](Wtls& w) { w.signature = Bytes(1501 - Wtls().build().size() + 128, 1); }, 1, "Input Data Error."},
      {"version 2", [](Wtls& w) { w.head[0] = 2; }, 2, "value = 2 is invalid"},
      {"signature algorithm 3", [](Wtls& w) { w.head[1] = 3; }, 3, "m_eSignAlg(3) is unknown signature algorithm."},
      {"issuer null", [](Wtls& w) { w.issuerType = 0; }, 4, "WGenCert_IDENTIFIER_TYPE_NULL_DEF is Not supported"},
      {"issuer binary", [](Wtls& w) { w.issuerType = 2; }, 6, "WGenCert_IDENTIFIER_TYPE_BINARY is Not supported"},
      {"issuer key hash", [](Wtls& w) { w.issuerType = 254; }, 7, nullptr},
      {"issuer x509", [](Wtls& w) { w.issuerType = 255; }, 8, nullptr},
      {"issuer 9", [](Wtls& w) { w.issuerType = 9; }, 9, "m_eIssuer(9) is unknown identifier type."},
      {"equal validity", [](Wtls& w) { w.validity = hex("00 00 03 E8 00 00 03 E8"); }, 10, "m_nBefore(1000) >= m_nAfter(1000)"},
      {"validity before 1970", [](Wtls& w) { w.validity = hex("FF FF FF FF 00 00 00 01"); }, 0, nullptr},
      {"subject null", [](Wtls& w) { w.subjectType = 0; }, 11, nullptr},
      {"subject binary", [](Wtls& w) { w.subjectType = 2; }, 13, nullptr},
      {"subject key hash", [](Wtls& w) { w.subjectType = 254; }, 14, nullptr},
      {"subject x509", [](Wtls& w) { w.subjectType = 255; }, 15, nullptr},
      {"subject 7", [](Wtls& w) { w.subjectType = 7; }, 16, "m_eSubject(7) is unknown idendifier type."},
      {"key type 5", [](Wtls& w) { w.keyType = 5; }, 17, "m_ePublicType(5) is unknown idendifier type."},
      {"ecdsa index 0", [](Wtls& w) { w.keyType = 4; w.point = {4, 1, 2}; }, 18, nullptr},
      {"ecdsa index 255", [](Wtls& w) { w.keyType = 4; w.index = 255; w.point = {4, 1, 2}; }, 19, nullptr},
      {"rsa parameter length 1", [](Wtls& w) { w.index = 255; w.parameters = {0, 1}; }, 20,
       "WTLS RSA Parameter set Length must zero(0 1)"},
      {"ecdsa index 4", [](Wtls& w) { w.keyType = 4; w.index = 4; w.point = {4, 1, 2}; }, 21, nullptr},
      {"rsa index 3", [](Wtls& w) { w.index = 3; }, 0, nullptr},
      {"a byte after the signature", [](Wtls& w) { w.tail = {0}; }, 26, "Input Data error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wtls w;
    c.change(w);
    WCertUtil reader;
    EXPECT_EQ(c.rc, parse(w.build(), reader)) << reader.getErrorMessage().c_str();
    if (c.text) {
      EXPECT_NE(nullptr, std::strstr(reader.getErrorMessage().c_str(), c.text)) << reader.getErrorMessage().c_str();
    }
  }

  // Lengths that reach past what follows them, written into a good
  // certificate: the offset of the length field and the value written.
  // A small one, so that the one-byte name lengths can reach its end.
  Wtls small;
  small.modulus = Bytes(8, 0xC5);
  small.signature = Bytes(8, 0x5A);
  const Bytes good = small.build();
  // Offset 5 is two head bytes, the type and the two-byte 4. The subject length follows at 5 + 1 +
  // 9 + 8 + 3 = 26: length byte, name, validity, then type and two bytes again.
  const size_t issuerLen = 5, subjectLen = issuerLen + 1 + 9 + 8 + 3;
  // From there the offsets are 36 for the exponent, 41 for the modulus and 51 for the signature,
  // with 61 bytes in all. Changing a default name or the exponent in Wtls means changing these
  // sums.
  const size_t exponentLen = subjectLen + 1 + 7 + 2, modulusLen = exponentLen + 2 + 3, signatureLen = modulusLen + 2 + 8;
  // A name or exponent that uses up all remaining bytes is refused under its own code. The modulus
  // is refused with 23 only when it reaches beyond the end: 19 bytes where 18 follow. With 18 it
  // is accepted itself, and the missing signature gives 26.
  struct Length {
    const char* what;
    size_t at;
    int width;
    size_t value;
    int rc;
  } lengths[] = {
      {"issuer name to the end", issuerLen, 1, good.size() - issuerLen - 1, 5},
      {"subject name to the end", subjectLen, 1, good.size() - subjectLen - 1, 12},
      {"exponent to the end", exponentLen, 2, good.size() - exponentLen - 2, 22},
      {"modulus past the end", modulusLen, 2, good.size() - modulusLen - 1, 23},
      {"modulus to the end", modulusLen, 2, good.size() - modulusLen - 2, 26},
      {"signature past the end", signatureLen, 2, 9, 25},
      {"signature to the end", signatureLen, 2, 8, 0},
  };
  for (const Length& l : lengths) {
    SCOPED_TRACE(l.what);
    Bytes cert = good;
    // The high byte exists only in two-byte fields; the low byte always goes into the last byte of
    // the field.
    if (l.width == 2) cert[l.at] = static_cast<uint8_t>(l.value >> 8);
    cert[l.at + l.width - 1] = static_cast<uint8_t>(l.value);
    WCertUtil reader;
    EXPECT_EQ(l.rc, parse(cert, reader)) << reader.getErrorMessage().c_str();
  }
  Wtls ec;
  ec.keyType = 3;
  ec.index = 7;
  ec.point = {4, 1, 2};
  Bytes cert = ec.build();
  // Without parameters the point length stands right after type and index, at the same offset 36
  // as the exponent length. The certificate has 170 bytes, so the value 133 makes the point
  // swallow the signature field too.
  cert[exponentLen] = static_cast<uint8_t>(cert.size() - exponentLen - 1);
  WCertUtil reader;
  EXPECT_EQ(24, parse(cert, reader));
  // One byte ends inside the head, four inside the issuer field, and the last cut misses just the
  // final signature byte.
  for (size_t cut : {size_t(1), size_t(4), good.size() - 1}) {
    WCertUtil truncated;
    EXPECT_NE(0, parse(Bytes(good.begin(), good.begin() + static_cast<long>(cut)), truncated)) << cut;
  }
  WCertUtil empty;
  // Empty input has the same code as input above 1500 bytes.
  EXPECT_EQ(1, empty.parseWTLSCertificate(BinStr()));
}

}  // namespace
