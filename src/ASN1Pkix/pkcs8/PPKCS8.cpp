/*
 * Encrypts a PrivateKeyInfo under a password and reads it back. Both directions share one path: a
 * scheme number picks cipher, lengths and OID from kSchemes, PBE_Initialize derives m_bsKey and
 * m_bsIV, and Encrypt or Decrypt uses them. Writing then wraps the ciphertext with the salt and
 * count it used; reading first parses these into the same members, so the object takes on the
 * scheme and iteration count of what it read. The members are working state, so the order of calls
 * matters, above all for m_bsIV.
 */
#include "src/ASN1Pkix/pkcs8/PPKCS8.h"

#include <cstring>

#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/REncryptedPrivateKeyInfo.h"
#include "src/ASN1Pkix/RPrivateKeyInfo.h"
#include "src/ASN1Pkix/pkcs12/PPKCS12.h"
#include "src/ASN1Pkix/pkcs5/RPBEParameter.h"
#include "src/ASN1Pkix/pkcs5/RPBES2_params.h"
#include "src/ASN1Pkix/pkcs5/RPBKDF2_params.h"
#include "src/ASN1Pkix/pkcs5/RRC2_CBC_Parameter.h"
#include "src/QKCrypto/QKEncrypt.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKMac.h"
#include "src/QKCrypto/QKRandom.h"

namespace {

constexpr const char* kCls = "PPKCS8";
constexpr int kFlagPassword = 1;
constexpr int kFlagKey = 2;
constexpr int kModeCbc = QKCrypto::mode_CBC();
constexpr int kPkcs5Padding = QKCrypto::padding_PKCS5();
constexpr int kSaltLen = 8;
constexpr int kKept = 0;  // the scheme leaves the hash as it was

constexpr const char* kPbes2 = "1 2 840 113549 1 5 13";
constexpr const char* kPbkdf2 = "1 2 840 113549 1 5 12";
constexpr const char* kRc2Cbc = "1 2 840 113549 3 2";
constexpr const char* kRc5Cbc = "1 2 840 113549 3 9";
constexpr const char* kHmacSha1 = "1 2 840 113549 2 7";
constexpr const char* kHmacSha256 = "1 2 840 113549 2 9";
// The IV of scheme 8, as its files have it.
constexpr const char* kFixedIv = "5190374628153046";

enum class Kdf : uint8_t { Pbkdf1, Pbkdf1TailIv, Pkcs12, Pbkdf2 };

// derivedLength has two meanings. Up to scheme 13 it is the key alone; from 14 on it is key plus
// IV, so scheme 16 has 13 = 5 + 8 and scheme 24 has 32 = 16 + 16.
struct Scheme {
  int number;
  int hash;  // QKAlgID, or kKept
  int cipher;
  int derivedLength;
  int ivLength;
  int hashLength;
  const char* oid;
  Kdf kdf;
};

// The numbers are also tested as ranges: above 13 means PBES2, and 3 to 6 means that the IV
// follows the key in the digest. A new row must be numbered to fit. OIDs repeat, as in 8 and 24 or
// in 16 to 19, so an OID alone does not find a row.
constexpr Scheme kSchemes[] = {
    {3, 3, 14, 8, 8, 16, "1 2 840 113549 1 5 3", Kdf::Pbkdf1},  // pbeWithMD5AndDES-CBC
    {4, 3, 23, 5, 8, 16, "1 2 840 113549 1 5 6", Kdf::Pbkdf1},  // pbeWithMD5AndRC2-CBC
    {5, 5, 14, 8, 8, 20, "1 2 840 113549 1 5 10", Kdf::Pbkdf1},  // pbeWithSHA1AndDES-CBC
    {6, 5, 23, 5, 8, 20, "1 2 840 113549 1 5 11", Kdf::Pbkdf1},  // pbeWithSHA1AndRC2-CBC
    {7, 5, 17, 16, 16, 20, "1 2 410 200004 1 15", Kdf::Pbkdf1TailIv},
    {8, 5, 17, 16, 16, 20, "1 2 410 200004 1 4", Kdf::Pbkdf1},
    {9, 5, 18, 16, 16, 20, "1 2 410 100001 1 7", Kdf::Pkcs12},
    {10, 9, 18, 16, 16, 20, "1 2 410 100001 1 8", Kdf::Pbkdf1TailIv},
    {11, 5, 20, 16, 16, 20, "1 2 410 200004 5 100 2 2", Kdf::Pbkdf1TailIv},
    {12, 9, 20, 16, 16, 20, "1 2 410 200004 5 100 2 3", Kdf::Pbkdf1TailIv},
    {13, 5, 15, 16, 8, 20, "1 2 840 113549 1 12 1 4", Kdf::Pkcs12},  // pbeWithSHAAnd2-KeyTripleDES-CBC
    {14, kKept, 14, 16, 8, 20, "1 3 14 3 2 7", Kdf::Pbkdf2},
    {15, kKept, 16, 32, 8, 20, "1 2 840 113549 3 7", Kdf::Pbkdf2},
    {16, kKept, 23, 13, 8, 20, kRc2Cbc, Kdf::Pbkdf2},
    {17, kKept, 24, 16, 8, 20, kRc2Cbc, Kdf::Pbkdf2},
    {18, kKept, 25, 24, 8, 20, kRc2Cbc, Kdf::Pbkdf2},
    {19, kKept, 27, 40, 8, 20, kRc2Cbc, Kdf::Pbkdf2},
    {24, kKept, 17, 32, 16, 20, "1 2 410 200004 1 4", Kdf::Pbkdf2},
    {25, kKept, 18, 32, 16, 20, "1 2 410 100001 1 3", Kdf::Pbkdf2},
    {26, kKept, 20, 32, 16, 20, "1 2 410 100001 1 20", Kdf::Pbkdf2},
    {27, kKept, 19, 64, 32, 20, "1 2 410 100001 1 11", Kdf::Pbkdf2},
};

const Scheme* schemeOf(int number) {
  for (const Scheme& s : kSchemes)
    if (s.number == number) return &s;
  return nullptr;
}

// RC2 parameter versions of RFC 8018 B.2.3 by cipher (QKAlgID).
struct Rc2Version {
  int cipher;
  int version;
  int scheme;
  int keyBytes;
};
// Searched in both directions: reading finds the scheme by version, or by key octets when no
// version was given, and writing finds the version by cipher.
constexpr Rc2Version kRc2Versions[] = {{23, 160, 16, 5}, {24, 120, 17, 8}, {25, 58, 18, 16}, {27, 256, 19, 32}};

// OIDs that name one scheme whatever the parameters say.
struct OidScheme {
  const char* oid;
  int scheme;
  bool pkcs12Kdf;
};
// Several OIDs may lead to one scheme, as five do to 27; writing uses the single OID of the
// kSchemes row. The OIDs whose scheme depends on the parameters, 1 2 410 200004 1 4 and kRc2Cbc,
// are handled in GetAlgorithm instead.
constexpr OidScheme kOidSchemes[] = {
    {"1 2 840 113549 1 5 3", 3, false},       {"1 2 840 113549 1 5 6", 4, false},
    {"1 2 840 113549 1 5 10", 5, false},      {"1 2 840 113549 1 5 11", 6, false},
    {"1 2 410 200004 1 15", 7, false},        {"1 2 410 100001 1 7", 9, false},
    {"1 2 410 100001 1 8", 10, false},        {"1 2 410 100001 1 3", 25, false},
    {"1 2 410 200004 5 100 2 2", 11, false},  {"1 2 410 100001 1 24", 11, false},
    {"1 2 410 200004 5 100 2 3", 12, false},  {"1 2 410 100001 1 26", 12, false},
    {"1 2 410 200004 5 100 2 1", 26, false},  {"1 2 410 100001 1 20", 26, false},
    {"1 2 410 100001 1 11", 27, false},       {"1 2 410 200004 5 100 3 1", 27, false},
    {"1 2 410 100001 1 15", 27, false},       {"1 2 410 100001 1 16", 27, false},
    {"1 2 410 100001 1 17", 27, false},       {"1 2 840 113549 1 12 1 4", 13, false},
    {"1 3 14 3 2 7", 14, false},              {"1 2 840 113549 3 7", 15, false},
    {"1 2 840 113549 1 12 1 3", 15, true},
};

BinStr concat(const BinStr& a, const BinStr& b) {
  BinStr r(a);
  r += b;
  return r;
}

}  // namespace

// The member defaults already describe scheme 24 and only its OID is added here, so a new object
// can write without a call to setAlgorithm.
PPKCS8::PPKCS8() { m_bsOID = "1 2 410 200004 1 4"; }

// Null gives an empty password that still counts as set, since the flag is raised either way. The
// length comes from strlen, so the password ends at its first NUL.
void PPKCS8::setPassword(const char* password) {
  m_bsPassword.clear();
  if (password) m_bsPassword.setData(password, static_cast<int>(std::strlen(password)));
  m_nFlags |= kFlagPassword;
}

void PPKCS8::setAlgorithm(int scheme) {
  m_nScheme = scheme;
  const Scheme* s = schemeOf(scheme);
  if (!s) return;
  // PBES2 rows keep m_nHash because PBKDF2 runs on m_nPrf instead.
  if (s->hash != kKept) m_nHash = s->hash;
  m_nCipher = s->cipher;
  m_nDerivedLength = s->derivedLength;
  m_nIVLength = s->ivLength;
  m_nHashLength = s->hashLength;
  m_bsOID = s->oid;
  // Only scheme 8 has the fixed IV: a PBES2 key read or written after it by
  // the same object takes its IV from its parameters.
  m_nFixedIV = scheme == 8 ? 1 : 0;
}

// Parsing serves only as a check: what is stored and later encrypted is the caller's octets, not a
// re-encoding.
int PPKCS8::setPrivateKeyInfo(const BinStr& privateKeyInfo) {
  RPrivateKeyInfo pki;
  if (pki.fromASN1Object(privateKeyInfo) != 0) {
    return ZD_FAIL(kCls, "setPrivateKeyInfo", "privateKeyInfo", 1, pki.getErrorMessage());
  }
  m_bsPrivateKeyInfo = privateKeyInfo;
  m_nFlags |= kFlagKey;
  return 0;
}

// ---- Scheme of an OID ----

int PPKCS8::GetAlgorithm(const BinStr& oid, int& scheme) {
  // The answer depends on m_nKeyInfo and m_nKeyLength, which must already hold what the parameters
  // said, or 0. The scheme is written only on success. m_ucPKCS12KDF is raised here but not
  // lowered, so the public entry points clear it before they start.
  const char* method = "GetAlgorithm";
  if (oid == "1 2 840 113549 1 5 1") {
    return ZD_FAIL(kCls, method, "bsOID", 1, "The MD2 or DES algorithm does not supported.");
  }
  if (oid == "1 2 840 113549 1 5 4") {
    return ZD_FAIL(kCls, method, "bsOID", 2, "The MD2 or RC2 algorithm does not supported.");
  }
  // SEED: PBES2 when met inside PBES2-params, else the fixed-IV scheme (the
  // ".2" arc with the PKCS#12 derivation).
  if (oid == "1 2 410 200004 1 4" || oid == "1 2 410 200004 1 4 2") {
    // decryptData sets m_nKeyInfo to 0 and parseEncryptionScheme sets it to 2, so the same OID
    // gives 8 at the top level and 24 inside PBES2.
    scheme = m_nKeyInfo == 2 ? 24 : 8;
    if (scheme == 8 && oid == "1 2 410 200004 1 4 2") m_ucPKCS12KDF = 1;
    return 0;
  }
  for (const OidScheme& row : kOidSchemes) {
    if (oid == row.oid) {
      scheme = row.scheme;
      if (row.pkcs12Kdf) m_ucPKCS12KDF = 1;
      return 0;
    }
  }
  if (oid == kRc2Cbc) {
    // A stated version wins over the key length: 58 gives scheme 18. Without one the key length
    // decides, and 16 octets give 18 as well. With neither, four key sizes remain possible and the
    // call fails.
    if (m_nKeyInfo != 0) {
      for (const Rc2Version& v : kRc2Versions) {
        if (v.version == m_nKeyInfo) {
          scheme = v.scheme;
          return 0;
        }
      }
      return ZD_FAIL(kCls, method, "m_nKeyInfo", 25, zd::format("RC2ParameterVersion(%d) does not support.", m_nKeyInfo));
    }
    if (m_nKeyLength == 0) {
      return ZD_FAIL(kCls, method, "m_nKeyInfo & m_nKeyLength", 24, "Key information does not enough.");
    }
    for (const Rc2Version& v : kRc2Versions) {
      if (v.keyBytes == m_nKeyLength) {
        scheme = v.scheme;
        return 0;
      }
    }
    return ZD_FAIL(kCls, method, "m_nKeyLength", 26, zd::format("RC2KeyLength(%d) does not support.", m_nKeyLength));
  }
  if (oid == kRc5Cbc) {
    return ZD_FAIL(kCls, method, "bsOID", 31, "The RC5 algorithm does not supported.");
  }
  return ZD_FAIL(kCls, method, "bsOID", 32, zd::format("bsOID(%s) is unknown OID.", oid.c_str()));
}

// ---- Key and IV ----

int PPKCS8::PBE_Initialize() {
  // The force flag is tested first because it has to override the PKCS#12 choice that scheme 9
  // makes otherwise.
  const bool pbes2 = m_nScheme > 13;
  if (m_ucForcePBKDF1) return pbes2 ? PBKDF2() : PBKDF1();
  if (m_ucPKCS12KDF || m_nScheme == 9 || m_nScheme == 13) {
    PPKCS12 pkcs12;
    BinStr key, iv;
    // PKCS#12 derives each value in a run of its own, told apart by the purpose number: 1 for the
    // key, 2 for the IV. The members change only after both runs succeed.
    if (pkcs12.keyGenAsc(m_bsPassword, m_bsSalt, 1, m_nIterationCount, m_nDerivedLength, key) != 0) {
      return ZD_FAIL(kCls, "PBE_Initialize", "pkcs12", 1, pkcs12.getErrorMessage());
    }
    if (pkcs12.keyGenAsc(m_bsPassword, m_bsSalt, 2, m_nIterationCount, m_nIVLength, iv) != 0) {
      return ZD_FAIL(kCls, "PBE_Initialize", "pkcs12", 2, pkcs12.getErrorMessage());
    }
    m_bsKey = key;
    m_bsIV = iv;
    return 0;
  }
  return pbes2 ? PBKDF2() : PBKDF1();
}

// One iterated digest of password and salt supplies the key material, so the key, and the IV where
// it is cut from the same digest, must fit into it. Scheme 3 has 16 octets: the key is 0 to 7 and
// the IV 8 to 15.
int PPKCS8::PBKDF1() {
  QKHash hash;
  BinStr t;
  if (hash.DigestData(m_nHash, concat(m_bsPassword, m_bsSalt), t, m_nIterationCount) != 0) {
    return ZD_FAIL(kCls, "PBKDF1", "hash.DigestData()", 1, hash.getErrorMsg());
  }
  // Other tools read the PBES1 RC2 schemes as RFC 8018 does: an 8-octet key
  // of 64 effective bits and the IV after it.
  const int keyLen = m_ucRc2Rfc ? 8 : m_nDerivedLength;
  // -1 means that the IV is not cut from this digest. Scheme 4 takes 5 key octets and its IV from
  // 5 to 12; in the RFC 8018 reading the key has 8 octets and the IV lies at 8 to 15.
  int ivAt = -1;
  if (m_nScheme >= 3 && m_nScheme <= 6) ivAt = keyLen;
  if (keyLen > t.getLength() || (ivAt >= 0 && ivAt + m_nIVLength > t.getLength())) {
    return ZD_FAIL(kCls, "PBKDF1", "m_nKeyLength", 2,
                   zd::format("The key length(%d) is longer than the hash(%d).", keyLen, t.getLength()));
  }
  m_bsKey.setData(t.data(), keyLen);
  if (ivAt >= 0) {
    m_bsIV.setData(t.data() + ivAt, m_nIVLength);
  } else if (m_nScheme == 7 || m_nScheme == 9 || m_nScheme == 10 || m_nScheme == 11 || m_nScheme == 12) {
    // The IV is a digest of what the key left of the derived value.
    BinStr tail(t.data() + keyLen, t.getLength() - keyLen), d;
    // In scheme 7 the digest has 20 octets and the key takes 16, so the remaining 4 are hashed
    // once and the first 16 octets of that result become the IV.
    if (hash.DigestData(m_nHash, tail, d, 1) != 0 || d.getLength() < m_nIVLength) {
      return ZD_FAIL(kCls, "PBKDF1", "hash.DigestData()", 1, hash.getErrorMsg());
    }
    m_bsIV.setData(d.data(), m_nIVLength);
  } else {
    // Scheme 8 ends here without an IV; the callers put kFixedIv in after the derivation.
    m_bsIV.clear();
  }
  return 0;
}

int PPKCS8::PBKDF2Block(int index, BinStr& block) {
  // PBKDF2 appends the block index to the salt as four octets, high octet first: index 1 is 00 00
  // 00 01 and 258 is 00 00 01 02. This order must stay, or the keys no longer match those of other
  // implementations.
  const unsigned char be[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                               static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
  QKMac mac;
  if (mac.GenerateMACChain(m_nPrf, m_bsPassword, concat(m_bsSalt, BinStr(be, 4)), m_nIterationCount, block) != 0) {
    return ZD_FAIL(kCls, "PBKDF2Block", "mac.GenerateMACChain()", 1, mac.getErrorMsg());
  }
  return 0;
}

int PPKCS8::PBKDF2() {
  // The key is what comes first; the IV follows it unless the parameters
  // (or the encryption, which draws it) gave one already.
  const int keyLen = m_nDerivedLength - m_nIVLength;
  // An empty m_bsIV is the request to derive one, so callers must clear it or fill it before they
  // come here. An IV left from another key would be taken as given.
  const bool takeIv = m_bsIV.isEmpty();
  const int n = takeIv ? m_nDerivedLength : keyLen;
  if (keyLen <= 0) {
    return ZD_FAIL(kCls, "PBKDF2", "m_nKeyLength", 2, zd::format("The key length(%d) is wrong.", keyLen));
  }
  BinStr out, block;
  // PBKDF2 counts blocks from 1. Scheme 24 with HMAC-SHA1 needs 16 octets when the IV is given,
  // which is one block of 20; without an IV it needs 32, so two blocks are made and the last 8
  // octets go unused.
  for (int i = 1; out.getLength() < n; ++i) {
    if (PBKDF2Block(i, block) != 0) {
      return ZD_FAIL(kCls, "PBKDF2", "this", 1, m_bsErrorText);
    }
    out += block;
  }
  m_bsKey.setData(out.data(), keyLen);
  if (takeIv) m_bsIV.setData(out.data() + keyLen, m_nIVLength);
  return 0;
}

// ---- Cipher ----

int PPKCS8::Encrypt(const BinStr& in, BinStr& out) {
  QKEncrypt enc;
  const int r = enc.EncryptData(m_nCipher, kModeCbc, m_bsKey, m_bsIV, in, out, kPkcs5Padding);
  // The key goes whether or not the cipher succeeded, so PBE_Initialize must run before each call.
  // m_bsIV stays, because makeEncryptionScheme still has to write it out.
  m_bsKey.clear();
  if (r != 0) {
    return ZD_FAIL(kCls, "Encrypt", "encrypt.EncryptData()", 1, enc.getErrorMsg());
  }
  return 0;
}

int PPKCS8::Decrypt(const BinStr& in, BinStr& out) {
  QKEncrypt enc;
  // The RFC 8018 reading of a PBES1 RC2 key has 64 effective bits.
  const int cipher = m_ucRc2Rfc ? QKCrypto::algId_RC2_64() : m_nCipher;
  const int r = enc.DecryptData(cipher, kModeCbc, m_bsKey, m_bsIV, in, out, kPkcs5Padding);
  // As in Encrypt, the key serves one call; a second reading goes through decryptData again and
  // derives it anew.
  m_bsKey.clear();
  if (r != 0) {
    return ZD_FAIL(kCls, "Decrypt", "encrypt.DecryptData()", 1, enc.getErrorMsg());
  }
  return 0;
}

// ---- Encryption ----

int PPKCS8::makeKeyDerivationFunc(RAlgorithmIdentifier& kdf) {
  if (kdf.setAlgorithm(kPbkdf2, true) != 0) {
    return ZD_FAIL(kCls, "makeKeyDerivationFunc", "pKDF", 1, kdf.getErrorMessage());
  }
  RPBKDF2_params params;
  params.setSalt(m_bsSalt);
  params.setIterationCount(m_nIterationCount);
  // The RC2 schemes share one OID, so the key octets are written to tell them apart: 24 - 8 = 16
  // for scheme 18. No PRF is named, because getPKCS8Data fixes m_nPrf to HMAC-SHA1, the DEFAULT of
  // the record; a different PRF would have to be written here too.
  if (m_bsOID == kRc2Cbc) params.setKeyLength(m_nDerivedLength - m_nIVLength);
  const BinStr& der = params.toASN1Object();
  // toASN1Object returns octets and not a code, so a failure shows only in the status.
  if (params.getStatus() != 0) {
    return ZD_FAIL(kCls, "makeKeyDerivationFunc", "pbkdf2Params", 2, params.getErrorMessage());
  }
  kdf.setParameters(der);
  return 0;
}

int PPKCS8::makeEncryptionScheme(RAlgorithmIdentifier& scheme) {
  if (scheme.setAlgorithm(m_bsOID, true) != 0) {
    return ZD_FAIL(kCls, "makeEncryptionScheme", "pES", 1, scheme.getErrorMessage());
  }
  if (m_bsOID == kRc2Cbc) {
    RRC2_CBC_Parameter rc2;
    // The version follows from the cipher, so cipher 25 writes 58. It has to agree with the key
    // length that makeKeyDerivationFunc writes, since a reader checks one against the other.
    for (const Rc2Version& v : kRc2Versions)
      if (v.cipher == m_nCipher) rc2.setRC2ParameterVersion(v.version);
    if (rc2.setIV(m_bsIV) != 0) {
      return ZD_FAIL(kCls, "makeEncryptionScheme", "rc2CBCParam", 2, rc2.getErrorMessage());
    }
    const BinStr& der = rc2.toASN1Object();
    if (rc2.getStatus() != 0) {
      return ZD_FAIL(kCls, "makeEncryptionScheme", "rc2CBCParam", 3, rc2.getErrorMessage());
    }
    scheme.setParameters(der);
    return 0;
  }
  ASN1OctetString iv;
  // The other ciphers take their IV as a bare OCTET STRING, which parseEncryptionScheme reads back
  // the same way.
  iv.setValue(m_bsIV);
  const BinStr& der = iv.toASN1Object();
  if (iv.getStatus() != 0) {
    return ZD_FAIL(kCls, "makeEncryptionScheme", "asnOctetString", 5, iv.getErrorMessage());
  }
  scheme.setParameters(der);
  return 0;
}

int PPKCS8::getPKCS8Data(BinStr& encryptedPrivateKeyInfo) {
  const char* method = "getPKCS8Data";
  if (!(m_nFlags & kFlagPassword)) {
    return ZD_FAIL(kCls, method, "Password", 1, "The Password does not setted.");
  }
  if (!(m_nFlags & kFlagKey)) {
    return ZD_FAIL(kCls, method, "PrivateKeyInfo", 2, "The PrivateKeyInfo or Data does not setted.");
  }
  // An earlier reading may have left these flags set, and they would change the derivation without
  // leaving a trace in the output.
  m_ucPKCS12KDF = 0;
  m_ucForcePBKDF1 = 0;
  m_ucRc2Rfc = 0;
  m_nPrf = QKCrypto::algId_HMAC_SHA1();
  // A fresh salt for every key; PBES2 carries its IV, so that is fresh too.
  QKRandom random;
  m_bsIV.clear();
  // PBKDF2 keeps an IV that is already there, so the PBES2 one must be drawn before
  // PBE_Initialize. Up to scheme 13 m_bsIV stays empty at this point.
  if (random.GenerateRandom(QKCrypto::algId_RANDOM(), kSaltLen, m_bsSalt) != 0 ||
      (m_nScheme > 13 && random.GenerateRandom(QKCrypto::algId_RANDOM(), m_nIVLength, m_bsIV) != 0)) {
    return ZD_FAIL(kCls, method, "this", 3, random.getErrorMsg());
  }
  if (PBE_Initialize() != 0) {
    return ZD_FAIL(kCls, method, "this", 3, m_bsErrorText);
  }
  // This has to follow PBE_Initialize, since PBKDF1 clears the IV for scheme 8.
  if (m_nFixedIV) m_bsIV = kFixedIv;
  BinStr cipherText;
  if (Encrypt(m_bsPrivateKeyInfo, cipherText) != 0) {
    return ZD_FAIL(kCls, method, "this", 4, m_bsErrorText);
  }

  RAlgorithmIdentifier alg;
  // PBES1 parameters hold only salt and count, so a reader must be able to get the IV from the
  // scheme itself. PBES2 nests two AlgorithmIdentifiers, one for the derivation and one for the
  // cipher with its IV.
  if (m_nScheme <= 13) {
    RPBEParameter pbe;
    pbe.setSalt(m_bsSalt);
    pbe.setIterationCount(m_nIterationCount);
    const BinStr& der = pbe.toASN1Object();
    if (pbe.getStatus() != 0 || alg.setAlgorithm(m_bsOID, true) != 0) {
      return ZD_FAIL(kCls, method, "pbeParameter", 5, pbe.getErrorMessage());
    }
    alg.setParameters(der);
  } else {
    RAlgorithmIdentifier kdf, scheme;
    if (makeKeyDerivationFunc(kdf) != 0) {
      return ZD_FAIL(kCls, method, "this", 6, m_bsErrorText);
    }
    if (makeEncryptionScheme(scheme) != 0) {
      return ZD_FAIL(kCls, method, "this", 7, m_bsErrorText);
    }
    RPBES2_params pbes2;
    if (pbes2.setKeyDerivationFunc(kdf) != 0) {
      return ZD_FAIL(kCls, method, "pbes2Params", 8, pbes2.getErrorMessage());
    }
    if (pbes2.setEncryptionScheme(scheme) != 0) {
      return ZD_FAIL(kCls, method, "pbes2Params", 9, pbes2.getErrorMessage());
    }
    const BinStr& der = pbes2.toASN1Object();
    if (pbes2.getStatus() != 0 || alg.setAlgorithm(kPbes2, true) != 0) {
      return ZD_FAIL(kCls, method, "pbes2Params", 10, pbes2.getErrorMessage());
    }
    alg.setParameters(der);
  }

  REncryptedPrivateKeyInfo epki;
  if (epki.setEncryptionAlgorithm(alg) != 0) {
    return ZD_FAIL(kCls, method, "encryptedPrivateKeyInfo", 11, epki.getErrorMessage());
  }
  epki.setEncryptedData(cipherText);
  const BinStr& der = epki.toASN1Object();
  if (epki.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "encryptedPrivateKeyInfo", 13, epki.getErrorMessage());
  }
  // The caller's output is assigned only here, so a failure at an earlier step leaves it as it
  // was.
  encryptedPrivateKeyInfo = der;
  return 0;
}

// ---- Decryption ----

int PPKCS8::parseKeyDerivationFunc(RAlgorithmIdentifier& kdf) {
  // Moves the derivation parameters into the members that PBKDF2 reads. Count and key length are
  // not judged here; checkDecodedLengths does that once the scheme is known.
  const char* method = "parseKeyDerivationFunc";
  const BinStr oid = kdf.getAlgorithm();
  if (oid != kPbkdf2) {
    return ZD_FAIL(kCls, method, "pKDF", 4,
                   zd::format("The key derivation function(%s) is not supported.", oid.c_str()));
  }
  const BinStr& der = kdf.getParameters();
  if (kdf.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "pKDF", 1, kdf.getErrorMessage());
  }
  RPBKDF2_params params;
  if (params.fromASN1Object(der) != 0) {
    return ZD_FAIL(kCls, method, "pbkdf2Params", 2, params.getErrorMessage());
  }
  m_bsSalt = params.getSalt();
  if (params.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "pbkdf2Params", 3, params.getErrorMessage());
  }
  m_nIterationCount = params.getIterationCount();
  // When keyLength is absent, m_nKeyLength keeps the 0 that decryptData gave it, and later steps
  // read 0 as not stated.
  if (params.getBitMask() & RPBKDF2_params::kKeyLength) m_nKeyLength = params.getKeyLength();
  // The PRF as named (hmacWithSHA1 when absent); any other is refused, not
  // run as SHA-1 to fail as a wrong password.
  const BinStr prf = params.getPrf().getAlgorithm();
  if (prf == kHmacSha1) {
    m_nPrf = QKCrypto::algId_HMAC_SHA1();
  } else if (prf == kHmacSha256) {
    m_nPrf = QKCrypto::algId_HMAC_SHA256();
  } else {
    return ZD_FAIL(kCls, method, "prf", 5, zd::format("The PRF(%s) is not supported.", prf.c_str()));
  }
  return 0;
}

int PPKCS8::parseEncryptionScheme(RAlgorithmIdentifier& scheme) {
  const char* method = "parseEncryptionScheme";
  const BinStr oid = scheme.getAlgorithm();
  const bool hasParams = scheme.getBitMask() & 1;
  if (oid == kRc2Cbc) {
    RRC2_CBC_Parameter rc2;
    if (!hasParams) {
      return ZD_FAIL(kCls, method, "pES", 1, "The RC2 parameters are absent.");
    }
    if (rc2.fromASN1Object(scheme.getParameters()) != 0) {
      return ZD_FAIL(kCls, method, "rc2CBCParameter", 2, rc2.getErrorMessage());
    }
    // Without a version m_nKeyInfo stays 0, which sends GetAlgorithm to the key length instead.
    if (rc2.getBitMask() & RRC2_CBC_Parameter::kVersion) m_nKeyInfo = rc2.getRC2ParameterVersion();
    m_bsIV = rc2.getIV();
  } else if (oid == kRc5Cbc) {
    return ZD_FAIL(kCls, method, "rc5CBCParameters", 3, "The RC5 algorithm dose not supported.");
  } else {
    // If the parameters are absent, m_bsIV stays empty and PBKDF2 derives the IV after the key.
    if (hasParams) {
      ASN1OctetString iv;
      if (iv.fromASN1Object(scheme.getParameters()) != 0) {
        return ZD_FAIL(kCls, method, "this", 9, iv.getErrorMessage());
      }
      m_bsIV = iv.getValue();
    }
    // Must be set before GetAlgorithm runs, which reads 2 as a cipher met inside PBES2.
    m_nKeyInfo = 2;
  }
  int number = 0;
  if (GetAlgorithm(oid, number) != 0) {
    return ZD_FAIL(kCls, method, "this", 10, m_bsErrorText);
  }
  setAlgorithm(number);
  return 0;
}

int PPKCS8::checkDecodedLengths() {
  const int keyLen = m_nDerivedLength - m_nIVLength;
  // The count is checked for every scheme because it comes from the input and sets how long the
  // derivation runs.
  if (m_nIterationCount < 1 || m_nIterationCount > zd::pbe::kMaxIterations) {
    return ZD_FAIL(kCls, "decryptData", "nIterationCount", 14,
                   zd::format("The iteration count(%d) is out of range.", m_nIterationCount));
  }
  if (m_nScheme > 13) {
    // Only PBES2 input states its own lengths; elsewhere they come from kSchemes. Scheme 24
    // expects a key of 32 - 16 = 16 octets, so a stated 32 is refused. A length of 0 or an empty
    // IV means not stated and passes.
    if (m_nKeyLength != 0 && m_nKeyLength != keyLen) {
      return ZD_FAIL(kCls, "decryptData", "m_nKeyLength", 15,
                     zd::format("The key length(%d) does not fit the algorithm.", m_nKeyLength));
    }
    if (!m_bsIV.isEmpty() && m_bsIV.getLength() != m_nIVLength) {
      return ZD_FAIL(kCls, "decryptData", "m_bsIV", 16,
                     zd::format("The IV length(%d) does not fit the algorithm.", m_bsIV.getLength()));
    }
  }
  return 0;
}

// Does one complete reading: parse, check, derive, decrypt. The mode flags come from
// getPrivateKeyInfo and are not reset here, which lets it run the same input again under another
// derivation. plain is assigned only on success.
int PPKCS8::decryptData(const BinStr& encryptedPrivateKeyInfo, BinStr& plain) {
  const char* method = "decryptData";
  if (!(m_nFlags & kFlagPassword)) {
    return ZD_FAIL(kCls, method, "Password", 1, "Password is not found.");
  }
  REncryptedPrivateKeyInfo epki;
  if (epki.fromASN1Object(encryptedPrivateKeyInfo) != 0) {
    return ZD_FAIL(kCls, method, "encryptedPrivateKeyInfo", kNotEncryptedPrivateKeyInfo, epki.getErrorMessage());
  }
  const BinStr cipherText = epki.getEncryptedData();
  RAlgorithmIdentifier& alg = epki.getEncryptionAlgorithm();
  const BinStr oid = alg.getAlgorithm();
  if (alg.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "pAlgorithmId", 3, alg.getErrorMessage());
  }
  // What earlier parameters left must not steer this reading.
  m_nKeyInfo = 0;
  m_nKeyLength = 0;
  m_bsIV.clear();
  m_bsSalt.clear();
  m_nPrf = QKCrypto::algId_HMAC_SHA1();

  if (oid != kPbes2) {
    int number = 0;
    if (GetAlgorithm(oid, number) != 0) {
      return ZD_FAIL(kCls, method, "this", 8, m_bsErrorText);
    }
    setAlgorithm(number);
    RPBEParameter pbe;
    if (pbe.fromASN1Object(alg.getParameters()) != 0) {
      return ZD_FAIL(kCls, method, "pbeParameter", 9, pbe.getErrorMessage());
    }
    m_nIterationCount = pbe.getIterationCount();
    m_bsSalt = pbe.getSalt();
  } else {
    if (!(alg.getBitMask() & 1)) {
      return ZD_FAIL(kCls, method, "pAlgorithmId", 4, "The PBES2 parameters are absent.");
    }
    RPBES2_params pbes2;
    if (pbes2.fromASN1Object(alg.getParameters()) != 0) {
      return ZD_FAIL(kCls, method, "pbes2Params", 5, pbes2.getErrorMessage());
    }
    // The derivation function comes first because its keyLength may be all that tells which RC2
    // scheme the second part means.
    if (parseKeyDerivationFunc(pbes2.getKeyDerivationFunc()) != 0) {
      return ZD_FAIL(kCls, method, "this", 6, m_bsErrorText);
    }
    if (parseEncryptionScheme(pbes2.getEncryptionScheme()) != 0) {
      return ZD_FAIL(kCls, method, "this", 7, m_bsErrorText);
    }
  }
  // This must stand after the scheme is set, whose lengths it compares, and before PBE_Initialize,
  // which spends the iterations.
  if (const int code = checkDecodedLengths()) return code;

  if (PBE_Initialize() != 0) {
    return ZD_FAIL(kCls, method, "this", 10, m_bsErrorText);
  }
  // With the PKCS#12 derivation the IV has just been derived and must not be overwritten.
  if (m_nFixedIV && !m_ucPKCS12KDF) m_bsIV = kFixedIv;
  BinStr out;
  if (Decrypt(cipherText, out) != 0) {
    // A wrong key normally shows as bad padding, so a failed decryption is reported as a wrong
    // password. About one wrong key in 256 still leaves a final octet of 01, which is valid
    // padding; that is why getPrivateKeyInfo also parses the result.
    return ZD_FAIL(kCls, method, "Decrypt", kWrongPassword, m_bsErrorText);
  }
  if (out.isEmpty()) {
    return ZD_FAIL(kCls, method, "bsDecryptedData", 12, "Decrypted data length zero.");
  }
  plain = out;
  return 0;
}

int PPKCS8::getPrivateKeyInfo(const BinStr& encryptedPrivateKeyInfo, BinStr& privateKeyInfo) {
  const char* method = "getPrivateKeyInfo";
  m_ucPKCS12KDF = 0;
  m_ucForcePBKDF1 = 0;
  m_ucRc2Rfc = 0;
  BinStr plain;
  // m_nScheme names the scheme of the input only after this call, so isRc2Pbes1 must not be asked
  // earlier.
  int rc = decryptData(encryptedPrivateKeyInfo, plain);
  // A PBES1 RC2 key that the derivation of this system does not open may be
  // one that another tool wrote the RFC 8018 way.
  if ((rc == kWrongPassword || (rc == 0 && RPrivateKeyInfo(plain).getStatus() != 0)) && isRc2Pbes1()) {
    // With this flag PBKDF1 takes 8 key octets and Decrypt uses the cipher of 64 effective bits.
    // If the second reading fails too, plain and rc keep the first result.
    m_ucRc2Rfc = 1;
    BinStr second;
    if (decryptData(encryptedPrivateKeyInfo, second) == 0) {
      plain = second;
      rc = 0;
    }
    // Lowered again so that the RFC 8018 reading applies to this one attempt.
    m_ucRc2Rfc = 0;
  }
  if (rc != 0) {
    // The code of decryptData is passed on unchanged, so callers can tell kWrongPassword from
    // kNotEncryptedPrivateKeyInfo.
    return ZD_FAIL(kCls, method, "this", rc, m_bsErrorText);
  }
  RPrivateKeyInfo pki;
  if (pki.fromASN1Object(plain) == 0) {
    // The caller receives the parsed key encoded anew, not the decrypted octets themselves.
    privateKeyInfo = pki.toASN1Object();
    return 0;
  }
  // Gives scheme 9 a second derivation when the decrypted text is no PrivateKeyInfo:
  // PBE_Initialize now passes over PKCS#12, and PBKDF1 makes the IV from the digest's tail. The
  // next call of either public entry point clears the flag.
  m_ucForcePBKDF1 = 1;
  if (m_nScheme == 9) {
    BinStr second;
    RPrivateKeyInfo again;
    if (decryptData(encryptedPrivateKeyInfo, second) == 0 && again.fromASN1Object(second) == 0) {
      privateKeyInfo = again.toASN1Object();
      return 0;
    }
  }
  // Text that decrypts but is no PrivateKeyInfo counts as a wrong password too.
  return ZD_FAIL(kCls, method, "privateKeyInfo", kWrongPassword, pki.getErrorMessage());
}
