/*
 * Maps the outermost PFX structure to DER and back: a version, the authSafe content and an
 * optional MacData. The members are records with layouts of their own, so this table only fixes
 * their order, their tags and which one may be absent.
 */
#include "src/ASN1Pkix/pkcs12/RPFX.h"

static const char* const kClass = "RPFX";

const zd::rec::RecordLayout& RPFX::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RPFX, m_version).universal(Tag::kInteger)
          .check(5, "version component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RPFX, m_authSafe).universal(Tag::kSequence)
          .check(8, "authSafe component is not ASN1_TAG_SEQUENCE.").decodeCodes(6, 7).encodeCode(2),
      // A third component of another type is no MacData: the PFX is refused
      // (never read as one without MAC).
      ZD_FIELD(RPFX, m_macData).universal(Tag::kSequence).optional(kMacData).decodeCodes(9, 10).encodeCode(3),
  };
  // Two components are the least that can be accepted, as macData may be left out.
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kClass, fields).standsAlone().atLeast(2, 2, "At least 2 components are requried.", "asnSeq").encodeCode(4);
  return s;
}

int RPFX::setAuthSafe(const RContentInfo& authSafe) {
  return ZD_SET_MEMBER(kClass, "setAuthSafe", authSafe, m_authSafe, 0);
}

int RPFX::setMacData(const RMacData& macData) {
  // Passes the same kMacData bit that the layout's optional field is tied to, so presence is
  // tracked under one flag.
  return ZD_SET_MEMBER(kClass, "setMacData", macData, m_macData, kMacData);
}
