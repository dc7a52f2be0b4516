/*
 * Holds the tables for explicit elliptic-curve parameters and for the two records nested in them,
 * the field and the curve. The outer table names those two as plain SEQUENCE rows, and their
 * contents are described by the other two tables.
 */
#include "src/ASN1Pkix/RECParameters.h"

using zd::rec::Tag;

// The second row fixes no tag, because the type of the parameters follows from fieldType. A caller
// has to look at getFieldType before interpreting them.
const zd::rec::RecordLayout& RFieldID::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RFieldID, m_fieldType).universal(Tag::kOid)
          .check(5, "fieldType component is not ASN1_TAG_OID.").decodeCodes(3, 4).encodeCode(1),
      // A prime-p INTEGER or the characteristic-two parameters, whole.
      ZD_FIELD(RFieldID, m_parameters).decodeCodes(6, 0),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RFieldID", fields)
      .exactly(2, 2, "The number of component is not 2.").encodeCode(2);
  return s;
}

// The arcs are separated by spaces, not dots, so a prime field has to be compared as "1 2 840
// 10045 1 1".
BinStr& RFieldID::getFieldType() {
  return ZD_MEMBER_RESULT("RFieldID", "getFieldType", m_fieldType, m_fieldType.getOID(' '));
}

const zd::rec::RecordLayout& RCurve::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RCurve, m_FieldElement_a).universal(Tag::kOctetString)
          .check(5, "a component is not ASN1_TAG_OCTETSTRING.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RCurve, m_FieldElement_b).universal(Tag::kOctetString)
          .check(8, "b component is not ASN1_TAG_OCTETSTRING.").decodeCodes(6, 7).encodeCode(2),
      // A third component of another type is passed over.
      ZD_FIELD(RCurve, m_seed).universal(Tag::kBitString).optional(1).decodeCodes(9, 10).encodeCode(3),
  };
  // Only a minimum is set because the seed may be missing: two components are a and b alone, and a
  // third is taken as the seed if it is a BIT STRING.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RCurve", fields)
      .atLeast(2, 2, "At least 2 comonents are required.").encodeCode(4);
  return s;
}

// The cofactor goes by count, not by tag: a sixth component is always taken as the cofactor, and
// if it is no INTEGER the decoding fails with 20. This differs from the seed in RCurve, where a
// component of another type is skipped.
const zd::rec::RecordLayout& RECParameters::layout() {
  static const zd::rec::Field fields[] = {
      // Any version is accepted when read.
      ZD_FIELD(RECParameters, m_version).universal(Tag::kInteger)
          .check(5, "version component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RECParameters, m_fieldID).universal(Tag::kSequence)
          .check(8, "fieldID component is not ASN1_TAG_SEQUENCE.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RECParameters, m_curve).universal(Tag::kSequence)
          .check(11, "curve component is not ASN1_TAG_SEQUENCE.").decodeCodes(9, 10).encodeCode(3),
      // The texts of the next three checks name the wrong types; callers
      // match them as they are.
      ZD_FIELD(RECParameters, m_base).universal(Tag::kOctetString)
          .check(14, "base component is not ASN1_TAG_SEQUENCE.").decodeCodes(12, 13).encodeCode(4),
      ZD_FIELD(RECParameters, m_order).universal(Tag::kInteger)
          .check(17, "order component is not ASN1_TAG_SEQUENCE.").decodeCodes(15, 16).encodeCode(5),
      ZD_FIELD(RECParameters, m_cofactor).universal(Tag::kInteger).byCount().optional(1)
          .check(20, "order component is not ASN1_TAG_INTEGER.").decodeCodes(18, 19).encodeCode(6),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RECParameters", fields)
      .atLeast(5, 2, "At least 5 components are required.").encodeCode(7);
  return s;
}
