/*
 * Walks a WTLS certificate field by field and later re-encodes the key it found.
 * parseWTLSCertificate reads through one FieldReader and returns at the first field that breaks a
 * rule. Members are filled on the way, so after a failure they can hold a mix of this certificate
 * and an earlier one; m_ePublicType is cleared first and set last. getPublicKeyInfo goes by that
 * member, so it hands out a key only after a complete parse, and builds the X.509 form through
 * PGenKeyPair.
 */
#include "src/ASN1Pkix/wtls/WCertUtil.h"

#include "base/ByteReader.h"
#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1Pkix/RRSAPublicKey.h"
#include "src/ASN1Pkix/wtls/PGenKeyPair.h"

namespace {
const char* const kClass = "WCertUtil";
constexpr int kMaxCert = 1500;

// A big-endian reader over the certificate; every read is bounded by what
// remains.
class FieldReader {
 public:
  explicit FieldReader(const BinStr& s) : m_in(s) {}
  bool u8(uint32_t& v) {
    uint8_t b = 0;
    if (!m_in.readByte(b)) return false;
    v = b;
    return true;
  }
  bool u16(uint32_t& v) {
    // High octet first: 01 2C gives 1 << 8 | 44 = 300. A short read may have used up the high
    // octet already, so a caller gives up after false.
    uint32_t hi = 0, lo = 0;
    if (!u8(hi) || !u8(lo)) return false;
    v = hi << 8 | lo;
    return true;
  }
  bool u32(uint32_t& v) {
    uint32_t hi = 0, lo = 0;
    if (!u16(hi) || !u16(lo)) return false;
    v = hi << 16 | lo;
    return true;
  }
  bool bytes(uint32_t n, BinStr& out) {
    zd::ByteReader head;
    if (!m_in.split(n, head)) return false;
    out = head.copy();
    return true;
  }
  uint64_t remaining() const { return m_in.remaining(); }
  uint64_t offset() const { return m_in.offset(); }

 private:
  zd::ByteReader m_in;
};

// The codes and texts of one identifier (issuer or subject).
struct IdentifierCodes {
  const char* var;
  const char* lengthText;
  const char* unknownText;
  int nullCode, lengthCode, binaryCode, keyHashCode, x509Code, unknownCode;
};
// The subject's codes are the issuer's plus 7 (4 to 9, 11 to 16); the 10 between them belongs to
// the validity check.
constexpr IdentifierCodes kIssuerCodes = {"m_eIssuer", "Issuer Length Value = %d is too large",
                                          "m_eIssuer(%d) is unknown identifier type.", 4, 5, 6, 7, 8, 9};
constexpr IdentifierCodes kSubjectCodes = {"m_eSubject", "Subject Length Value = %d is too large",
                                           "m_eSubject(%d) is unknown idendifier type.", 11, 12, 13, 14, 15, 16};

// High octet first, so 128 becomes 00 80. Two octets are enough, as a parsed certificate has at
// most 1500.
void appendU16(BinStr& out, int n) {
  out += static_cast<char>((n >> 8) & 0xFF);
  out += static_cast<char>(n & 0xFF);
}
}  // namespace

int WCertUtil::parseWTLSCertificate(const BinStr& cert) {
  const char* method = "parseWTLSCertificate";
  auto fail = [&](const char* var, int code, const BinStr& text) {
    return ZD_FAIL(kClass, method, var, code, text);
  };
  // Code 26 stands both for input that ends too early and for octets left over after the
  // signature.
  auto truncated = [&]() { return fail("m_nIndex != m_nCertLen", 26, "Input Data error."); };

  // Each call reads its certificate from the start.
  m_nIndex = 0;
  m_ePublicType = 0;
  m_nCertLen = cert.getLength();
  if (m_nCertLen < 1 || m_nCertLen > kMaxCert) return fail("bsWTLSCert", 1, "Input Data Error.");
  FieldReader in(cert);
  uint32_t v = 0;

  if (!in.u8(v)) return truncated();
  m_nVersion = static_cast<int32_t>(v);
  if (m_nVersion != 1) return fail("m_nVersion", 2, zd::format("value = %d is invalid", m_nVersion));
  if (!in.u8(v)) return truncated();
  m_eSignAlg = static_cast<int32_t>(v);
  if (m_eSignAlg != 1 && m_eSignAlg != 2)
    return fail("m_eSignAlg", 3, zd::format("m_eSignAlg(%d) is unknown signature algorithm.", m_eSignAlg));

  // Reads one identifier. Only type 1 goes on to the name; the other known types each have a code
  // of their own. The type is stored before the check, so the member also shows a refused value.
  auto identifier = [&](const IdentifierCodes& c, int32_t& type, BinStr& name) {
    uint32_t t = 0;
    if (!in.u8(t)) return truncated();
    type = static_cast<int32_t>(t);
    switch (type) {
      case 0:
        return fail(c.var, c.nullCode, "WGenCert_IDENTIFIER_TYPE_NULL_DEF is Not supported");
      case 1:
        break;
      case 2:
        return fail(c.var, c.binaryCode, "WGenCert_IDENTIFIER_TYPE_BINARY is Not supported");
      case 254:
        return fail(c.var, c.keyHashCode, "WGenCert_IDENTIFIER_TYPE_KEY_HASH_SHA is Not supported");
      case 255:
        return fail(c.var, c.x509Code, "WGenCert_IDENTIFIER_TYPE_X509_NAME is Not supported");
      default:
        return fail(c.var, c.unknownCode, zd::format(c.unknownText, type));
    }
    // The character set is read to get past its two octets; its value is not used.
    uint32_t charset = 0, len = 0;
    if (!in.u16(charset) || !in.u8(len)) return truncated();
    // At least one octet must follow the name, as more fields come: a length of 5 with 5 left is
    // refused. After this test the read cannot run short, so its result is not looked at.
    if (len >= in.remaining()) return fail("nLen", c.lengthCode, zd::format(c.lengthText, static_cast<int>(len)));
    in.bytes(len, name);
    return 0;
  };

  int rc = identifier(kIssuerCodes, m_eIssuer, m_bsIssuer);
  if (rc != 0) return rc;
  if (!in.u32(m_nBefore) || !in.u32(m_nAfter)) return truncated();
  const int32_t before = static_cast<int32_t>(m_nBefore), after = static_cast<int32_t>(m_nAfter);
  if (before >= after) return fail("Validity", 10, zd::format("m_nBefore(%d) >= m_nAfter(%d)", before, after));
  rc = identifier(kSubjectCodes, m_eSubject, m_bsSubject);
  if (rc != 0) return rc;

  if (!in.u8(v)) return truncated();
  // Kept in a local until the whole certificate has passed; storing it now would let
  // getPublicKeyInfo use a half-read key.
  const int32_t keyType = static_cast<int32_t>(v);
  if (keyType != kRsa && keyType != kEcdh && keyType != kEcdsa)
    return fail("m_ePublicType", 17, zd::format("m_ePublicType(%d) is unknown idendifier type.", keyType));
  if (!in.u8(v)) return truncated();
  m_nParameterIndex = static_cast<int32_t>(v);
  const bool rsa = keyType == kRsa;
  const int32_t index = m_nParameterIndex;
  if (index == 0 && !rsa)
    return fail("m_nParameterIndex", 18, zd::format("m_nParameterIndex(%d) is unknown ParameterIndex", index));
  // 255 announces parameters written out in the certificate. They are accepted for RSA with length
  // zero only, and the two length octets are taken here so that the exponent length comes next.
  if (index == 255) {
    if (!rsa)
      return fail("m_nParameterIndex", 19,
                  zd::format("m_ePublicType(%d) m_nParameterIndex(%d) is not support", keyType, index));
    uint32_t hi = 0, lo = 0;
    if (!in.u8(hi) || !in.u8(lo)) return truncated();
    if (hi != 0 || lo != 0)
      return fail("m_nParameterIndex", 20,
                  zd::format("WTLS RSA Parameter set Length must zero(%x %x)", static_cast<unsigned>(hi),
                             static_cast<unsigned>(lo)));
  } else if (index != 0 && index != 3 && index != 5 && index != 7) {
    return fail("m_nParameterIndex", 21, zd::format("m_nParameterIndex(%d) is unknown ParameterIndex", index));
  }

  uint32_t len = 0;
  if (rsa) {
    if (!in.u16(len)) return truncated();
    if (len >= in.remaining())
      return fail("nLen", 22, zd::format("Exponent Length Value = %d is too large", static_cast<int>(len)));
    in.bytes(len, m_bsExponentOrPoint);
    if (!in.u16(len)) return truncated();
    // Unlike the exponent, the modulus may use up all that is left; the missing signature length
    // is then reported as code 26.
    if (len > in.remaining())
      return fail("nLen", 23, zd::format("Modulus Length Value = %d is too large", static_cast<int>(len)));
    in.bytes(len, m_bsModulus);
  } else {
    if (!in.u8(len)) return truncated();
    if (len >= in.remaining())
      return fail("nLen", 24, zd::format("ECC Public Key Length Value = %d is too large", static_cast<int>(len)));
    in.bytes(len, m_bsExponentOrPoint);
    // Drops the modulus of an RSA certificate parsed earlier with the same object.
    m_bsModulus.clear();
  }

  // Taken before the signature length is read: with the key ending at offset 100, the signed part
  // is octets 0 to 99.
  m_bsSignedPart.setData(cert.data(), static_cast<int>(in.offset()));
  if (!in.u16(len)) return truncated();
  if (len > in.remaining())
    return fail("nLen", 25, zd::format("Signature Length Value = %d is too large", static_cast<int>(len)));
  in.bytes(len, m_bsSignature);
  m_nIndex = static_cast<int32_t>(in.offset());
  if (m_nIndex != m_nCertLen) return truncated();
  m_ePublicType = keyType;
  return 0;
}

int WCertUtil::getPublicKeyInfo(BinStr& out, bool raw) {
  const char* method = "getPublicKeyInfo";
  auto fail = [&](const char* var, int code, const BinStr& text) {
    return ZD_FAIL(kClass, method, var, code, text);
  };
  if (m_ePublicType == kRsa) {
    if (raw) {
      // The prefix is fixed, whichever index the certificate had, and its length is given because
      // it holds zero octets. With exponent 01 00 01 and a 128-octet modulus the result is 4 + 2 +
      // 3 + 2 + 128 = 139 octets.
      BinStr key("\x02\xFF\x00\x00", 4);
      appendU16(key, m_bsExponentOrPoint.getLength());
      key += m_bsExponentOrPoint;
      appendU16(key, m_bsModulus.getLength());
      key += m_bsModulus;
      out = key;
      return 0;
    }
    RRSAPublicKey rsaKey;
    rsaKey.setModulus(m_bsModulus);
    rsaKey.setPublicExponent(m_bsExponentOrPoint);
    BinStr der(rsaKey.toASN1Object());
    if (rsaKey.getStatus() != 0 || der.isEmpty()) return fail("RRSAPublicKey", 1, rsaKey.getErrorMessage());
    const int nKeyLen = m_bsModulus.getLength();
    // The modulus length picks the algorithm number, so 512, 1024 and 2048 bits pass. The octets
    // are counted as the certificate gave them: 129, with a leading zero, is refused.
    const int nAlgo = nKeyLen == 64 ? 1 : nKeyLen == 128 ? 2 : nKeyLen == 256 ? 3 : 0;
    if (nAlgo == 0) return fail("nKeyLen", 2, zd::format("Unsupported RSA Pubkey's modulus length(%d).", nKeyLen));
    PGenKeyPair genKeyPair;
    if (genKeyPair.makePublicKeyInfoWithGeneratedKey(nAlgo, der, out) != 0)
      return fail("genKeyPair", 3, genKeyPair.getErrorMessage());
    return 0;
  }
  if (m_ePublicType != kEcdh && m_ePublicType != kEcdsa) return 0;

  const int index = m_nParameterIndex;
  // Turns the WTLS curve index into the number whose curve GetEccOID knows: 3 gives 17, 5 gives
  // 16, 7 gives 15.
  const int nAlgo = index == 3 ? 17 : index == 5 ? 16 : index == 7 ? 15 : 0;
  if (raw) {
    if (nAlgo == 0) return fail("m_nParameterIndex", 5, zd::format("m_nParameterIndex(%d) is invalid", index));
    // Laid out like the rsa form: key type, parameter specifier, key.
    BinStr key;
    key += static_cast<char>(m_ePublicType);
    key += static_cast<char>(index);
    appendU16(key, m_bsExponentOrPoint.getLength());
    key += m_bsExponentOrPoint;
    out = key;
    return 0;
  }
  ASN1BitString asnBitStr;
  // PublicKeyInfo expects the point as a BIT STRING and unwraps it again, so it is wrapped here,
  // with no unused bits.
  if (asnBitStr.setBitString(m_bsExponentOrPoint, 0) != 0) return fail("asnBitStr", 3, asnBitStr.getErrorMessage());
  BinStr der(asnBitStr.toASN1Object());
  if (asnBitStr.getStatus() != 0) return fail("asnBitStr", 4, asnBitStr.getErrorMessage());
  if (nAlgo == 0) return fail("m_nParameterIndex", 5, zd::format("m_nParameterIndex(%d) is invalid", index));
  PGenKeyPair genKeyPair;
  if (genKeyPair.makePublicKeyInfoWithGeneratedKey(nAlgo, der, out) != 0)
    return fail("genKeyPair", 6, genKeyPair.getErrorMessage());
  return 0;
}
