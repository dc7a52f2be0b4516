#include "src/ASN1Pkix/cmscommon/ContentKey.h"

#include <cstring>

#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/pkcs5/RRC2_CBC_Parameter.h"
#include "src/QKCrypto/QKRandom.h"

namespace zd::env {

namespace {

// CEK and IV octets drawn per cipher, and the key lengths a cipher takes
// (keyMin..keyMax; RC2 keys are exactly their size).
struct Shape {
  int alg;
  int key;
  int iv;
  int keyMin;
  int keyMax;
  bool streamOnly;  // drawn only for the enveloped-data table
};
constexpr Shape kShapes[] = {
    {kDes, 8, 8, 8, 8, false},
    {kDesEde2, 16, 8, 16, 16, true},
    {kTripleDes, 24, 8, 24, 24, false},
    {kSeed, 16, 16, 16, 16, false},
    {kNeat, 16, 16, 16, 16, false},
    {kNes, 32, 32, 32, 32, false},
    {kAria, 16, 16, 16, 16, false},
    {kRc2_40, 5, 8, 5, 5, false},
    {kRc2_64, 8, 8, 8, 8, false},
    {kRc2_128, 16, 8, 16, 16, false},
    {kRc2_256, 0, 8, 32, 32, false},
    {kRc4, 16, 0, 16, 16, true},
};

const Shape* shapeOf(int alg) {
  for (const Shape& s : kShapes)
    if (s.alg == alg) return &s;
  return nullptr;
}

// Identifiers the providers' table does not hold: the OFB modes the
// builders write, and ARIA-128 in CBC by its RFC 5794 identifier (the
// providers' ARIA is the 128-bit one).
struct ExtraOid {
  const char* oid;
  int alg;
  int mode;
};
constexpr ExtraOid kExtraOids[] = {
    {"1 3 14 3 2 8", kDes, kModeOFB},
    {"1 2 410 200004 1 5", kSeed, kModeOFB},
    {"1 2 410 200046 1 1 2", kAria, kModeCBC},
};

}  // namespace

int drawContentKey(int alg, NeatIv neatIv, bool withStreamCiphers, BinStr& key, BinStr& iv, BinStr& err) {
  const Shape* s = shapeOf(alg);
  if (!s || s->key == 0 || (s->streamOnly && !withStreamCiphers)) {
    err = "Unknown symmetric algoritm.";
    return 1;
  }
  // One draw for both: each draw of the pool gathers fresh entropy.
  QKRandom random;
  BinStr both;
  if (random.GenerateRandom(QKRandom::algId_RANDOM(), s->key + s->iv, both) != 0) {
    err = random.getErrorMsg();
    return 2;
  }
  BinStr k(both.data(), s->key);
  BinStr v;
  if (s->iv > 0) v.setData(both.data() + s->key, s->iv);
  if (alg == kNeat && neatIv == NeatIv::kZero) {
    const unsigned char zero[16] = {};
    v.setData(zero, 16);
  }
  key = std::move(k);
  iv = std::move(v);
  return 0;
}

int ivLength(int alg) {
  const Shape* s = shapeOf(alg);
  return s ? s->iv : 0;
}

bool keyFits(int alg, int keyLength) {
  const Shape* s = shapeOf(alg);
  if (!s) return false;
  return keyLength >= s->keyMin && keyLength <= s->keyMax;
}

int readContentAlgorithm(RAlgorithmIdentifier& algId, const BinStr* key, ContentAlgorithm& out,
                         const AlgCodes& codes, PObject& reporter, const char* cls, const char* method) {
  auto fail = [&](const char* var, int code, const BinStr& inner) {
    reporter.setErrorInfo(__FILE__, __LINE__, cls, method, var, code, inner.c_str());
    return code;
  };
  const BinStr oid = algId.getAlgorithm();
  const bool hasParams = (algId.getBitMask() & 1) != 0;
  int rc2Version = 0;
  BinStr iv;
  if (oid == kRc2Oid) {
    RRC2_CBC_Parameter rc2CBCParameter;
    if (rc2CBCParameter.fromASN1Object(algId.getParameters()) != 0) {
      return fail("rc2CBCParameter", codes.rc2Params, rc2CBCParameter.getErrorMessage());
    }
    rc2Version = rc2CBCParameter.getRC2ParameterVersion();
    iv = rc2CBCParameter.getIV();
    if (rc2CBCParameter.getStatus() != 0) return fail("rc2CBCParameter", codes.rc2Iv, rc2CBCParameter.getErrorMessage());
  } else if (hasParams) {
    // The IV is an OCTET STRING under its own identifier: another class's
    // tag 4 would be read as one implicitly tagged.
    const BinStr params = algId.getParameters();
    uint8_t identifier = 0;
    if (params.getAt(0, &identifier) != 0 || (identifier & 0xDF) != 0x04) {
      return fail("asnParam", codes.ivNotOctets,
                  zd::format("TagType(%d)is not ASN1_TAG_OCTETSTRING", identifier));
    }
    ASN1OctetString asnParam;
    if (asnParam.fromASN1Object(params) != 0) {
      return fail("asnParam", codes.ivNotOctets, asnParam.getErrorMessage());
    }
    iv = asnParam.getValue();
  } else if (oid == kNeatOid) {
    const unsigned char zero[16] = {};
    iv.setData(zero, 16);
  } else {
    return fail("m_bsIv", codes.noIv, "IV does not exist.");
  }

  int alg = 0, mode = 0;
  PAlgorithmUtil algUtil;
  if (algUtil.oid2code(oid.c_str(), alg, &mode, rc2Version) != 0) {
    const ExtraOid* extra = nullptr;
    for (const ExtraOid& e : kExtraOids)
      if (oid == e.oid) extra = &e;
    if (!extra) return fail("algUtil", codes.unknownOid, algUtil.getErrorMessage());
    alg = extra->alg;
    mode = extra->mode;
  }
  // A chaining mode needs an IV of one block: anything else would be read
  // past or cut by the cipher.
  if (mode != kModeECB && iv.getLength() != ivLength(alg)) {
    return fail("m_bsIv", codes.ivLength,
                zd::format("The IV length(%d) does not fit the algorithm(%d).", iv.getLength(), alg));
  }
  if (key && !keyFits(alg, key->getLength())) {
    return fail("key", codes.keyLength,
                zd::format("The key length(%d) does not fit the algorithm(%d).", key->getLength(), alg));
  }
  out.alg = alg;
  out.mode = mode;
  out.iv = std::move(iv);
  return 0;
}

}  // namespace zd::env
