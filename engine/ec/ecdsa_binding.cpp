// The engine's ECDSA binding over the six named curves: the engine number
// selects the curve, keys are a BIT STRING of the point or an OCTET STRING
// of d, signatures SEQUENCE {r INTEGER, s INTEGER}.
#include "engine/core/zeft_binding.h"
#include "engine/ec/ecdsa.h"
#include "platform/platform.h"

namespace {

EcKey* keyOf(void* area) { return static_cast<EcKey*>(area); }
const EcCurve* curveOf(ZeftContext* ctx) { return zeftArea<EcCurve, ZEFT_CURVE_AREA>(ctx->curve); }

// Checks the DER form only; whether the octets decode to a point of the curve is settled in
// ECDSA_Verify, so a bad point loads here and fails there.
int loadPublic(ZeftContext* ctx, void* area, const unsigned char* blob, int len) {
  if (EC_ReadPublicKey(keyOf(area), blob, len) != 1) return ZEFT_SetResult(ctx, ZEFT_ASN1_OPERATION_FAILED);
  return 0;
}

// The range of d is not tested here but in sign, against the order of the bound curve.
int loadPrivate(ZeftContext* ctx, void* area, const unsigned char* blob, int len) {
  if (EC_ReadPrivateKey(&keyOf(area)->d, blob, len) != 1) return ZEFT_SetResult(ctx, ZEFT_ASN1_OPERATION_FAILED);
  return 0;
}

// *sigLen is the buffer's capacity on entry and the signature's length on success; failures leave
// it unchanged.
int sign(ZeftContext* ctx, void* area, unsigned char* sig, int* sigLen, const unsigned char* digest, int digestLen) {
  const EcCurve* c = curveOf(ctx);
  const BigNum* d = &keyOf(area)->d;
  // A private scalar outside [1, n - 1] is no key of this curve.
  if (BN_IsZero(d) || BN_GreaterOrEqual(d, &c->order)) return ZEFT_SetResult(ctx, ZEFT_INVALID_KEY);
  BigNum r, s;
  if (ECDSA_Sign(c, d, &r, &s, digest, digestLen) != 1) return ZEFT_SetResult(ctx, ZEFT_STAGED_OPERATION_FAILED);
  const BigNum* rs[2] = {&r, &s};
  // The length varies with the values, so it is measured before anything is written. For 160-bit r
  // and s each INTEGER has 160 / 8 + 1 = 21 content octets, 23 with its header, and the SEQUENCE
  // takes 2 + 46 = 48.
  const int need = ECDSA_WriteSignature(rs, 2, nullptr);
  if (need > *sigLen) return ZEFT_SetResult(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  const int n = ECDSA_WriteSignature(rs, 2, sig);
  if (n <= 0) return ZEFT_SetResult(ctx, ZEFT_ASN1_OPERATION_FAILED);
  *sigLen = n;
  return 0;
}

int verify(ZeftContext* ctx, void* area, const unsigned char* sig, int sigLen, const unsigned char* digest,
           int digestLen) {
  BigNum r, s;
  BigNum* rs[2] = {&r, &s};
  // An encoding that is not canonical is reported as ZEFT_INVALID_SIGNATURE, a well-formed
  // signature that does not match as ZEFT_VERIFY_FAIL.
  if (ECDSA_ReadSignature(rs, 2, sig, sigLen) != 1) return ZEFT_SetResult(ctx, ZEFT_INVALID_SIGNATURE);
  return ECDSA_Verify(curveOf(ctx), keyOf(area), digest, digestLen, &r, &s) == 1
             ? 0
             : ZEFT_SetResult(ctx, ZEFT_VERIFY_FAIL);
}

int generateKeyPair(ZeftContext* ctx, unsigned char* priv, int* privLen, unsigned char* pub, int* pubLen,
                    const unsigned char*, int) {
  EcKey* key = keyOf(ctx->keyArea);
  // The pair is made before the buffers are checked because the private key's length depends on d:
  // 160 bits take 20 octets plus a 2-octet header, 152 bits only 19 plus 2. When a buffer is too
  // short, the new key stays in the context's key area.
  if (EC_GenerateKeyPair(curveOf(ctx), key) != 1) return ZEFT_SetResult(ctx, ZEFT_STAGED_OPERATION_FAILED);
  if (!priv || !pub || !privLen || !pubLen || *privLen < EC_PrivateKeyDerLength(&key->d) ||
      *pubLen < EC_PublicKeyDerLength(key))
    return ZEFT_SetResult(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  const int a = EC_WritePrivateKey(&key->d, priv);
  const int b = EC_WritePublicKey(key, pub);
  if (a < 0 || b < 0) return ZEFT_SetResult(ctx, ZEFT_ASN1_OPERATION_FAILED);
  *privLen = a;
  *pubLen = b;
  return 0;
}

}  // namespace

int ZEFT_BindEcdsa(ZeftContext* ctx, int alg, int) {
  // keyOf casts the raw key area to EcKey, so the struct has to fit inside it.
  static_assert(sizeof(EcKey) <= ZEFT_KEY_AREA, "EcKey must fit the key area");
  EcCurve* c = zeftArea<EcCurve, ZEFT_CURVE_AREA>(ctx->curve);
  // An alg that names no curve here returns before the context's callbacks and lengths are set.
  if (!EC_SetCurveById(c, alg)) return ZEFT_NOT_MINE;
  ctx->kind = ZEFT_KIND_PUBLIC_KEY;
  ctx->rawKeyLen = 0;
  ctx->blockLen = 16;
  ctx->outputLen = 48;
  ctx->privateKeyMinLen = 3;
  ctx->publicKeyMinLen = alg == 171402 ? 24 : 25;
  ctx->loadPublicKey = loadPublic;
  ctx->loadPrivateKey = loadPrivate;
  ctx->sign = sign;
  ctx->verify = verify;
  ctx->generateKeyPair = generateKeyPair;
  ZEFT_DeclareAreas(ctx, ZEFT_AREA_HASH | ZEFT_AREA_DIGEST | ZEFT_AREA_KEY | ZEFT_AREA_CURVE, sizeof(EcKey),
                    sizeof(EcCurve));
  return 0;
}
