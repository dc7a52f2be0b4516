/*
 * Serves single certificate fields by two routes that meet in readField: the one-shot forms decode
 * the DER into a local certificate, the member forms read the TBSCertificate that setCertificate
 * stored. The value travels in m_bsResult, which doubles as working storage: setCertificate passes
 * its DER through it and digestKey takes its input from it. Member forms need a successful
 * setCertificate first; one-shot forms neither read nor change what it kept.
 */
#include "src/QKProcess/cert/PCertUtil2.h"

#include <new>

#include "src/ASN1Pkix/names/UDNSettings.h"
#include "src/QKCrypto/QKHash.h"

namespace {
constexpr int kAbsent = 4096;
constexpr int kBadCertificate = 4107;
}  // namespace

PCertUtil2::~PCertUtil2() { delete m_pTBSCert; }

// The result buffer is returned as it stands, so a caller clears it beforehand when no old or
// partial value may be seen.
BinStr& PCertUtil2::fail(int code, const char* method, const char* var, const char* inner) {
  ZD_REPORT("PCertUtil2", method, var, code, inner);
  m_nStatus = code;
  return m_bsResult;
}

int PCertUtil2::readField(RTBSCertificate& tbs, Field field, const char* method) {
  // Judges the value by the status its getter left in from, so each case runs the getter into a
  // local before calling this. A failure empties the result and gives 2.
  auto take = [&](RObject& from, const BinStr& value, const char* var) {
    if (from.getStatus() != 0) {
      m_bsResult.clear();
      return ZD_FAIL("PCertUtil2", method, var, 2, from.getErrorMessage());
    }
    m_bsResult = value;
    return 0;
  };
  auto text = [&](RRDNSequence& name) {
    BinStr dn;
    if (UDNSettings::RDN2Str(name, dn) != 0) {
      m_bsResult.clear();
      return ZD_FAIL("PCertUtil2", method, "UDNSettings::RDN2Str()", 2, "Wrong RDNSequence form.");
    }
    m_bsResult = dn;
    return 0;
  };
  switch (field) {
    case Field::Serial: {
      // Display form: contents 00 9C and 9C both come out as 9C, so two different serials can look
      // equal here.
      BinStr serial(tbs.getSerialNumber(false));
      return take(tbs, serial, "pTBSCert");
    }
    case Field::Issuer: {
      BinStr der(tbs.getIssuer().toASN1Object());
      return take(tbs.getIssuer(), der, "pIssuer");
    }
    case Field::IssuerDN:
      return text(tbs.getIssuer());
    case Field::Subject: {
      BinStr der(tbs.getSubject().toASN1Object());
      return take(tbs.getSubject(), der, "pSubject");
    }
    case Field::SubjectDN:
      return text(tbs.getSubject());
    case Field::PublicKeyInfo: {
      BinStr der(tbs.getSubjectPublicKeyInfo().toASN1Object());
      return take(tbs.getSubjectPublicKeyInfo(), der, "pSubjectPublicKeyInfo");
    }
    case Field::PublicKeyAlgorithm: {
      RAlgorithmIdentifier& alg = tbs.getSubjectPublicKeyInfo().getAlgorithm();
      BinStr oid(alg.getAlgorithm());
      // The status comes from the AlgorithmIdentifier, the object whose getter ran, not from the
      // enclosing key info.
      return take(alg, oid, "pPublicKeyAlg");
    }
    case Field::PublicKey: {
      BinStr key(tbs.getSubjectPublicKeyInfo().getSubjectPublicKey());
      return take(tbs.getSubjectPublicKeyInfo(), key, "pSubjectPublicKeyInfo");
    }
  }
  // Reached only by a value outside the enumerators, as every case above returns.
  return 2;
}

// certDer must not be this object's own result buffer, which is emptied before the decode.
// noCertCode exists because getSubject answers 4107 where the other one-shot getters answer 1.
BinStr& PCertUtil2::oneShot(const BinStr& certDer, Field field, const char* method, int noCertCode) {
  m_nStatus = 0;
  m_bsResult.clear();
  RCertificate cert;
  if (cert.fromASN1Object(certDer) != 0) return fail(noCertCode, method, "cert", cert.getErrorMessage().c_str());
  m_nStatus = readField(cert.getTBSCertificate(), field, method);
  return m_bsResult;
}

BinStr& PCertUtil2::getSerialNo(const BinStr& certDer) { return oneShot(certDer, Field::Serial, "getSerialNo", 1); }
BinStr& PCertUtil2::getIssuerDN(const BinStr& certDer) { return oneShot(certDer, Field::IssuerDN, "getIssuerDN", 1); }
BinStr& PCertUtil2::getSubject(const BinStr& certDer) {
  return oneShot(certDer, Field::Subject, "getSubject", kBadCertificate);
}
BinStr& PCertUtil2::getSubjectDN(const BinStr& certDer) {
  return oneShot(certDer, Field::SubjectDN, "getSubjectDN", 1);
}
BinStr& PCertUtil2::getSubjectPublicKeyInfo(const BinStr& certDer) {
  return oneShot(certDer, Field::PublicKeyInfo, "getSubjectPublicKeyInfo", 1);
}
BinStr& PCertUtil2::getPublicKeyAlgorithm(const BinStr& certDer) {
  return oneShot(certDer, Field::PublicKeyAlgorithm, "getPublicKeyAlgorithm", 1);
}
BinStr& PCertUtil2::getSubjectPublicKey(const BinStr& certDer) {
  return oneShot(certDer, Field::PublicKey, "getSubjectPublicKey", 1);
}

// Replaces the key in the result buffer by its SHA-1. On failure the status becomes code, chosen
// by each caller to follow its own earlier codes: 2 for the one-shot form, 3 for the member form.
// Both callers ignore the return value because fail has already set the status.
int PCertUtil2::digestKey(const char* method, int code) {
  QKHash hash;
  BinStr key(m_bsResult);
  BinStr digest;
  if (hash.DigestData(QKCrypto::algId_SHA1(), key, digest, 1) != 0) {
    m_bsResult.clear();
    fail(code, method, "this", hash.getErrorMsg().c_str());
    return code;
  }
  m_bsResult = digest;
  return 0;
}

BinStr& PCertUtil2::getSubjectKeyId(const BinStr& certDer) {
  static const char* kMethod = "getSubjectKeyId";
  getSubjectPublicKey(certDer);
  // Any failure to get the key, be it a bad certificate (1) or an unreadable key (2), is reported
  // as 1 here, which leaves 2 for the digest.
  if (m_nStatus != 0) {
    m_bsResult.clear();
    return fail(1, kMethod, "this", BinStr(m_bsErrorText).c_str());
  }
  digestKey(kMethod, 2);
  return m_bsResult;
}

// notAfter is written on success only, so test the return value before using it. The result buffer
// plays no part.
int PCertUtil2::getValidityNotAfter_value(const BinStr& certDer, time_t& notAfter) {
  m_nStatus = 0;
  RCertificate cert;
  if (cert.fromASN1Object(certDer) != 0) {
    return ZD_FAIL("PCertUtil2", "getValidityNotAfter_value", "cert", kBadCertificate, cert.getErrorMessage());
  }
  notAfter = static_cast<time_t>(cert.getTBSCertificate().getValidity().getNotAfter());
  return 0;
}

// Encodes the TBSCertificate and decodes it again, so that the kept object does not depend on the
// local cert, which ends with this call. After 1 or 2 the previously kept one is still in place;
// after 3 none is left.
int PCertUtil2::setCertificate(const BinStr& certDer) {
  static const char* kMethod = "setCertificate";
  RCertificate cert;
  if (cert.fromASN1Object(certDer) != 0) {
    return ZD_FAIL("PCertUtil2", kMethod, "cert", 1, cert.getErrorMessage());
  }
  RTBSCertificate& pTBSCert = cert.getTBSCertificate();
  // This overwrites whatever the last getter left in the result buffer.
  m_bsResult = pTBSCert.toASN1Object();
  if (pTBSCert.getStatus() != 0) {
    return ZD_FAIL("PCertUtil2", kMethod, "pTBSCert", 2, pTBSCert.getErrorMessage());
  }
  delete m_pTBSCert;
  m_pTBSCert = new (std::nothrow) RTBSCertificate();
  if (!m_pTBSCert) {
    return ZD_FAIL("PCertUtil2", kMethod, "m_tbsCert", 3, "Memory allocation is failed.");
  }
  if (m_pTBSCert->fromASN1Object(m_bsResult) != 0) {
    return ZD_FAIL("PCertUtil2", kMethod, "m_tbsCert", 4, m_pTBSCert->getErrorMessage());
  }
  return 0;
}

// Also resets the status, so a member getter starts afresh. Only the pointer is tested, not
// whether the last setCertificate returned 0.
bool PCertUtil2::requireKept(const char* method) {
  m_nStatus = 0;
  if (m_pTBSCert) return true;
  m_bsResult.clear();
  fail(1, method, "m_pTBSCert", "The certificate does not set.");
  return false;
}

BinStr& PCertUtil2::member(Field field, const char* method) {
  if (!requireKept(method)) return m_bsResult;
  m_nStatus = readField(*m_pTBSCert, field, method);
  return m_bsResult;
}

BinStr& PCertUtil2::getSerialNo() { return member(Field::Serial, "getSerialNo"); }
BinStr& PCertUtil2::getIssuer() { return member(Field::Issuer, "getIssuer"); }
BinStr& PCertUtil2::getIssuerDN() { return member(Field::IssuerDN, "getIssuerDN"); }
BinStr& PCertUtil2::getSubject() { return member(Field::Subject, "getSubject"); }
BinStr& PCertUtil2::getSubjectDN() { return member(Field::SubjectDN, "getSubjectDN"); }
BinStr& PCertUtil2::getPublicKeyAlgorithm() { return member(Field::PublicKeyAlgorithm, "getPublicKeyAlgorithm"); }
BinStr& PCertUtil2::getSubjectPublicKey() { return member(Field::PublicKey, "getSubjectPublicKey"); }

BinStr& PCertUtil2::getSubjectKeyId() {
  static const char* kMethod = "getSubjectKeyId";
  // Tested before the key is read so that a missing certificate stays 1; getSubjectPublicKey would
  // fail too, but that would come out as 2.
  if (!requireKept(kMethod)) return m_bsResult;
  getSubjectPublicKey();
  if (m_nStatus != 0) {
    m_bsResult.clear();
    return fail(2, kMethod, "this", BinStr(m_bsErrorText).c_str());
  }
  digestKey(kMethod, 3);
  return m_bsResult;
}

BinStr& PCertUtil2::getExtensionValue(const char* oid) {
  static const char* kMethod = "getExtensionValue";
  if (!requireKept(kMethod)) return m_bsResult;
  m_bsResult.clear();
  // The bit mask tells whether the optional extensions field is present; without it the search is
  // skipped and the call ends in 4096.
  if (m_pTBSCert->getBitMask() & RTBSCertificate::kExtensions) {
    RExtensions& exts = m_pTBSCert->getExtensions();
    for (int i = 0; i < exts.getCount(); ++i) {
      RExtension ext;
      // Extensions are decoded one at a time up to the match, so one that does not decode behind
      // the match goes unnoticed.
      if (ext.fromASN1Object(BinStr(exts.get(i))) != 0) return fail(2, kMethod, "ext", ext.getErrorMessage().c_str());
      // Compared as text, for example "2 5 29 14"; a null oid is compared as empty text.
      if (ext.getExtensionID() == (oid ? oid : "")) {
        m_bsResult = ext.getExtensionValue();
        break;
      }
    }
  }
  // Emptiness is the sign for not found, so a matching extension whose value is empty gives 4096
  // as well.
  if (m_bsResult.isEmpty()) return fail(kAbsent, kMethod, "m_pTBSCert", "The extension does not exist.");
  return m_bsResult;
}
