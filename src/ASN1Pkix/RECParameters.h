// The explicit curve, X9.62 ECParameters ::= SEQUENCE { version INTEGER,
//   fieldID FieldID, curve Curve, base ECPoint, order INTEGER,
//   cofactor INTEGER OPTIONAL }
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/RCurve.h"
#include "src/ASN1Pkix/RFieldID.h"

class RECParameters : public RObject {
 public:

  RFieldID& getFieldID() { return m_fieldID; }
  RCurve& getCurve() { return m_curve; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  RFieldID m_fieldID;
  RCurve m_curve;
  ASN1OctetString m_base;
  ASN1Integer m_order;
  ASN1Integer m_cofactor;
};
