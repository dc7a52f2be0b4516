// The engine's KCDSA binding: the digest is Hash(z || M) with z the public
// key's last 64 octets, and signatures are SEQUENCE {r BIT STRING, s INTEGER}.
#include <cstring>

#include "engine/core/zeft_binding.h"
#include "engine/kcdsa/kcdsa.h"
#include "platform/platform.h"

namespace {

// Each row ties one algorithm number to the sizes that ZEFT_BindKcdsa copies into the context; a
// number with no row here is answered with ZEFT_NOT_MINE.
struct KcdsaRow {
  int alg;
  int keyBits;
  int publicKeyMinLen;
  int privateKeyMinLen;
  bool trimmed;
};

constexpr KcdsaRow kRows[] = {
    {141401, 1024, 412, 434, false}, {141801, 1024, 412, 434, false}, {141403, 1024, 412, 434, true},
    {141402, 2048, 799, 821, false}, {141502, 2048, 799, 821, false}, {141802, 2048, 799, 821, false},
};

KcdsaKey* keyOf(void* area) { return static_cast<KcdsaKey*>(area); }

// Both sign and verify ask this, so the two stay on the same form of W; 141403 is also the one
// table row whose trimmed flag is set.
bool trimmed(const ZeftContext* ctx) { return ctx->algorithm == 141403; }

// The blob may be a bare INTEGER y. Then only y changes, and p, q and g stay whatever the key area
// already holds.
int loadPublic(ZeftContext* ctx, void* area, const unsigned char* blob, int len) {
  if (KCDSA_DecodePublicKey(keyOf(area), blob, len) < 0) return ZEFT_SetResult(ctx, ZEFT_ASN1_OPERATION_FAILED);
  return 0;
}

int loadPrivate(ZeftContext* ctx, void* area, const unsigned char* blob, int len) {
  if (KCDSA_DecodePrivateKey(keyOf(area), blob, len) < 0) return ZEFT_SetResult(ctx, ZEFT_ASN1_OPERATION_FAILED);
  return 0;
}

// The hash's own init, then z.
int hashInit(ZeftContext* ctx) {
  // ZEFT_BindHash works on the same context, so the signature's output length is saved here and
  // put back after it.
  const int outputLen = ctx->outputLen;
  if (ZEFT_BindHash(ctx, ctx->hashKind)) return 1;
  // Must follow ZEFT_BindHash: before that call the slot holds this very function, and calling it
  // through own would recurse without end. The hook is then set again, so that the next message
  // also starts with z.
  ZeftHashInitFn own = ctx->hashInit;
  ctx->hashInit = hashInit;
  ctx->outputLen = outputLen;
  if (own(ctx)) return 1;
  // z comes from y in the key area, so a key must be loaded or generated before hashing starts,
  // for signing as well as for verifying.
  uint8_t z[64];
  KCDSA_PublicKeyPrefix(keyOf(ctx->keyArea), z);
  return ctx->hashUpdate(ctx, z, 64);
}

int sign(ZeftContext* ctx, void* area, unsigned char* sig, int* sigLen, const unsigned char* digest, int digestLen) {
  const KcdsaKey* key = keyOf(area);
  BigNum r, s;
  const int rc = trimmed(ctx) ? KCDSA_SignTrimmed(key, ctx->hashKind, &r, &s, digest, digestLen)
                              : KCDSA_Sign(key, ctx->hashKind, &r, &s, digest, digestLen);
  if (rc != 1) return ZEFT_SetResult(ctx, ZEFT_STAGED_OPERATION_FAILED);
  uint8_t rb[32], sb[BN_MAX_BYTES];
  // r is written at the full digest length, leading zero octets included, and its bit count below
  // is 8 * digestLen to match. With a 20-octet digest r takes 160 bits even when its value needs
  // only 150. s is given its real bit length instead.
  BN_ToBytesFixed(rb, &r, digestLen);
  const int sLen = BN_ToBytes(sb, &s);
  const uint8_t* parts[2] = {rb, sb};
  const int lens[2] = {digestLen, sLen};
  const int bits[2] = {8 * digestLen, BN_BitLength(&s)};
  // The first call only measures. If the buffer is too small, sig and *sigLen are left as they
  // were; a negative need skips the second call and ends as an ASN.1 failure through n.
  const int need = KCDSA_EncodeSignature(parts, lens, bits, nullptr);
  int n = -1;
  if (need > 0 && need <= *sigLen) n = KCDSA_EncodeSignature(parts, lens, bits, sig);
  zd::secureWipe(&s, sizeof s);
  if (need > *sigLen) return ZEFT_SetResult(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  if (n < 1) return ZEFT_SetResult(ctx, ZEFT_ASN1_OPERATION_FAILED);
  *sigLen = n;
  return 0;
}

int verify(ZeftContext* ctx, void* area, const unsigned char* sig, int sigLen, const unsigned char* digest,
           int digestLen) {
  BigNum r, s;
  BigNum* rs[2] = {&r, &s};
  // A blob that does not parse gives ZEFT_INVALID_SIGNATURE, while one that parses but does not
  // match gives ZEFT_VERIFY_FAIL.
  if (KCDSA_DecodeSignature(rs, 0, sig, sigLen) != 1) return ZEFT_SetResult(ctx, ZEFT_INVALID_SIGNATURE);
  const KcdsaKey* key = keyOf(area);
  const int rc = trimmed(ctx) ? KCDSA_VerifyTrimmed(key, ctx->hashKind, digest, digestLen, &r, &s)
                              : KCDSA_Verify(key, ctx->hashKind, digest, digestLen, &r, &s);
  return rc == 1 ? 0 : ZEFT_SetResult(ctx, ZEFT_VERIFY_FAIL);
}

int generateKeyPair(ZeftContext* ctx, unsigned char* priv, int* privLen, unsigned char* pub, int* pubLen,
                    const unsigned char*, int) {
  KcdsaKey* key = keyOf(ctx->keyArea);
  // The size of q follows from that of p: 1024 gives 160 and 2048 gives 256.
  const int qbits = ctx->keyBits == 512 ? 128 : ctx->keyBits == 2048 ? 256 : 160;
  if (KCDSA_GenerateKey(key, ctx->keyBits, qbits) != 1) return ZEFT_SetResult(ctx, ZEFT_STAGED_OPERATION_FAILED);
  // The blob lengths depend on the generated numbers, so they can be checked only now. When the
  // buffers are too small, the new key already stands in the key area, but nothing is written out.
  if (!priv || !pub || !privLen || !pubLen || *privLen < KCDSA_PrivateKeyLength(key) ||
      *pubLen < KCDSA_PublicKeyLength(key))
    return ZEFT_SetResult(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  const int a = KCDSA_EncodePrivateKey(key, priv);
  const int b = KCDSA_EncodePublicKey(key, pub);
  if (a < 0 || b < 0) return ZEFT_SetResult(ctx, ZEFT_ASN1_OPERATION_FAILED);
  *privLen = a;
  *pubLen = b;
  return 0;
}

}  // namespace

int ZEFT_BindKcdsa(ZeftContext* ctx, int alg, int) {
  static_assert(sizeof(KcdsaKey) <= ZEFT_KEY_AREA, "KcdsaKey must fit the key area");
  const KcdsaRow* row = nullptr;
  // The context is not touched until a row is found, so after ZEFT_NOT_MINE it can be offered to
  // another binding unchanged.
  for (const KcdsaRow& r : kRows)
    if (r.alg == alg) row = &r;
  if (!row) return ZEFT_NOT_MINE;
  ctx->kind = ZEFT_KIND_PUBLIC_KEY;
  ctx->rawKeyLen = 0;
  ctx->outputLen = 46;
  ctx->keyBits = row->keyBits;
  ctx->publicKeyMinLen = row->publicKeyMinLen;
  ctx->privateKeyMinLen = row->privateKeyMinLen;
  ctx->loadPublicKey = loadPublic;
  ctx->loadPrivateKey = loadPrivate;
  ctx->sign = sign;
  ctx->verify = verify;
  ctx->generateKeyPair = generateKeyPair;
  // The hash itself is bound later, when hashInit runs and reads ctx->hashKind.
  ctx->hashInit = hashInit;
  ZEFT_DeclareAreas(ctx, ZEFT_AREA_HASH | ZEFT_AREA_DIGEST | ZEFT_AREA_KEY, sizeof(KcdsaKey), 0);
  return 0;
}
