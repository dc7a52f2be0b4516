/*
 * Wraps a content-encryption key under a key-encryption key, and unwraps it, with Triple-DES or
 * RC2 in two CBC passes. Wrapping appends a checksum to the key, encrypts under a random IV, puts
 * that IV in front, reverses all octets and encrypts again under a fixed IV; unwrapping runs these
 * steps backwards and then tests the checksum. Both passes use the same m_bsKEK, so setKEK must
 * come before a wrap or unwrap. The failure codes are numbered separately in each operation, and
 * the output is assigned only after every step has succeeded.
 */
#include "src/ASN1Pkix/keywrap/PKEKAlgorithm.h"

#include "src/QKCrypto/QKEncrypt.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKRandom.h"

namespace {

constexpr const char* kCls = "PKEKAlgorithm";
// Sixteen hex digits, giving the 8 octets of one block. Wrapping and unwrapping must share this
// value, or the outer pass cannot be undone.
constexpr const char* kFixedIv = "4ADDA22C79E82105";
constexpr int kModeCbc = QKCrypto::mode_CBC();
// With no padding the ciphertext is as long as its input, so each input must be whole 8-octet
// blocks. The length arithmetic below depends on this.
constexpr int kNoPadding = QKCrypto::padding_NONE();
constexpr int kBlock = 8;
constexpr int kTripleDes = QKCrypto::algId_3DES();
constexpr int kCekLen = 24;

BinStr fixedIv() { return BinStr(kFixedIv).fromHex(); }

// Reverses single octets, not blocks: 01 02 03 becomes 03 02 01. Applying it twice restores the
// input, so both directions use it.
BinStr reversed(const BinStr& s) {
  BinStr r(s);
  const int n = s.getLength();
  for (int i = 0; i < n; ++i) r.setAt(i, s.data()[n - 1 - i]);
  return r;
}

BinStr slice(const BinStr& s, int from, int n) { return BinStr(s.data() + from, n); }

// Keeps the upper seven bits and sets the lowest so that the count of one bits is odd: 00 becomes
// 01, and 03 becomes 02.
unsigned char oddParity(unsigned char b) {
  unsigned char high = b & 0xFE;
  int ones = 0;
  for (int k = 1; k < 8; ++k) ones += (high >> k) & 1;
  return static_cast<unsigned char>(high | ((ones & 1) ? 0 : 1));
}

}  // namespace

void PKEKAlgorithm::setKEK(const BinStr& kek) { m_bsKEK = kek; }

// Appends to out without clearing it, so the caller passes an empty string. At most 24 octets are
// taken, fewer when the key is shorter.
void PKEKAlgorithm::setOddParity(const BinStr& key, BinStr& out) {
  for (int i = 0; i < kCekLen && i < key.getLength(); ++i) out += static_cast<char>(oddParity(key.data()[i]));
}

// Returns 1 at the first octet that parity adjustment would change, or that cannot be read.
int PKEKAlgorithm::checkOddParity(const BinStr& key) {
  for (int i = 0; i < kCekLen; ++i) {
    unsigned char b = 0;
    if (key.getAt(i, &b) != 0 || oddParity(b) != b) return 1;
  }
  return 0;
}

// The checksum is the first 8 of SHA-1's 20 octets. The caller supplies the failure code because
// this step has a different number in each operation.
int PKEKAlgorithm::checksum(const char* method, const BinStr& data, BinStr& icv, int code) {
  QKHash hash;
  BinStr digest;
  if (hash.DigestData(QKCrypto::algId_SHA1(), data, digest, 1) != 0) {
    return ZD_FAIL(kCls, method, "hash.DigestData()", code, hash.getErrorMsg());
  }
  icv = slice(digest, 0, kBlock);
  return 0;
}

int PKEKAlgorithm::needKEK(const char* method, int code) {
  if (!m_bsKEK.isEmpty()) return 0;
  return ZD_FAIL(kCls, method, "m_bsKEK", code, "The key-encryption key is not set.");
}

// A range test: it relies on the RC2 identifiers being numbered in one run from the 40-bit to the
// 256-bit one.
int PKEKAlgorithm::checkRC2(const char* method, int rc2) {
  if (rc2 >= QKCrypto::algId_RC2_40() && rc2 <= QKCrypto::algId_RC2_256()) return 0;
  return ZD_FAIL(kCls, method, "nAlgorithm", 1, zd::format("The algorithm(%d) does not supported.", rc2));
}

// The IV goes in front of temp1, so after the reversal it is encrypted last, and the result is 8
// octets longer than temp1.
int PKEKAlgorithm::secondPass(const char* method, int cipher, const BinStr& iv, const BinStr& temp1, BinStr& out,
                              int code) {
  BinStr temp2(iv);
  temp2 += temp1;
  QKEncrypt enc;
  BinStr result;
  if (enc.EncryptData(cipher, kModeCbc, m_bsKEK, fixedIv(), reversed(temp2), result, kNoPadding) != 0) {
    return ZD_FAIL(kCls, method, "encrypt", code, enc.getErrorMsg());
  }
  out = result;
  return 0;
}

// Undoes secondPass: decrypt, reverse, then split off the leading 8 octets as the IV. Callers
// check the length first, since the split needs at least one block.
int PKEKAlgorithm::firstUndo(const char* method, int cipher, const BinStr& wrapped, BinStr& iv, BinStr& temp1,
                             int code) {
  QKEncrypt enc;
  BinStr temp3;
  if (enc.DecryptData(cipher, kModeCbc, m_bsKEK, fixedIv(), wrapped, temp3, kNoPadding) != 0) {
    return ZD_FAIL(kCls, method, "decrypt", code, enc.getErrorMsg());
  }
  const BinStr temp2 = reversed(temp3);
  iv = slice(temp2, 0, kBlock);
  temp1 = slice(temp2, kBlock, temp2.getLength() - kBlock);
  return 0;
}

// ---- Triple-DES (RFC 3217 3.1, 3.2)

int PKEKAlgorithm::wrapTripleDESKey(const BinStr& cek, BinStr& out) {
  const char* m = "wrapTripleDESKey";
  if (const int code = needKEK(m, 5)) return code;
  if (cek.getLength() != kCekLen) {
    return ZD_FAIL(kCls, m, "bsTBEKey", 1, "bsTBEKey is not 24.");
  }
  BinStr cekIcv;
  // Parity is set before the checksum is taken, so the checksum covers the adjusted key. An
  // unwrapped key can therefore differ from the given one in the lowest bit of each octet.
  setOddParity(cek, cekIcv);
  BinStr icv;
  if (const int code = checksum(m, cekIcv, icv, 2)) return code;
  cekIcv += icv;
  QKRandom random;
  BinStr iv;
  if (random.GenerateRandom(QKCrypto::algId_RANDOM(), kBlock, iv) != 0) {
    return ZD_FAIL(kCls, m, "random.GenerateRandom", 3, random.getErrorMsg());
  }
  QKEncrypt enc;
  BinStr temp1;
  if (enc.EncryptData(kTripleDes, kModeCbc, m_bsKEK, iv, cekIcv, temp1, kNoPadding) != 0) {
    return ZD_FAIL(kCls, m, "encrypt", 3, enc.getErrorMsg());
  }
  return secondPass(m, kTripleDes, iv, temp1, out, 4);
}

int PKEKAlgorithm::unwrapTripleDESKey(const BinStr& wrapped, BinStr& out) {
  const char* m = "unwrapTripleDESKey";
  // 40 is 8 octets of IV, 24 of key and 8 of checksum.
  if (wrapped.getLength() != 40) {
    return ZD_FAIL(kCls, m, "bsTBDKey", 1, "Encrypted Key length is not 40.");
  }
  if (const int code = needKEK(m, 6)) return code;
  BinStr iv, temp1;
  if (const int code = firstUndo(m, kTripleDes, wrapped, iv, temp1, 2)) return code;
  QKEncrypt enc;
  BinStr cekIcv;
  if (enc.DecryptData(kTripleDes, kModeCbc, m_bsKEK, iv, temp1, cekIcv, kNoPadding) != 0) {
    return ZD_FAIL(kCls, m, "decrypt", 2, enc.getErrorMsg());
  }
  const BinStr cek = slice(cekIcv, 0, kCekLen);
  BinStr icv;
  if (const int code = checksum(m, cek, icv, 3)) return code;
  if (!QKCrypto::sameKey(icv, slice(cekIcv, kCekLen, cekIcv.getLength() - kCekLen))) {
    return ZD_FAIL(kCls, m, "bsIcv", 4, "Checksum is different.");
  }
  if (checkOddParity(cek) != 0) {
    return ZD_FAIL(kCls, m, "bsCek", 5, "Odd parity is incorrect.");
  }
  out = cek;
  return 0;
}

// ---- RC2 (RFC 3217 4.1, 4.2)

int PKEKAlgorithm::wrapRC2Key(const BinStr& cek, int rc2, BinStr& out) {
  const char* m = "wrapRC2Key";
  if (const int code = checkRC2(m, rc2)) return code;
  if (const int code = needKEK(m, 5)) return code;
  // The length is stored in a single octet, which holds no more than 255.
  if (cek.getLength() > 255) {
    return ZD_FAIL(kCls, m, "bsTBEKey", 6, "bsTBEKey is longer than 255.");
  }
  BinStr lcekpad;
  lcekpad += static_cast<char>(cek.getLength());
  lcekpad += cek;
  QKRandom random;
  // The outer remainder turns a pad of 8 into 0. A 16-octet key makes 17 octets with its length
  // and gets 7 of padding; a 7-octet key makes 8 and gets none.
  const int pad = (kBlock - lcekpad.getLength() % kBlock) % kBlock;
  BinStr padding, iv;
  if ((pad > 0 && random.GenerateRandom(QKCrypto::algId_RANDOM(), pad, padding) != 0) ||
      random.GenerateRandom(QKCrypto::algId_RANDOM(), kBlock, iv) != 0) {
    return ZD_FAIL(kCls, m, "random.GenerateRandom", 3, random.getErrorMsg());
  }
  // Padding must be added before the checksum, which covers the length octet, key and padding
  // together.
  lcekpad += padding;
  BinStr icv;
  if (const int code = checksum(m, lcekpad, icv, 2)) return code;
  lcekpad += icv;
  QKEncrypt enc;
  BinStr temp1;
  if (enc.EncryptData(rc2, kModeCbc, m_bsKEK, iv, lcekpad, temp1, kNoPadding) != 0) {
    return ZD_FAIL(kCls, m, "encrypt", 3, enc.getErrorMsg());
  }
  return secondPass(m, rc2, iv, temp1, out, 4);
}

int PKEKAlgorithm::unwrapRC2Key(const BinStr& wrapped, int rc2, BinStr& out) {
  const char* m = "unwrapRC2Key";
  if (wrapped.getLength() % kBlock != 0) {
    return ZD_FAIL(kCls, m, "bsTBDKey", 1, "Wrapped content-encryption key is not multiple of 8 octets.");
  }
  // IV, one block holding at least the length octet, and the checksum.
  if (wrapped.getLength() < 3 * kBlock) {
    return ZD_FAIL(kCls, m, "bsTBDKey", 1, "Wrapped content-encryption key is shorter than 24 octets.");
  }
  if (const int code = checkRC2(m, rc2)) return code;
  if (const int code = needKEK(m, 7)) return code;
  BinStr iv, temp1;
  if (const int code = firstUndo(m, rc2, wrapped, iv, temp1, 2)) return code;
  QKEncrypt enc;
  BinStr lcekpadIcv;
  if (enc.DecryptData(rc2, kModeCbc, m_bsKEK, iv, temp1, lcekpadIcv, kNoPadding) != 0) {
    return ZD_FAIL(kCls, m, "decrypt", 3, "Data decryption failed.");
  }
  // n counts the length octet, key and padding. For 40 wrapped octets, 32 remain after the IV is
  // removed, and n is 24.
  const int n = lcekpadIcv.getLength() - kBlock;
  const BinStr lcekpad = slice(lcekpadIcv, 0, n);
  BinStr icv;
  if (const int code = checksum(m, lcekpad, icv, 4)) return code;
  if (!QKCrypto::sameKey(icv, slice(lcekpadIcv, n, kBlock))) {
    return ZD_FAIL(kCls, m, "ICV", 5, "Checksum is different.");
  }
  const int length = lcekpad.data()[0];
  // This must precede the slice below, which would otherwise read past the data. With n at 24, the
  // length may be at most 23.
  if (length > n - 1) {
    return ZD_FAIL(kCls, m, "bsLeckpad", 8,
                   zd::format("The key length octet(%d) is larger than the data(%d).", length, n - 1));
  }
  // Wrapping never adds more than 7 octets of padding. With n at 24, a length of 16 leaves 7 and
  // passes, while 15 leaves 8 and is refused.
  if (n - length - 1 > 7) {
    return ZD_FAIL(kCls, m, "bsLeckpad", 6, "PAD length is more than 7.");
  }
  out = slice(lcekpad, 1, length);
  return 0;
}
