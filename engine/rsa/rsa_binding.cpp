// The engine's RSA binding: PKCS#1 v1.5 encryption and signatures, OAEP and
// PSS.  The sizes by number are minimums; once a key is loaded its real
// modulus sets the block and output sizes, so keys up to 4096 bits work
// under every number.
#include <cstring>

#include "engine/core/zeft_binding.h"
#include "engine/rsa/rsa.h"

namespace {

enum Scheme { PKCS1, OAEP_PSS };

// Starting values for one algorithm number, which bind copies into the context. Here k is a
// modulus length in octets and blockLen is the longest message: k - 11 for PKCS1 (256 gives 245)
// and k - 42 for OAEP_PSS (256 gives 214), where 42 is 2 * 20 + 2, the OAEP overhead with a
// 20-octet hash.
struct RsaRow {
  int alg;
  bool signature;
  int k;
  int publicKeyMinLen;
  int privateKeyMinLen;
  int blockLen;
  Scheme scheme;
};

// Cipher numbers come first and signature numbers second, but the order carries no meaning: each
// binder tells them apart by the signature flag. A number must appear once, since rowOf stops at
// the first match.
constexpr RsaRow kRows[] = {
    {12000, false, 64, 71, 208, 53, PKCS1},       {12001, false, 128, 136, 100, 117, PKCS1},
    {12002, false, 256, 265, 500, 245, PKCS1},    {13101, false, 128, 136, 100, 86, OAEP_PSS},
    {13102, false, 256, 265, 500, 214, OAEP_PSS}, {13202, false, 256, 265, 500, 214, OAEP_PSS},

    {121400, true, 64, 71, 208, 53, PKCS1},       {121201, true, 128, 136, 100, 117, PKCS1},
    {121401, true, 128, 136, 100, 117, PKCS1},    {121501, true, 128, 136, 100, 117, PKCS1},
    {121202, true, 256, 265, 500, 245, PKCS1},    {121402, true, 256, 265, 500, 245, PKCS1},
    {121502, true, 256, 265, 500, 245, PKCS1},    {131401, true, 128, 136, 100, 86, OAEP_PSS},
    {131402, true, 256, 265, 500, 214, OAEP_PSS}, {131502, true, 256, 265, 500, 214, OAEP_PSS},
};

const RsaRow* rowOf(int alg) {
  for (const RsaRow& r : kRows)
    if (r.alg == alg) return &r;
  return nullptr;
}

RsaKey* keyOf(void* area) { return static_cast<RsaKey*>(area); }
// The value 2 is what bind stores for OAEP_PSS rows. Every operation below picks its padding
// through this test, so the two must change together.
bool oaepPss(const ZeftContext* ctx) { return ctx->rsaScheme == 2; }

// The loaded key's modulus governs the sizes from here on.
void adoptKeySize(ZeftContext* ctx, const RsaKey* key) {
  // A 2048-bit modulus gives k = 256, hence an output of 256 and a block of 245 or 214. keyBits
  // keeps the exact bit length, so a 2047-bit modulus also has k = 256 but records 2047.
  const int k = RSA_ModulusLength(key);
  ctx->outputLen = k;
  ctx->keyBits = BN_BitLength(&key->n);
  ctx->blockLen = oaepPss(ctx) ? k - 42 : k - 11;
}

int loadPublic(ZeftContext* ctx, void* area, const unsigned char* blob, int len) {
  // A modulus under 11 octets is refused because the v1.5 block size k - 11 would become negative.
  // On failure the sizes in the context stay as they were.
  if (RSA_DecodePublicKey(keyOf(area), blob, len) < 0 || RSA_ModulusLength(keyOf(area)) < 11) {
    return ZEFT_SetResult(ctx, ZEFT_ASN1_OPERATION_FAILED);
  }
  adoptKeySize(ctx, keyOf(area));
  return 0;
}

// The public-key rule compares encoded lengths, not bits. A 1024-bit modulus with e = 65537
// encodes to 140 octets, which passes a minimum of 136 but gives ZEFT_INVALID_KEY under a minimum
// of 265. The context takes over the key's sizes after both checks have passed.
int loadPrivate(ZeftContext* ctx, void* area, const unsigned char* blob, int len) {
  if (RSA_DecodePrivateKey(keyOf(area), blob, len) < 0 || RSA_ModulusLength(keyOf(area)) < 11) {
    return ZEFT_SetResult(ctx, ZEFT_ASN1_OPERATION_FAILED);
  }
  // The public half must pass the number's public-key rule: a signature or
  // ciphertext made here is one the same number can verify or encrypt.
  if (RSA_PublicKeyLength(keyOf(area)) < ctx->publicKeyMinLen) return ZEFT_SetResult(ctx, ZEFT_INVALID_KEY);
  adoptKeySize(ctx, keyOf(area));
  return 0;
}

// On entry *outLen is the capacity of out, on success the octets written. The capacity must be a
// full modulus length however short the message is, because the result of the RSA operation has
// that size.
int encrypt(ZeftContext* ctx, void* area, int mode, unsigned char* out, int* outLen, const unsigned char* in,
            int inLen) {
  const RsaKey* key = keyOf(area);
  if (*outLen < RSA_ModulusLength(key)) return ZEFT_SetResult(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  // OAEP has no private-key encryption, so any mode but the public one leaves r at -1 and ends as
  // a failed operation.
  int r = -1;
  if (oaepPss(ctx)) {
    if (mode == ZEFT_MODE_PUBLIC) r = RSA_EncryptOAEP(key, ctx->hashKind, out, in, inLen, nullptr, 0);
  } else {
    // With v1.5 the mode selects the block type as well as the key half: random padding for the
    // public key, FF padding for the private key.
    r = mode == ZEFT_MODE_PUBLIC ? RSA_EncryptPKCS1(key, out, in, inLen) : RSA_PrivateEncryptPKCS1(key, out, in, inLen);
  }
  if (r < 0) return ZEFT_SetResult(ctx, ZEFT_STAGED_OPERATION_FAILED);
  *outLen = r;
  return 0;
}

int decrypt(ZeftContext* ctx, void* area, int mode, unsigned char* out, int* outLen, const unsigned char* in,
            int inLen) {
  const RsaKey* key = keyOf(area);
  // Every message fits in k - 11 octets; Final has seen a capacity of k.
  if (*outLen < RSA_ModulusLength(key) - 11) return ZEFT_SetResult(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  int r = -1;
  if (oaepPss(ctx)) {
    if (mode == ZEFT_MODE_PRIVATE) r = RSA_DecryptOAEP(key, ctx->hashKind, out, in, inLen, nullptr, 0);
  } else {
    // Each mode undoes the opposite mode of encrypt: the public key opens what the private key
    // made, and the private key opens what the public key made.
    r = mode == ZEFT_MODE_PUBLIC ? RSA_PublicDecryptPKCS1(key, out, in, inLen) : RSA_DecryptPKCS1(key, out, in, inLen);
  }
  if (r < 0) return ZEFT_SetResult(ctx, ZEFT_STAGED_OPERATION_FAILED);
  *outLen = r;
  return 0;
}

int sign(ZeftContext* ctx, void* area, unsigned char* sig, int* sigLen, const unsigned char* digest, int digestLen) {
  const RsaKey* key = keyOf(area);
  if (*sigLen < RSA_ModulusLength(key)) return ZEFT_SetResult(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  // PSS uses a salt as long as the digest. The v1.5 call pads its input as it stands, so the
  // DigestInfo must already be in digest; bind arranges that through hashFinal.
  const int r = oaepPss(ctx) ? RSA_SignPSS(key, ctx->hashKind, sig, sigLen, digest, digestLen, ctx->digestLen)
                             : RSA_SignPKCS1(key, sig, sigLen, digest, digestLen);
  return r < 0 ? ZEFT_SetResult(ctx, ZEFT_STAGED_OPERATION_FAILED) : 0;
}

int verify(ZeftContext* ctx, void* area, const unsigned char* sig, int sigLen, const unsigned char* digest,
           int digestLen) {
  const RsaKey* key = keyOf(area);
  // The salt length must equal the one sign used. Bad arguments (-1) and a mismatch (-5) both
  // reach the caller as ZEFT_VERIFY_FAIL.
  const int r = oaepPss(ctx) ? RSA_VerifyPSS(key, ctx->hashKind, digest, digestLen, sig, sigLen, ctx->digestLen)
                             : RSA_VerifyPKCS1(key, digest, digestLen, sig, sigLen);
  return r < 0 ? ZEFT_SetResult(ctx, ZEFT_VERIFY_FAIL) : 0;
}

int generateKeyPair(ZeftContext* ctx, unsigned char* priv, int* privLen, unsigned char* pub, int* pubLen,
                    const unsigned char* exponent, int exponentLen) {
  uint32_t e = 65537;
  // An empty exponent already parses to 65537, and a malformed one falls back to it here. A
  // well-formed but even value such as 4 is kept, and key generation then refuses it.
  if (RSA_ParseExponent(&e, exponent, exponentLen) < 0) e = 65537;
  RsaKey* key = keyOf(ctx->keyArea);
  // rsaScheme goes in as the number of primes. bind sets it to 0 or 2, and both lead to a
  // two-prime key.
  if (RSA_GenerateMultiPrimeKey(key, ctx->keyBits, e, ctx->rsaScheme) < 0) {
    return ZEFT_SetResult(ctx, ZEFT_STAGED_OPERATION_FAILED);
  }
  // With a null output the encoders just measure. Both capacities are compared before either key
  // is written, so a short buffer leaves both outputs untouched.
  const int privNeed = RSA_EncodePrivateKey(key, nullptr);
  const int pubNeed = RSA_EncodePublicKey(key, nullptr);
  if (!priv || !pub || *privLen < privNeed || *pubLen < pubNeed) return ZEFT_SetResult(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  const int a = RSA_EncodePrivateKey(key, priv);
  const int b = RSA_EncodePublicKey(key, pub);
  if (a < 0 || b < 0) return ZEFT_SetResult(ctx, ZEFT_ASN1_OPERATION_FAILED);
  *privLen = a;
  *pubLen = b;
  return 0;
}

int bind(ZeftContext* ctx, const RsaRow& row) {
  // keyOf casts the raw key area to RsaKey, so a key that outgrew the area would write past its
  // end.
  static_assert(sizeof(RsaKey) <= ZEFT_KEY_AREA, "RsaKey must fit the key area");
  ctx->kind = ZEFT_KIND_PUBLIC_KEY;
  ctx->rawKeyLen = 0;
  ctx->outputLen = row.k;
  ctx->keyBits = row.k * 8;
  ctx->publicKeyMinLen = row.publicKeyMinLen;
  ctx->privateKeyMinLen = row.privateKeyMinLen;
  ctx->blockLen = row.blockLen;
  ctx->rsaScheme = row.scheme == OAEP_PSS ? 2 : 0;
  ctx->loadPublicKey = loadPublic;
  ctx->loadPrivateKey = loadPrivate;
  ctx->encrypt = encrypt;
  ctx->decrypt = decrypt;
  ctx->sign = sign;
  ctx->verify = verify;
  ctx->generateKeyPair = generateKeyPair;
  // A v1.5 signature covers a DigestInfo rather than the bare digest. PSS must keep the bare one,
  // since RSA_SignPSS and RSA_VerifyPSS refuse any length but the hash's own.
  if (row.signature && row.scheme == PKCS1) ctx->hashFinal = ZEFT_DigestInfoFinal;
  return 0;
}

}  // namespace

int ZEFT_BindRsaCipher(ZeftContext* ctx, int alg, int) {
  const RsaRow* row = rowOf(alg);
  if (!row || row->signature) return ZEFT_NOT_MINE;
  // OAEP needs a hash for its label and masks, and encrypt and decrypt take it from the context. A
  // number without one is refused before bind changes anything else.
  if (row->scheme == OAEP_PSS && ZEFT_SelectHash(ctx, alg)) return ZEFT_INVALID_ALGORITHM;
  bind(ctx, *row);
  // The message waits in the buffer for Final.
  ZEFT_DeclareAreas(ctx, ZEFT_AREA_HASH | ZEFT_AREA_BUFFER | ZEFT_AREA_KEY, sizeof(RsaKey), 0);
  return 0;
}

int ZEFT_BindRsaSignature(ZeftContext* ctx, int alg, int) {
  const RsaRow* row = rowOf(alg);
  if (!row || !row->signature) return ZEFT_NOT_MINE;
  // The hash is already selected (by the signature selector).
  const int digestLen = ctx->digestLen;
  bind(ctx, *row);
  ctx->digestLen = digestLen;
  // Signing and verifying work from a digest, so a digest area stands where the cipher declares a
  // message buffer.
  ZEFT_DeclareAreas(ctx, ZEFT_AREA_HASH | ZEFT_AREA_DIGEST | ZEFT_AREA_KEY, sizeof(RsaKey), 0);
  return 0;
}
