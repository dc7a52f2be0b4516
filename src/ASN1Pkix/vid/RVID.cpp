/*
 * Binds the members of three ASN.1 records to static layout tables and gives access to their
 * contents. The inline fromASN1Object and toASN1Object pass such a table to the shared decoder or
 * encoder, so the rules on tags, component counts and report codes sit in the tables. Decoding has
 * to come before the getters, and both setters before encoding. getUserInfo and getVirtualID
 * answer through the object's m_bsResult, so the next such call on the same object overwrites what
 * a caller still refers to.
 */
#include "src/ASN1Pkix/vid/RVID.h"

#include "src/ASN1/RecordCodec.h"

using zd::rec::Tag;

// Both statics are built once, at the first call, and live on, so the returned reference stays
// valid.
const zd::rec::RecordLayout& RIdentifyData::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RIdentifyData, m_realName)
          .universal(Tag::kUtf8String)
          .check(5, "realName component is not ASN1_TAG_UTF8STRING.")
          .decodeCodes(3, 4),
      ZD_FIELD(RIdentifyData, m_userInfo)
          .universal(Tag::kSequence)
          .check(8, "userInfo component is not ASN1_TAG_SEQUENCE.")
          .decodeCodes(6, 7),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT("RIdentifyData", fields).exactly(2, 2, "The number of components is not 2.", "nCount");
  return s;
}

BinStr& RIdentifyData::getRealName() {
  return ZD_MEMBER_RESULT("RIdentifyData", "getRealName", m_realName, m_realName.getValueAsUCS2());
}

BinStr& RIdentifyData::getUserInfo(int i) {
  m_nStatus = 0;
  m_bsResult = m_userInfo.getComponent(i);
  // A refused index shows in the member's status. The result is emptied then, so the caller gets
  // no stale octets.
  if (m_userInfo.getStatus() != 0) {
    ZD_REPORT("RIdentifyData", "getUserInfo", "m_userInfo", 1, m_userInfo.getErrorMessage());
    m_nStatus = 1;
    m_bsResult.clear();
  }
  return m_bsResult;
}

const zd::rec::RecordLayout& RVID::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RVID, m_hashAlg)
          .universal(Tag::kSequence)
          .check(5, "hashAlg component is not ASN1_TAG_SEQUENCE.")
          .decodeCodes(3, 4),
      ZD_FIELD(RVID, m_virtualID)
          .explicitTag(0)
          .check(8, "virtualID component's option number is not 0.")
          .decodeCodes(6, 7),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RVID", fields).exactly(2, 2, "The number of components is not 2.");
  return s;
}

BinStr& RVID::getVirtualID() {
  m_nStatus = 0;
  m_bsResult = m_virtualID.getValue();
  return m_bsResult;
}

const zd::rec::RecordLayout& RHashContent::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RHashContent, m_idn).encodeCode(1),
      ZD_FIELD(RHashContent, m_randomNum).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RHashContent", fields).encodeCode(3);
  return s;
}

int RHashContent::setIdn(const BinStr& idn) {
  // The member's own text would quote the refused character: none is given.
  if (m_idn.setValue(idn) != 0) {
    return ZD_FAIL("RHashContent", "setIdn", "m_idn", 1, "");
  }
  return 0;
}

int RHashContent::setRandomNum(const BinStr& random) {
  // The 0 counts unused bits: the random number goes in as whole octets.
  if (m_randomNum.setBitString(random, 0) != 0) {
    return ZD_FAIL("RHashContent", "setRandomNum", "m_randomNum", 1, m_randomNum.getErrorMessage());
  }
  return 0;
}
