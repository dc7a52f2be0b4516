// Makes CMS and PKCS#7 SignedData: one signer per object, its signed
// attributes built here and put into DER SET OF order, the signer's and
// CA certificates, embedded or detached content or a digest computed
// elsewhere.  The same class adds a signer to an existing message, signs
// in two steps for keys that sign outside the library (getTBSData, then
// composeSignedData with the signature value), and attaches a time-stamp
// token to one signer of a finished message.
//
// Use: create on the stack, set options, content and attribute choices,
// then addSignerCert (or getTBSData + composeSignedData), makeSignedData,
// destroy.  Every method returns 0 or the code of its failing step with the
// trail in getErrorMessage(); nothing is rolled back after a failure.
#pragma once
#include <ctime>
#include <memory>

#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/cms/RSignedData.h"

class KeyMemo;

class PSignedData : public PObject {
 public:
  // setOption bits.
  enum : uint8_t { kPkcs7 = 1, kDetached = 2, kContentInfo = 4 };
  // Content flags.
  enum : uint8_t { kNonDataContent = 2, kDigestGiven = 8 };
  // Attribute flags.
  enum : uint8_t { kAttrBasic = 1, kAttrSigningTime = 2, kAttrSigningCert = 4 };
  // Codes the callers single out.
  enum : int { kKeyUndecodable = 4108, kNotSignedData = 4110 };

  PSignedData();
  ~PSignedData() override;
  PSignedData(const PSignedData&) = delete;
  PSignedData& operator=(const PSignedData&) = delete;

  void setOption(uint8_t bits) { m_ucOption = static_cast<uint8_t>(m_ucOption | bits); }
  // A null type or id-data keeps id-data; any other type asks for signed
  // attributes.
  int setContent(const BinStr& content, const char* contentType);
  // The same, content taken as it stands: a view of a caller's bytes stays
  // a view, so those bytes must outlive this object.
  int setContent(BinStr&& content, const char* contentType);
  // Detached signing of content hashed elsewhere (hashAlg 0: SHA-1).
  int setMessageDigest(const BinStr& digest, int hashAlg);
  // t null or *t 0: the time of the first attribute build.
  void setSigningTime(const time_t* t);
  void setSigningCertificateAttr() { m_ucAttrFlags = static_cast<uint8_t>(m_ucAttrFlags | kAttrBasic | kAttrSigningCert); }
  // Loads a SignedData (bare or in a ContentInfo) to which addSignerCert
  // adds one more signer; content is used for a detached message.
  int setSignedData(const BinStr& der, const BinStr* content);

  // The keys addSignerCert decodes are taken from and kept in memo (may be
  // null: decoded on every call); it must outlive this object.
  void setKeyMemo(KeyMemo* memo) { m_pKeyMemo = memo; }
  // privateKeyInfo: the decrypted PKCS#8 PrivateKeyInfo (hashAlg 0: SHA-1).
  int addSignerCert(const BinStr& certDER, const BinStr& privateKeyInfoDER, int hashAlg);
  // A SEQUENCE OF Certificate; certificates already carried are skipped.
  int addCaPubs(const BinStr& caPubsDER);
  int makeSignedData(BinStr& out);

  // Two-step signing: the bytes the external signer signs (the attribute
  // SET, first octet 0x31, or the content itself without attributes) ...
  int getTBSData(const BinStr& signerCertDER, BinStr& tbs, int hashAlg);
  // ... and the message from the signature value over them.  Called again
  // (another signature value over the same bytes), it replaces the signer
  // that the previous call added.
  int composeSignedData(const BinStr& signature, BinStr& out);

  // Adds the token as the timeStampToken unsigned attribute of signer
  // signerIndex (zero-based); the message is in the result, the code in
  // the status.  Used alone on a fresh object.
  BinStr& setTimeStampToken(const BinStr& signedDataDER, int signerIndex, const BinStr& token);

  // Internal steps, public for the two-step callers and the tests.
  int addAlgToDigestAlgorithmIdentifiers(const BinStr& digestOID);
  int makeSignedAttrs(BinStr digest, BinStr& out);
  int addSignerInfo(const BinStr& certDER, const BinStr& privateKeyInfoDER);
  // tbsCert is read, not kept (its getters decode in place).
  int addSignerInfo(RTBSCertificate& tbsCert, const BinStr& signature);
  int getPureSigendData(const BinStr& der, BinStr& out);
  // DER SET OF order of attributes: whole encodings compared as octet
  // strings, the shorter one padded with zero octets; equal ones keep their
  // order.
  int BER2DER(const RAttributes& in, RAttributes& out);

  uint8_t getOption() const { return m_ucOption; }
  time_t getSigningTime() const { return m_tSigningTime; }

 private:
  int hashAlgorithm() const { return m_nHashAlg == 0 ? 5 : m_nHashAlg; }
  RCertificateSet* certSet(const char* method, int createCode);
  int appendCertificate(const char* method, const BinStr& certDER, int wrapCode, int createCode, int appendCode);
  int wrapInContentInfo(const char* method, BinStr& out, int typeCode, int encodeCode);

  std::unique_ptr<RCertificateSet> m_pCertSet;
  std::unique_ptr<RDigestAlgorithmIdentifiers> m_pDigestAlgID;
  std::unique_ptr<RSignerInfos> m_pSignerInfos;
  std::unique_ptr<RAttributes> m_pAttributes;
  std::unique_ptr<RSignedData> m_pSignedData;
  // What the first composeSignedData found, restored by a later one.
  std::unique_ptr<RSignerInfos> m_pComposeSignerInfos;
  std::unique_ptr<RCertificateSet> m_pComposeCertSet;
  bool m_bComposed = false;
  BinStr m_bsContentType;
  BinStr m_bsContent;
  BinStr m_bsSignerCert;
  KeyMemo* m_pKeyMemo = nullptr;
  uint8_t m_ucContentFlags = 0;
  uint8_t m_ucAttrFlags = 0;
  uint8_t m_ucOption = 0;
  int32_t m_nHashAlg = 0;
  time_t m_tSigningTime = 0;
};
