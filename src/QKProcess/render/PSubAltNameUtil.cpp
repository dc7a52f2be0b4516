/*
 * Renders a list of general names by having the general-name renderer split each one into label
 * and value. Ordinary names are appended as they come; an otherName is opened further here, down
 * to the identity data and its VID where the type says so. Both steps append to the same text, and
 * the inner one's codes start at 4, after the outer one's 1 to 3, so they are returned unchanged.
 */
#include "src/QKProcess/render/PSubAltNameUtil.h"

#include "src/ASN1Pkix/names/RGeneralName.h"
#include "src/ASN1Pkix/vid/RVID.h"
#include "src/QKProcess/render/DisplayText.h"
#include "src/QKProcess/render/PGeneralNameUtil.h"
#include "src/QKProcess/vid/PIdentifyDataUtil.h"

namespace {

constexpr const char* kClass = "PSubAltNameUtil";
constexpr const char* kMethod = "parseSubjectAlternativeName";

const char* hashName(const BinStr& oid) {
  if (oid == "1 3 14 3 2 26") return "SHA1";
  if (oid == "1 2 840 113549 2 5") return "MD5";
  if (oid == "1 2 410 200004 1 2") return "HAS160";
  return nullptr;
}

}  // namespace

int PSubAltNameUtil::parseSubjectAlternativeName(const BinStr& extnValue, BinStr& text) {
  RGeneralNames generalNames;
  if (generalNames.fromASN1Object(extnValue) != 0) {
    return ZD_FAIL(kClass, kMethod, "generalNames", 1, generalNames.getErrorMessage());
  }
  // Past this point text is already changed, so codes 2 to 7 leave the names rendered up to the
  // failure.
  text.clear();
  for (int i = 0; i < generalNames.getCount(); ++i) {
    BinStr der(generalNames.get(i));
    if (generalNames.getStatus() > 0) {
      return ZD_FAIL(kClass, kMethod, "generalNames", 2, generalNames.getErrorMessage());
    }
    PGeneralNameUtil generalNameUtil;
    unsigned char choice = 0;
    BinStr label, value;
    if (generalNameUtil.parseGeneralName(der, &choice, label, value) != 0) {
      return ZD_FAIL(kClass, kMethod, "generalNameUtil", 3, generalNameUtil.getErrorMessage());
    }
    if (choice == RGeneralName::kOtherName) {
      if (int rc = appendOtherName(value, text)) return rc;
    } else {
      text += label;
      text += value;
    }
    if (i + 1 < generalNames.getCount()) text += "\r\n";
  }
  return 0;
}

int PSubAltNameUtil::appendOtherName(const BinStr& alternative, BinStr& text) {
  static const struct {
    const char* oid;
    const char* prefix;
  } kPrefixes[] = {
      {"2 5 4 3", "     cn="}, {"2 5 4 5", "     일련번호="}, {"2 5 4 6", "     c="},
      {"2 5 4 10", "     o="}, {"2 5 4 11", "     ou="},
  };
  text += "OtherName:\r\n";
  BinStr seq(alternative);
  // The alternative arrives under its own tag in place of the SEQUENCE tag. Only the first octet
  // is replaced; the length stays valid because the content is the same.
  if (!seq.isEmpty()) seq.setAt(0, 0x30);
  RAnotherName anotherName;
  if (anotherName.fromASN1Object(seq) != 0) {
    return ZD_FAIL(kClass, kMethod, "anotherName", 4, anotherName.getErrorMessage());
  }
  BinStr typeId(anotherName.getTypeId());
  BinStr wrapper(anotherName.getValue());
  // A wrapper of A0 05 0C 03 61 62 63 becomes 30 05 0C 03 61 62 63, and taking its value leaves
  // inner as 0C 03 61 62 63. The hexadecimal output therefore includes the inner value's own tag
  // and length.
  if (!wrapper.isEmpty()) wrapper.setAt(0, 0x30);
  ASN1Object asnObj;
  if (anotherName.getStatus() > 0 || asnObj.fromASN1Object(wrapper) != 0) {
    return ZD_FAIL(kClass, kMethod, "asnObj", 5,
                   anotherName.getStatus() > 0 ? anotherName.getErrorMessage() : asnObj.getErrorMessage());
  }
  const BinStr inner(asnObj.getValue());

  if (typeId == PIdentifyDataUtil::kIdentifyDataOid) {
    PIdentifyDataUtil identifyDataUtil;
    BinStr realName, vidDer;
    if (identifyDataUtil.parseIdentifyData(inner, realName, vidDer) != 0) {
      // Identity data this library cannot read is still shown.
      text += "     identifyData=";
      text += BinStr(inner).toHex();
      return 0;
    }
    text += "     identifyData:\r\n";
    // Labels with Korean text go through ksc, the holder's name through appendSafe because it
    // comes from the certificate.
    text += zd::display::ksc("          실명 = ");
    zd::display::appendSafe(text, realName);
    text += "\r\n          VID:\r\n";
    RVID vid;
    // Unlike identity data that does not parse, a VID that does not decode fails the call, with
    // the name already written to text.
    if (vid.fromASN1Object(vidDer) != 0) {
      return ZD_FAIL(kClass, kMethod, "vid", 6, vid.getErrorMessage());
    }
    BinStr hashOid(vid.getHashAlg().getAlgorithm());
    if (vid.getHashAlg().getStatus() > 0) {
      return ZD_FAIL(kClass, kMethod, "vid", 7, vid.getErrorMessage());
    }
    text += zd::display::ksc("             해쉬 알고리즘=");
    const char* name = hashName(hashOid);
    text += name ? BinStr(name) : hashOid;
    text += "\r\n             virtualID=";
    text += vid.getVirtualID().toHex();
    return 0;
  }
  const char* prefix = nullptr;
  for (const auto& p : kPrefixes)
    if (typeId == p.oid) prefix = p.prefix;
  if (prefix) {
    text += zd::display::ksc(prefix);
  } else {
    text += "     ";
    text += typeId;
    text += "=";
  }
  text += BinStr(inner).toHex();
  return 0;
}
