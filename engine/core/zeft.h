// The ZEFT_ engine: one staged interface (Init / Update / Final, and one-shot
// calls built on them) over every algorithm of the engine.  An operation runs
// over one ZeftContext; Init selects a binding by engine number, which fills
// the context's sizes and function slots.  The engine works on plain buffers
// only; the provider classes in src/QKCrypto are its only callers.
#pragma once
#include <cstddef>
#include <cstdint>

// The engine's algorithm numbers; the provider classes translate the
// system's own numbers (QKAlgID) into these.
using ZeftAlgId = int32_t;

// Result codes.  A one-shot call adds 1000, 2000 or 3000 for the stage
// (Init, Update, Final) that failed.
enum ZeftResult : int {
  ZEFT_OK = 0,
  ZEFT_FAIL = 1,
  ZEFT_INVALID_DATA = 101,
  ZEFT_MEMORY_ERROR = 102,
  ZEFT_NOT_ENOUGH_BUFFER = 103,
  ZEFT_INVALID_MODE = 104,
  ZEFT_INVALID_ALGORITHM = 105,
  ZEFT_INVALID_KEY_POINTER = 106,
  ZEFT_INVALID_KEY = 107,
  ZEFT_INVALID_DATA_POINTER = 108,
  ZEFT_INVALID_INIT_VECTOR = 109,
  ZEFT_STAGED_OPERATION_FAILED = 110,
  ZEFT_INVALID_FILE_POINTER = 111,
  ZEFT_INVALID_CLASS = 112,
  ZEFT_ASN1_OPERATION_FAILED = 113,
  ZEFT_INVALID_ENCRYPTED_DATA = 114,
  ZEFT_INVALID_SIGNATURE = 115,
  ZEFT_VERIFY_FAIL = 116,
};

enum : int { ZEFT_STAGE_INIT = 1000, ZEFT_STAGE_UPDATE = 2000, ZEFT_STAGE_FINAL = 3000 };

// Engine modes.
enum : int {
  ZEFT_MODE_ECB = 2,
  ZEFT_MODE_CBC = 3,
  ZEFT_MODE_CFB = 4,
  ZEFT_MODE_OFB = 5,
  ZEFT_MODE_PUBLIC = 6,
  ZEFT_MODE_PRIVATE = 7,
};

// hashKind values.
enum : int { ZEFT_HASH_MD5 = 0, ZEFT_HASH_SHA1 = 1, ZEFT_HASH_SHA256 = 2, ZEFT_HASH_HAS160 = 3 };

enum : int { ZEFT_KIND_SYMMETRIC = 0, ZEFT_KIND_PUBLIC_KEY = 1 };

// Sizes of the context's areas.  The algorithm records live in raw areas so
// that this header depends on no algorithm; each binding checks at compile
// time that its record fits (zeftArea below).
enum : int {
  ZEFT_IV_AREA = 2048,
  ZEFT_BUFFER_SIZE = 1024,
  ZEFT_KEY_AREA = 32768,
  ZEFT_HASH_AREA = 512,
  ZEFT_MAC_AREA = 512,
  ZEFT_CURVE_AREA = 32768,
  ZEFT_HMAC_BLOCK = 64,
};

struct ZeftContext;

// Slot signatures: 0 on success, 1 on failure (a slot with a reason of its
// own stores it with ZEFT_SetResult before returning 1).
using ZeftRandomFn = int (*)(unsigned char* out, int len, const unsigned char* seed, int seedLen);
using ZeftMakeKeyScheduleFn = int (*)(ZeftContext*, unsigned char* schedule, const unsigned char* key, int keyLen);
using ZeftGenerateKeyPairFn = int (*)(ZeftContext*, unsigned char* priv, int* privLen, unsigned char* pub,
                                      int* pubLen, const unsigned char* exponent, int exponentLen);
// Key loaders get the blob's real length as well, so no decoder reads past it.
using ZeftLoadKeyFn = int (*)(ZeftContext*, void* keyArea, const unsigned char* blob, int blobLen);
// *outLen holds the capacity of out on entry and the length produced on return.
using ZeftCryptFn = int (*)(ZeftContext*, void* keyArea, int mode, unsigned char* out, int* outLen,
                            const unsigned char* in, int inLen);
using ZeftSignFn = int (*)(ZeftContext*, void* keyArea, unsigned char* sig, int* sigLen, const unsigned char* digest,
                           int digestLen);
using ZeftVerifyFn = int (*)(ZeftContext*, void* keyArea, const unsigned char* sig, int sigLen,
                             const unsigned char* digest, int digestLen);
using ZeftHashInitFn = int (*)(ZeftContext*);
using ZeftHashUpdateFn = int (*)(ZeftContext*, const unsigned char* data, int len);
using ZeftHashFinalFn = int (*)(ZeftContext*, unsigned char* out, int* outLen);
using ZeftMacInitFn = int (*)(ZeftContext*, const unsigned char* key, int keyLen, int dataLen);
using ZeftMacUpdateFn = int (*)(ZeftContext*, const unsigned char* data, int len);
using ZeftMacFinalFn = int (*)(ZeftContext*, unsigned char* out, int* outLen);
using ZeftMacRestartFn = int (*)(ZeftContext*);

// The working record of one operation.  It lives on the heap, is never
// copied, and is wiped when released (ZEFT_FreeContext).
struct ZeftContext {
  int kind;
  int keyBlobLen;
  int publicKeyMinLen;
  int privateKeyMinLen;
  int rawKeyLen;
  int ivLen;
  int blockLen;
  int outputLen;
  int digestLen;
  int hashKind;
  int keyBits;
  int feedbackBits;
  int rounds;
  int rsaScheme;
  int algorithm;  // the engine number Init selected
  int keyLen;     // the key blob length Init was given (bounds the later loads)
  // What the bound algorithm writes (ZEFT_DeclareAreas): a reused context
  // wipes only that.  0, the value after a reset, stands for everything.
  unsigned usedAreas;
  int keyAreaUsed;
  int curveAreaUsed;

  // The key area (ZEFT_KEY_AREA octets) and the curve area
  // (ZEFT_CURVE_AREA), 16-aligned, beside the record; null in a context
  // made for digests and MACs alone, which no key or curve binding takes.
  unsigned char* keyArea;
  unsigned char* curve;
  alignas(16) unsigned char hashState[ZEFT_HASH_AREA];
  alignas(16) unsigned char macState[ZEFT_MAC_AREA];
  unsigned char macInnerPad[ZEFT_HMAC_BLOCK];
  unsigned char macOuterPad[ZEFT_HMAC_BLOCK];

  ZeftRandomFn randomBytes;
  ZeftMakeKeyScheduleFn makeKeySchedule;
  ZeftGenerateKeyPairFn generateKeyPair;
  ZeftLoadKeyFn loadKey;
  ZeftLoadKeyFn loadPublicKey;
  ZeftLoadKeyFn loadPrivateKey;
  ZeftCryptFn encrypt;
  ZeftCryptFn decrypt;
  ZeftSignFn sign;
  ZeftVerifyFn verify;
  ZeftHashInitFn hashInit;
  ZeftHashUpdateFn hashUpdate;
  ZeftHashFinalFn hashFinal;
  ZeftMacInitFn macInit;
  ZeftMacUpdateFn macUpdate;
  ZeftMacFinalFn macFinal;
  ZeftMacRestartFn macRestart;  // null: a new MAC needs a new Init

  unsigned char iv[ZEFT_IV_AREA];
  unsigned char buffer[ZEFT_BUFFER_SIZE];
  int count;
  int result;
};

// A typed view of one of the context's raw areas.
template <class T, std::size_t N>
inline T* zeftArea(unsigned char (&area)[N]) {
  static_assert(sizeof(T) <= N, "record does not fit the context area");
  static_assert(alignof(T) <= 16, "record needs a stronger alignment");
  return reinterpret_cast<T*>(area);
}
// The same for the key or the curve area (ZEFT_KEY_AREA or ZEFT_CURVE_AREA
// octets beside the record).
template <class T, int N>
inline T* zeftArea(unsigned char* area) {
  static_assert(sizeof(T) <= static_cast<std::size_t>(N), "record does not fit the context area");
  static_assert(alignof(T) <= 16, "record needs a stronger alignment");
  return reinterpret_cast<T*>(area);
}

// The areas a binding declares it writes, beside the sizes and slots.
enum : unsigned {
  ZEFT_AREA_HASH = 1,     // hashState
  ZEFT_AREA_MAC = 2,      // macState
  ZEFT_AREA_PADS = 4,     // the HMAC pads
  ZEFT_AREA_DIGEST = 8,   // the first ZEFT_DIGEST_ROOM octets of buffer
  ZEFT_AREA_KEY = 16,     // the first keyAreaUsed octets of keyArea
  ZEFT_AREA_CURVE = 32,   // the first curveAreaUsed octets of curve
  ZEFT_AREA_BUFFER = 64,  // the whole buffer
};
// Where the stages leave a digest, a DigestInfo or a MAC in the buffer.
enum : int { ZEFT_DIGEST_ROOM = 64 };
void ZEFT_DeclareAreas(ZeftContext* ctx, unsigned areas, int keyAreaUsed, int curveAreaUsed);
// Wipes what the last operation may have written (everything when its
// binding declared nothing), leaving the context as zeroed as a new one.
void ZEFT_WipeUsed(ZeftContext* ctx);

// Context life.  New returns a zeroed context or null; Free wipes and releases
// it (null is allowed).  A digest context has no key or curve area (some
// 4 KB instead of some 70): hashes and MACs bind in it, ciphers and
// signatures fail with ZEFT_MEMORY_ERROR.
ZeftContext* ZEFT_NewContext();
ZeftContext* ZEFT_NewDigestContext();
void ZEFT_FreeContext(ZeftContext* ctx);

// Stores code as the context's result and returns 1 (the stage failure value).
int ZEFT_SetResult(ZeftContext* ctx, int code);

// Text of a result code: "<stage word> <text>(<code>)", or empty when the
// code is not one of the table.  The buffer is per thread and overwritten by
// the next call on the same thread.
const char* ZEFT_GetErrorString(int code);

// One row per result code, ending with an empty row.
struct ZeftResultRow {
  int code;
  const char* name;
  const char* text;
};
extern const ZeftResultRow ZEFT_ResultTable[];

// ---- Stage functions: 0, or 1 with the code in ctx->result ----
int ZEFT_EncryptDataInit(ZeftContext* ctx, const unsigned char* key, int keyLen, ZeftAlgId alg, int mode,
                         const unsigned char* iv, int ivLen);
int ZEFT_DecryptDataInit(ZeftContext* ctx, const unsigned char* key, int keyLen, ZeftAlgId alg, int mode,
                         const unsigned char* iv, int ivLen);
int ZEFT_EncryptDataUpdate(ZeftContext* ctx, unsigned char* key, int mode, unsigned char* out, int* outLen,
                           const unsigned char* in, int inLen);
int ZEFT_DecryptDataUpdate(ZeftContext* ctx, unsigned char* key, int mode, unsigned char* out, int* outLen,
                           const unsigned char* in, int inLen);
int ZEFT_EncryptDataFinal(ZeftContext* ctx, int mode, unsigned char* out, int* outLen, int padding);
int ZEFT_DecryptDataFinal(ZeftContext* ctx, int mode, unsigned char* out, int* outLen, int padding);

int ZEFT_DigestDataInit(ZeftContext* ctx, ZeftAlgId alg);
int ZEFT_DigestDataUpdate(ZeftContext* ctx, const unsigned char* data, int len);
int ZEFT_DigestDataFinal(ZeftContext* ctx, unsigned char* out, int* outLen);

int ZEFT_SignDataInit(ZeftContext* ctx, const unsigned char* key, int keyLen, ZeftAlgId alg);
int ZEFT_SignDataUpdate(ZeftContext* ctx, const unsigned char* data, int len);
int ZEFT_SignDataFinal(ZeftContext* ctx, const unsigned char* key, unsigned char* sig, int* sigLen);
int ZEFT_VerifyDataInit(ZeftContext* ctx, const unsigned char* key, int keyLen, ZeftAlgId alg);
int ZEFT_VerifyDataUpdate(ZeftContext* ctx, const unsigned char* data, int len);
int ZEFT_VerifyDataFinal(ZeftContext* ctx, const unsigned char* key, const unsigned char* sig, int sigLen);

int ZEFT_GenerateMACInit(ZeftContext* ctx, const unsigned char* key, int keyLen, ZeftAlgId alg, int dataLen);
int ZEFT_GenerateMACUpdate(ZeftContext* ctx, const unsigned char* data, int len);
int ZEFT_GenerateMACFinal(ZeftContext* ctx, unsigned char* mac, int* macLen);
int ZEFT_VerifyMACFinal(ZeftContext* ctx, const unsigned char* mac, int macLen);
// Starts another MAC under the key the last Init took (after a Final): 0, or
// 1 when the bound MAC keeps no keyed state to start from (then Init again).
int ZEFT_GenerateMACRestart(ZeftContext* ctx);

// ---- One-shot functions: 0, 102, or stage + code ----
int ZEFT_EncryptData(unsigned char* key, int keyLen, ZeftAlgId alg, int mode, unsigned char* out, int* outLen,
                     const unsigned char* in, int inLen, unsigned char* iv, int ivLen, int padding);
int ZEFT_DecryptData(unsigned char* key, int keyLen, ZeftAlgId alg, int mode, unsigned char* out, int* outLen,
                     const unsigned char* in, int inLen, unsigned char* iv, int ivLen, int padding);
int ZEFT_DigestData(ZeftAlgId alg, unsigned char* out, int* outLen, const unsigned char* in, int inLen);
int ZEFT_SignData(const unsigned char* key, int keyLen, ZeftAlgId alg, unsigned char* sig, int* sigLen,
                  const unsigned char* data, int dataLen);
int ZEFT_VerifyData(const unsigned char* key, int keyLen, ZeftAlgId alg, const unsigned char* sig, int sigLen,
                    const unsigned char* data, int dataLen);
int ZEFT_GenerateMAC(const unsigned char* key, int keyLen, ZeftAlgId alg, unsigned char* mac, int* macLen,
                     const unsigned char* data, int dataLen);
int ZEFT_VerifyMAC(const unsigned char* key, int keyLen, ZeftAlgId alg, const unsigned char* mac, int macLen,
                   const unsigned char* data, int dataLen);

// ---- Keys decoded once ----
// A signature key as its binding's loader decoded it (an RSA key with its
// modulus's Montgomery constants), kept for many signatures or
// verifications: the operations below read it where it lies and decode
// nothing.  It holds the private key where it was loaded as one and is
// wiped when freed.  Not for concurrent use.
struct ZeftKey;
// Loads blob as the private (privateKey) or public key of signature number
// alg into a new key: 0, or 102 and 1000 + code as the one-shot's Init
// (105, 106, 107).  *out is null on failure.
int ZEFT_LoadSignatureKey(ZeftKey** out, const unsigned char* blob, int blobLen, ZeftAlgId alg, int privateKey);
// The same for a public-key cipher number (RSA PKCS#1 v1.5 and OAEP): the
// private key where privateKey, for the private-key mode (7), else the
// public one, for the public-key mode (6).
int ZEFT_LoadCipherKey(ZeftKey** out, const unsigned char* blob, int blobLen, ZeftAlgId alg, int privateKey);
void ZEFT_FreeKey(ZeftKey* key);
// The one-shot signature and verification with a loaded key, under alg or
// another number whose binding reads the same key (else 1107): 0, or the
// one-shot's codes.
int ZEFT_SignDataWithKey(ZeftKey* key, ZeftAlgId alg, unsigned char* sig, int* sigLen, const unsigned char* data,
                         int dataLen);
int ZEFT_VerifyDataWithKey(ZeftKey* key, ZeftAlgId alg, const unsigned char* sig, int sigLen,
                           const unsigned char* data, int dataLen);
// The one-shot public-key encryption and decryption with a loaded cipher
// key under its mode (6 public, 7 private): 0, or the one-shot's codes.
int ZEFT_EncryptDataWithKey(ZeftKey* key, ZeftAlgId alg, int mode, unsigned char* out, int* outLen,
                            const unsigned char* in, int inLen);
int ZEFT_DecryptDataWithKey(ZeftKey* key, ZeftAlgId alg, int mode, unsigned char* out, int* outLen,
                            const unsigned char* in, int inLen);

// Iterated forms for the password-based derivations; no context is taken
// from the heap.  DigestDataRepeat: out := H^count(in), the digest hashed
// again count - 1 times (count 0 or 1: one digest); alg is a hash number.
// GenerateMACChain: out := U1 xor U2 xor ... xor Ucount with U1 = MAC(key,
// data) and Uj = MAC(key, Uj-1) (PBKDF2's F; count 0 or 1: U1); alg is an
// HMAC number.  0 or stage + code, as the one-shot calls.
int ZEFT_DigestDataRepeat(int alg, unsigned char* out, int* outLen, const unsigned char* in, int inLen, int count);
int ZEFT_GenerateMACChain(const unsigned char* key, int keyLen, int alg, unsigned char* out, int* outLen,
                          const unsigned char* data, int dataLen, int count);

// Plain codes, no stage offset.
int ZEFT_GenerateKey(unsigned char* schedule, int* scheduleLen, ZeftAlgId alg, const unsigned char* key, int keyLen);
int ZEFT_GenerateRandom(ZeftAlgId alg, unsigned char* out, int len, const unsigned char* seed, int seedLen);

// ---- Selectors: 0, or 1 with 105 (or a binding's 104) in ctx->result ----
int ZEFT_SelectCipher(ZeftContext* ctx, ZeftAlgId alg, int mode);
int ZEFT_SelectHash(ZeftContext* ctx, ZeftAlgId alg);
int ZEFT_SelectSignature(ZeftContext* ctx, ZeftAlgId alg);
int ZEFT_SelectMAC(ZeftContext* ctx, ZeftAlgId alg);
int ZEFT_SelectRandom(ZeftContext* ctx, ZeftAlgId alg);

// ---- Engine padding ----
// Pads ctx->buffer (count bytes) up to the next blockLen boundary.
// Returns 0, or 1 when the padded buffer would not fit.
int ZEFT_Pad(ZeftContext* ctx, int padding);
// Removes padding from out; *outLen is updated.  Returns the pad value d (or
// 0), or a negative number for a bad padding.
int ZEFT_Unpad(unsigned char* out, int* outLen, int blockLen, int padding);
