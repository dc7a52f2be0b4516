/*
 * Describes the test records as tables: a row for each encoded member with its tag, presence rule,
 * default and step codes, and a layout with the record's name, count rule and encoding code. The
 * codec reads and writes a record by walking its rows in order, so row order is the order of the
 * components on the wire. The codes and texts are what callers get back on failure, and the record
 * tests compare them literally.
 */
#include "test_records.h"

using zd::rec::Tag;

// The tables are function statics: built at the first call, then shared by all objects of the
// type.
const zd::rec::RecordLayout& TInner::layout() {
  // When m_a finds a foreign tag the check gives 4 and its text; a record holding a TInner reports
  // its own code around that, as TRecord does with 11.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(TInner, m_a).universal(Tag::kInteger).check(4, "a component is not ASN1_TAG_INTEGER.").decodeCodes(3, 5).encodeCode(1),
      ZD_FIELD(TInner, m_b).universal(Tag::kOctetString).optional(1).decodeCodes(6, 7).encodeCode(2),
  };
  // Lowest count, highest count, code, text. The lower bound is 1 because only m_a is required.
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT("TInner", fields).between(1, 2, 2, "The number of components is not 1 or 2.").encodeCode(3);
  return s;
}

// The numbers differ from step to step within decoding, so a returned code names one member and
// one step. Of decodeCodes the second is reported when the member's own decoding fails, as 11 for
// m_inner.
const zd::rec::RecordLayout& TRecord::layout() {
  // Defaults are whole encodings as they would be written, for m_version with its a0 wrapper.
  // Their length is given because they end in a zero octet, where a length taken from the string
  // would stop too early. m_rest goes by count, not by tag, so it must stay last: further up it
  // would take components meant for later rows.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(TRecord, m_version).explicitTag(0).optional(kVersion).byDefault("\xa0\x03\x02\x01\x00", 5)
          .decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(TRecord, m_serial).universal(Tag::kInteger)
          .check(7, "serial component is not ASN1_TAG_INTEGER.").decodeCodes(5, 6).encodeCode(2),
      ZD_FIELD(TRecord, m_critical).universal(Tag::kBoolean).optional(kCritical).byDefault("\x01\x01\x00", 3)
          .decodeCodes(8, 9).encodeCode(3),
      ZD_FIELD(TRecord, m_inner).implicitTag(1).optional(kInner).decodeCodes(10, 11).encodeCode(4),
      ZD_FIELD(TRecord, m_numbers).implicitTag(2).optional(kNumbers).decodeCodes(12, 13).encodeCode(5),
      ZD_FIELD(TRecord, m_ext).explicitTag(3).optional(kExt).decodeCodes(14, 15).encodeCode(6),
      ZD_FIELD(TRecord, m_bag).universal(Tag::kSet).implicitTag(4).optional(kBag).decodeCodes(16, 17).encodeCode(7),
      ZD_FIELD(TRecord, m_rest).byCount().optional(kRest).decodeCodes(18, 19).encodeCode(8),
  };
  // Lowest count, then the code: an empty SEQUENCE returns 2.
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT("TRecord", fields).atLeast(1, 2, "At least 1 components are required.").encodeCode(9);
  return s;
}

const zd::rec::RecordLayout& TChoice::layout() {
  // optional gives the number of the alternative here, which the mask then holds. The identifiers
  // 02, a0 and a1 must stay distinct, since they alone decide which row is taken.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(TChoice, m_number).universal(Tag::kInteger).optional(1).decodeCodes(0, 2).encodeCode(1),
      ZD_FIELD(TChoice, m_inner).implicitTag(0).optional(2).decodeCodes(0, 3).encodeCode(2),
      ZD_FIELD(TChoice, m_octets).explicitTag(1).optional(3).decodeCodes(0, 4).encodeCode(3),
  };
  // 5 is for decoding a component no row matches, 4 for encoding before a choice was made.
  static const zd::rec::RecordLayout s = ZD_CHOICE_LAYOUT("TChoice", fields).unknownCode(5).notChosenCode(4);
  return s;
}

const zd::rec::RecordLayout& TPair::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(TPair, m_n).universal(Tag::kInteger).check(5, "n component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(TPair, m_flag).universal(Tag::kBoolean).check(8, "flag component is not ASN1_TAG_BOOLEAN.").decodeCodes(6, 7).encodeCode(2),
  };
  // set() makes 31 the required identifier. With taggingAfterCount a record that fails the count
  // keeps the tagging it had before.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("TPair", fields).set().exactly(2, 2, "The number of components is not 2.").taggingAfterCount().encodeCode(3);
  return s;
}

const zd::rec::RecordLayout& TExt::layout() {
  // m_critical is present when there are three components and has no mask bit; its tag is then
  // checked, not used to skip it. The third argument of check replaces asnSeq as the name in the
  // message, so 5 is reported at m_extnID.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(TExt, m_extnID).universal(Tag::kOid)
          .check(5, "extnID component is not ASN1_TAG_OID.", "m_extnID").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(TExt, m_critical).universal(Tag::kBoolean).byCount().byDefault("\x01\x01\x00", 3)
          .check(8, "critical component is not ASN1_TAG_BOOLEAN.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(TExt, m_extnValue).universal(Tag::kOctetString)
          .check(11, "extnValue component is not ASN1_TAG_OCTETSTRING.").decodeCodes(9, 10).encodeCode(3),
  };
  // The last argument is the name the count failure is reported under.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("TExt", fields)
      .between(2, 3, 2, "The number of components is not 2 or 3.", "asnSeq.getComponentCount()")
      .encodeCode(4);
  return s;
}

const zd::rec::RecordLayout& TWrapped::layout() {
  // m_content keeps one component of any type inside a0. asnSeqContent is the name used when the
  // wrapper does not hold exactly one, code 8, while a wrong tag number gives 7.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(TWrapped, m_type).universal(Tag::kOid)
          .check(4, "type component is not ASN1_TAG_OID.").decodeCodes(2, 3).encodeCode(1),
      ZD_FIELD(TWrapped, m_content).explicitAny(0, "asnSeqContent").byCount().optional(1)
          .check(7, "content option number is not 0.")
          .decodeCodes(5, 6).wrapperCount(8, "asnSeqContent does not have 1 component.").encodeCode(2),
      ZD_FIELD(TWrapped, m_inner).implicitTag(1).optional(2).decodeCodes(9, 10).encodeCode(3),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT("TWrapped", fields).atLeast(1, 1, "At least 1 component is required.").encodeCode(4);
  return s;
}
