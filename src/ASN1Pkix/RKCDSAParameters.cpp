/*
 * Reads and writes KCDSA domain parameters through one static field table, which toASN1Object and
 * fromASN1Object hand to the record codec. Setters and getters exist for p, q and g; j, seed and
 * count only pass through decoding and encoding. The getters share one helper and one result
 * buffer, so a returned reference shows the value of the latest call.
 */
#include "src/ASN1Pkix/RKCDSAParameters.h"

static const char* const kClass = "RKCDSAParameters";

const zd::rec::RecordLayout& RKCDSAParameters::layout() {
  using zd::rec::Tag;
  // An optional row is marked in the presence mask: p, q, g, an OCTET STRING and an INTEGER give
  // kSeed | kCount = 6, with j absent.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RKCDSAParameters, m_p).universal(Tag::kInteger)
          .check(5, "p component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RKCDSAParameters, m_q).universal(Tag::kInteger)
          .check(8, "q component is not ASN1_TAG_INTEGER.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RKCDSAParameters, m_g).universal(Tag::kInteger)
          .check(11, "g component is not ASN1_TAG_INTEGER.").decodeCodes(9, 10).encodeCode(3),
      // Told apart by their tags, in this order: a lone INTEGER after g is j.
      ZD_FIELD(RKCDSAParameters, m_j).universal(Tag::kInteger).optional(kJ).decodeCodes(12, 13).encodeCode(4),
      ZD_FIELD(RKCDSAParameters, m_seed).universal(Tag::kOctetString).optional(kSeed).decodeCodes(14, 15).encodeCode(5),
      ZD_FIELD(RKCDSAParameters, m_count).universal(Tag::kInteger).optional(kCount).decodeCodes(16, 17).encodeCode(6),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kClass, fields)
      .atLeast(3, 2, "At least 3 components are required.").encodeCode(7);
  return s;
}

// p, q and g have no presence bit, so storing the value is enough for it to be encoded.
void RKCDSAParameters::setOddPrime(const BinStr& magnitude) { m_p.setBigInteger(magnitude, 0); }
void RKCDSAParameters::setOddPrimeQ(const BinStr& magnitude) { m_q.setBigInteger(magnitude, 0); }
void RKCDSAParameters::setGenerator(const BinStr& magnitude) { m_g.setBigInteger(magnitude, 0); }

// The three getters leave the status as it was when they succeed.
BinStr& RKCDSAParameters::magnitude(ASN1Integer& v, const char* var, const char* negative) {
  // The sign comes back as the return value and the octets in m_bsResult, so a negative component
  // still yields octets and the caller must look at the status.
  if (v.getBigInteger(m_bsResult, false) < 0) {
    ZD_REPORT(kClass, "getOddPrime", var, 1, negative);
    m_nStatus = 1;
  }
  return m_bsResult;
}

BinStr& RKCDSAParameters::getOddPrime() { return magnitude(m_p, "m_p", "OddPrime(P) is negative."); }
BinStr& RKCDSAParameters::getOddPrimeQ() { return magnitude(m_q, "m_q", "OddPrime(Q) is negative."); }
BinStr& RKCDSAParameters::getGenerator() { return magnitude(m_g, "m_g", "Generator(G) is negative."); }
