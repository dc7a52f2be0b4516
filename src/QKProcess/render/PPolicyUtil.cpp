/*
 * Turns certificate extension values into indented text from the outside in: the policy list hands
 * each policy's DER to the policy step, which hands each qualifier's DER to the qualifier step,
 * which converts notice strings through one helper. These levels append to one message member, so
 * text order is call order. A sequence member that lives as long as the object supplies the policy
 * numbers. Key purposes take a separate path that builds its list in a local string.
 */
#include "src/QKProcess/render/PPolicyUtil.h"

#include <new>

#include "base/KscConv.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1String.h"
#include "src/ASN1Pkix/ext/RNameConstraints.h"
#include "src/QKProcess/render/DisplayText.h"

namespace {

constexpr const char* kQualifierMethod = "makePolicyQualifierInfoMessage";

// Codes of one DisplayText by alternative: IA5String read, VisibleString
// read, BMPString read, UTF8String read, BMPString conversion, UTF8String
// conversion.
constexpr int kOrganizationCodes[6] = {9, 5, 6, 7, 6, 8};
// displayText picks the slot by string type: a UTF8String that fails to convert gives 14 here and
// 8 for the organization. A failed BMPString conversion gives 6 in both tables.
constexpr int kExplicitTextCodes[6] = {15, 11, 12, 13, 6, 14};

}  // namespace

// Works on a copy, so in and out may be the same object. The octets AC 00 become 00 AC; an empty
// string counts as even and gives an empty out.
int SwapUtf16ByteOrder(const BinStr& in, BinStr& out) {
  if (in.getLength() % 2 != 0) return 1;
  BinStr swapped(in);
  for (int i = 0; i + 1 < swapped.getLength(); i += 2) {
    unsigned char a = swapped.data()[i], b = swapped.data()[i + 1];
    swapped.setAt(i, b);
    swapped.setAt(i + 1, a);
  }
  out = swapped;
  return 0;
}

PPolicyUtil::~PPolicyUtil() { delete m_pSEQ; }

// Hands out the member itself, not a copy: the next parse on this object changes the text behind
// the reference. The status is reset here as well.
BinStr& PPolicyUtil::getMessage() {
  m_nStatus = 0;
  return m_bsMessage;
}

int PPolicyUtil::parseCertificatePolicies(const BinStr& extnValue) {
  static const char* kMethod = "parseCertificatePolicies";
  RCertificatePolicies certificatePolicies;
  if (certificatePolicies.fromASN1Object(extnValue) != 0) {
    return ZD_FAIL("PPolicyUtil", kMethod, "certificatePolicies", 1, certificatePolicies.getErrorMessage());
  }
  // Cleared only once the value has decoded, which is what keeps the old message on code 1. m_pSEQ
  // is not reset with it: after a call that rendered two policies, the next one starts at [3].
  m_bsMessage.clear();
  for (int i = 0; i < certificatePolicies.getCount(); ++i) {
    BinStr der(certificatePolicies.getPolicyInformation(i));
    if (certificatePolicies.getStatus() > 0) {
      return ZD_FAIL("PPolicyUtil", kMethod, "certificatePolicies", 2, certificatePolicies.getErrorMessage());
    }
    if (makePolicyInformationMessage(der) != 0) {
      return ZD_FAIL("PPolicyUtil", kMethod, "this", 3, BinStr(m_bsErrorText));
    }
  }
  return 0;
}

// The OID is encoded and added to m_pSEQ before the header is written, because the header takes
// its number from the component count. The sequence serves only as that counter and is created by
// the first policy.
int PPolicyUtil::makePolicyInformationMessage(const BinStr& der) {
  static const char* kMethod = "makePolicyInformationMessage";
  RPolicyInformation policyInfo;
  if (policyInfo.fromASN1Object(der) != 0) {
    return ZD_FAIL("PPolicyUtil", kMethod, "policyInfo", 1, policyInfo.getErrorMessage());
  }
  BinStr oid(policyInfo.getPolicyIdentifier());
  if (policyInfo.getStatus() > 0) {
    return ZD_FAIL("PPolicyUtil", kMethod, "policyInfo", 2, policyInfo.getErrorMessage());
  }
  ASN1ObjectIdentifier asnObject;
  if (asnObject.setOID(oid) != 0) {
    return ZD_FAIL("PPolicyUtil", kMethod, "asnObject", 3, asnObject.getErrorMessage());
  }
  if (!m_pSEQ) {
    m_pSEQ = new (std::nothrow) ASN1Sequence();
    if (!m_pSEQ) {
      return ZD_FAIL("PPolicyUtil", kMethod, "m_pSEQ", 4, "The memory allocation is failed.");
    }
  }
  const BinStr& oidDer = asnObject.toASN1Object();
  if (asnObject.getStatus() > 0 || m_pSEQ->addComponent(oidDer, -1) != 0) {
    return ZD_FAIL("PPolicyUtil", kMethod, "asnObject", 5, asnObject.getErrorMessage());
  }
  BinStr header;
  header.format("[%d] Certificate Policy : \r\n\tPolicyIdentifier=%s\r\n", m_pSEQ->getComponentCount(), oid.c_str());
  m_bsMessage += header;
  // Qualifiers are optional, so the mask is tested first. j counts from 1 for display while the
  // getter counts from 0: the first qualifier of the second policy is fetched with index 0 and
  // printed as [2,1].
  if (policyInfo.getBitMask() & RPolicyInformation::kQualifiers) {
    for (int j = 1; j <= policyInfo.getPolicyQualifierCount(); ++j) {
      BinStr qualifier(policyInfo.getPolicyQualifierInfo(j - 1));
      if (policyInfo.getStatus() > 0 || makePolicyQualifierInfoMessage(qualifier, j) != 0) {
        return ZD_FAIL("PPolicyUtil", kMethod, "this", 6,
                       policyInfo.getStatus() > 0 ? policyInfo.getErrorMessage() : BinStr(m_bsErrorText));
      }
    }
  }
  return 0;
}

// Converts by the string type found in the mask, then escapes the result. out is written only once
// the conversion has succeeded, so a failing text leaves the caller's previous string.
int PPolicyUtil::displayText(RDisplayText& text, BinStr& out, const int (&codes)[6]) {
  BinStr converted;
  switch (text.getBitMask()) {
    case RDisplayText::kIA5String:
      converted = text.getIA5String();
      if (text.getStatus() > 0) {
        return ZD_FAIL("PPolicyUtil", kQualifierMethod, "pDisplayText", codes[0], text.getErrorMessage());
      }
      break;
    case RDisplayText::kVisibleString:
      converted = text.getVisibleString();
      if (text.getStatus() > 0) {
        return ZD_FAIL("PPolicyUtil", kQualifierMethod, "pDisplayText", codes[1], text.getErrorMessage());
      }
      break;
    case RDisplayText::kBMPString: {
      BinStr be(text.getBMPString());
      if (text.getStatus() > 0) {
        return ZD_FAIL("PPolicyUtil", kQualifierMethod, "pDisplayText", codes[2], text.getErrorMessage());
      }
      // An odd last octet has no partner: it is converted as one "?".
      const int even = be.getLength() & ~1;
      // BMPString octets come high byte first and are exchanged before Ucs2ToKsc reads them. With
      // 5 octets even is 4: two pairs are exchanged and the fifth octet is appended unchanged. The
      // swap refuses only odd lengths, so the rounded length keeps it from failing.
      if (SwapUtf16ByteOrder(BinStr(be.data(), even), m_bsResult) != 0) m_bsResult.clear();
      if (even < be.getLength()) m_bsResult += static_cast<char>(be.data()[even]);
      if (Ucs2ToKsc(m_bsResult, converted) != 0) {
        return ZD_FAIL("PPolicyUtil", kQualifierMethod, "UUnicode::Unicode2KSC", codes[4], "Unicode Decoding failed.");
      }
      break;
    }
    case RDisplayText::kUTF8String: {
      BinStr utf8(text.getUTF8String());
      if (text.getStatus() > 0) {
        return ZD_FAIL("PPolicyUtil", kQualifierMethod, "pDisplayText", codes[3], text.getErrorMessage());
      }
      if (Utf8ToKsc(utf8, converted) != 0) {
        return ZD_FAIL("PPolicyUtil", kQualifierMethod, "UUTF8String::UTF8ToKSC()", codes[5],
                       "Make KSC by UTF8String is failed.");
      }
      break;
    }
    default:
      return ZD_FAIL("PPolicyUtil", kQualifierMethod, "pDisplayText", codes[0], text.getErrorMessage());
  }
  out = zd::display::safe(converted);
  return 0;
}

// The header goes out before the qualifier is decoded, so it is already in m_bsMessage when a
// later step fails. An id that is neither CPS nor user notice is printed as its OID, and its
// qualifier content is not shown.
int PPolicyUtil::makePolicyQualifierInfoMessage(const BinStr& der, int j) {
  RPolicyQualifierInfo ploicyQualifierInfo;
  if (ploicyQualifierInfo.fromASN1Object(der) != 0) {
    return ZD_FAIL("PPolicyUtil", kQualifierMethod, "ploicyQualifierInfo", 1, ploicyQualifierInfo.getErrorMessage());
  }
  BinStr id(ploicyQualifierInfo.getPolicyQualifierId());
  if (ploicyQualifierInfo.getStatus() > 0) {
    return ZD_FAIL("PPolicyUtil", kQualifierMethod, "ploicyQualifierInfo", 2, ploicyQualifierInfo.getErrorMessage());
  }
  const bool cps = id == "1 3 6 1 5 5 7 2 1";
  const bool notice = id == "1 3 6 1 5 5 7 2 2";
  BinStr header;
  header.format("\t[%d,%d] Policy Qualifier Info:\r\n\t\tPolicy Qualifier Id=%s\r\n",
                m_pSEQ ? m_pSEQ->getComponentCount() : 0, j, cps ? "CPS" : notice ? "User Notice" : id.c_str());
  m_bsMessage += header;
  BinStr qualifier(ploicyQualifierInfo.getQualifier());
  if (cps) {
    ASN1IA5String asnCPS(qualifier);
    if (asnCPS.getStatus() > 0) {
      return ZD_FAIL("PPolicyUtil", kQualifierMethod, "asnCPS", 3, asnCPS.getErrorMessage());
    }
    m_bsCPS = zd::display::safe(asnCPS.getValue());
    m_bsMessage += "\t\tQualifier:\r\n\t\t\t";
    m_bsMessage += m_bsCPS;
    m_bsMessage += "\r\n";
  } else if (notice) {
    RUserNotice userNotice;
    if (userNotice.fromASN1Object(qualifier) != 0) {
      return ZD_FAIL("PPolicyUtil", kQualifierMethod, "userNotice", 4, userNotice.getErrorMessage());
    }
    m_bsMessage += "\t\tQualifier:\r\n";
    if (userNotice.getBitMask() & RUserNotice::kNoticeRef) {
      RNoticeReference& pNoticeRef = userNotice.getNoticeRef();
      // displayText has already reported with a code from the table, so rc is returned as it
      // stands. The labels are appended only afterwards, so a failing organization adds none of
      // its section.
      if (int rc = displayText(pNoticeRef.getOrganization(), m_bsOrganization, kOrganizationCodes)) return rc;
      m_bsMessage += "\t\t\tNotice Reference:\r\n\t\t\t\tOrganization=";
      m_bsMessage += m_bsOrganization;
      m_bsMessage += "\r\n\t\t\t\tNotice Number=";
      for (int i = 0; i < pNoticeRef.getNoticeNumberCount(); ++i) {
        int number = 0;
        if (pNoticeRef.getNoticeNumber(i, number) != 0) {
          return ZD_FAIL("PPolicyUtil", kQualifierMethod, "pNoticeRef", 10, pNoticeRef.getErrorMessage());
        }
        BinStr n;
        n.format(i ? ", %d" : "%d", number);
        m_bsMessage += n;
      }
      m_bsMessage += "\r\n";
    }
    if (userNotice.getBitMask() & RUserNotice::kExplicitText) {
      if (int rc = displayText(userNotice.getExplicitText(), m_bsNotice, kExplicitTextCodes)) return rc;
      m_bsMessage += "\t\t\tNotice Text=";
      m_bsMessage += m_bsNotice;
      m_bsMessage += "\r\n";
    }
  }
  return 0;
}

// Builds the list in work so that text stays as it was when decoding fails. If a later purpose
// cannot be read, the part finished so far is handed over: with the second of three failing, text
// holds the first name followed by CR LF.
int PExtKeyUsageUtil::parseExtKeyUsage(const BinStr& extnValue, BinStr& text) {
  static const struct {
    const char* oid;
    const char* name;
  } kPurposes[] = {
      {"1 3 6 1 5 5 7 3 1", "id-kp-serverAuth"},      {"1 3 6 1 5 5 7 3 2", "id-kp-clientAuth"},
      {"1 3 6 1 5 5 7 3 3", "id-kp-codeSigning"},     {"1 3 6 1 5 5 7 3 4", "id-kp-emailProtection"},
      {"1 3 6 1 5 5 7 3 5", "id-kp-ipsecEndSystem"},  {"1 3 6 1 5 5 7 3 6", "id-kp-ipsecTunnel"},
      {"1 3 6 1 5 5 7 3 7", "id-kp-ipsecUser"},       {"1 3 6 1 5 5 7 3 8", "id-kp-timeStamping"},
      {"1 3 6 1 5 5 7 3 9", "id-kp-OCSPSigning"},
  };
  RExtKeyUsageSyntax extKeyUsage(extnValue);
  if (extKeyUsage.getStatus() != 0) {
    return ZD_FAIL("PExtKeyUsageUtil", "parseExtKeyUsage", "extKeyUsage", 1, extKeyUsage.getErrorMessage());
  }
  BinStr work;
  for (int i = 0; i < extKeyUsage.getCount(); ++i) {
    BinStr oid(extKeyUsage.get(i));
    if (extKeyUsage.getStatus() > 0) {
      text = work;
      return ZD_FAIL("PExtKeyUsageUtil", "parseExtKeyUsage", "extKeyUsage", 2, extKeyUsage.getErrorMessage());
    }
    const char* name = nullptr;
    for (const auto& p : kPurposes)
      if (oid == p.oid) name = p.name;
    if (name)
      work += name;
    else
      work += oid;
    if (i + 1 < extKeyUsage.getCount()) work += "\r\n";
  }
  text = work;
  return 0;
}
