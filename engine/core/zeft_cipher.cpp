// Symmetric cipher bindings and the DES CBC-MAC binding.
#include <cstring>

#include "engine/cipher/aria.h"
#include "engine/cipher/des.h"
#include "engine/cipher/des_mac.h"
#include "engine/cipher/rc2.h"
#include "engine/cipher/rc4.h"
#include "engine/cipher/seed.h"
#include "engine/core/zeft_binding.h"
#include "platform/platform.h"

namespace {

constexpr int kFeedbackBits = 64;
// Rounds up to whole bytes, (64 + 7) / 8 = 8: a full block for the 8-byte ciphers, half a block
// for SEED.
constexpr int kFeedbackBytes = (kFeedbackBits + 7) / 8;

// What a block cipher offers to the modes, as plain functions over its schedule.
template <class S>
struct BlockCipher {
  using Ecb = int (*)(const S*, uint8_t*, const uint8_t*, size_t);
  using Chained = int (*)(const S*, uint8_t*, const uint8_t*, size_t, uint8_t*);
  using Feedback = int (*)(const S*, uint8_t*, const uint8_t*, size_t, uint8_t*, int);
  Ecb ecbEncrypt, ecbDecrypt;
  Chained cbcEncrypt, cbcDecrypt;
  Feedback cfbEncrypt, cfbDecrypt;  // null: no CFB
  Feedback ofb;                     // null: no OFB
};

// The ciphers report 1 or a negative refusal, the engine's slots 0 or 1, so the particular refusal
// is dropped here.
int runMode(int r) { return r == zd::kCipherOk ? 0 : 1; }

// One instance per cipher and direction, with the function table C fixed at compile time. The CFB
// and OFB pointers are called without a null test, so mode must be one that ZEFT_BindSymmetric
// accepted for this cipher. The chained modes update ctx->iv, which lets the next call continue
// the same message.
template <class S, const BlockCipher<S>& C, bool Decrypt>
int crypt(ZeftContext* ctx, void* area, int mode, unsigned char* out, int* outLen, const unsigned char* in,
          int inLen) {
  const S* ks = static_cast<const S*>(area);
  const size_t n = static_cast<size_t>(inLen);
  if (*outLen < inLen) return ZEFT_SetResult(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  // A partial block is never enciphered without padding.  CFB and OFB work in
  // whole blocks here as well: decryption takes whole blocks only, and the
  // feedback functions would leave a trailing part block unprocessed.
  if (inLen % ctx->blockLen != 0) return 1;
  // Starting from a refusal makes a mode outside the four cases fail.
  int r = zd::kCipherBadLength;
  switch (mode) {
    case ZEFT_MODE_ECB: r = Decrypt ? C.ecbDecrypt(ks, out, in, n) : C.ecbEncrypt(ks, out, in, n); break;
    case ZEFT_MODE_CBC: r = Decrypt ? C.cbcDecrypt(ks, out, in, n, ctx->iv) : C.cbcEncrypt(ks, out, in, n, ctx->iv); break;
    case ZEFT_MODE_CFB:
      r = Decrypt ? C.cfbDecrypt(ks, out, in, n, ctx->iv, kFeedbackBytes)
                  : C.cfbEncrypt(ks, out, in, n, ctx->iv, kFeedbackBytes);
      break;
    // OFB has no Decrypt choice: both directions XOR the same keystream.
    case ZEFT_MODE_OFB: r = C.ofb(ks, out, in, n, ctx->iv, kFeedbackBytes); break;
    default: break;
  }
  if (runMode(r)) return 1;
  *outLen = inLen;
  return 0;
}

// The blob is an already expanded schedule, not a raw key. A short blob is refused before any
// copy, and from a longer one only the first keyBlobLen bytes are taken, 128 for SEED for
// instance.
int copyKey(ZeftContext* ctx, void* area, const unsigned char* blob, int blobLen) {
  if (blobLen < ctx->keyBlobLen) return 1;
  std::memcpy(area, blob, ctx->keyBlobLen);
  return 0;
}

// ---- The ciphers ----

constexpr BlockCipher<zd::DesKeySchedule> kDes = {
    zd::DES_EncryptECB, zd::DES_DecryptECB, zd::DES_EncryptCBC, zd::DES_DecryptCBC,
    zd::DES_EncryptCFB64, zd::DES_DecryptCFB64, zd::DES_CryptOFB};
// The closing null is what makes blockRow mark the cipher as having no OFB.
constexpr BlockCipher<zd::Des3KeySchedule> kDes3 = {
    zd::DES3_EncryptECB, zd::DES3_DecryptECB, zd::DES3_EncryptCBC, zd::DES3_DecryptCBC,
    zd::DES3_EncryptCFB64, zd::DES3_DecryptCFB64, nullptr};
constexpr BlockCipher<zd::Rc2KeySchedule> kRc2 = {
    zd::RC2_EncryptECB, zd::RC2_DecryptECB, zd::RC2_EncryptCBC, zd::RC2_DecryptCBC,
    zd::RC2_EncryptCFB64, zd::RC2_DecryptCFB64, nullptr};
constexpr BlockCipher<zd::SeedRoundKeys> kSeed = {
    zd::SEED_EncryptECB, zd::SEED_DecryptECB, zd::SEED_EncryptCBC, zd::SEED_DecryptCBC,
    zd::SEED_EncryptCFB64, zd::SEED_DecryptCFB64, nullptr};
constexpr BlockCipher<zd::AriaKeySchedule> kAria = {
    zd::ARIA_EncryptECB, zd::ARIA_DecryptECB, zd::ARIA_EncryptCBC, zd::ARIA_DecryptCBC, nullptr, nullptr, nullptr};

// Schedule makers: a local schedule, copied out only when the key was accepted.
template <class S, int (*Make)(ZeftContext*, S*, const unsigned char*, int)>
int makeSchedule(ZeftContext* ctx, unsigned char* out, const unsigned char* key, int keyLen) {
  // The local gives Make a properly typed and aligned S, while out is only a byte pointer. It
  // holds key material, so it is wiped whether or not the key was accepted. On success out must
  // have room for sizeof(S) bytes.
  S local;
  const int r = Make(ctx, &local, key, keyLen);
  if (r == 0) std::memcpy(out, &local, sizeof local);
  zd::secureWipe(&local, sizeof local);
  return r;
}

// The length argument is ignored here, so the caller must already have matched the key to the
// row's rawKeyLen of 8.
int makeDes(ZeftContext*, zd::DesKeySchedule* s, const unsigned char* k, int) {
  return zd::DES_SetKey(s, k) == zd::kCipherOk ? 0 : 1;
}
int makeDes3(ZeftContext*, zd::Des3KeySchedule* s, const unsigned char* k, int) {
  return zd::DES3_SetKey(s, k) == zd::kCipherOk ? 0 : 1;
}
// The effective key size comes from ctx->keyBits, not from len, so the context must be bound
// first. Number 11240 has a 5-byte raw key and so gets 40 effective bits.
int makeRc2(ZeftContext* ctx, zd::Rc2KeySchedule* s, const unsigned char* k, int len) {
  return zd::RC2_SetKey(s, k, static_cast<size_t>(len), ctx->keyBits) == zd::kCipherOk ? 0 : 1;
}
int makeSeed(ZeftContext*, zd::SeedRoundKeys* s, const unsigned char* k, int) {
  zd::SEED_KeySchedule(s, k);
  return 0;
}
// The length is passed in bits, 16 bytes as 128, and any positive return counts as success.
int makeAria(ZeftContext*, zd::AriaKeySchedule* s, const unsigned char* k, int len) {
  return zd::ARIA_KeySetup(s, k, 8 * len) > 0 ? 0 : 1;
}
// Testing len first keeps a negative length from turning into a huge size_t.
int makeRc4(ZeftContext*, zd::Rc4State* s, const unsigned char* k, int len) {
  return len > 0 && zd::RC4_SetKey(s, k, static_cast<size_t>(len)) == zd::kCipherOk ? 0 : 1;
}

// Serves both directions and ignores the mode. The key area holds the live generator state, which
// each call advances, so successive calls continue one stream and a new message needs the schedule
// loaded again. There is no block check because any length is valid.
int rc4Crypt(ZeftContext* ctx, void* area, int, unsigned char* out, int* outLen, const unsigned char* in, int inLen) {
  if (*outLen < inLen) return ZEFT_SetResult(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  zd::RC4_Crypt(static_cast<zd::Rc4State*>(area), out, in, static_cast<size_t>(inLen));
  *outLen = inLen;
  return 0;
}

// One engine number with its sizes and functions; a block of 1 marks RC4, the row without block
// modes.
struct CipherRow {
  int alg;
  int keyBlobLen;
  int rawKeyLen;
  int block;
  int rounds;
  bool cfb, ofb;
  ZeftMakeKeyScheduleFn make;
  ZeftCryptFn encrypt, decrypt;
};

// A block cipher's row: the modes it offers follow from its functions.
template <class S, const BlockCipher<S>& C, int (*Make)(ZeftContext*, S*, const unsigned char*, int)>
constexpr CipherRow blockRow(int alg, int keyBlobLen, int rawKeyLen, int block, int rounds) {
  return {alg, keyBlobLen, rawKeyLen, block, rounds, C.cfbEncrypt != nullptr, C.ofb != nullptr,
          makeSchedule<S, Make>, crypt<S, C, false>, crypt<S, C, true>};
}

using zd::AriaKeySchedule;
using zd::Des3KeySchedule;
using zd::DesKeySchedule;
using zd::Rc2KeySchedule;
using zd::Rc4State;
using zd::SeedRoundKeys;

// The RC2 rows share one set of functions and differ only in raw key length, which also sets their
// effective bits. RC4 has a rawKeyLen of 0 because its key length is not fixed by the row.
const CipherRow kCiphers[] = {
    blockRow<DesKeySchedule, kDes, makeDes>(11001, 128, 8, 8, 0),
    blockRow<Des3KeySchedule, kDes3, makeDes3>(11003, 384, 24, 8, 0),
    blockRow<Rc2KeySchedule, kRc2, makeRc2>(11240, 128, 5, 8, 0),
    blockRow<Rc2KeySchedule, kRc2, makeRc2>(11264, 128, 8, 8, 0),
    blockRow<Rc2KeySchedule, kRc2, makeRc2>(11228, 128, 16, 8, 0),
    blockRow<Rc2KeySchedule, kRc2, makeRc2>(11292, 128, 24, 8, 0),
    blockRow<Rc2KeySchedule, kRc2, makeRc2>(11256, 128, 32, 8, 0),
    blockRow<SeedRoundKeys, kSeed, makeSeed>(11110, 128, 16, 16, 0),
    blockRow<AriaKeySchedule, kAria, makeAria>(11828, 548, 16, 16, 12),
    blockRow<AriaKeySchedule, kAria, makeAria>(11892, 548, 24, 16, 14),
    blockRow<AriaKeySchedule, kAria, makeAria>(11856, 548, 32, 16, 16),
    {11400, 1032, 0, 1, 0, false, false, makeSchedule<Rc4State, makeRc4>, rc4Crypt, rc4Crypt},
};

// The 1032 bytes of RC4 are the largest keyBlobLen in the table, so this bound covers every copy
// made by copyKey.
static_assert(sizeof(Rc4State) <= ZEFT_KEY_AREA, "schedules fit the key area");

}  // namespace

// Finds the row, checks the mode, then fills the context. An unknown number gives ZEFT_NOT_MINE so
// that the selector tries the next binder, while a known number with an unsupported mode gives
// ZEFT_INVALID_MODE. Both return before any field of ctx is written.
int ZEFT_BindSymmetric(ZeftContext* ctx, int alg, int mode) {
  const CipherRow* row = nullptr;
  for (const CipherRow& r : kCiphers)
    if (r.alg == alg) row = &r;
  if (!row) return ZEFT_NOT_MINE;
  const bool rc4 = row->block == 1;
  switch (mode) {
    case ZEFT_MODE_ECB: ctx->ivLen = 0; break;
    case ZEFT_MODE_CBC: ctx->ivLen = row->block; break;
    case ZEFT_MODE_CFB:
      if (!row->cfb && !rc4) return ZEFT_INVALID_MODE;
      ctx->ivLen = row->block;
      ctx->feedbackBits = kFeedbackBits;
      break;
    case ZEFT_MODE_OFB:
      if (!row->ofb && !rc4) return ZEFT_INVALID_MODE;
      ctx->ivLen = row->block;
      ctx->feedbackBits = kFeedbackBits;
      break;
    default:
      // RC4 takes any other mode number except the two public-key ones, since rc4Crypt never looks
      // at it; a block cipher is refused here.
      if (!rc4 || mode == ZEFT_MODE_PUBLIC || mode == ZEFT_MODE_PRIVATE) return ZEFT_INVALID_MODE;
      break;
  }
  // Undoes the ivLen of 1 that the CBC, CFB and OFB cases take from RC4's block size, as a stream
  // cipher has no IV here.
  if (rc4) ctx->ivLen = 0;
  ctx->kind = ZEFT_KIND_SYMMETRIC;
  ctx->keyBlobLen = row->keyBlobLen;
  ctx->rawKeyLen = row->rawKeyLen;
  ctx->blockLen = ctx->outputLen = row->block;
  // Read later by makeRc2 as the effective key size; it comes to 0 for RC4.
  ctx->keyBits = 8 * row->rawKeyLen;
  ctx->rounds = row->rounds;
  ctx->makeKeySchedule = row->make;
  ctx->loadKey = copyKey;
  ctx->encrypt = row->encrypt;
  ctx->decrypt = row->decrypt;
  return 0;
}

// ---- DES CBC-MAC ----

namespace {

// zeftArea checks at compile time that the record fits macState, so the MAC needs no key area and
// can run in a digest context.
zd::DesMacContext* macOf(ZeftContext* ctx) { return zeftArea<zd::DesMacContext>(ctx->macState); }

// Takes the raw key and expands it itself; the key length is not looked at, so the caller must
// supply the 8 bytes announced in rawKeyLen.
int desMacInit(ZeftContext* ctx, const unsigned char* key, int, int) {
  return zd::DESMAC_Init(macOf(ctx), key) == zd::kCipherOk ? 0 : 1;
}
int desMacUpdate(ZeftContext* ctx, const unsigned char* data, int len) {
  zd::DESMAC_Update(macOf(ctx), data, static_cast<size_t>(len));
  return 0;
}
int desMacFinal(ZeftContext* ctx, unsigned char* out, int* outLen) {
  zd::DESMAC_Final(macOf(ctx), out);
  *outLen = 8;
  return 0;
}

}  // namespace

// Leaves macRestart unset, so another MAC under the same key needs a new Init. The mode has no
// meaning for a MAC and is ignored.
int ZEFT_BindDesMac(ZeftContext* ctx, int alg, int) {
  if (alg != 31001) return ZEFT_NOT_MINE;
  ctx->rawKeyLen = 8;
  ctx->outputLen = 8;
  ctx->macInit = desMacInit;
  ctx->macUpdate = desMacUpdate;
  ctx->macFinal = desMacFinal;
  return 0;
}
