// Everything done with a public key taken from a certificate (X.509 or
// WTLS) or a SubjectPublicKeyInfo: the provider algorithm and key blob,
// signature verification (also in the WAP WTLS form), the issuer test and
// RSA public-key encryption.  Hash numbers are the providers' (0 none,
// which means SHA-1 here, 3 MD5, 5 SHA-1, 6 SHA-256, 9 HAS-160); option 1
// selects RSAES-OAEP.  Every operation returns 0 or the code of its failing
// step with the trail in getErrorMessage(); a verify operation returns 0
// only when the signature verifies.  Outputs are written only on success.
#pragma once
#include <memory>

#include "src/ASN1/PObject.h"

class KeyMemo;
class QKKey;

class PPublicKey : public PObject {
 public:
  // The provider number for the key and hash (an RSA key with a hash gets
  // its signature number, without one its encryption number) and the key
  // blob the provider takes.
  int GetPublicKeyAlgorithm(const BinStr& subjectPublicKeyInfo, int& alg, BinStr& keyBlob, BinStr& keyAlgOid,
                            int hashAlg, int option);
  // The mapping core over the parts of a SubjectPublicKeyInfo.
  int GetPublicKeyAlgorithm(int& alg, const BinStr& keyAlgOid, const BinStr& subjectPublicKey,
                            const BinStr& parametersDer, BinStr& keyBlob, int hashAlg);

  // With a memo (may be null), a key decoded for the same bytes before is
  // taken from it and a key decoded now is kept in it.
  int verifySignature(const BinStr& subjectPublicKeyInfo, const BinStr& data, const BinStr& signature, int hashAlg,
                      KeyMemo* memo = nullptr);
  int verifySignatureWithCert(const BinStr& cert, const BinStr& data, const BinStr& signature, int hashAlg,
                              KeyMemo* memo = nullptr);
  // WTLS form: RSA over the bare digest, EC as r || s of fixed width.
  int verifyWTLSSignature(const BinStr& subjectPublicKeyInfo, const BinStr& data, const BinStr& signature,
                          int hashAlg);
  int verifyWTLSSignatureWithCert(const BinStr& cert, const BinStr& data, const BinStr& signature, int hashAlg);
  // 0 when cert's signature verifies with the issuer's key (a certificate,
  // or a SubjectPublicKeyInfo when issuerIsPublicKeyInfo).  Names are not
  // compared.
  int isIssuerCert(const BinStr& issuer, const BinStr& cert, bool issuerIsPublicKeyInfo);

  // The RSA operations take a memo as the verifications do.
  int encrypt(const BinStr& subjectPublicKeyInfo, const BinStr& in, BinStr& out, int option,
              KeyMemo* memo = nullptr);
  // The RSA public-key operation in the decrypt direction (recovery).
  int decrypt(const BinStr& subjectPublicKeyInfo, const BinStr& in, BinStr& out, KeyMemo* memo = nullptr);
  int encryptWithCert(const BinStr& cert, const BinStr& in, BinStr& out, int option, KeyMemo* memo = nullptr);
  // Key agreement (ECDH, DH) is not offered: always 4.
  int encryptWithCert(const BinStr& cert, const BinStr& ukm, const BinStr& in, BinStr& out, BinStr& originatorKey);
  int decryptWithCert(const BinStr& cert, const BinStr& in, BinStr& out, KeyMemo* memo = nullptr);

  // The SubjectPublicKeyInfo DER of an X.509 or a WTLS certificate.
  int getPublicKeyInfoFromCert(const BinStr& cert, BinStr& subjectPublicKeyInfo);

  int getOption() const { return m_nOption; }

 private:
  // verifySignature's steps with the key kept for memoInput (form), when
  // there is one; else the key of subjectPublicKeyInfo, kept in the memo.
  int verifyKept(const BinStr& subjectPublicKeyInfo, const BinStr& data, const BinStr& signature, int hashAlg,
                 KeyMemo* memo, std::shared_ptr<QKKey> kept, int form, const BinStr& memoInput);
  // The RSA public-key operation of encrypt/decrypt(WithCert): the
  // algorithm's failure gives algCode, the provider's providerCode; with
  // the key kept for memoInput (form) when there is one.
  int rsaOperation(const char* method, bool decrypting, const BinStr& subjectPublicKeyInfo, const BinStr& in,
                   BinStr& out, int option, int algCode, int providerCode, KeyMemo* memo, std::shared_ptr<QKKey> kept,
                   int form, const BinStr& memoInput);

  int32_t m_nOption = 0;
};

// Splits public keys and parameters into their numbers (unsigned
// magnitudes).
class PPublicKeyUtil : public PObject {
 public:
  int parseRSAPubKey(const BinStr& rsaPublicKeyDer, BinStr& modulus, BinStr& exponent);
  // The DER of INTEGER y; y without its sign octet.
  int parseKCDSAPubKey(const BinStr& yDer, BinStr& y);
  // Exactly p, q and g.
  int parseKCDSAParam(const BinStr& parametersDer, BinStr& p, BinStr& q, BinStr& g);
};
