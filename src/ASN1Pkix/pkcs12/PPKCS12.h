// The PKCS#12 (PFX) container: the key table that the export fills and the
// import reads back, and the password-based cryptography both share: the
// 16-bit form of the password, the key-derivation function of RFC 7292
// Appendix B.2 over SHA-1, the six pbeWithSHAAnd... algorithms for bags and
// safes, and the HMAC-SHA1 integrity MAC.
//
// Salts are drawn from the random pool (encrypt, makeMac), so the same
// plaintext never gives the same ciphertext twice.  Iteration counts that
// come from a file are refused above kMaxIterations before any work is
// done.  The password and every derived key are wiped when they go.
#pragma once
#include <cstdint>

#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/PObject.h"

namespace zd::pbe {
// Work factors accepted from files: a count above this is refused, so a
// crafted file cannot keep a caller busy for hours.
constexpr int kMaxIterations = 10000000;
}  // namespace zd::pbe

// One entry of the key table.
struct PKCS12Key {
  // The localKeyId attribute's value, as its whole DER TLV (04 04 k 00 00 00
  // for the k-th pair the caller added).
  BinStr m_bsId;
  // The private key as PKCS#8 PrivateKeyInfo DER, in the clear.
  BinStr m_bsKey;
  // X.509 DER (first octet 0x30) or a WTLS certificate (first octet 0x01).
  BinStr m_bsCert;
};

class PPKCS12 : public PObject {
 public:
  static constexpr int kKeyTableSize = 10;
  static constexpr int kDefaultIterations = 2000;
  static constexpr int kDefaultMacIterations = 1024;

  PPKCS12();
  ~PPKCS12() override;
  PPKCS12(const PPKCS12&) = delete;
  PPKCS12& operator=(const PPKCS12&) = delete;

  // A null or empty text leaves the password empty.
  void setPassword(const char* password);
  // Back to the defaults of a new object, the key table and the lists
  // emptied (and wiped); the password stays.
  void reset();

  // Each byte b becomes 00 b, then 00 00 ends it; empty stays empty.
  int asc2uniWithByteString(const BinStr& password, BinStr& out);
  // n bytes of key material for diversifier id (1 key, 2 IV, 3 MAC key).
  int keyGenAsc(const BinStr& password, const BinStr& salt, int id, int iterations, int n, BinStr& out);
  int keyGenUni(const BinStr& uniPassword, const BinStr& salt, uint8_t id, int iterations, int n, BinStr& out);
  // Cipher (QKAlgID), provider mode and key length of a PBE OID (text with
  // blanks); the three are 0 and the result 7 for any other OID.
  int getAlgorithm(const BinStr& oid, int& cipher, int& mode, int& keyLength);
  // salt receives the (random) salt for the PBEParameter.
  int encrypt(const BinStr& oid, const BinStr& password, int iterations, const BinStr& plain, BinStr& cipherText,
              BinStr& salt);
  int decrypt(const BinStr& oid, const BinStr& password, const BinStr& salt, int iterations, const BinStr& cipherText,
              BinStr& plain);
  // macSalt receives the (random) salt for the MacData.
  int makeMac(const BinStr& password, int iterations, const BinStr& data, BinStr& mac, BinStr& macSalt);
  // 0 when mac is the HMAC-SHA1 of data under the password.
  int verifyMac(const BinStr& password, const BinStr& macSalt, int iterations, const BinStr& data,
                const BinStr& mac);

 protected:
  // The owned tables, made on first use.  Null only when memory ran out.
  PKCS12Key* keyTable();
  ASN1Sequence* otherCertList();
  ASN1Sequence* crlList();

  BinStr m_bsPassword;
  uint8_t m_bFirstSafeDone = 0;
  int32_t m_nKeyCount = 0;
  PKCS12Key* m_pPKCS12Key = nullptr;
  ASN1Sequence* m_pASNOtherCert = nullptr;
  ASN1Sequence* m_pASNCrl = nullptr;
  BinStr m_bsCertSafeAlgorithm;
  BinStr m_bsKeyBagAlgorithm;
  int32_t m_nIterationCount = kDefaultIterations;
  int32_t m_nMacIterationCount = kDefaultMacIterations;

 private:
  void setDefaults();
  // Shared by encrypt and decrypt: the row of oid, key and IV.
  int deriveCipher(const char* method, const BinStr& oid, const BinStr& password, const BinStr& salt, int iterations,
                   int& cipher, int& mode, BinStr& key, BinStr& iv);
  int macKey(const char* method, const BinStr& password, const BinStr& macSalt, int iterations, BinStr& key);
};
