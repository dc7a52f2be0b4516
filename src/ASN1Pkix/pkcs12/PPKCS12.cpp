/*
 * Turns a password into keys, IVs and MAC keys, and uses them to encrypt, decrypt and authenticate
 * PKCS#12 content. encrypt and decrypt go through deriveCipher, which finds the cipher for an OID
 * and derives key and IV; makeMac and verifyMac go through macKey; both paths end in keyGenUni.
 * Results are built in locals and handed out after the last step succeeds. A failure returns a
 * nonzero code and leaves its text in m_bsErrorText, which outer methods wrap into their own
 * report. The key table and the two lists are created on first use and owned by the object.
 */
#include "src/ASN1Pkix/pkcs12/PPKCS12.h"

#include <cstring>
#include <new>

#include "platform/platform.h"
#include "src/QKCrypto/QKEncrypt.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKMac.h"
#include "src/QKCrypto/QKRandom.h"

namespace {

constexpr const char* kCls = "PPKCS12";
constexpr int kHashLen = 20;   // SHA-1: u of RFC 7292 B.2
constexpr int kBlockLen = 64;  // v
// Triple DES and RC2 both work on 8-byte blocks, so one IV length serves the CBC rows of kPbe.
constexpr int kIvLen = 8;
constexpr int kSaltLen = 8;
constexpr int kMacSaltLen = 20;
constexpr int kModeCbc = QKCrypto::mode_CBC();
// A marker for the table, not a mode the engine is given: deriveCipher replaces it before any
// cipher runs.
constexpr int kModeStream = 0;
constexpr int kPkcs5Padding = QKCrypto::padding_PKCS5();

// By the rows of kPbe, certificates default to 40-bit RC2 and keys to three-key triple DES. An
// import can overwrite both members; reset() restores them.
const char* const kDefaultCertSafeAlgorithm = "1 2 840 113549 1 12 1 6";
const char* const kDefaultKeyBagAlgorithm = "1 2 840 113549 1 12 1 3";

// keyLength counts bytes: 5 stands for a 40-bit key, 24 for three DES keys.
struct PbeRow {
  const char* oid;
  int cipher;
  int mode;
  int keyLength;
};

// pkcs-12PbeIds of RFC 7292 Appendix C.
constexpr PbeRow kPbe[] = {
    {"1 2 840 113549 1 12 1 1", 28, kModeStream, 16},  // pbeWithSHAAnd128BitRC4
    {"1 2 840 113549 1 12 1 2", 28, kModeStream, 5},   // pbeWithSHAAnd40BitRC4
    {"1 2 840 113549 1 12 1 3", 16, kModeCbc, 24},     // pbeWithSHAAnd3-KeyTripleDES-CBC
    {"1 2 840 113549 1 12 1 4", 15, kModeCbc, 16},     // pbeWithSHAAnd2-KeyTripleDES-CBC
    {"1 2 840 113549 1 12 1 5", 25, kModeCbc, 16},     // pbeWithSHAAnd128BitRC2-CBC
    {"1 2 840 113549 1 12 1 6", 23, kModeCbc, 5},      // pbewithSHAAnd40BitRC2-CBC
};

// s repeated to fill whole 64-octet blocks (nothing for an empty s).
void appendFilled(BinStr& to, const BinStr& s) {
  const int n = s.getLength();
  if (n == 0) return;
  // Rounds up to a multiple of 64, cutting the last copy short. An 8-byte salt gives 64 bytes,
  // eight copies; a 20-byte salt gives 64, three copies and its first 4 bytes; a 66-byte password
  // gives 128, one copy and 62 bytes.
  const int total = (n + kBlockLen - 1) / kBlockLen * kBlockLen;
  for (int done = 0; done < total; done += n) {
    const int take = total - done < n ? total - done : n;
    to += BinStr(s.data(), take);
  }
}

}  // namespace

PPKCS12::PPKCS12() { setDefaults(); }

PPKCS12::~PPKCS12() {
  // Any of the three may still be null, which delete accepts. The key table comes from new[] in
  // keyTable(), hence delete[].
  delete m_pASNOtherCert;
  delete m_pASNCrl;
  delete[] m_pPKCS12Key;
}

void PPKCS12::setDefaults() {
  m_bsCertSafeAlgorithm = kDefaultCertSafeAlgorithm;
  m_bsKeyBagAlgorithm = kDefaultKeyBagAlgorithm;
  m_nIterationCount = kDefaultIterations;
  m_nMacIterationCount = kDefaultMacIterations;
}

void PPKCS12::setPassword(const char* password) {
  // Cleared first, so that a null or empty text also removes an earlier password.
  m_bsPassword.clear();
  if (password && *password) m_bsPassword.setData(password, static_cast<int>(std::strlen(password)));
}

void PPKCS12::reset() {
  setDefaults();
  m_nKeyCount = 0;
  m_bFirstSafeDone = 0;
  if (m_pASNOtherCert) m_pASNOtherCert->clear();
  if (m_pASNCrl) m_pASNCrl->clear();
  if (m_pPKCS12Key) {
    // Goes over the whole table, since m_nKeyCount is already zero here. The table and lists stay
    // allocated, so their pointers remain non-null for later null checks.
    for (int i = 0; i < kKeyTableSize; ++i) {
      m_pPKCS12Key[i].m_bsId.clear();
      m_pPKCS12Key[i].m_bsKey.clear();
      m_pPKCS12Key[i].m_bsCert.clear();
    }
  }
}

PKCS12Key* PPKCS12::keyTable() {
  if (!m_pPKCS12Key) m_pPKCS12Key = new (std::nothrow) PKCS12Key[kKeyTableSize];
  return m_pPKCS12Key;
}

ASN1Sequence* PPKCS12::otherCertList() {
  if (!m_pASNOtherCert) m_pASNOtherCert = new (std::nothrow) ASN1Sequence;
  return m_pASNOtherCert;
}

ASN1Sequence* PPKCS12::crlList() {
  if (!m_pASNCrl) m_pASNCrl = new (std::nothrow) ASN1Sequence;
  return m_pASNCrl;
}

// ---- Password and key derivation ----

int PPKCS12::asc2uniWithByteString(const BinStr& password, BinStr& out) {
  const int n = password.getLength();
  // No terminator is added here: two zero bytes would be filled to a 64-byte block by keyGenUni
  // and give a different key than no password block at all.
  if (n == 0) {
    out.clear();
    return 0;
  }
  BinStr uni;
  if (uni.reserve(2 * n + 2) != 0) {
    return ZD_FAIL(kCls, "asc2uniWithByteString", "ucUni", 1, "new failed.");
  }
  // For "ab" the result is 00 61 00 62 00 00. Bytes are widened one by one, so a multibyte
  // character becomes several 16-bit units.
  for (int i = 0; i < n; ++i) {
    uni += '\0';
    uni += static_cast<char>(password.data()[i]);
  }
  uni += '\0';
  uni += '\0';
  if (uni.getStatus() != 0) {
    return ZD_FAIL(kCls, "asc2uniWithByteString", "ucUni", 1, "new failed.");
  }
  out = uni;
  return 0;
}

int PPKCS12::keyGenAsc(const BinStr& password, const BinStr& salt, int id, int iterations, int n, BinStr& out) {
  BinStr uni;
  if (password.getLength() > 0 && asc2uniWithByteString(password, uni) != 0) {
    return ZD_FAIL(kCls, "keyGenAsc", "this", 1, m_bsErrorText);
  }
  // Any failure code becomes 1 here; the reason stays in m_bsErrorText.
  return keyGenUni(uni, salt, static_cast<uint8_t>(id), iterations, n, out) == 0 ? 0 : 1;
}

int PPKCS12::keyGenUni(const BinStr& uniPassword, const BinStr& salt, uint8_t id, int iterations, int n, BinStr& out) {
  if (iterations > zd::pbe::kMaxIterations) {
    return ZD_FAIL(kCls, "keyGenUni", "iterations", 1,
                   zd::format("The iteration count(%d) is too large.", iterations));
  }
  if (n < 0) {
    return ZD_FAIL(kCls, "keyGenUni", "n", 1, zd::format("The key length(%d) is wrong.", n));
  }
  unsigned char d[kBlockLen];
  // D is 64 copies of id. It is what makes key, IV and MAC key differ under the same password,
  // salt and count.
  std::memset(d, id, sizeof d);

  // D followed by I (= S || P); the hash input of every round.
  BinStr input(d, kBlockLen);
  appendFilled(input, salt);
  appendFilled(input, uniPassword);
  if (input.getStatus() != 0) {
    return ZD_FAIL(kCls, "keyGenUni", "I", 1, "new failed.");
  }
  // A multiple of 64, because appendFilled adds whole blocks; the block loop below relies on it.
  const int iLen = input.getLength() - kBlockLen;

  BinStr result;
  QKHash hash;
  BinStr a;
  // One round yields 20 bytes. A 24-byte key takes (24 + 19) / 20 = 2 rounds, of whose 40 bytes
  // the first 24 are kept; lengths 5, 8, 16 and 20 take one.
  const int rounds = (n + kHashLen - 1) / kHashLen;
  for (int r = 0; r < rounds; ++r) {
    if (hash.DigestData(QKCrypto::algId_SHA1(), input, a, iterations) != 0) {
      return ZD_FAIL(kCls, "keyGenUni", "hash.DigestData()", 1, hash.getErrorMsg());
    }
    result += a;
    if (r + 1 == rounds) break;
    // Ij := (Ij + B + 1) mod 2^512 for every block of I, B = A repeated.
    unsigned char b[kBlockLen];
    // The 20 bytes of A fill B three times, and its first 4 bytes fill positions 60 to 63.
    for (int k = 0; k < kBlockLen; ++k) b[k] = a.data()[k % kHashLen];
    for (int off = kBlockLen; off < kBlockLen + iLen; off += kBlockLen) {
      // Starting the carry at 1 supplies the "+ 1". Bytes are added from the last to the first, as
      // big-endian numbers: FF + 01 + 1 = 0x101 stores 01 and carries 1. The carry left after byte
      // 0 is dropped, which is the mod 2^512. off starts past D, which stays unchanged.
      unsigned carry = 1;
      for (int k = kBlockLen - 1; k >= 0; --k) {
        unsigned char v = 0;
        input.getAt(off + k, &v);
        const unsigned sum = v + b[k] + carry;
        input.setAt(off + k, static_cast<unsigned char>(sum));
        carry = sum >> 8;
      }
    }
    // b is a plain array holding derived material, so it has to be wiped by hand.
    zd::secureWipe(b, sizeof b);
  }
  if (result.getStatus() != 0) {
    return ZD_FAIL(kCls, "keyGenUni", "out", 1, "new failed.");
  }
  out.setData(result.data(), n);
  return 0;
}

// ---- PBE algorithms ----

int PPKCS12::getAlgorithm(const BinStr& oid, int& cipher, int& mode, int& keyLength) {
  cipher = mode = keyLength = 0;
  for (const PbeRow& row : kPbe) {
    // The match is on the exact text with blanks; a dotted OID would not be found.
    if (oid == row.oid) {
      cipher = row.cipher;
      mode = row.mode;
      keyLength = row.keyLength;
      return 0;
    }
  }
  return ZD_FAIL(kCls, "getAlgorithm", "bsAlgorithm", 7,
                 zd::format("The bsAlgorithm(%s) is not supported.", oid.c_str()));
}

int PPKCS12::deriveCipher(const char* method, const BinStr& oid, const BinStr& password, const BinStr& salt,
                          int iterations, int& cipher, int& mode, BinStr& key, BinStr& iv) {
  int keyLength = 0;
  // Codes 1 to 3 come from this method. encrypt adds 4 and 5, decrypt adds 4122, so the code alone
  // tells which step failed.
  if (getAlgorithm(oid, cipher, mode, keyLength) != 0) {
    return ZD_FAIL(kCls, method, "getAlgorithm", 1, zd::format("bsAlgorithm(%s) is unknown algorithm.", oid.c_str()));
  }
  if (keyGenAsc(password, salt, 1, iterations, keyLength, key) != 0) {
    return ZD_FAIL(kCls, method, "this", 2, m_bsErrorText);
  }
  // RC4 is a stream cipher: the engine runs it under the ECB number, with
  // neither IV nor padding (RFC 7292 B.2 derives no IV for it to use).
  if (mode == kModeStream) {
    mode = 3;
    iv.clear();
    return 0;
  }
  // The IV comes from the same password, salt and count under id 2, so it need not be stored
  // beside the ciphertext.
  if (keyGenAsc(password, salt, 2, iterations, kIvLen, iv) != 0) {
    return ZD_FAIL(kCls, method, "this", 3, m_bsErrorText);
  }
  return 0;
}

int PPKCS12::encrypt(const BinStr& oid, const BinStr& password, int iterations, const BinStr& plain,
                     BinStr& cipherText, BinStr& salt) {
  BinStr freshSalt;
  QKRandom random;
  if (random.GenerateRandom(QKCrypto::algId_RANDOM(), kSaltLen, freshSalt) != 0) {
    return ZD_FAIL(kCls, "encrypt", "random.GenerateRandom", 5, random.getErrorMsg());
  }
  int cipher = 0, mode = 0;
  BinStr key, iv;
  if (const int code = deriveCipher("encrypt", oid, password, freshSalt, iterations, cipher, mode, key, iv)) return code;
  QKEncrypt enc;
  BinStr out;
  if (enc.EncryptData(cipher, mode, key, iv, plain, out, kPkcs5Padding) != 0) {
    return ZD_FAIL(kCls, "encrypt", "encrypt->EncryptData", 4, enc.getErrorMsg());
  }
  // Assigned together at the end: the salt belongs to this ciphertext, and without it the key
  // cannot be derived again.
  cipherText = out;
  salt = freshSalt;
  return 0;
}

int PPKCS12::decrypt(const BinStr& oid, const BinStr& password, const BinStr& salt, int iterations,
                     const BinStr& cipherText, BinStr& plain) {
  int cipher = 0, mode = 0;
  BinStr key, iv;
  if (const int code = deriveCipher("decrypt", oid, password, salt, iterations, cipher, mode, key, iv)) return code;
  QKEncrypt enc;
  BinStr out;
  if (enc.DecryptData(cipher, mode, key, iv, cipherText, out, kPkcs5Padding) != 0) {
    // checkMac returns the same code for a MAC that does not match, so a wrong password looks
    // alike to the caller whichever check meets it first.
    return ZD_FAIL(kCls, "decrypt", "encrypt->DecryptData", 4122, enc.getErrorMsg());
  }
  plain = out;
  return 0;
}

// ---- MAC ----

int PPKCS12::macKey(const char* method, const BinStr& password, const BinStr& macSalt, int iterations, BinStr& key) {
  // Id 3 keeps the MAC key apart from the encryption key even if salt and count were equal.
  if (keyGenAsc(password, macSalt, 3, iterations, kHashLen, key) != 0) {
    return ZD_FAIL(kCls, method, "this", 1, m_bsErrorText);
  }
  return 0;
}

int PPKCS12::makeMac(const BinStr& password, int iterations, const BinStr& data, BinStr& mac, BinStr& macSalt) {
  BinStr salt;
  QKRandom random;
  if (random.GenerateRandom(QKCrypto::algId_RANDOM(), kMacSaltLen, salt) != 0) {
    return ZD_FAIL(kCls, "makeMac", "random.GenerateRandom", 3, random.getErrorMsg());
  }
  BinStr key;
  if (const int code = macKey("makeMac", password, salt, iterations, key)) return code;
  QKMac m;
  BinStr out;
  if (m.GenerateMAC(QKCrypto::algId_HMAC_SHA1(), key, data, out) != 0) {
    return ZD_FAIL(kCls, "makeMac", "pMac->GenerateMAC", 2, m.getErrorMsg());
  }
  mac = out;
  macSalt = salt;
  return 0;
}

int PPKCS12::verifyMac(const BinStr& password, const BinStr& macSalt, int iterations, const BinStr& data,
                       const BinStr& mac) {
  BinStr key;
  if (const int code = macKey("verifyMac", password, macSalt, iterations, key)) return code;
  QKMac m;
  if (m.VerifyMAC(QKCrypto::algId_HMAC_SHA1(), key, data, mac) != 0) {
    // Must stay different from macKey's 1: checkMac turns 2 into the wrong-password code and other
    // failures into 35.
    return ZD_FAIL(kCls, "verifyMac", "pMac->VerifyMAC", 2, m.getErrorMsg());
  }
  return 0;
}
