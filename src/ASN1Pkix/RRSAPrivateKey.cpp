/*
 * Reads and writes RSA private keys with or without the leading version, using one field table for
 * both shapes. The presence mask steers the encoding: construction and decoding leave the version
 * bit set, and toASN1Object drops it for a single call at most. The otherPrimeInfos bit comes from
 * decoding and is carried through each of these changes. Both getters fill the same result buffer,
 * so copy one value before asking for the other.
 */
#include "src/ASN1Pkix/RRSAPrivateKey.h"

static const char* const kClass = "RRSAPrivateKey";
// The version row is present by count: with nine or more components the
// first is the version.  Its bit only marks it as to be written.
static const uint8_t kVersion = 1;
static const uint8_t kOtherPrimes = 2;

const zd::rec::RecordLayout& RRSAPrivateKey::layout() {
  using zd::rec::Tag;
  // Version and modulus are both INTEGERs, so a tag cannot tell them apart and the count must.
  // With eight components the first is the modulus and the eighth the coefficient; with nine,
  // everything after the version moves up by one.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RRSAPrivateKey, m_version).universal(Tag::kInteger).byCount().optional(kVersion)
          .check(5, "version component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RRSAPrivateKey, m_modulus).universal(Tag::kInteger)
          .check(8, "modulus component is not ASN1_TAG_INTEGER.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RRSAPrivateKey, m_publicExponent).universal(Tag::kInteger)
          .check(11, "publicExponent component is not ASN1_TAG_INTEGER.").decodeCodes(9, 10).encodeCode(3),
      ZD_FIELD(RRSAPrivateKey, m_privateExponent).universal(Tag::kInteger)
          .check(14, "privateExponent component is not ASN1_TAG_INTEGER.").decodeCodes(12, 13).encodeCode(4),
      ZD_FIELD(RRSAPrivateKey, m_prime1).universal(Tag::kInteger)
          .check(17, "prime1 component is not ASN1_TAG_INTEGER.").decodeCodes(15, 16).encodeCode(5),
      ZD_FIELD(RRSAPrivateKey, m_prime2).universal(Tag::kInteger)
          .check(20, "prime2 component is not ASN1_TAG_INTEGER.").decodeCodes(18, 19).encodeCode(6),
      ZD_FIELD(RRSAPrivateKey, m_exponent1).universal(Tag::kInteger)
          .check(23, "exponent1 component is not ASN1_TAG_INTEGER.").decodeCodes(21, 22).encodeCode(7),
      ZD_FIELD(RRSAPrivateKey, m_exponent2).universal(Tag::kInteger)
          .check(26, "exponent2 component is not ASN1_TAG_INTEGER.").decodeCodes(24, 25).encodeCode(8),
      ZD_FIELD(RRSAPrivateKey, m_coefficient).universal(Tag::kInteger)
          .check(29, "coefficient component is not ASN1_TAG_INTEGER.").decodeCodes(27, 28).encodeCode(9),
      ZD_FIELD(RRSAPrivateKey, m_otherPrimeInfos).universal(Tag::kSequence).optional(kOtherPrimes)
          .decodeCodes(30, 31).encodeCode(11),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kClass, fields)
      .atLeast(8, 2, "At least 8 components are required.", "asnSeq").encodeCode(10);
  return s;
}

RRSAPrivateKey::RRSAPrivateKey() {
  m_version.setInteger(0);
  m_ucBitMask = kVersion;
}

int RRSAPrivateKey::fromASN1Object(const BinStr& der) {
  // The result is held back until the mask is rebuilt, so the version bit is set after a failed
  // decode too. A mask of 0 becomes 1, and one of 2 becomes 3.
  int rc = decodeRecord(layout(), der);
  // A key read without version keeps its old (0) one.
  m_ucBitMask = static_cast<uint8_t>(kVersion | (m_ucBitMask & kOtherPrimes));
  return rc;
}

const BinStr& RRSAPrivateKey::toASN1Object(bool omitVersion) {
  const uint8_t others = m_ucBitMask & kOtherPrimes;
  m_ucBitMask = static_cast<uint8_t>((omitVersion ? 0 : kVersion) | others);
  const BinStr& out = encodeRecord(layout());
  // Puts the version bit back whether or not the encoding worked, so omitVersion does not reach
  // into the next call. Without other primes the mask goes 0 while encoding, then 1.
  m_ucBitMask = static_cast<uint8_t>(kVersion | others);
  return out;
}

BinStr& RRSAPrivateKey::magnitude(ASN1Integer& value, const char* method, const char* var, const char* negative) {
  // Cleared first, so the status speaks of this call alone and not of an earlier failure.
  m_nStatus = 0;
  if (value.getBigInteger(m_bsResult, false) < 0) {
    ZD_REPORT(kClass, method, var, 1, negative);
    m_nStatus = 1;
  }
  return m_bsResult;
}

BinStr& RRSAPrivateKey::getPublicExponent() {
  return magnitude(m_publicExponent, "getPublicExponent", "m_publicExponent", "The public exponent is negative.");
}

BinStr& RRSAPrivateKey::getModulus() { return magnitude(m_modulus, "getModulus", "m_modulus", "Modulus is negative."); }
