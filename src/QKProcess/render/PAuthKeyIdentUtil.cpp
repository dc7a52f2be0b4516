/*
 * Decodes an authority key identifier and writes the parts it carries in a fixed order: key
 * identifier, issuer names, serial number. A presence mask from the decoder selects the parts, and
 * each issuer name is rendered by PGeneralNameUtil. The key identifier and serial octets are also
 * kept in members, so a caller reads them after the parse.
 */
#include "src/QKProcess/render/PAuthKeyIdentUtil.h"

#include "src/ASN1Pkix/ext/RAuthorityKeyIdentifier.h"
#include "src/QKProcess/render/DisplayText.h"
#include "src/QKProcess/render/PGeneralNameUtil.h"

namespace {
constexpr const char* kClass = "PAuthKeyIdentUtil";
constexpr const char* kMethod = "parseAuthorityKeyIdentifer";
}  // namespace

int PAuthKeyIdentUtil::parseAuthorityKeyIdentifer(const BinStr& extnValue, BinStr& text) {
  RAuthorityKeyIdentifier authorityKeyIdentifier;
  if (authorityKeyIdentifier.fromASN1Object(extnValue) != 0) {
    return ZD_FAIL(kClass, kMethod, "authorityKeyIdentifier", 1, authorityKeyIdentifier.getErrorMessage());
  }
  // The old text survives only a failed decode. Later failures, including the serial's code 1,
  // leave the parts written so far.
  text.clear();
  const uint8_t present = authorityKeyIdentifier.getBitMask();
  if (present & RAuthorityKeyIdentifier::kKeyIdentifier) {
    m_bsKeyIdentifier = authorityKeyIdentifier.getKeyIdentifier();
    // Appended, not formatted: an identifier of any length is shown whole.
    text = "KeyID=";
    text += m_bsKeyIdentifier.toHex();
  }
  if (present & RAuthorityKeyIdentifier::kIssuer) {
    // The leading line break is added only when a key identifier was written, so the text never
    // starts with an empty line.
    text += zd::display::ksc(text.isEmpty() ? "인증서 발급자: \r\n" : "\r\n인증서 발급자: \r\n");
    RGeneralNames& pGeneralNames = authorityKeyIdentifier.getAuthorityCertIssuer();
    for (int i = 0; i < pGeneralNames.getCount(); ++i) {
      BinStr der(pGeneralNames.get(i));
      // The list reports a bad element through its status, so the check has to follow get and come
      // before der is used.
      if (pGeneralNames.getStatus() > 0) {
        return ZD_FAIL(kClass, kMethod, "pGeneralNames", 2, pGeneralNames.getErrorMessage());
      }
      RGeneralName generalName;
      if (generalName.fromASN1Object(der) != 0) {
        return ZD_FAIL(kClass, kMethod, "generalName", 3, generalName.getErrorMessage());
      }
      // An X.400 address or an EDI party name is passed over.
      const unsigned char choice = generalName.getBitMask();
      // The choice is read here, before rendering, so that a malformed name of these two kinds
      // cannot fail the whole extension.
      if (choice == RGeneralName::kX400Address || choice == RGeneralName::kEdiPartyName) continue;
      PGeneralNameUtil generalNameUtil;
      BinStr label;
      if (generalNameUtil.parseGeneralName(der, nullptr, label, m_bsNameValue) != 0) {
        return ZD_FAIL(kClass, kMethod, "generalName", 4, generalNameUtil.getErrorMessage());
      }
      text += label;
      text += zd::display::shownValue(choice, m_bsNameValue);
      if (i + 1 < pGeneralNames.getCount()) text += "\r\n";
    }
  }
  if (present & RAuthorityKeyIdentifier::kSerial) {
    BinStr serial(authorityKeyIdentifier.getAuthorityCertSerialNumberByteString());
    if (authorityKeyIdentifier.getStatus() > 0) {
      return ZD_FAIL(kClass, kMethod, "authorityKeyIdentifier", 1, authorityKeyIdentifier.getErrorMessage());
    }
    // Set only when a serial is present and readable; otherwise the member keeps the octets of an
    // earlier call.
    m_bsSerialNumber = serial;
    text += text.isEmpty() ? "Certificate SerialNumber=" : "\r\nCertificate SerialNumber=";
    text += serial.toHex();
  }
  return 0;
}
