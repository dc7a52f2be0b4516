// The certificatePolicies and extKeyUsage extension values as display text
// (CP949, CR LF line ends, TAB indentation): policies numbered from 1 with
// their qualifiers, CPS pointers and user notices (notice texts converted
// from their ASN.1 string types); key purposes by name, one per line.
#pragma once
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/ext/RCertificatePolicies.h"

class PPolicyUtil : public PObject {
 public:
  PPolicyUtil() = default;
  ~PPolicyUtil() override;
  PPolicyUtil(const PPolicyUtil&) = delete;
  PPolicyUtil& operator=(const PPolicyUtil&) = delete;

  // Renders every policy of the extnValue into the message.  0; 1 the value
  // does not decode (the message is left as it was); 2 a policy cannot be
  // had; 3 a policy does not render.  The numbering goes on across calls on
  // one object.
  int parseCertificatePolicies(const BinStr& extnValue);
  BinStr& getMessage();
  // Appends one PolicyInformation.  0, or 1 to 6 by failing step.
  int makePolicyInformationMessage(const BinStr& der);
  // Appends qualifier number j (from 1) of the policy being rendered.  0, or
  // 1 to 15 by failing step.
  int makePolicyQualifierInfoMessage(const BinStr& der, int j);

 private:
  // out := the DisplayText as CP949 (escaped); 0, or readCode / convCode.
  int displayText(RDisplayText& text, BinStr& out, const int (&codes)[6]);

  ASN1Sequence* m_pSEQ = nullptr;
  BinStr m_bsMessage;
  BinStr m_bsCPS;
  BinStr m_bsNotice;
  BinStr m_bsOrganization;
};

class PExtKeyUsageUtil : public PObject {
 public:
  PExtKeyUsageUtil() = default;
  ~PExtKeyUsageUtil() override = default;

  // text := the key purposes by name (the OID text for an unnamed one),
  // CR LF between them.  0; 1 the value does not decode (text left as it
  // was); 2 a purpose cannot be read.
  int parseExtKeyUsage(const BinStr& extnValue, BinStr& text);
};

// out := in with the two bytes of every pair exchanged.  0; 1 for an odd
// length (out left as it was).
int SwapUtf16ByteOrder(const BinStr& in, BinStr& out);
