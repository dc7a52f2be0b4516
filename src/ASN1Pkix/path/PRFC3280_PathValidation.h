// Certification path building and validation.  From an end-entity
// certificate and a bundle of CA certificates it composes the path up to a
// self-signed root (following the authorityKeyIdentifier of each subject),
// tells whether that root is one of the caller's trust anchors, and then
// validates the path by RFC 5280 section 6.1 with this system's profile: a
// certificate may not outlive its issuer, key usage follows the expected
// kind of the end-entity certificate, extended key usages come from a
// closed list, and a strict end-entity profile can be asked for.
//
//   PRFC3280_PathValidation v;
//   v.composeCertPath(eeDer, caPubsDer);   // 0, or the building failure
//   v.addTrustAnchor(rootDer);
//   v.verifyCert(0);                       // 0, 4100-4104, 4119 or a step
//   v.getResultMessage();                  // Korean text (CP949) or empty
//
// Positions count from the root: 0 is the root, getCertCount() - 1 the
// end-entity certificate.  A path whose root is not among the trust anchors
// never validates.  verifyCert starts afresh each time, so the same object
// gives the same answer when asked twice.
#pragma once
#include <ctime>
#include <memory>
#include <vector>

#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RRDNSequence.h"
#include "src/ASN1Pkix/path/PValidPolicyTree.h"

class ASN1Set;
class PathMemo;
struct PathAuthorityKey;
struct PathSubjectKey;
struct PathExtensions;
struct PathSigned;
class RGeneralSubtrees;

// One certificate of a composed path and the extension values read from it
// during validation (extnValue octets; empty when absent).
struct PathCertInfo {
  BinStr m_bsCert;  // first: the record serves where the DER is expected
  BinStr m_bsKeyUsage;
  BinStr m_bsCertPolicies;
  BinStr m_bsPolicyMappings;
  BinStr m_bsSubjectAltName;
  BinStr m_bsBasicConstraints;
  BinStr m_bsNameConstraints;
  BinStr m_bsPolicyConstraints;
  BinStr m_bsExtKeyUsage;
  BinStr m_bsCRLDPs;  // the whole CRLDistributionPoints DER
  BinStr m_bsOCSPURL;
  int m_nSkipCerts = -1;  // inhibitAnyPolicy; -1 when absent
  time_t m_tNotBefore = 0;
  time_t m_tNotAfter = 0;

  operator const BinStr&() const { return m_bsCert; }  // NOLINT: stands for its certificate
  void clearExtensions();
};

class PRFC3280_PathValidation : public PObject {
 public:
  // Option bits.
  enum : uint8_t { kInitialExplicitPolicy = 2, kStrictProfile = 8 };
  // Expected kind of the end-entity certificate.
  enum { kKindNone = 0, kKindOCSP = 1, kKindTSA = 2, kKindSign = 3, kKindKM = 4, kKindSignKM = 5, kKindCRL = 6 };
  // Detailed results of verifyCert.
  enum {
    kEndEntityValidity = 4100,
    kKeyUsage = 4101,
    kBasicConstraints = 4102,
    kNameConstraints = 4103,
    kPolicy = 4104,
    kIssuerValidity = 4119
  };

  PRFC3280_PathValidation();
  ~PRFC3280_PathValidation() override;
  PRFC3280_PathValidation(const PRFC3280_PathValidation&) = delete;
  PRFC3280_PathValidation& operator=(const PRFC3280_PathValidation&) = delete;

  // 0 stands for the time of the run.
  void setValidationTime(time_t t) { m_tValidationTime = t; }
  // Adds one OID to the user-initial-policy-set; separator is the arc
  // separator of the text (blank or, say, '.').  0, 1, 2.
  int addUser_initial_policy(const char* oid, char separator);
  void setInitialExplicitPolicy() { m_ucOption |= kInitialExplicitPolicy; }
  void setCertKind(int kind) { m_nCertKind = kind; }
  // The option byte becomes the strict bit alone.
  void setStrictProfile() { m_ucOption = kStrictProfile; }
  // What building keeps between validations (the owner's, outliving this
  // object; null: nothing kept).
  void setMemo(PathMemo* memo) { m_pMemo = memo; }
  // 0, 1, 2.  The bytes are not decoded.
  int addTrustAnchor(const BinStr& certDer);

  // 0..8; see the table in the source.
  int composeCertPath(const BinStr& endEntityDer, const BinStr& caPubsDer);
  // 0..2; trusted := the root is one of the anchors, byte for byte.
  int trustRootCert(bool& trusted);
  // mode 0 full validation, 1 the last certificate is a CA, 2 signatures
  // and validity of the end-entity certificate only.
  int verifyCert(int mode);

  BinStr& getResultMessage() { return m_bsResultMessage; }
  int getResultCode() const { return m_nResultCode; }
  int getCertCount() const { return m_nCertCount; }
  // Status 1 before a path is composed, 2 for a position outside the path;
  // the (empty) result buffer then.
  const PathCertInfo& getCert(int i);
  // The certificate at position i as the path decoded it (from getCert(i)'s
  // bytes); null outside the path or when it does not decode.
  RCertificate* getDecodedCert(int i);
  BinStr& getCRLDPs(int i);
  BinStr& getOCSPURL(int i);

  // The issuer test of path building: whether candidate's key identifiers
  // (and, when the subject names them, issuer and serial number) are those
  // that subject's authorityKeyIdentifier asks for.
  int isIssuerCert(RCertificate& subject, RCertificate& candidate, bool& isIssuer);

 private:
  // The steps of isIssuerCert (its codes): what subject's
  // authorityKeyIdentifier asks, candidate's subjectKeyIdentifier, and the
  // match, which reads the candidate's extensions and identifier into
  // candidateExts and ski when they are null and the match needs them.
  int readAuthorityKey(const PathExtensions& subjectExts, PathAuthorityKey& out);
  int readSubjectKey(const PathExtensions& candidateExts, PathSubjectKey& out);
  int matchIssuer(const PathAuthorityKey& aki, RCertificate& subject, RCertificate& candidate,
                  std::shared_ptr<PathExtensions>& candidateExts, std::shared_ptr<PathSubjectKey>& ski,
                  bool& isIssuer);

 private:
  // One name form of the name-constraint state: values in the GeneralName's
  // own form (text, Name DER, address and mask).
  struct NameSet {
    bool constrained = false;  // permitted sets: false means any name
    std::vector<BinStr> values;
  };
  enum { kURI = 0, kRFC822, kDNS, kDN, kIP, kForms };

  int initialization();
  int basicCertProcess();
  int prepareForTheNextCert();
  int wrapUp();
  int validateValidity();
  int validateKeyUsage();
  int validateBasicConsts();
  int processCertPolicies();
  int validatePolicyMappings();
  int readSubtrees(RGeneralSubtrees& subtrees, const char* method, std::vector<BinStr> (&byForm)[kForms]);
  int modifyPermittedSubtrees(RGeneralSubtrees& subtrees);
  int modifyExcludedSubtrees(RGeneralSubtrees& subtrees);
  int validateSubjectName(RRDNSequence& subject);
  // The subject's emailAddress attribute against the mail constraints.
  int validateSubjectMail(RRDNSequence& subject);

  bool isCAPosition() const { return m_nIndex < m_nCertCount - 1 || m_nMode == 1; }
  bool isLastPosition() const { return m_nIndex == m_nCertCount - 1; }
  PathCertInfo& current() { return m_pCertInfo[m_nIndex]; }
  RCertificate* certAt(int i, BinStr& why);
  // Whether the certificate at position i (cert, decoded) names itself as
  // its issuer; found once per position.
  bool selfIssuedAt(int i, RCertificate& cert);
  // The extensions of the certificate at position i (cert, decoded), read
  // once per position; null without memory.
  const PathExtensions* extensionsAt(int i, RCertificate& cert);
  // What the signature checks read from the certificate at position i,
  // kept once per path (path building hands over what it read); spare
  // when there is no memory to keep it.
  PathSigned& signedAt(int i, PathSigned& spare);
  // The working key the certificate hands on (parts.spki, once encoded);
  // false when the SubjectPublicKeyInfo does not encode.
  static bool workingKey(RCertificate& cert, PathSigned& parts);
  // 0 when the signature of cert, decoded from der, verifies with the
  // SubjectPublicKeyInfo spki; err := the reason otherwise.  parts keeps
  // what is read from cert for the next check; memo (or null) keeps the
  // key as read for the key operations.
  static int verifySignedBy(PathMemo* memo, const BinStr& spki, RCertificate& cert, const BinStr& der,
                            PathSigned& parts, BinStr& err);
  int rootIsAnchor(bool& trusted, const char* method);
  void fail(int detailed, int text);
  void failText(int detailed, const BinStr& text);
  int checkName(int form, const BinStr& value, int outsideCode, int insideCode, int outsideText, int insideText,
                const char* what);

  uint8_t m_ucOption = 0;
  time_t m_tValidationTime = 0;
  int m_nMode = 0;
  int m_nCertCount = 0;
  int m_nCertKind = 0;
  int m_nIndex = 0;
  int explicit_policy = 0;
  int policy_mapping = 0;
  int max_path_length = 0;
  int inhibit_anyPolicy = 0;
  int m_nResultCode = 0;
  BinStr m_bsResultMessage;
  NameSet m_Permitted[kForms];
  NameSet m_Excluded[kForms];
  std::unique_ptr<ASN1Set> m_pTrustAnchor;
  std::unique_ptr<PValidPolicyTree> m_pValid_policy_tree;
  std::unique_ptr<RRDNSequence> m_pWorking_issuer_name;
  BinStr m_bsWorkingPublicKey;
  std::unique_ptr<PathCertInfo[]> m_pCertInfo;
  std::vector<std::shared_ptr<RCertificate>> m_decoded;  // per position, decoded on first use
  std::vector<signed char> m_selfIssued;                 // per position; -1 not yet known
  std::vector<std::shared_ptr<PathExtensions>> m_extensions;  // per position, read on first use
  std::vector<std::shared_ptr<PathSigned>> m_signed;          // per position
  PathMemo* m_pMemo = nullptr;
  PathCertInfo m_emptyInfo;
};
