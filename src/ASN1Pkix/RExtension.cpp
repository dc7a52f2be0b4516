/*
 * Encodes and decodes single certificate extensions, and refuses a list in which two of them bear
 * the same identifier. RExtension works through a field table and brings the critical flag to one
 * form after reading. RExtensions lets RList read the list, then compares the identifier octets
 * directly in the DER of the elements, without building RExtension objects.
 */
#include "src/ASN1Pkix/RExtension.h"

#include "src/ASN1/BerLength.h"

static const char* const kClass = "RExtension";

const zd::rec::RecordLayout& RExtension::layout() {
  using zd::rec::Tag;
  // The default of critical is given as whole DER, 01 01 00: BOOLEAN, one octet, FALSE. Its length
  // is passed as 3 because the literal holds a zero octet, which would end a C string early.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RExtension, m_extnID).universal(Tag::kOid)
          .check(5, "extnID component is not ASN1_TAG_OID.", "m_extnID").decodeCodes(3, 4).encodeCode(1),
      // Present when there are three components; FALSE is not written.
      ZD_FIELD(RExtension, m_critical).universal(Tag::kBoolean).byCount().byDefault("\x01\x01\x00", 3)
          .check(8, "critical component is not ASN1_TAG_BOOLEAN.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RExtension, m_extnValue).universal(Tag::kOctetString)
          .check(11, "extnValue component is not ASN1_TAG_OCTETSTRING.").decodeCodes(9, 10).encodeCode(3),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kClass, fields)
      .between(2, 3, 2, "The number of components is not 2 or 3.", "asnSeq.getComponentCount()").encodeCode(4);
  return s;
}

RExtension::RExtension() { m_critical.setBoolean(false); }

int RExtension::fromASN1Object(const BinStr& der) {
  int rc = decodeRecord(layout(), der);
  // A flag another encoder wrote as 01 is TRUE, and is written back as FF.
  m_critical.setBoolean(m_critical.getBoolean());
  // The flag is rewritten after a failed decoding too, so the result is kept in rc and returned
  // unchanged.
  return rc;
}

int RExtension::setExtensionID(const char* oid) {
  if (m_extnID.setOID(oid) != 0) {
    return ZD_FAIL(kClass, "setExtensionID", "m_extnID", 1, m_extnID.getErrorMessage());
  }
  return 0;
}

BinStr& RExtension::getExtensionID() {
  return ZD_MEMBER_RESULT(kClass, "getExtensionID", m_extnID, m_extnID.getOID(' '));
}

BinStr& RExtension::getExtensionValue() {
  m_nStatus = 0;
  // The value is copied, so a caller that alters the result does not alter the extension.
  m_bsResult = m_extnValue.getValue();
  return m_bsResult;
}

namespace {

// The contents of the extnID of an Extension's DER; empty when it has
// none to read (the element's own decoding refuses it).
zd::ByteReader extnIdOf(zd::ByteReader in) {
  // Goes down two levels, SEQUENCE (30) and then OBJECT IDENTIFIER (06). From 30 09 06 03 55 1D 13
  // 04 02 30 00 it cuts the 9-octet body and returns 55 1D 13. The reader is passed by value, so
  // the caller's position does not move.
  uint8_t tag = 0;
  zd::ber::Length len;
  zd::ByteReader body, id;
  // An indefinite length gives no octet count to split by, and DER does not allow it.
  if (!in.readByte(tag) || tag != 0x30 || zd::ber::readLength(in, len) != zd::ber::LengthFault::None ||
      len.form == zd::ber::LengthForm::Indefinite || !in.split(len.value, body)) {
    return zd::ByteReader();
  }
  if (!body.readByte(tag) || tag != 0x06 || zd::ber::readLength(body, len) != zd::ber::LengthFault::None ||
      len.form == zd::ber::LengthForm::Indefinite || !body.split(len.value, id)) {
    return zd::ByteReader();
  }
  return id;
}

}  // namespace

// Returns 1 when the list itself cannot be read and 2 for a repeat. Each identifier is compared
// with those before it, so three extensions give the pairs (1,0), (2,0) and (2,1). The list is
// already filled when a repeat is found, so callers must go by the return value.
int RExtensions::fromASN1Object(const BinStr& der) {
  if (RList::fromASN1Object(der) != 0) return 1;
  const int n = getCount();
  for (int i = 1; i < n; ++i) {
    const zd::ByteReader id = extnIdOf(view(i));
    // Without this skip, two elements with no readable identifier would both yield an empty one
    // and could pass for a repeat.
    if (id.empty()) continue;
    for (int j = 0; j < i; ++j) {
      if (!id.sameBytes(extnIdOf(view(j)))) continue;
      return ZD_FAIL("RExtensions", "fromASN1Object", "m_SEQ", 2,
                     zd::format("Extension No(%d) repeats the extnID of No(%d).", i, j));
    }
  }
  return 0;
}
