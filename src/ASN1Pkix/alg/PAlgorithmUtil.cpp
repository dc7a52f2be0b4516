/*
 * Translates between algorithm numbers, OID texts and AlgorithmIdentifier records by walking small
 * constant tables. A make method finds its row by OID or number, puts the OID and parameters into
 * the caller's record and returns 0; a miss or a failed step returns a code and reports its text
 * through ZD_FAIL. Many of those codes sit in the rows themselves, so the same kind of failure has
 * a different number for each algorithm. Signatures and ciphers are read back through tables of
 * their own, so an algorithm added for writing needs its entry for reading as well.
 */
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"

#include <cstring>

#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/pkcs5/RRC2_CBC_Parameter.h"

namespace {

const char* const kClass = "PAlgorithmUtil";
// DER NULL. Its second octet is 00, where a C string would end, so each use passes the length 2
// explicitly.
const char kNull[] = "\x05\x00";

// These numbers must stay apart from the cipher numbers in kCiphers, since code2oid looks up both
// kinds through one argument.
enum Hash : int { kMD5 = 3, kSHA1 = 5, kSHA256 = 6, kHAS160 = 9 };

// A null on either side matches nothing, not even another null. Table gaps and null arguments can
// therefore be compared without a check at the caller.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Signature algorithms by key algorithm (row) and hash (column); a null
// entry is a hash the key algorithm refuses with the row's code.  The
// digestEncryptionAlgorithm of a signer info is the key OID itself where
// keyItself is set, else the row's signature algorithm (code digestEncCode
// for a hash it lacks).
struct SignRow {
  const char* keyOid;
  const char* md5;
  const char* sha1;
  const char* sha256;
  const char* has160;
  // Whether the parameters are written as NULL (05 00) along with the OID.
  bool nullParams;
  // makeSignAlgID's code for a hash whose column is null.
  int hashCode;
  bool keyItself;
  int digestEncCode;
};
// Each key OID stands in one row only, and the first match is final. In the last row MD5 is
// missing, so it gives 9 from makeSignAlgID and 8 from makeDigestEncAlgID. The rows with keyItself
// set never report their digestEncCode, hence the 0.
constexpr SignRow kSign[] = {
    {"1 2 840 113549 1 1 1", "1 2 840 113549 1 1 4", "1 2 840 113549 1 1 5", "1 2 840 113549 1 1 11", nullptr, true,
     1, true, 0},
    {"1 2 410 200004 1 1", nullptr, "1 2 410 200004 1 9", nullptr, "1 2 410 200004 1 8", false, 3, true, 0},
    {"1 2 410 200004 1 21", nullptr, "1 2 410 200004 1 23", "1 2 410 200004 1 38", "1 2 410 200004 1 22", false, 5,
     true, 0},
    {"1 2 840 10045 2 1", nullptr, "1 2 840 10045 4 1", "1 2 840 10045 4 3 2", nullptr, false, 9, false, 8},
};

// Null stands both for a hash the row lacks and for a number that is no known hash; callers treat
// the two alike.
const char* signColumn(const SignRow& r, int hash) {
  switch (hash) {
    case kMD5: return r.md5;
    case kSHA1: return r.sha1;
    case kSHA256: return r.sha256;
    case kHAS160: return r.has160;
    default: return nullptr;
  }
}

// Key algorithms known but not served; the codes of makeSignAlgID and
// makeDigestEncAlgID.  Any other OID: kOtherKey.
struct KeyRefusal {
  const char* oid;
  int signCode;
  int digestEncCode;
  // A zd::format pattern that gets the key OID as its one argument, so it may hold a single %s at
  // most.
  const char* text;
};
constexpr KeyRefusal kRefusedKeys[] = {
    {"1 2 840 10040 4 1", 8, 3, "The DSA algorithm does not support."},
    {"1 2 410 200004 1 100 2 1", 12, 11, "The ECKCDSA algorithm does not support."},
    {"1 2 840 10046 2 1", 14, 13, "The DH algorithm does not support."},
};
constexpr KeyRefusal kOtherKey = {nullptr, 15, 14, "ASymmetric Algorithm(%s) dose not support."};

// Meant for a key OID that matched no row of kSign. It cannot fail: an OID that is not listed gets
// kOtherKey, whose text names it.
const KeyRefusal& keyRefusal(const BinStr& keyOid) {
  for (const KeyRefusal& r : kRefusedKeys)
    if (same(r.oid, keyOid.c_str())) return r;
  return kOtherKey;
}

// The hash of each signature algorithm.
struct SignHash {
  const char* oid;
  int hash;
};
// Wider than kSign: 1 2 840 10040 4 3, for example, yields its hash here although makeSignAlgID
// refuses that key algorithm. A signature OID added to kSign needs an entry here too, or
// getHashAlgFromSignAlg answers 2 for it.
constexpr SignHash kSignHash[] = {
    {"1 2 840 113549 1 1 5", kSHA1},       {"1 2 840 10045 4 1", kSHA1},           {"1 2 410 200004 1 9", kSHA1},
    {"1 2 410 200004 1 23", kSHA1},        {"1 2 840 10040 4 3", kSHA1},           {"1 2 840 113549 1 1 4", kMD5},
    {"1 2 410 200004 1 8", kHAS160},       {"1 2 410 200004 1 22", kHAS160},       {"1 2 410 200004 1 100 4 1", kHAS160},
    {"1 2 410 200004 1 20", kHAS160},      {"1 2 840 113549 1 1 11", kSHA256},     {"1 2 410 200004 1 38", kSHA256},
    {"1 2 840 10045 4 3 2", kSHA256},
};

// Digest algorithms.  hash 0: known only to be refused by parseHashAlgID
// (refusal code and text); makeAlgorithmID's code for a failed set is
// setCode.
struct DigestRow {
  // 0 must never match a caller's number, which is why the lookups by number test for it first.
  int hash;
  const char* oid;
  bool nullParams;
  int setCode;
  int refusal;
  const char* refusalText;
};
// MD5 and MD2 are the rows that write NULL parameters. The last two rows have no number, so they
// can be found by OID only.
constexpr DigestRow kDigests[] = {
    {kMD5, "1 2 840 113549 2 5", true, 6, 0, nullptr},
    {kSHA1, "1 3 14 3 2 26", false, 1, 0, nullptr},
    {kSHA256, "2 16 840 1 101 3 4 2 1", false, 2, 0, nullptr},
    {kHAS160, "1 2 410 200004 1 2", false, 3, 0, nullptr},
    {0, "1 2 840 113549 2 2", true, 0, 4, "The MD2 algorithm does not support."},
    {0, "1 2 840 113549 2 4", false, 0, 5, "The MD4 algorithm does not support."},
};
// makeDigestAlgID takes MD2 too, but not MD4.
bool digestAlgIdTakes(const DigestRow& d) { return d.hash != 0 || d.refusal == 4; }

// Content-encryption algorithms: one OID per mode, or one for every mode
// (anyMode); a mode without an OID gives modeCode.
struct CipherRow {
  int alg;
  const char* ecb;
  const char* cbc;
  const char* ofb;
  // When set, it wins over the three mode columns and the mode is not checked, so modeCode is
  // never reported.
  const char* anyMode;
  int modeCode;
};
// Numbers 23, 24, 25 and 27 share one OID. The OID alone cannot tell them apart, so the parameter
// version has to be written and read with it.
constexpr CipherRow kCiphers[] = {
    {14, "1 3 14 3 2 6", "1 3 14 3 2 7", "1 3 14 3 2 8", nullptr, 1},
    {16, nullptr, nullptr, nullptr, "1 2 840 113549 3 7", 0},
    {17, "1 2 410 200004 1 3", "1 2 410 200004 1 4", "1 2 410 200004 1 5", nullptr, 2},
    {18, nullptr, "1 2 410 100001 1 3", nullptr, nullptr, 3},
    {19, nullptr, "1 2 410 200004 5 100 3 1", nullptr, nullptr, 4},
    {20, nullptr, "1 2 410 200004 5 100 2 1", nullptr, nullptr, 5},
    {23, nullptr, nullptr, nullptr, "1 2 840 113549 3 2", 0},
    {24, nullptr, nullptr, nullptr, "1 2 840 113549 3 2", 0},
    {25, nullptr, nullptr, nullptr, "1 2 840 113549 3 2", 0},
    {27, nullptr, nullptr, nullptr, "1 2 840 113549 3 2", 0},
};
const char* const kRC2Oid = "1 2 840 113549 3 2";

const CipherRow* cipherRow(int alg) {
  for (const CipherRow& c : kCiphers)
    if (c.alg == alg) return &c;
  return nullptr;
}
// For number 18 only CBC has an OID: mode 4 returns it, mode 3 returns null and the caller fails
// with that row's modeCode, 3. For number 16 every mode gives the same OID.
const char* cipherOid(const CipherRow& c, int mode) {
  if (c.anyMode) return c.anyMode;
  switch (mode) {
    case PAlgorithmUtil::kModeECB: return c.ecb;
    case PAlgorithmUtil::kModeCBC: return c.cbc;
    case PAlgorithmUtil::kModeOFB: return c.ofb;
    default: return nullptr;
  }
}

// RC2 key sizes and their parameter versions (RFC 8018 B.2.3).
struct RC2Version {
  int alg;
  int version;
};
// Used in both directions, so numbers and versions must each be unique: 25 is written as version
// 58, and version 58 is read back as 25.
constexpr RC2Version kRC2Versions[] = {{23, 160}, {24, 120}, {25, 58}, {27, 256}};

// oid2code: OIDs read back, in the order compared.  mode 0: a hash or MAC,
// the mode is not written.  alg 0: the RC2 OID, whose number comes from
// the parameter version.
struct OidRow {
  const char* oid;
  int alg;
  int mode;
  // oid2code's code when the caller passes no place for the mode. It is 0 for hashes and MACs,
  // which return before that test.
  int nullModeCode;
};
// Numbers 19 and 20 are each recognised under two OIDs, while kCiphers writes just one of them.
// The OIDs that kCiphers uses for every mode are read back as mode 4 (CBC), whatever mode they
// were written with.
constexpr OidRow kOidCodes[] = {
    {"1 3 14 3 2 26", kSHA1, 0, 0},
    {"2 16 840 1 101 3 4 2 1", kSHA256, 0, 0},
    {"1 2 840 113549 2 5", kMD5, 0, 0},
    {"1 2 410 200004 1 2", kHAS160, 0, 0},
    {"1 3 6 1 5 5 8 1 2", 44, 0, 0},
    {"1 2 840 113549 2 9", 45, 0, 0},
    {"1 3 14 3 2 6", 14, 3, 7},
    {"1 3 14 3 2 7", 14, 4, 9},
    {"1 2 410 200004 1 3", 17, 3, 11},
    {"1 2 410 200004 1 4", 17, 4, 13},
    {"1 2 410 100001 1 3", 18, 4, 15},
    {"1 2 410 200004 5 100 3 1", 19, 4, 17},
    {"1 2 410 100001 1 11", 19, 4, 17},
    {"1 2 410 200004 5 100 2 1", 20, 4, 19},
    {"1 2 410 100001 1 20", 20, 4, 19},
    {"1 2 840 113549 3 2", 0, 4, 21},
    {"1 2 840 113549 3 7", 16, 4, 24},
};

}  // namespace

// Key 1 2 840 113549 1 1 1 with hash 6 gives 1 2 840 113549 1 1 11 and NULL parameters. A known
// key with a missing hash fails with the row's hashCode; a key without a row leaves the loop and
// gets its code from keyRefusal.
int PAlgorithmUtil::makeSignAlgID(const BinStr& keyAlgOid, int hashAlg, RAlgorithmIdentifier& signAlg) {
  const char* method = "makeSignAlgID";
  for (const SignRow& r : kSign) {
    if (!same(r.keyOid, keyAlgOid.c_str())) continue;
    const char* oid = signColumn(r, hashAlg);
    if (!oid) {
      return ZD_FAIL(kClass, method, "nHashAlg", r.hashCode,
                     zd::format("The Hash Algorithm(%d) dose not support.", hashAlg));
    }
    if (r.nullParams) signAlg.setParameters(BinStr(kNull, 2));
    if (signAlg.setAlgorithm(oid, false) != 0) {
      return ZD_FAIL(kClass, method, "pSignAlg", 16, signAlg.getErrorMessage());
    }
    return 0;
  }
  const KeyRefusal& k = keyRefusal(keyAlgOid);
  return ZD_FAIL(kClass, method, "bsAlg", k.signCode, zd::format(k.text, keyAlgOid.c_str()));
}

int PAlgorithmUtil::makeDigestEncAlgID(const BinStr& keyAlgOid, int hashAlg, RAlgorithmIdentifier& digestEncAlg) {
  const char* method = "makeDigestEncAlgID";
  for (const SignRow& r : kSign) {
    if (!same(r.keyOid, keyAlgOid.c_str())) continue;
    // With keyItself set the hash is not looked at, so any hash number is accepted. For the EC
    // key, hash 6 gives 1 2 840 10045 4 3 2.
    const char* oid = r.keyItself ? r.keyOid : signColumn(r, hashAlg);
    if (!oid) {
      return ZD_FAIL(kClass, method, "nHashAlg", r.digestEncCode,
                     zd::format("The Hash Algorithm(%d) dose not support.", hashAlg));
    }
    if (r.nullParams) digestEncAlg.setParameters(BinStr(kNull, 2));
    if (digestEncAlg.setAlgorithm(oid, false) != 0) {
      return ZD_FAIL(kClass, method, "pDigestEncAlg", 15, digestEncAlg.getErrorMessage());
    }
    return 0;
  }
  const KeyRefusal& k = keyRefusal(keyAlgOid);
  return ZD_FAIL(kClass, method, "bsAlg", k.digestEncCode, zd::format(k.text, keyAlgOid.c_str()));
}

int PAlgorithmUtil::checkSignerAlgorithm(const BinStr& keyAlgOid, int hashAlg, const BinStr& signAlgOid) {
  for (const SignRow& r : kSign) {
    if (!same(r.keyOid, keyAlgOid.c_str())) continue;
    // For a hash the row lacks, signColumn gives null, which same() never matches, so then only
    // the key OID itself is accepted.
    if (same(r.keyOid, signAlgOid.c_str()) || same(signColumn(r, hashAlg), signAlgOid.c_str())) return 0;
    // No later row has this key, so a misfit ends in the same failure as an unknown key.
    break;
  }
  return ZD_FAIL(kClass, "checkSignerAlgorithm", "bsAlg", 1,
                 zd::format("The signature algorithm(%s) does not fit the key(%s) and the hash(%d).",
                            signAlgOid.c_str(), keyAlgOid.c_str(), hashAlg));
}

int PAlgorithmUtil::getHashAlgFromSignAlg(const RAlgorithmIdentifier& signAlg, int& hashAlg) {
  // Read from a copy, so that the status getAlgorithm leaves behind does not touch the caller's
  // const record.
  RAlgorithmIdentifier alg(signAlg);
  BinStr oid = alg.getAlgorithm();
  if (alg.getStatus() != 0) {
    return ZD_FAIL(kClass, "getHashAlgFromSignAlg", "pSignAlgID", 1, alg.getErrorMessage());
  }
  for (const SignHash& s : kSignHash) {
    if (same(s.oid, oid.c_str())) {
      hashAlg = s.hash;
      return 0;
    }
  }
  return ZD_FAIL(kClass, "getHashAlgFromSignAlg", "bsAlg", 2,
                 zd::format("The %s signature algorithm is does not supported.", oid.c_str()));
}

// Finds the OID for number and mode, then builds the parameters in one of two shapes: RC2 gets a
// version with the IV, the others get the IV alone as an OCTET STRING.
int PAlgorithmUtil::makeSymmetricAlgID(int alg, int mode, const BinStr& iv, RAlgorithmIdentifier& symAlg) {
  const char* method = "makeSymmetricAlgID";
  const CipherRow* c = cipherRow(alg);
  if (!c) {
    return ZD_FAIL(kClass, method, "nAlg", 8, zd::format("nAlg (%d) is unknown algorithm code.", alg));
  }
  const char* oid = cipherOid(*c, mode);
  if (!oid) {
    return ZD_FAIL(kClass, method, "pAlgOID", c->modeCode, zd::format("The nMode(%d) does not supported.", mode));
  }
  BinStr params;
  // Decided by OID and not by number, which covers all four RC2 rows at once.
  const bool rc2 = same(oid, kRC2Oid);
  if (rc2) {
    RRC2_CBC_Parameter rc2CBCParameter;
    // Every number that kCiphers maps to the RC2 OID needs an entry in kRC2Versions, or no version
    // is set here. Number 24 sets 120.
    for (const RC2Version& v : kRC2Versions)
      if (v.alg == alg) rc2CBCParameter.setRC2ParameterVersion(v.version);
    if (rc2CBCParameter.setIV(iv) != 0) {
      return ZD_FAIL(kClass, method, "rc2CBCParameter", 6, rc2CBCParameter.getErrorMessage());
    }
    params = rc2CBCParameter.toASN1Object();
    if (rc2CBCParameter.getStatus() != 0) {
      return ZD_FAIL(kClass, method, "rc2CBCParameter", 7, rc2CBCParameter.getErrorMessage());
    }
  }
  // The RC2 parameters are finished before symAlg is first touched, so failures 6 and 7 leave it
  // as it was.
  if (symAlg.setAlgorithm(oid, false) != 0) {
    return ZD_FAIL(kClass, method, "pSymmetricAlg", 9, symAlg.getErrorMessage());
  }
  if (!rc2) {
    // Every other cipher carries its IV as given, in every mode.
    ASN1OctetString asnIv;
    // An IV of 8 octets becomes 04 08 followed by those octets.
    asnIv.setValue(iv);
    params = asnIv.toASN1Object();
    if (asnIv.getStatus() != 0) {
      return ZD_FAIL(kClass, method, "asnIv", 11, asnIv.getErrorMessage());
    }
  }
  symAlg.setParameters(params);
  return 0;
}

int PAlgorithmUtil::makeAlgorithmID(int hashAlg, RAlgorithmIdentifier& digestAlg) {
  for (const DigestRow& d : kDigests) {
    // Without the test for 0, a hashAlg of 0 would match the MD2 row.
    if (d.hash == 0 || d.hash != hashAlg) continue;
    if (d.nullParams) digestAlg.setParameters(BinStr(kNull, 2));
    if (digestAlg.setAlgorithm(d.oid, false) != 0) {
      return ZD_FAIL(kClass, "makeAlgorithmID", "pDigestAlg", d.setCode, digestAlg.getErrorMessage());
    }
    return 0;
  }
  return ZD_FAIL(kClass, "makeAlgorithmID", "nAlg", 7, zd::format("nAlg (%d) is unknown algorithm code.", hashAlg));
}

int PAlgorithmUtil::makeDigestAlgID(const BinStr& digestOid, RAlgorithmIdentifier& digestAlg) {
  for (const DigestRow& d : kDigests) {
    // MD4 is passed over here and ends in code 3, like an unknown OID.
    if (!digestAlgIdTakes(d) || !same(d.oid, digestOid.c_str())) continue;
    if (d.nullParams) digestAlg.setParameters(BinStr(kNull, 2));
    // 1 for the digests written with NULL parameters (MD5, MD2), 2 for the rest.
    const int code = d.nullParams ? 1 : 2;
    if (digestAlg.setAlgorithm(d.oid, false) != 0) {
      return ZD_FAIL(kClass, "makeDigestAlgID", "pDigestAlg", code, digestAlg.getErrorMessage());
    }
    return 0;
  }
  return ZD_FAIL(kClass, "makeDigestAlgID", "bsAlg", 3,
                 zd::format("Digest Algorithm(%s) dose not support.", digestOid.c_str()));
}

// Only the OID decides; the parameters are not examined. MD2 gives 4, MD4 gives 5 and an OID
// outside kDigests gives 8, with hashAlg untouched in each case.
int PAlgorithmUtil::parseHashAlgID(const RAlgorithmIdentifier& hashAlgId, int& hashAlg) {
  RAlgorithmIdentifier alg(hashAlgId);
  BinStr oid = alg.getAlgorithm();
  if (alg.getStatus() != 0) {
    return ZD_FAIL(kClass, "parseHashAlgID", "pHashAlgID", 1, alg.getErrorMessage());
  }
  for (const DigestRow& d : kDigests) {
    if (!same(d.oid, oid.c_str())) continue;
    if (d.hash == 0) {
      return ZD_FAIL(kClass, "parseHashAlgID", "bsHashAlg", d.refusal, d.refusalText);
    }
    hashAlg = d.hash;
    return 0;
  }
  return ZD_FAIL(kClass, "parseHashAlgID", "bsHashAlg", 8,
                 zd::format("bsHashAlg (%s) is unknown hash algorithm.", oid.c_str()));
}

// Tries hashes first and then ciphers. A hash number returns before mode is looked at; for a
// cipher a mode without an OID fails with the row's modeCode.
int PAlgorithmUtil::code2oid(int alg, BinStr& oid, int mode) {
  for (const DigestRow& d : kDigests) {
    if (d.hash != 0 && d.hash == alg) {
      oid = d.oid;
      return 0;
    }
  }
  const CipherRow* c = cipherRow(alg);
  if (!c) {
    return ZD_FAIL(kClass, "code2oid", "nAlg", 6, zd::format("The Algorithm Code(%d) dose not supported.", alg));
  }
  const char* text = cipherOid(*c, mode);
  if (!text) {
    return ZD_FAIL(kClass, "code2oid", "nMode", c->modeCode,
                   zd::format("The encryption mode(%d) dose not supported.", mode));
  }
  oid = text;
  return 0;
}

int PAlgorithmUtil::oid2code(const char* oid, int& alg, int* mode, int rc2ParamVersion) {
  for (const OidRow& r : kOidCodes) {
    if (!same(r.oid, oid)) continue;
    if (r.mode == 0) {
      alg = r.alg;
      return 0;
    }
    // Refused before anything is written, so alg keeps its value.
    if (!mode) {
      return ZD_FAIL(kClass, "oid2code", "bsAlgOid", r.nullModeCode, "pMode is NULL.");
    }
    int found = r.alg;
    // 0 marks the RC2 OID: version 120 gives 24, and a version outside kRC2Versions fails with 22.
    // For other OIDs rc2ParamVersion is ignored.
    if (found == 0) {
      for (const RC2Version& v : kRC2Versions)
        if (v.version == rc2ParamVersion) found = v.alg;
      if (found == 0) {
        return ZD_FAIL(kClass, "oid2code", "nParamVer", 22,
                       zd::format("nParamVer(%d) is not supported.", rc2ParamVersion));
      }
    }
    // Both outputs are written together, after the last step that can fail.
    alg = found;
    *mode = r.mode;
    return 0;
  }
  // A null oid matches no row and arrives here too, so the message replaces it with an empty text.
  return ZD_FAIL(kClass, "oid2code", "bsAlgOid", 26,
                 zd::format("Algorithm OID(%s) dose not support.", oid ? oid : ""));
}
