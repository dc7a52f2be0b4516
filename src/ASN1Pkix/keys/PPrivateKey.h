// Everything done with a decrypted private key given as a PKCS#8
// PrivateKeyInfo: the provider algorithm and key blob, signing (also in the
// WAP WTLS form), the RSA private-key operation and RSA decryption, and the
// VID random number kept as an attribute of the key.  Hash numbers are the
// providers' (0 none, 3 MD5, 5 SHA-1, 6 SHA-256, 9 HAS-160); option 1
// selects RSAES-OAEP for decryption (with a hash it would mean RSA-PSS,
// which is refused).  Every operation returns 0 or the code of its failing
// step with the trail in getErrorMessage(); outputs are written only on
// success.  Shared codes: 4108 the key does not decode, 4098 a KCDSA key
// needs its certificate or SubjectPublicKeyInfo, 4116 decryption failed,
// 4096 no random number.
#pragma once
#include <memory>

#include "src/ASN1/PObject.h"

class KeyMemo;
class QKKey;

class PPrivateKey : public PObject {
 public:
  enum : int { kKeyUndecodable = 4108, kNeedPublicKey = 4098, kCertUndecodable = 4107, kDecryptFailed = 4116,
               kAbsent = 4096 };

  // certOrPublicKeyInfo (may be null) gives a KCDSA key its y: a
  // certificate when isCert, else a SubjectPublicKeyInfo.  keyAlgOid holds
  // the key's OID as soon as it has been read.
  int GetPrivateKeyAlgorithm(const BinStr& privateKeyInfo, int& alg, BinStr& keyBlob, BinStr& keyAlgOid, int option,
                             int hashAlg, const BinStr* certOrPublicKeyInfo, bool isCert);
  // The signature as the provider makes it: PKCS#1 v1.5 octets, the KCDSA
  // structure or an ECDSA-Sig-Value.
  // With a memo (may be null), a key decoded for the same bytes before is
  // taken from it and a key decoded now is kept in it.
  int genSignature(const BinStr& privateKeyInfo, int hashAlg, const BinStr& data, BinStr& signature,
                   const BinStr* certOrPublicKeyInfo, bool isCert, int option, KeyMemo* memo = nullptr);
  // WTLS form: RSA over the bare digest, EC as r || s of fixed width.
  int genWTLSSignature(const BinStr& privateKeyInfo, int hashAlg, const BinStr& data, BinStr& signature);
  // The RSA private-key operation (PKCS#1 v1.5 type 1 padding).
  // These take a memo as genSignature does.
  int encrypt(const BinStr& privateKeyInfo, const BinStr& in, BinStr& out, KeyMemo* memo = nullptr);
  int decrypt(const BinStr& privateKeyInfo, const BinStr& in, BinStr& out, int option, KeyMemo* memo = nullptr);
  // Key agreement (ECDH, DH) is not offered: always 19.
  int decrypt(const BinStr& privateKeyInfo, const BinStr& originatorKey, const BinStr& ukm, const BinStr& in,
              BinStr& out);

  // The VID random number (attribute 1 2 410 200004 10 1 1 3, a BIT
  // STRING).  Unless keep, privateKeyInfo is rewritten without it.
  int getRandomNumber(BinStr& privateKeyInfo, BinStr& randomNumber, bool keep);
  // Sets (or replaces) it as the last attribute.
  int setRandomNumber(BinStr& privateKeyInfo, const BinStr& randomNumber);

 private:
  // The key of the private-key RSA operations: 0 (kept, or alg and blob),
  // -1 for a key that is not RSA, or the code reported for method.
  int rsaKey(const char* method, const BinStr& privateKeyInfo, int option, KeyMemo* memo,
             std::shared_ptr<QKKey>& kept, int& alg, BinStr& blob);
};

// Learns a key's algorithm before it is written to a token.
class PPrivateKeyUtil : public PObject {
 public:
  int parsePriKeyInfo(const BinStr& privateKeyInfo);
  // The key algorithm's OID text and parameters DER; always 0.
  int getPrivateKeyAlgorithm(BinStr& keyAlgOid, BinStr& parameters);
  const BinStr& getPrivateKey() const { return m_bsPrivateKey; }

 private:
  BinStr m_bsAlgOid;
  BinStr m_bsParameters;
  BinStr m_bsPrivateKey;  // secret
};
