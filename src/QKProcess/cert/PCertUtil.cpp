/*
 * Decodes one X.509 certificate and answers questions about it. parseCertificate must run first:
 * it fills the owned record m_pCert, points other members into it and notes the positions of the
 * extensions, which the getters later use to decode an extension on demand. Getters that return a
 * BinStr reference share one string, m_bsResult, and leave their outcome in m_nStatus, so a caller
 * checks the status and copies the result before the next call. Getters that return an int give
 * the code directly and write the answer through a pointer.
 */
#include "src/QKProcess/cert/PCertUtil.h"

#include <initializer_list>
#include <new>

#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/ext/RCertificatePolicies.h"
#include "src/ASN1Pkix/ext/RNameConstraints.h"
#include "src/ASN1Pkix/names/UDNSettings.h"

namespace {

// Distinct from the small step codes, so a caller can tell a certificate without the extension (or
// without pathLenConstraint) from one that failed to decode.
constexpr int kAbsent = 4096;
constexpr int kBadCertificate = 4107;

struct NamedOid {
  const char* oid;
  const char* name;
};

// Keyed by OID with spaces between the numbers, the form the decoded OID is compared in. The names
// go to callers as they stand, so their uneven capitals are part of the result.
constexpr NamedOid kSignatureNames[] = {
    {"1 2 840 113549 1 1 2", "md2 With RSAEncryption"},
    {"1 2 840 113549 1 1 3", "md4 With RSAEncryption"},
    {"1 2 840 113549 1 1 4", "md5 With RSAEncryption"},
    {"1 2 840 113549 1 1 5", "sha1 With RSAEncryption"},
    {"1 2 840 113549 1 1 11", "sha256 With RSAEncryption"},
    {"1 2 410 200004 1 20", "RSA With HAS160"},
    {"1 2 840 10040 4 3", "DSA with Sha1"},
    {"1 2 840 10045 4 1", "ECDSA with SHA1"},
    {"1 2 840 10045 4 3 2", "ECDSA with SHA256"},
    {"1 2 410 200004 1 8", "KCDSA With HAS160"},
    {"1 2 410 200004 1 9", "KCDSA With SHA1"},
    {"1 2 410 200004 1 22", "KCDSA1 With HAS160"},
    {"1 2 410 200004 1 23", "KCDSA1 With SHA1"},
    {"1 2 410 200004 1 38", "KCDSA1 With SHA256"},
};

// Two OIDs share the name ecPublicKey, so a caller that must know which one it has reads the oid
// output of getSubjectPublicKeyAlgorithm.
constexpr NamedOid kKeyNames[] = {
    {"1 2 840 113549 1 1 1", "rsaEncryption"},
    {"1 2 840 10045 2 1", "ecPublicKey"},
    {"1 2 410 200004 1 100 2 1", "ecPublicKey"},
    {"1 2 840 10040 4 1", "dsa"},
    {"1 2 840 10046 2 1", "dhpublicnumber"},
    {"1 2 410 200004 1 1", "kcdsa"},
    {"1 2 410 200004 1 21", "kcdsa1"},
};

// Whole-string match; null for an unlisted OID, which the callers turn into an "unknown" text
// instead of an error.
template <size_t N>
const char* nameOf(const NamedOid (&table)[N], const BinStr& oid) {
  for (const NamedOid& e : table)
    if (oid == e.oid) return e.name;
  return nullptr;
}

}  // namespace

PCertUtil::PCertUtil() { reset(); }

// m_pCert is the object owned here; the issuer, subject, validity, key and extension pointers
// refer to parts of it and must not be freed.
PCertUtil::~PCertUtil() { delete m_pCert; }

// Ends a BinStr getter: reports, sets m_nStatus and returns the shared result. It does not clear
// m_bsResult, so callers empty it before they fail.
BinStr& PCertUtil::fail(int code, const char* method, const char* var, const char* inner) {
  ZD_REPORT("PCertUtil", method, var, code, inner);
  m_nStatus = code;
  return m_bsResult;
}

// Returns the object to the unparsed state but keeps m_pCert for reuse. Positions count from 0, so
// -1 marks an absent extension. An index that parseCertificate can set must be listed here too, or
// it would carry a position over from the previous certificate.
void PCertUtil::reset() {
  for (int PCertUtil::*index : {
           &PCertUtil::m_nAuthorityKeyIdentifier, &PCertUtil::m_nSubjectKeyIdentifier, &PCertUtil::m_nKeyUsage,
           &PCertUtil::m_nPrivateKeyUsagePeriod, &PCertUtil::m_nCertificatePolicies,
           &PCertUtil::m_nRecognised_2_5_29_5, &PCertUtil::m_nIssuerAlternativeNames,
           &PCertUtil::m_nSubjectAlternativeNames, &PCertUtil::m_nSubjectDirectoryAttributes,
           &PCertUtil::m_nBasicConstraints, &PCertUtil::m_nNameConstraints, &PCertUtil::m_nPolicyConstraints,
           &PCertUtil::m_nExtendedKeyUsage, &PCertUtil::m_nCRLDistributionPoints,
           &PCertUtil::m_nAuthorityInformationAccess, &PCertUtil::m_nKoreanProfile_200004_4_1,
           &PCertUtil::m_nWapProfile_2_23_43_3_1, &PCertUtil::m_nInhibitAnyPolicy, &PCertUtil::m_nFreshestCRL,
           &PCertUtil::m_nSubjectInfoAccess, &PCertUtil::m_nQcStatements, &PCertUtil::m_nKoreanProfile_200012_1_2_1})
    this->*index = -1;
  for (int& slot : m_nExtReserve) slot = -1;
  m_nExtReserveCount = 0;
  m_nVersion = 0;
  m_nExtCount = 0;
  m_pTBSCert = nullptr;
  m_pIssuer = m_pSubject = nullptr;
  m_pValidity = nullptr;
  m_pSubjectPublicKeyInfo = nullptr;
  m_pExtensions = nullptr;
  m_bsSerialNumber.clear();
}

// Returns 0 or a code for the step that failed: 1 or 2 for the outer sequence, 4107 for the
// certificate, 4 for the basic fields, 5 and 6 for the unique IDs, 7 to 9 for the extensions. Code
// 1 also stands for a failed allocation.
int PCertUtil::parseCertificate(const BinStr& der) {
  // The order in which an extension's type is tested; a type that occurs
  // twice keeps its last position.
  static const struct {
    const char* oid;
    int PCertUtil::*index;
  } kKnown[] = {
      {"2 5 29 35", &PCertUtil::m_nAuthorityKeyIdentifier},
      {"2 5 29 14", &PCertUtil::m_nSubjectKeyIdentifier},
      {"2 5 29 15", &PCertUtil::m_nKeyUsage},
      {"2 5 29 16", &PCertUtil::m_nPrivateKeyUsagePeriod},
      {"2 5 29 32", &PCertUtil::m_nCertificatePolicies},
      {"2 5 29 5", &PCertUtil::m_nRecognised_2_5_29_5},
      {"2 5 29 18", &PCertUtil::m_nIssuerAlternativeNames},
      {"2 5 29 17", &PCertUtil::m_nSubjectAlternativeNames},
      {"2 5 29 9", &PCertUtil::m_nSubjectDirectoryAttributes},
      {"2 5 29 19", &PCertUtil::m_nBasicConstraints},
      {"2 5 29 30", &PCertUtil::m_nNameConstraints},
      {"2 5 29 36", &PCertUtil::m_nPolicyConstraints},
      {"2 5 29 37", &PCertUtil::m_nExtendedKeyUsage},
      {"2 5 29 31", &PCertUtil::m_nCRLDistributionPoints},
      {"1 3 6 1 5 5 7 1 1", &PCertUtil::m_nAuthorityInformationAccess},
      {"1 2 410 200004 4 1", &PCertUtil::m_nKoreanProfile_200004_4_1},
      {"2 23 43 3 1", &PCertUtil::m_nWapProfile_2_23_43_3_1},
      {"2 5 29 54", &PCertUtil::m_nInhibitAnyPolicy},
      {"2 5 29 46", &PCertUtil::m_nFreshestCRL},
      {"1 3 6 1 5 5 7 1 11", &PCertUtil::m_nSubjectInfoAccess},
      {"1 3 6 1 5 5 7 1 3", &PCertUtil::m_nQcStatements},
      {"1 2 410 200012 1 2 1", &PCertUtil::m_nKoreanProfile_200012_1_2_1},
  };
  static const char* kMethod = "parseCertificate";

  if (!m_pCert) {
    m_pCert = new (std::nothrow) RCertificate();
    if (!m_pCert) {
      return ZD_FAIL("PCertUtil", kMethod, "m_pCert", 1, "The memory allocation is failed.");
    }
  }
  // Done before any decoding, so a failure further on does not leave pointers or positions of the
  // previous certificate.
  reset();

  ASN1Sequence asnSeq;
  if (asnSeq.fromASN1Object(der) != 0) {
    return ZD_FAIL("PCertUtil", kMethod, "asnSeq", 1, asnSeq.getErrorMessage());
  }
  asnSeq.getComponent(0);
  if (asnSeq.getStatus() != 0) {
    return ZD_FAIL("PCertUtil", kMethod, "asnSeq", 2, asnSeq.getErrorMessage());
  }
  if (m_pCert->fromASN1Object(der) != 0) {
    return ZD_FAIL("PCertUtil", kMethod, "m_pCert", kBadCertificate, m_pCert->getErrorMessage());
  }

  m_pTBSCert = &m_pCert->getTBSCertificate();
  m_nVersion = m_pTBSCert->getVersion();
  m_bsSerialNumber = m_pTBSCert->getSerialNumber(true);
  if (m_pTBSCert->getStatus() != 0) {
    return ZD_FAIL("PCertUtil", kMethod, "m_pTBSCert", 4, m_pTBSCert->getErrorMessage());
  }
  m_pIssuer = &m_pTBSCert->getIssuer();
  m_pValidity = &m_pTBSCert->getValidity();
  m_pSubject = &m_pTBSCert->getSubject();
  m_pSubjectPublicKeyInfo = &m_pTBSCert->getSubjectPublicKeyInfo();

  // The unique IDs are optional, so the bit mask is asked first; the value itself is dropped and
  // only its status counts.
  if (m_pTBSCert->getBitMask() & RTBSCertificate::kIssuerUniqueID) {
    m_pTBSCert->getIssuerUniqueID();
    if (m_pTBSCert->getStatus() != 0) {
      return ZD_FAIL("PCertUtil", kMethod, "m_pTBSCert", 5, m_pTBSCert->getErrorMessage());
    }
  }
  if (m_pTBSCert->getBitMask() & RTBSCertificate::kSubjectUniqueID) {
    m_pTBSCert->getSubjectUniqueID();
    if (m_pTBSCert->getStatus() != 0) {
      return ZD_FAIL("PCertUtil", kMethod, "m_pTBSCert", 6, m_pTBSCert->getErrorMessage());
    }
  }

  // A certificate without extensions parses successfully: the count stays 0 and the positions stay
  // -1, so the extension getters answer 4096.
  if (!(m_pTBSCert->getBitMask() & RTBSCertificate::kExtensions)) return 0;
  m_pExtensions = &m_pTBSCert->getExtensions();
  m_nExtCount = m_pExtensions->getCount();
  // With key usage, an unlisted type and subject alternative names in this order, m_nKeyUsage
  // becomes 0, m_nExtReserve[0] becomes 1 and m_nSubjectAlternativeNames becomes 2.
  for (int p = 0; p < m_nExtCount; ++p) {
    BinStr extDer(m_pExtensions->get(p));
    if (m_pExtensions->getStatus() != 0) {
      return ZD_FAIL("PCertUtil", kMethod, "m_pExtensions", 7, m_pExtensions->getErrorMessage());
    }
    RExtension extension;
    if (extension.fromASN1Object(extDer) != 0) {
      return ZD_FAIL("PCertUtil", kMethod, "extension", 8, extension.getErrorMessage());
    }
    const BinStr& oid = extension.getExtensionID();
    bool known = false;
    for (const auto& k : kKnown) {
      if (oid == k.oid) {
        this->*k.index = p;
        known = true;
        break;
      }
    }
    if (known) continue;
    // Bounds the array write below. Unlisted extensions fill the slots in order, and one more than
    // fits fails the parse with 9; the fields set earlier stay readable.
    if (m_nExtReserveCount >= kReserveSlots) {
      return ZD_FAIL("PCertUtil", kMethod, "extension", 9, "The m_nExtReserve array size is 10.");
    }
    m_nExtReserve[m_nExtReserveCount++] = p;
  }
  return 0;
}

BinStr& PCertUtil::getSerialNumber(bool raw) {
  m_nStatus = 0;
  m_bsResult = m_bsSerialNumber;
  // A DER integer gets a leading 00 when its first bit would otherwise read as a sign: 00 A1 5F
  // comes back as A1 5F. Asking for two bytes keeps a serial number of plain 00 from becoming
  // empty.
  if (!raw && m_bsSerialNumber.getLength() >= 2 && m_bsSerialNumber.data()[0] == 0x00)
    m_bsResult.setData(m_bsSerialNumber.data() + 1, m_bsSerialNumber.getLength() - 1);
  return m_bsResult;
}

// Returns the OID and puts the name in displayName. An unlisted OID still succeeds: 1 2 840 113549
// 1 1 12 gives that OID, and the same text followed by " : Unknown AlgorithmIdentifier" as the
// name. On failure displayName is left alone.
BinStr& PCertUtil::getCertSignatureAlgorithmValue(BinStr& displayName) {
  static const char* kMethod = "getCertSignatureAlgorithmValue";
  m_nStatus = 0;
  m_bsResult.clear();
  // After a parse that failed the record may hold parts of an earlier
  // certificate: only a decoded one is read.
  if (!m_pCert || !m_pTBSCert) return fail(1, kMethod, "m_pCert", "First, use parseCertificate");
  RAlgorithmIdentifier& pAlgorithmId = m_pCert->getSignatureAlgorithm();
  BinStr oid(pAlgorithmId.getAlgorithm());
  if (pAlgorithmId.getStatus() != 0) return fail(1, kMethod, "pAlgorithmId", pAlgorithmId.getErrorMessage().c_str());
  if (const char* name = nameOf(kSignatureNames, oid))
    displayName = name;
  else
    displayName.format("%s : Unknown AlgorithmIdentifier", oid.c_str());
  m_bsResult = oid;
  return m_bsResult;
}

BinStr& PCertUtil::getCertSignatureValue() {
  static const char* kMethod = "getCertSignatureValue";
  m_nStatus = 0;
  m_bsResult.clear();
  // After a parse that failed the record may hold parts of an earlier
  // certificate: only a decoded one is read.
  if (!m_pCert || !m_pTBSCert) return fail(1, kMethod, "m_pCert", "First, use parseCertificate");
  // The status tells about the fetch just made, so m_bsResult is filled first and emptied again on
  // failure.
  m_bsResult = m_pCert->getSignature();
  if (m_pCert->getStatus() != 0) {
    m_bsResult.clear();
    return fail(2, kMethod, "m_pCert", m_pCert->getErrorMessage().c_str());
  }
  return m_bsResult;
}

// Gives a name's DER encoding. Code 1 means that no name is available, 2 that encoding failed;
// method, var and nullText only shape the report.
BinStr& PCertUtil::nameDer(RRDNSequence* name, const char* method, const char* var, const char* nullText) {
  m_nStatus = 0;
  m_bsResult.clear();
  if (!name) return fail(1, method, var, nullText);
  m_bsResult = name->toASN1Object();
  if (name->getStatus() != 0) {
    m_bsResult.clear();
    return fail(2, method, var, name->getErrorMessage().c_str());
  }
  return m_bsResult;
}

BinStr& PCertUtil::getIssuer() { return nameDer(m_pIssuer, "getIssuer", "m_pIssuer", "The m_pIssuer is NULL"); }

BinStr& PCertUtil::getSubject() {
  return nameDer(m_pSubject, "getSubject", "m_pSubject", "The m_pSubject is NULL.");
}

// Needs no parsed certificate, since der may be any encoded distinguished name.
int PCertUtil::getDN(const BinStr& der, BinStr& text) {
  RRDNSequence rdnSeq(der);
  if (rdnSeq.getStatus() != 0) {
    return ZD_FAIL("PCertUtil", "getDN", "rdnSeq", 1, rdnSeq.getErrorMessage());
  }
  if (UDNSettings::RDN2Str(rdnSeq, text) != 0) {
    return ZD_FAIL("PCertUtil", "getDN", "UDNSettings::RDN2Str", 2, "Make DN String failed.");
  }
  return 0;
}

BinStr& PCertUtil::nameText(bool subject, const char* method) {
  // A copy, because getSubject and getIssuer return m_bsResult itself, which is overwritten below.
  BinStr der(subject ? getSubject() : getIssuer());
  if (m_nStatus != 0) {
    m_bsResult.clear();
    // Either failure of the inner getter becomes 1 here. The temporary BinStr keeps the inner text
    // apart from m_bsErrorText while the new report is made.
    return fail(1, method, "this", BinStr(m_bsErrorText).c_str());
  }
  BinStr text;
  if (getDN(der, text) != 0) {
    m_bsResult.clear();
    return fail(2, method, "this", BinStr(m_bsErrorText).c_str());
  }
  m_bsResult = text;
  return m_bsResult;
}

BinStr& PCertUtil::getIssuerDN() { return nameText(false, "getIssuerDN"); }

BinStr& PCertUtil::getSubjectDN() { return nameText(true, "getSubjectDN"); }

// 0 stands for no parsed certificate. Unlike the BinStr getters, this one and getNotAfter leave
// m_nStatus as it was, so it says nothing about them.
time_t PCertUtil::getNotBefore() const { return m_pValidity ? static_cast<time_t>(m_pValidity->getNotBefore()) : 0; }

time_t PCertUtil::getNotAfter() const { return m_pValidity ? static_cast<time_t>(m_pValidity->getNotAfter()) : 0; }

// The whole structure, algorithm and key together, as DER; getSubjectPublicKey gives the key part
// alone.
BinStr& PCertUtil::getSubjectPublicKeyInfo() {
  static const char* kMethod = "getSubjectPublicKeyInfo";
  m_nStatus = 0;
  m_bsResult.clear();
  if (!m_pSubjectPublicKeyInfo)
    return fail(1, kMethod, "m_pSubjectPublicKeyInfo", "The m_pSubjectPublicKeyInfo is NULL.");
  m_bsResult = m_pSubjectPublicKeyInfo->toASN1Object();
  if (m_pSubjectPublicKeyInfo->getStatus() != 0) {
    m_bsResult.clear();
    return fail(2, kMethod, "m_pSubjectPublicKeyInfo", m_pSubjectPublicKeyInfo->getErrorMessage().c_str());
  }
  return m_bsResult;
}

// The reverse of the signature getter: the name is the result and the OID goes out through a
// pointer. Either pointer may be null, and neither is written when no key info is available.
BinStr& PCertUtil::getSubjectPublicKeyAlgorithm(BinStr* oid, BinStr* parameters) {
  m_nStatus = 0;
  m_bsResult.clear();
  if (!m_pSubjectPublicKeyInfo)
    return fail(1, "getSubjectPublicKeyAlgorithm", "m_pSubjectPublicKeyInfo", "The m_pSubjectPublicKeyInfo is NULL.");
  RAlgorithmIdentifier& alg = m_pSubjectPublicKeyInfo->getAlgorithm();
  BinStr oidText(alg.getAlgorithm());
  if (oid) *oid = oidText;
  if (parameters) *parameters = alg.getParameters();
  if (const char* name = nameOf(kKeyNames, oidText))
    m_bsResult = name;
  else
    m_bsResult.format("%s : UnKnown Subject Algorithm", oidText.c_str());
  return m_bsResult;
}

BinStr& PCertUtil::getSubjectPublicKey() {
  static const char* kMethod = "getSubjectPublicKey";
  m_nStatus = 0;
  m_bsResult.clear();
  if (!m_pSubjectPublicKeyInfo)
    return fail(1, kMethod, "m_pSubjectPublicKeyInfo", "The m_pSubjectPublicKeyInfo is NULL.");
  m_bsResult = m_pSubjectPublicKeyInfo->getSubjectPublicKey();
  if (m_pSubjectPublicKeyInfo->getStatus() != 0) {
    m_bsResult.clear();
    return fail(2, kMethod, "m_pSubjectPublicKeyInfo", m_pSubjectPublicKeyInfo->getErrorMessage().c_str());
  }
  return m_bsResult;
}

// Decodes the extension at position anew and leaves its value in m_bsResult. Success does not
// reset m_nStatus, so indexedValue zeroes it beforehand.
int PCertUtil::getExtensionValue(int position) {
  RExtension ext;
  if (!m_pExtensions || ext.fromASN1Object(BinStr(m_pExtensions->get(position))) != 0) {
    ZD_REPORT("PCertUtil", "getExtensionValue", "ext", 1, ext.getErrorMessage());
    m_nStatus = 1;
    return 1;
  }
  m_bsResult = ext.getExtensionValue();
  return 0;
}

// The common path of the extension getters. Position 0 is the first extension and counts as
// present; below 0 gives 4096 with an empty result. Otherwise the value is returned still encoded,
// for the caller or a decoding getter to take apart.
BinStr& PCertUtil::indexedValue(int index, const char* method, const char* absentVar, const char* absentText) {
  m_nStatus = 0;
  m_bsResult.clear();
  if (index < 0) return fail(kAbsent, method, absentVar, absentText);
  if (getExtensionValue(index) != 0) return fail(1, method, "this", BinStr(m_bsErrorText).c_str());
  return m_bsResult;
}

// For getters that return a code: copies the value out of m_bsResult and hands back the status.
// Absence is cleared from m_nStatus, so 4096 travels in the return value alone, while a failed
// read shows in both.
int PCertUtil::intGetterValue(int index, const char* method, const char* absentVar, const char* absentText,
                              BinStr& value) {
  value = indexedValue(index, method, absentVar, absentText);
  int rc = m_nStatus;
  if (rc == kAbsent) m_nStatus = 0;
  return rc;
}

// Gives 4096 when the extension is absent, 1 when it cannot be read and 2 when its value does not
// decode; both callers pass these on.
int PCertUtil::readBasicConstraints(const char* method, RBasicConstraints& basicConstraints) {
  BinStr value;
  if (int rc = intGetterValue(m_nBasicConstraints, method, "m_nBasicConstraints", "BasicConstraints dose not exist.",
                              value))
    return rc;
  if (basicConstraints.fromASN1Object(value) != 0) {
    return ZD_FAIL("PCertUtil", method, "basicConstraints", 2, basicConstraints.getErrorMessage());
  }
  return 0;
}

BinStr& PCertUtil::getAuthorityKeyIdentifier() {
  return indexedValue(m_nAuthorityKeyIdentifier, "getAuthorityKeyIdentifier", "m_nAuthorityKeyIdentifier",
                      "AuthrityKeyIdentifier does not exist.");
}

// The extension's value is itself a DER octet string, so it is unwrapped once more: 04 14 followed
// by 20 bytes becomes the 20 bytes.
BinStr& PCertUtil::get_SubjectKeyIdentifier_value() {
  static const char* kMethod = "get_SubjectKeyIdentifier_value";
  BinStr value(indexedValue(m_nSubjectKeyIdentifier, kMethod, "m_nSubjectKeyIdentifier",
                            "SubjectKeyIdentifier does not exist."));
  if (m_nStatus != 0) return m_bsResult;
  ASN1OctetString asnKeyIdentifier;
  if (asnKeyIdentifier.fromASN1Object(value) != 0) {
    m_bsResult.clear();
    return fail(2, kMethod, "asnKeyIdentifier", asnKeyIdentifier.getErrorMessage().c_str());
  }
  m_bsResult = asnKeyIdentifier.getValue();
  return m_bsResult;
}

BinStr& PCertUtil::get_KeyUsage_value(unsigned int* unusedBits) {
  static const char* kMethod = "get_KeyUsage_value";
  BinStr value(indexedValue(m_nKeyUsage, kMethod, "m_nKeyUsage", "nKeyUsage does not exist."));
  if (m_nStatus != 0) return m_bsResult;
  ASN1BitString asnKeyUsage;
  if (asnKeyUsage.fromASN1Object(value) != 0) {
    m_bsResult.clear();
    return fail(2, kMethod, "asnKeyUsage", asnKeyUsage.getErrorMessage().c_str());
  }
  // A local, so unusedBits is written only after the status check. In the encoding 03 02 05 A0 the
  // count is 5: the low five bits of A0 are padding, not usages set to false.
  unsigned int unused = 0;
  BinStr bits(asnKeyUsage.getBitString(&unused));
  if (asnKeyUsage.getStatus() != 0) {
    m_bsResult.clear();
    return fail(3, kMethod, "asnKeyUsage", asnKeyUsage.getErrorMessage().c_str());
  }
  if (unusedBits) *unusedBits = unused;
  m_bsResult = bits;
  return m_bsResult;
}

BinStr& PCertUtil::getCertPolicy() {
  return indexedValue(m_nCertificatePolicies, "getCertPolicy", "m_nCertificatePolicies",
                      "CertificatePolicy does not exist.");
}

// Absence returns 4096 and leaves count unwritten, so it is not reported as a count of 0.
int PCertUtil::getcertPolicyCNT(int* count) {
  static const char* kMethod = "getcertPolicyCNT";
  BinStr value;
  if (int rc = intGetterValue(m_nCertificatePolicies, kMethod, "m_nCertificatePolicies",
                              "CertificatePolicy does not exist.", value))
    return rc;
  RCertificatePolicies certificatePolicies;
  if (certificatePolicies.fromASN1Object(value) != 0) {
    return ZD_FAIL("PCertUtil", kMethod, "certificatePolicies", 2, certificatePolicies.getErrorMessage());
  }
  if (count) *count = certificatePolicies.getCount();
  return 0;
}

// Walks from the extension to its policy list, to entry i, to that entry's OID, with codes 2 to 5
// naming the step that failed. The list is decoded again on each call.
BinStr& PCertUtil::getPolicyIdentifier(int i) {
  static const char* kMethod = "getPolicyIdentifier";
  BinStr value(indexedValue(m_nCertificatePolicies, kMethod, "m_nCertificatePolicies",
                            "CertificatePolicy does not exist."));
  if (m_nStatus != 0) return m_bsResult;
  // indexedValue left the whole extension value here; without this the failures below would return
  // it.
  m_bsResult.clear();
  RCertificatePolicies certificatePolicies;
  if (certificatePolicies.fromASN1Object(value) != 0)
    return fail(2, kMethod, "certificatePolicies", certificatePolicies.getErrorMessage().c_str());
  BinStr infoDer(certificatePolicies.getPolicyInformation(i));
  if (certificatePolicies.getStatus() != 0)
    return fail(3, kMethod, "certificatePolicies", certificatePolicies.getErrorMessage().c_str());
  RPolicyInformation policyInformation;
  if (policyInformation.fromASN1Object(infoDer) != 0)
    return fail(4, kMethod, "policyInformation", policyInformation.getErrorMessage().c_str());
  BinStr oid(policyInformation.getPolicyIdentifier());
  if (policyInformation.getStatus() != 0)
    return fail(5, kMethod, "policyInformation", policyInformation.getErrorMessage().c_str());
  m_bsResult = oid;
  return m_bsResult;
}

BinStr& PCertUtil::getSubjectAltNames() {
  return indexedValue(m_nSubjectAlternativeNames, "getSubjectAltNames", "m_nSubjectAlternativeNames",
                      "SubjectAlternativeNames does not exist.");
}

int PCertUtil::getBasicConstraints_cA(bool* cA) {
  static const char* kMethod = "getBasicConstraints_cA";
  RBasicConstraints basicConstraints;
  if (int rc = readBasicConstraints(kMethod, basicConstraints)) return rc;
  // An extension that omits cA gives false, the default in X.509, and isCA is not asked.
  if (cA) *cA = (basicConstraints.getBitMask() & RBasicConstraints::kCA) && basicConstraints.isCA();
  return 0;
}

int PCertUtil::getBasicConstraints_pathLenConstraint(int* length) {
  static const char* kMethod = "getBasicConstraints_pathLenConstraint";
  RBasicConstraints basicConstraints;
  if (int rc = readBasicConstraints(kMethod, basicConstraints)) return rc;
  // A missing extension and a missing field both return 4096. A pathLenConstraint of 0 is a real
  // limit, so it returns 0 and writes 0 to length.
  if (!(basicConstraints.getBitMask() & RBasicConstraints::kPathLen)) {
    return ZD_FAIL("PCertUtil", kMethod, "basicConstraints", kAbsent, "pathLenConstraint dose not exist.");
  }
  if (length) *length = basicConstraints.getPathLenConstraint();
  return 0;
}

// Still encoded, so the list of purposes is for the caller to decode. m_nStatus tells absence
// (4096) from a failed read (1); the result is empty in both cases.
BinStr& PCertUtil::getExtendedKeyUsage() {
  return indexedValue(m_nExtendedKeyUsage, "getExtendedKeyUsage", "m_nExtendedKeyUsage",
                      "ExtendedKeyUsage dose not exist.");
}

BinStr& PCertUtil::getCRLDistributionPoints() {
  return indexedValue(m_nCRLDistributionPoints, "getCRLDistributionPoints", "m_nCRLDistributionPoints",
                      "CRLDistributionPoints dose not exist.");
}

// Returns the same string object as getCRLDistributionPoints, so a caller that needs both copies
// the first before asking for the second.
BinStr& PCertUtil::getAuthorityInformationAccess() {
  return indexedValue(m_nAuthorityInformationAccess, "getAuthorityInformationAccess", "m_nAuthorityInformationAccess",
                      "AuthorityInformationAccess dose not exist.");
}
