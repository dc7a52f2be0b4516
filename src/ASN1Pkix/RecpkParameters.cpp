// A CHOICE whose alternative is told by the tag inside an explicit tag too
// (the [0] parameters of an EC private key arrive that way), and whose
// texts differ from the codec's: it chooses by hand, and the alternatives
// then decode and encode themselves.
#include "src/ASN1Pkix/RecpkParameters.h"

#include "src/ASN1/ASN1Null.h"

static const char* const kClass = "RecpkParameters";
static const char* const kNotChosen = "Any component does not chosen.";

RecpkParameters::RecpkParameters(const BinStr& der) { m_nStatus = fromASN1Object(der); }

int RecpkParameters::setNamedCurve(const BinStr& oidText) {
  if (m_namedCurve.setOID(oidText) != 0) {
    return ZD_FAIL(kClass, "setNamedCurve", "m_namedCurve", 1, m_namedCurve.getErrorMessage());
  }
  m_ucBitMask = kNamedCurve;
  return 0;
}

BinStr& RecpkParameters::getNamedCurve() {
  return ZD_MEMBER_RESULT(kClass, "getNamedCurve", m_namedCurve, m_namedCurve.getOID(' '));
}

const BinStr& RecpkParameters::toASN1Object() {
  m_nStatus = 0;
  m_bsResult.clear();
  BinStr alternative;
  switch (m_ucBitMask) {
    case kEcParameters:
      alternative = m_ecParameters.toASN1Object();
      if (m_ecParameters.getStatus() != 0) {
        ZD_REPORT(kClass, "toASN1Object", "m_ecParameters", 1, m_ecParameters.getErrorMessage());
        m_nStatus = 1;
        return m_bsResult;
      }
      break;
    case kNamedCurve:
      alternative = m_namedCurve.toASN1Object();
      if (m_namedCurve.getStatus() != 0) {
        ZD_REPORT(kClass, "toASN1Object", "m_namedCurve", 2, m_namedCurve.getErrorMessage());
        m_nStatus = 2;
        return m_bsResult;
      }
      break;
    case kImplicitlyCA:
      alternative = BinStr("\x05\x00", 2);
      break;
    default:
      ZD_REPORT(kClass, "toASN1Object", "m_ucBitMask", 3, kNotChosen);
      m_nStatus = 3;
      return m_bsResult;
  }
  // The record's own tagging (the [0] EXPLICIT of an EC private key) wraps
  // the alternative as it stands.
  ASN1Object carrier;
  carrier.setValue(alternative);
  giveTagging(carrier);
  m_bsResult = carrier.getTaggedType() == ASN1Object::kExplicit ? BinStr(carrier.toASN1Object()) : alternative;
  return m_bsResult;
}

int RecpkParameters::fromASN1Object(const BinStr& der) {
  m_ucBitMask = kNone;
  ASN1Object asnObj;
  if (asnObj.fromASN1Object(der) != 0) {
    return ZD_FAIL(kClass, "fromASN1Object", "asnObj", 1, asnObj.getErrorMessage());
  }
  // Under an explicit tag the alternative is the value inside it.
  BinStr inner(der);
  if (asnObj.getTaggedType() == ASN1Object::kExplicit && asnObj.getPrimitiveTag() != ASN1Object::kAnyTag) {
    ASN1Object bare;
    bare.setPrimitiveTag(asnObj.getPrimitiveTag());
    bare.setValue(asnObj.getValue());
    inner = bare.toASN1Object();
  }
  switch (asnObj.getPrimitiveTag()) {
    case 6:
      if (m_namedCurve.fromASN1Object(inner) != 0) {
        return ZD_FAIL(kClass, "fromASN1Object", "m_namedCurve", 2, m_namedCurve.getErrorMessage());
      }
      m_ucBitMask = kNamedCurve;
      return 0;
    case 5: {
      ASN1Null asnImplicitlyCA;
      if (asnImplicitlyCA.fromASN1Object(inner) != 0) {
        return ZD_FAIL(kClass, "fromASN1Object", "asnImplicitlyCA", 3, asnImplicitlyCA.getErrorMessage());
      }
      m_ucBitMask = kImplicitlyCA;
      return 0;
    }
    case 16:
      if (m_ecParameters.fromASN1Object(inner) != 0) {
        return ZD_FAIL(kClass, "fromASN1Object", "m_ecParameters", 4, m_ecParameters.getErrorMessage());
      }
      m_ucBitMask = kEcParameters;
      return 0;
    default:
      return ZD_FAIL(kClass, "fromASN1Object", "asnObj", 5, kNotChosen);
  }
}
