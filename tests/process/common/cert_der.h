// Certificates for the process-class tests: built by hand where a test needs
// a field the openssl command line will not write (a version 1 certificate,
// a chosen serial encoding, eleven private extensions), or made by
// `openssl req -x509` from a config section at test time.
#pragma once
#include <string>
#include <vector>

#include "common/binstr.h"

namespace zdtest {

inline Bytes tlvS(uint8_t tag, const std::string& s) { return tlv(tag, bytes(s)); }

// OBJECT IDENTIFIER TLV from dotted text (first arcs below 40 * 2 + 40).
Bytes oidDer(const std::string& dotted);

// Extension ::= SEQUENCE { extnID, critical (only when true), extnValue }
Bytes extensionDer(const std::string& dottedOid, const Bytes& value, bool critical = false);

struct CertSpec {
  Bytes serialContents = {0x01};
  bool v3 = true;
  std::vector<Bytes> extensions;  // Extension DERs; none and v3: no [3] at all
  Bytes subject;                   // Name DER; empty: cn=Test
  Bytes issuer;                    // Name DER; empty: cn=Test
  std::string sigAlg = "1.2.840.113549.1.1.11";
  std::string keyAlg = "1.2.840.10045.2.1";
  Bytes extraTbs;  // octets put after subjectPublicKeyInfo (unique IDs)
  Bytes validity;  // Validity DER; empty: 2020 to 2030 in UTCTime
};
// The certificate certSpec describes, with a dummy signature.
Bytes buildCert(const CertSpec& certSpec);

// An EC P-256 self-signed certificate made by `openssl req -x509` whose
// extensions are the given config section body (the lines under
// "[ext]"); extra config sections may follow after a line "[name]".
// subj is the -subj argument.  Fails the test when openssl refuses.
Bytes opensslCert(const std::string& extSection, const std::string& subj = "/CN=Test/O=Org/C=KR");

// The extnValue of the first extension of that dotted OID; empty when the
// certificate has none.
Bytes extensionValue(const Bytes& certDer, const std::string& dottedOid);

}  // namespace zdtest
