/*
 * Walks the access descriptions of an authority information access value and writes one block for
 * each, holding the access method and the location. The location is encoded again and given to
 * PGeneralNameUtil, which does the rendering. The object itself keeps no result, so the caller's
 * text is the only output, and a failure part way leaves the blocks begun so far in it.
 */
#include "src/QKProcess/render/PAuthorityInfoAccess.h"

#include "src/ASN1Pkix/ext/RAuthorityKeyIdentifier.h"
#include "src/QKProcess/render/DisplayText.h"
#include "src/QKProcess/render/PGeneralNameUtil.h"

namespace {
constexpr const char* kClass = "PAuthorityInfoAccess";
constexpr const char* kMethod = "parseAuthorityInfoAccess";
}  // namespace

int PAuthorityInfoAccess::parseAuthorityInfoAccess(const BinStr& extnValue, BinStr& text) {
  RAuthorityInfoAccessSyntax aiaSyntax(extnValue);
  // The constructor does the decoding, so its outcome can only be read from the status.
  if (aiaSyntax.getStatus() > 0) {
    return ZD_FAIL(kClass, kMethod, "aiaSyntax", 1, aiaSyntax.getErrorMessage());
  }
  if (aiaSyntax.getCount() == 0) {
    text = zd::display::ksc("AuthorityInfoAccess :없음");
    return 0;
  }
  text.clear();
  for (int i = 1; i <= aiaSyntax.getCount(); ++i) {
    BinStr header;
    // Blocks are numbered from 1 while the list is indexed from 0. The line break goes in front,
    // so the first starts with [1] and the second with CR LF and [2].
    header.format("%s[%d]AuthorityInfoAccess :", i == 1 ? "" : "\r\n", i);
    text += header;
    RAccessDescription accessDesc;
    if (accessDesc.fromASN1Object(BinStr(aiaSyntax.get(i - 1))) != 0) {
      return ZD_FAIL(kClass, kMethod, "accessDesc", 2, accessDesc.getErrorMessage());
    }
    BinStr method(accessDesc.getsetAccessMethod());
    if (accessDesc.getStatus() > 0) {
      return ZD_FAIL(kClass, kMethod, "accessDesc", 3, accessDesc.getErrorMessage());
    }
    text += "\r\n\tAccess Method = ";
    // Object identifiers arrive with spaces between their arcs, and the comparison needs exactly
    // that form. An unknown method is shown in the same spaced form.
    if (method == "1 3 6 1 5 5 7 48 1") {
      text += zd::display::ksc("온라인 인증서 상태 프로토콜(1.3.6.1.5.5.7.48.1)");
    } else if (method == "1 3 6 1 5 5 7 48 2") {
      text += zd::display::ksc("인증 기관 발급자(1.3.6.1.5.5.7.48.2)");
    } else {
      text += "Unknown(";
      text += method;
      text += ")";
    }
    PGeneralNameUtil generalNameUtil;
    unsigned char choice = 0;
    BinStr label, value;
    if (generalNameUtil.parseGeneralName(BinStr(accessDesc.getAccessLocation().toASN1Object()), &choice, label,
                                         value) != 0) {
      return ZD_FAIL(kClass, kMethod, "generalNameUtil", 4, generalNameUtil.getErrorMessage());
    }
    text += "\r\n\tAlternative Name:\r\n\t\tURL=";
    text += zd::display::shownValue(choice, value);
  }
  return 0;
}
