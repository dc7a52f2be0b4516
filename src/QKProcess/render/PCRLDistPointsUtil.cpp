/*
 * Renders CRL distribution points as numbered blocks and collects their full names as locations to
 * try. The public parse resets the location count, then hands each point to
 * makeDistributionPointMessage, which fills both the text and the shared location array. Locations
 * therefore accumulate over the points of one value, and callers read them afterwards through
 * getDistPoint.
 */
#include "src/QKProcess/render/PCRLDistPointsUtil.h"

#include "src/ASN1Pkix/ext/RAuthorityKeyIdentifier.h"
#include "src/QKProcess/render/DisplayText.h"
#include "src/QKProcess/render/PGeneralNameUtil.h"

namespace {
constexpr const char* kClass = "PCRLDistPointsUtil";
}  // namespace

BinStr* PCRLDistPointsUtil::getDistPoint(int index) {
  if (index >= 0 && index < m_nDistPointCount) return &m_bsDistPoint[index];
  // The fallback is a shared member, cleared on each such call, so the pointer is never null but
  // its contents are not the caller's to keep.
  m_bsResult.clear();
  return &m_bsResult;
}

int PCRLDistPointsUtil::parseCRLDistributionPoint(const BinStr& extnValue, BinStr& text) {
  static const char* kMethod = "parseCRLDistributionPoint";
  // Reset before decoding, so a value that fails to decode leaves no locations from an earlier
  // one.
  m_nDistPointCount = 0;
  RCRLDistPointsSyntax crlDistributionPointsSyntax(extnValue);
  if (crlDistributionPointsSyntax.getStatus() > 0) {
    return ZD_FAIL(kClass, kMethod, "crlDistributionPointsSyntax", 1, crlDistributionPointsSyntax.getErrorMessage());
  }
  text.clear();
  const int count = crlDistributionPointsSyntax.getCount();
  for (int n = 1; n <= count; ++n) {
    BinStr der(crlDistributionPointsSyntax.get(n - 1));
    if (crlDistributionPointsSyntax.getStatus() > 0) {
      return ZD_FAIL(kClass, kMethod, "crlDistributionPointsSyntax", 2, crlDistributionPointsSyntax.getErrorMessage());
    }
    BinStr work;
    if (makeDistributionPointMessage(n, der, work) != 0) {
      return ZD_FAIL(kClass, kMethod, "tihs", 3, BinStr(m_bsErrorText));
    }
    text += work;
    if (n < count) text += "\r\n";
  }
  return 0;
}

// Appends to the locations without resetting the count, so a direct call adds to those already
// held. text is rewritten from its heading once the point decodes, and a later failure leaves it
// partly filled.
int PCRLDistPointsUtil::makeDistributionPointMessage(int n, const BinStr& der, BinStr& text) {
  static const char* kMethod = "makeDistributionPointMessage";
  static const struct {
    uint16_t bit;
    const char* name;
  } kReasons[] = {
      {0x8000, " unused,"},           {0x4000, " keyCompromise,"},    {0x2000, " cACompromise,"},
      {0x1000, " affiliationChanged,"}, {0x0800, " superseded,"},     {0x0400, " cessationOfOperation,"},
      {0x0200, " certificateHold,"},  {0x0100, " privilegeWithdrawn,"}, {0x0080, " aACompromise,"},
  };
  RDistributionPoint distributionPoint;
  if (distributionPoint.fromASN1Object(der) != 0) {
    return ZD_FAIL(kClass, kMethod, "distributionPoint", 1, distributionPoint.getErrorMessage());
  }
  text.format("[%d] CRL Distribution Point\r\n", n);
  // The names of a list: the first with its label, the others on lines of
  // their own; stored as locations when store is set.
  auto names = [&](RGeneralNames& list, const char* indent, bool store) {
    PGeneralNameUtil generalNameUtil;
    // Both name lists of a point go through here, and a nonzero return is the method's own failure
    // code. A label is written for the first name only, so a second name of another kind appears
    // without one.
    for (int i = 0; i < list.getCount(); ++i) {
      BinStr nameDer(list.get(i));
      if (list.getStatus() > 0) {
        return ZD_FAIL(kClass, kMethod, "pGeneralNames", 2, list.getErrorMessage());
      }
      unsigned char choice = 0;
      BinStr label, value;
      if (generalNameUtil.parseGeneralName(nameDer, &choice, label, value) != 0) {
        return ZD_FAIL(kClass, kMethod, "generalNameUtil", 3, generalNameUtil.getErrorMessage());
      }
      // The value is stored as parsed, before shownValue turns an otherName into hexadecimal. Once
      // three are held, further names are still shown but no longer stored.
      if (store && m_nDistPointCount < kMaxLocations) m_bsDistPoint[m_nDistPointCount++] = value;
      if (i == 0) {
        text += indent;
        text += label;
      }
      text += zd::display::shownValue(choice, value);
      if (i + 1 < list.getCount()) text += "\r\n";
    }
    return 0;
  };
  const uint8_t present = distributionPoint.getBitMask();
  if (present & RDistributionPoint::kDistributionPoint) {
    text += "     Distribution Point Name:\r\n";
    RDistributionPointName& name = distributionPoint.getDistributionPoint();
    if (name.getBitMask() == RDistributionPointName::kFullName) {
      text += "\t     Full Name: \r\n";
      if (int rc = names(name.getFullName(), "\t          ", true)) return rc;
    } else if (name.getBitMask() == RDistributionPointName::kNameRelativeToCRLIssuer) {
      text += "\t     Issuer RDN \r\n";
    }
  }
  if (present & RDistributionPoint::kReasons) {
    text += "\r\n     CRL Reason=";
    BinStr bits;
    unsigned int unused = 0;
    if (distributionPoint.getReasons(bits, &unused) != 0) {
      return ZD_FAIL(kClass, kMethod, "distributionPoint", 4, distributionPoint.getErrorMessage());
    }
    // The first octet becomes the high byte, so bit 0 of the BIT STRING is 0x8000 and bit 8 is
    // 0x0080. A missing octet counts as zero. The single octet 60 gives 0x6000, which matches
    // keyCompromise and cACompromise.
    const uint16_t flags = static_cast<uint16_t>((bits.getLength() > 0 ? bits.data()[0] << 8 : 0) |
                                                 (bits.getLength() > 1 ? bits.data()[1] : 0));
    for (const auto& r : kReasons)
      if (flags & r.bit) text += r.name;
    // Each reason name ends in a comma; the last one is overwritten with a space.
    text.setAt(text.getLength() - 1, ' ');
  }
  if (present & RDistributionPoint::kCRLIssuer) {
    text += "\r\n     CRL Issuer:\r\n";
    // These names identify who signs the CRL, not where it is found, so they are not stored as
    // locations.
    if (int rc = names(distributionPoint.getCRLIssuer(), "\t     ", false)) return rc;
  }
  return 0;
}
