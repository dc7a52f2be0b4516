// PKCS#8 private-key encryption: a PrivateKeyInfo under a password as an
// EncryptedPrivateKeyInfo, and back.
//
// Schemes (setAlgorithm), each with its own derivation of key and IV:
//   3-6    PBES1 (PKCS#5 v1.5): MD5/SHA-1 with DES or 40-bit RC2
//   7-12   the national PBES1-style schemes: SEED, NEAT, ARIA under SHA-1 or
//          HAS-160, the IV a digest of the derived value's tail (8: a fixed IV)
//   13     pbeWithSHAAnd2-KeyTripleDES-CBC (the PKCS#12 derivation)
//   14-27  PBES2 with PBKDF2: DES, triple DES, RC2 (40, 64, 128, 256 bits),
//          SEED (24, the default), NEAT, ARIA, NES
// Reading also takes pbeWithSHAAnd3-KeyTripleDES-CBC, the PBES1 RC2 schemes
// as other tools write them (8-octet key, 64 effective bits), and PBES2 with
// hmacWithSHA1 or hmacWithSHA256.
//
// Salts, and the IV of PBES2, are drawn from the random pool.  Work factors
// from a file are bounded (zd::pbe::kMaxIterations), key and IV lengths
// must fit the cipher.  The password, the derived key and IV and every
// decrypted key are wiped when they go.
//
// getPrivateKeyInfo gives 4109 when the password is wrong, 4106 when the
// input is no EncryptedPrivateKeyInfo.
#pragma once
#include <cstdint>

#include "src/ASN1/PObject.h"

class RAlgorithmIdentifier;

class PPKCS8 : public PObject {
 public:
  static constexpr int kWrongPassword = 4109;
  static constexpr int kNotEncryptedPrivateKeyInfo = 4106;

  PPKCS8();

  void setPassword(const char* password);
  // A number outside the scheme table is recorded and changes nothing else.
  void setAlgorithm(int scheme);
  // Must be a PrivateKeyInfo: else 1 and nothing stored.
  int setPrivateKeyInfo(const BinStr& privateKeyInfo);
  // The stored key under the password and scheme.
  int getPKCS8Data(BinStr& encryptedPrivateKeyInfo);
  int getPrivateKeyInfo(const BinStr& encryptedPrivateKeyInfo, BinStr& privateKeyInfo);

 private:
  int GetAlgorithm(const BinStr& oid, int& scheme);
  int decryptData(const BinStr& encryptedPrivateKeyInfo, BinStr& plain);
  int PBE_Initialize();
  int PBKDF1();
  int PBKDF2();
  int PBKDF2Block(int index, BinStr& block);
  int Encrypt(const BinStr& in, BinStr& out);
  int Decrypt(const BinStr& in, BinStr& out);
  int makeKeyDerivationFunc(RAlgorithmIdentifier& kdf);
  int makeEncryptionScheme(RAlgorithmIdentifier& scheme);
  int parseKeyDerivationFunc(RAlgorithmIdentifier& kdf);
  int parseEncryptionScheme(RAlgorithmIdentifier& scheme);
  // Key and IV lengths that decoded parameters name must fit the scheme.
  int checkDecodedLengths();
  bool isRc2Pbes1() const { return m_nScheme == 4 || m_nScheme == 6; }

  int32_t m_nFlags = 0;
  int32_t m_nScheme = 24;
  int32_t m_nHash = 5;
  int32_t m_nCipher = 17;
  int32_t m_nDerivedLength = 32;  // key material the derivation makes (PBES2: key and IV)
  int32_t m_nIVLength = 16;
  int32_t m_nHashLength = 20;
  int32_t m_nKeyInfo = 0;    // decoded: the RC2 parameter version, or 2 for another PBES2 cipher
  int32_t m_nKeyLength = 0;  // decoded: PBKDF2 keyLength
  BinStr m_bsPassword;
  BinStr m_bsPrivateKeyInfo;
  BinStr m_bsOID;
  BinStr m_bsSalt;
  int32_t m_nIterationCount = 1024;
  BinStr m_bsKey;
  BinStr m_bsIV;
  int32_t m_nFixedIV = 0;
  uint8_t m_ucPKCS12KDF = 0;
  uint8_t m_ucForcePBKDF1 = 0;
  // The PBKDF2 PRF (QKAlgID of its HMAC): SHA-1 unless the parameters name
  // hmacWithSHA256.
  int32_t m_nPrf = 44;
  // Second reading of a PBES1 RC2 key, as RFC 8018 derives it.
  uint8_t m_ucRc2Rfc = 0;
};
