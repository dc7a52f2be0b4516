/*
 * Converts an ECDSA signature between the bare numbers r and s and the DER SEQUENCE that carries
 * them. The setters or the decoder fill the two INTEGER members, and the encoder or the getters
 * read them. Both getters answer through m_bsResult, so r must be copied before s is asked for.
 */
#include "src/ASN1Pkix/RECDSA_Sig_Value.h"

using zd::rec::Tag;

static const char* const kClass = "RECDSA_Sig_Value";

const zd::rec::RecordLayout& RECDSA_Sig_Value::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RECDSA_Sig_Value, m_r).universal(Tag::kInteger)
          .check(5, "r component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RECDSA_Sig_Value, m_s).universal(Tag::kInteger)
          .check(8, "s component is not ASN1_TAG_INTEGER.").decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kClass, fields)
      .exactly(2, 2, "The number of components is not 2.").encodeCode(3);
  return s;
}

int RECDSA_Sig_Value::setParam_r(const BinStr& magnitude) { return setMagnitude(m_r, "setParam_r", "m_r", magnitude); }
int RECDSA_Sig_Value::setParam_s(const BinStr& magnitude) { return setMagnitude(m_s, "setParam_s", "m_s", magnitude); }

// Does the work of both setters; method and var only let the error report name the one that
// failed.
int RECDSA_Sig_Value::setMagnitude(ASN1Integer& v, const char* method, const char* var, const BinStr& magnitude) {
  if (v.setBigInteger(magnitude, 0) != 0) {
    return ZD_FAIL(kClass, method, var, 1, v.getErrorMessage());
  }
  return 0;
}

// Decoding can bring in a negative INTEGER: 02 01 80 is -128, while 128 is written 02 02 00 80.
// Such a value sets the status to 1, which the caller must check before using the bytes.
BinStr& RECDSA_Sig_Value::magnitude(ASN1Integer& v, const char* method, const char* var, const char* negative) {
  m_nStatus = 0;
  if (v.getBigInteger(m_bsResult, false) < 0) {
    ZD_REPORT(kClass, method, var, 1, negative);
    m_nStatus = 1;
  }
  return m_bsResult;
}

BinStr& RECDSA_Sig_Value::getParam_r() { return magnitude(m_r, "getParam_r", "m_r", "r is negative."); }
BinStr& RECDSA_Sig_Value::getParam_s() { return magnitude(m_s, "getParam_s", "m_s", "s is negative."); }
