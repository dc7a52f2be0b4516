/*
 * Builds the KCDSA key sequences for verifying and signing, and reads the verifying one, through
 * static field tables passed to the shared record encoder and decoder. The domain parameters enter
 * through readDomain, y and x through the setKey methods as DER INTEGERs, and toASN1Object joins
 * them into one blob. The p, q, g and y getters of the public key all answer through m_bsResult,
 * so a result must be copied before the next of them is called on the same object.
 */
#include "src/ASN1Pkix/RDSAPrivateKey.h"
#include "src/ASN1Pkix/RDSAPublicKey.h"

using zd::rec::Tag;

// Error codes mean something only together with the table in use: 8 says here that p has the wrong
// tag, but in paramLayout that q has.
const zd::rec::RecordLayout& RDSAPublicKey::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RDSAPublicKey, m_p).universal(Tag::kInteger)
          .check(8, "p component is not ASN1_TAG_INTEGER.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RDSAPublicKey, m_q).universal(Tag::kInteger)
          .check(11, "q component is not ASN1_TAG_INTEGER.").decodeCodes(9, 10).encodeCode(3),
      ZD_FIELD(RDSAPublicKey, m_g).universal(Tag::kInteger)
          .check(14, "g component is not ASN1_TAG_INTEGER.").decodeCodes(12, 13).encodeCode(4),
      ZD_FIELD(RDSAPublicKey, m_y).universal(Tag::kInteger)
          .check(17, "y component is not ASN1_TAG_INTEGER.").decodeCodes(15, 16).encodeCode(5),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RDSAPublicKey", fields)
      .exactly(4, 2, "The number of components is not 4.").taggingAfterCount().encodeCode(5);
  return s;
}

// The domain parameters alone, SEQUENCE { p, q, g }: read by setParam,
// written by getParam.  (The rows reach p, q and g in the base, so a
// scratch RKCDSADomain can be read by this table.)
const zd::rec::RecordLayout& RDSAPublicKey::paramLayout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RDSAPublicKey, m_p).universal(Tag::kInteger)
          .check(5, "p component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RDSAPublicKey, m_q).universal(Tag::kInteger)
          .check(8, "q component is not ASN1_TAG_INTEGER.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RDSAPublicKey, m_g).universal(Tag::kInteger)
          .check(11, "g component is not ASN1_TAG_INTEGER.").decodeCodes(9, 10).encodeCode(3),
  };
  // The count is exact, so a full p, q, g, y blob is refused as parameters here, whereas the
  // signing class reads the first three components of a longer sequence.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RDSAPublicKey", fields)
      .exactly(3, 2, "The number of components is not 3.").encodeCode(4);
  return s;
}

// p, q and g are copied over only after all three were read, so a failed call leaves the
// parameters held so far as they were.
int RKCDSADomain::readDomain(const zd::rec::RecordLayout& layout, const BinStr& der) {
  RKCDSADomain scratch;
  int rc = scratch.decodeRecord(layout, der);
  if (rc != 0) {
    // The scratch object ends with this call, so its message is saved first. The return value
    // alone tells of the failure, since m_nStatus is left as it was.
    m_bsErrorText = scratch.m_bsErrorText;
    return rc;
  }
  m_p = scratch.m_p;
  m_q = scratch.m_q;
  m_g = scratch.m_g;
  return 0;
}

// Touches only m_y, so it may be called before or after setParam, but both are needed before
// toASN1Object gives a complete key.
int RDSAPublicKey::setKey(const BinStr& yDer) {
  if (m_y.fromASN1Object(yDer) != 0) {
    return ZD_FAIL("RDSAPublicKey", "setKey", "m_y", 1, m_y.getErrorMessage());
  }
  return 0;
}

// Shared by the three parameter getters; method, var and negative serve only the error report. The
// buffer is returned for a negative value too, so the caller has to look at the status, 1 in that
// case, before using the bytes.
BinStr& RDSAPublicKey::magnitude(ASN1Integer& v, const char* method, const char* var, const char* negative) {
  m_nStatus = 0;
  if (v.getBigInteger(m_bsResult, false) < 0) {
    ZD_REPORT("RDSAPublicKey", method, var, 1, negative);
    m_nStatus = 1;
  }
  return m_bsResult;
}

BinStr& RDSAPublicKey::getParam_p() { return magnitude(m_p, "getParam_p", "m_p", "p is negative."); }
BinStr& RDSAPublicKey::getParam_q() { return magnitude(m_q, "getParam_q", "m_q", "q is negative."); }
BinStr& RDSAPublicKey::getParam_g() { return magnitude(m_g, "getParam_g", "m_g", "g is negative."); }

// The cast only fits the non-const return type of the other getters: the caller gets a reference
// to the encoder's result, not a copy of its own.
BinStr& RDSAPublicKey::getParam() { return const_cast<BinStr&>(encodeRecord(paramLayout(), true)); }

BinStr& RDSAPublicKey::getKey() {
  m_nStatus = 0;
  m_bsResult = m_y.toASN1Object();
  if (m_y.getStatus() != 0) {
    ZD_REPORT("RDSAPublicKey", "getKey", "m_y", 1, m_y.getErrorMessage());
    m_nStatus = 1;
    // The failed encoding was already copied into the result, so it is cleared and the caller sees
    // an empty string beside the status 1.
    m_bsResult.clear();
  }
  return m_bsResult;
}

// This table is only written from, hence rows with encode codes and no tag checks. The row order
// p, q, g, x, y is the order in the signing blob.
const zd::rec::RecordLayout& RDSAPrivateKey::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RDSAPrivateKey, m_p).universal(Tag::kInteger).encodeCode(1),
      ZD_FIELD(RDSAPrivateKey, m_q).universal(Tag::kInteger).encodeCode(2),
      ZD_FIELD(RDSAPrivateKey, m_g).universal(Tag::kInteger).encodeCode(3),
      ZD_FIELD(RDSAPrivateKey, m_x).universal(Tag::kInteger).encodeCode(4),
      ZD_FIELD(RDSAPrivateKey, m_y).universal(Tag::kInteger).optional(1).encodeCode(5),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RDSAPrivateKey", fields).encodeCode(5);
  return s;
}

// No count check: with fewer than three components the tag check of the
// first one missing fails; components after the third belong to the full
// domain parameters the table reads the start of.
const zd::rec::RecordLayout& RDSAPrivateKey::paramLayout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RDSAPrivateKey, m_p).universal(Tag::kInteger)
          .check(5, "p component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4),
      ZD_FIELD(RDSAPrivateKey, m_q).universal(Tag::kInteger)
          .check(8, "q component is not ASN1_TAG_INTEGER.").decodeCodes(6, 7),
      ZD_FIELD(RDSAPrivateKey, m_g).universal(Tag::kInteger)
          .check(11, "g component is not ASN1_TAG_INTEGER.").decodeCodes(9, 10),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RDSAPrivateKey", fields).readsPrefix();
  return s;
}

// Returns 1 when x cannot be read and 2 when y cannot. x has been decoded into its member by the
// time y is tried, so after a 2 the whole call has to be repeated with a good pair.
int RDSAPrivateKey::setKey(const BinStr& xDer, const BinStr& yDer) {
  if (m_x.fromASN1Object(xDer) != 0) {
    return ZD_FAIL("RDSAPrivateKey", "setKey", "m_x", 1, m_x.getErrorMessage());
  }
  if (m_y.fromASN1Object(yDer) != 0) {
    return ZD_FAIL("RDSAPrivateKey", "setKey", "m_y", 2, m_y.getErrorMessage());
  }
  // This is the bit the m_y row names in optional(1); without it the encoder would leave y out of
  // the blob.
  m_ucBitMask |= 1;
  return 0;
}
