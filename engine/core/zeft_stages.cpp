// The staged operations and the one-shot calls built on them.
#include <cstdlib>
#include <cstring>

#include "engine/core/zeft_binding.h"
#include "platform/platform.h"

namespace {

// Returns 1 like ZEFT_SetResult, so each check in the stages can end in one statement.
int fail(ZeftContext* ctx, int code) { return ZEFT_SetResult(ctx, code); }

// The chunk a symmetric cipher works in: whole blocks, one block short of the buffer.
int chunkOf(const ZeftContext* ctx) { return (ZEFT_BUFFER_SIZE / ctx->blockLen - 1) * ctx->blockLen; }

// A slot that fails without a reason of its own is a failed stage.
int slotFailed(ZeftContext* ctx, int fallback) {
  // A code that the slot has set is more precise and is kept. This works because result is cleared
  // before the slots run.
  if (ctx->result == 0) ctx->result = fallback;
  return 1;
}

// Shared by encryption and decryption, as the direction matters only from Update on. A symmetric
// key is decoded here, while a public-key blob has just its length checked and is decoded in
// cryptUpdate.
int cryptInit(ZeftContext* ctx, const unsigned char* key, int keyLen, int alg, int mode, const unsigned char* iv,
              int ivLen) {
  if (!ctx) return 1;
  if (ZEFT_SelectCipher(ctx, alg, mode)) return 1;
  if (!key) return fail(ctx, ZEFT_INVALID_KEY_POINTER);
  if (ctx->kind == ZEFT_KIND_SYMMETRIC) {
    // A symmetric key is the schedule blob that ZEFT_GenerateKey writes, not the raw key, so its
    // length is compared with keyBlobLen.
    if (keyLen < ctx->keyBlobLen) return fail(ctx, ZEFT_INVALID_KEY);
    // A binding with ivLen 0 needs no vector and ignores what was passed. A longer vector is
    // accepted and cut to ivLen.
    if (ctx->ivLen > 0) {
      if (!iv || ivLen < ctx->ivLen) return fail(ctx, ZEFT_INVALID_INIT_VECTOR);
      std::memcpy(ctx->iv, iv, ctx->ivLen);
    }
    // Loaded here as well, so that a Final with no Update has its schedule.
    if (ctx->loadKey(ctx, ctx->keyArea, key, keyLen)) return fail(ctx, ZEFT_INVALID_KEY);
  } else {
    if (mode != ZEFT_MODE_PUBLIC && mode != ZEFT_MODE_PRIVATE) return fail(ctx, ZEFT_INVALID_MODE);
    const int minLen = mode == ZEFT_MODE_PUBLIC ? ctx->publicKeyMinLen : ctx->privateKeyMinLen;
    if (keyLen < minLen) return fail(ctx, ZEFT_INVALID_KEY);
  }
  // Kept because later stages receive the key pointer without a length and load it again with this
  // one.
  ctx->keyLen = keyLen;
  ctx->count = 0;
  ctx->result = 0;
  return 0;
}

// Any mode other than private selects the public loader. A binding without the loader asked for
// fails, and the caller reports an invalid key.
int loadForMode(ZeftContext* ctx, const unsigned char* key, int mode) {
  if (ctx->kind == ZEFT_KIND_SYMMETRIC) return ctx->loadKey(ctx, ctx->keyArea, key, ctx->keyLen);
  ZeftLoadKeyFn load = mode == ZEFT_MODE_PRIVATE ? ctx->loadPrivateKey : ctx->loadPublicKey;
  return load ? load(ctx, ctx->keyArea, key, ctx->keyLen) : 1;
}

// keyLoaded: the key area already holds the public-key cipher's key.
int cryptUpdate(ZeftContext* ctx, bool decrypting, unsigned char* key, int mode, unsigned char* out, int* outLen,
                const unsigned char* in, int inLen, bool keyLoaded = false) {
  if (!ctx) return 1;
  // An empty slot means that no cipher has been selected on this context.
  if (!ctx->encrypt) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
  if (!out || !outLen || !in || inLen < 0) return fail(ctx, ZEFT_INVALID_DATA_POINTER);
  if (!key) return fail(ctx, ZEFT_INVALID_KEY_POINTER);
  // A public key is loaded first: its real modulus, not the number's nominal
  // one, sets the unit of the ciphertext.
  const bool publicKey = ctx->kind == ZEFT_KIND_PUBLIC_KEY;
  if (publicKey && !keyLoaded && loadForMode(ctx, key, mode)) return fail(ctx, ZEFT_INVALID_KEY);
  // Must follow the public-key load, which may change outputLen to the real modulus size. An
  // outputLen of 0 switches the check off.
  if (decrypting && ctx->outputLen > 0 && inLen % ctx->outputLen != 0) return fail(ctx, ZEFT_INVALID_ENCRYPTED_DATA);
  const int capacity = *outLen;
  if (capacity < inLen) return fail(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  // The schedule is read from the caller's blob at each Update, so the caller must pass back the
  // blob that the previous Update wrote.
  if (!publicKey && loadForMode(ctx, key, mode)) return fail(ctx, ZEFT_INVALID_KEY);

  if (publicKey) {
    // Public-key input waits for Final; more than the buffer holds is no message.
    if (inLen > ZEFT_BUFFER_SIZE - ctx->count) return fail(ctx, ZEFT_INVALID_DATA);
    // The pieces of several Updates are joined here, and Final runs the key operation once over
    // all of them.
    std::memcpy(ctx->buffer + ctx->count, in, inLen);
    ctx->count += inLen;
    *outLen = 0;
    return 0;
  }

  // If the buffer were 4096 bytes and the block 16, the chunk would be 255 * 16 = 4080. The block
  // left over gives Final room for padding.
  const int c = chunkOf(ctx);
  // Decryption keeps the last chunk for Final, where the padding is checked.
  auto due = [&](int remaining) { return decrypting ? ctx->count + remaining > c : ctx->count + remaining >= c; };
  int produced = 0;
  ZeftCryptFn crypt = decrypting ? ctx->decrypt : ctx->encrypt;
  // With a chunk of 4080, encrypting 8160 bytes sends both chunks out and buffers nothing.
  // Decrypting the same length sends one chunk and holds the other 4080 bytes back, because the
  // last block may carry padding.
  while (due(inLen)) {
    // With nothing buffered, the chunks that are due go from the caller's
    // input where it lies, all in one run; the chunk boundaries, and so
    // what each Update outputs, are those of the buffered way.
    const bool direct = ctx->count == 0;
    // The -1 for decryption keeps an exact multiple from being used up: (8160 - 1) / 4080 is 1, so
    // one chunk is taken. When the buffer already holds a full chunk, take is 0 and the buffered
    // chunk goes out by itself.
    const int take = direct ? (decrypting ? (inLen - 1) / c : inLen / c) * c : c - ctx->count;
    const int run = direct ? take : c;
    // Output can exceed this call's input because earlier bytes go out with it. With 4000 bytes
    // waiting and a chunk of 4080, another 200 bytes produce 4080 bytes, so room for inLen alone
    // is not enough.
    if (produced + run > capacity) return fail(ctx, ZEFT_NOT_ENOUGH_BUFFER);
    if (!direct) std::memcpy(ctx->buffer + ctx->count, in, take);
    int len = capacity - produced;
    if (crypt(ctx, ctx->keyArea, mode, out + produced, &len, direct ? in : ctx->buffer, run)) {
      return slotFailed(ctx, ZEFT_STAGED_OPERATION_FAILED);
    }
    in += take;
    inLen -= take;
    produced += len;
    ctx->count = 0;
  }
  // What remains is less than a chunk when encrypting and at most a chunk when decrypting, so it
  // fits the buffer.
  std::memcpy(ctx->buffer + ctx->count, in, inLen);
  ctx->count += inLen;
  *outLen = produced;
  // The caller keeps the schedule (for RC4 the running state) between calls.
  std::memcpy(key, ctx->keyArea, ctx->keyBlobLen);
  return 0;
}

}  // namespace

int ZEFT_EncryptDataInit(ZeftContext* ctx, const unsigned char* key, int keyLen, int alg, int mode,
                         const unsigned char* iv, int ivLen) {
  return cryptInit(ctx, key, keyLen, alg, mode, iv, ivLen);
}

int ZEFT_DecryptDataInit(ZeftContext* ctx, const unsigned char* key, int keyLen, int alg, int mode,
                         const unsigned char* iv, int ivLen) {
  return cryptInit(ctx, key, keyLen, alg, mode, iv, ivLen);
}

// On entry *outLen is the room in out, on success the bytes written. That can be 0 while data
// waits in the buffer. For a symmetric cipher key is also written to.
int ZEFT_EncryptDataUpdate(ZeftContext* ctx, unsigned char* key, int mode, unsigned char* out, int* outLen,
                           const unsigned char* in, int inLen) {
  return cryptUpdate(ctx, false, key, mode, out, outLen, in, inLen);
}

int ZEFT_DecryptDataUpdate(ZeftContext* ctx, unsigned char* key, int mode, unsigned char* out, int* outLen,
                           const unsigned char* in, int inLen) {
  return cryptUpdate(ctx, true, key, mode, out, outLen, in, inLen);
}

int ZEFT_EncryptDataFinal(ZeftContext* ctx, int mode, unsigned char* out, int* outLen, int padding) {
  if (!ctx) return 1;
  if (!ctx->encrypt) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
  if (!out || !outLen) return fail(ctx, ZEFT_INVALID_DATA_POINTER);
  const int capacity = *outLen;
  if (capacity < ctx->outputLen) return fail(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  if (ctx->kind == ZEFT_KIND_SYMMETRIC) {
    // Padding is added in the buffer behind the waiting bytes and raises count, so the room is
    // compared afterwards. With 16-byte blocks and padding 8, 40 waiting bytes become 48.
    if (ZEFT_Pad(ctx, padding)) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
    // Reached with padding 0 and nothing waiting: there is no block to encrypt, and that counts as
    // success.
    if (ctx->count == 0) {
      *outLen = 0;
      return 0;
    }
    if (ctx->count > capacity) return fail(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  }
  int len = capacity;
  // For a public-key cipher this is the one place where the collected message is encrypted.
  if (ctx->encrypt(ctx, ctx->keyArea, mode, out, &len, ctx->buffer, ctx->count)) {
    return slotFailed(ctx, ZEFT_STAGED_OPERATION_FAILED);
  }
  ctx->count = 0;
  *outLen = len;
  return 0;
}

int ZEFT_DecryptDataFinal(ZeftContext* ctx, int mode, unsigned char* out, int* outLen, int padding) {
  if (!ctx) return 1;
  if (!ctx->decrypt) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
  if (!out || !outLen) return fail(ctx, ZEFT_INVALID_DATA_POINTER);
  const int capacity = *outLen;
  if (capacity < ctx->outputLen) return fail(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  // An RSA ciphertext is exactly one modulus long, and every padding adds
  // at least one octet: neither is ever empty, so no empty message comes
  // out of an empty input.
  if (ctx->kind != ZEFT_KIND_SYMMETRIC && ctx->count != ctx->outputLen) return fail(ctx, ZEFT_INVALID_DATA);
  // With padding, even an empty message has at least one block of ciphertext, so nothing waiting
  // is an error. Without padding it is simply an empty result.
  if (ctx->count == 0) {
    if (padding != 0) return fail(ctx, ZEFT_INVALID_ENCRYPTED_DATA);
    *outLen = 0;
    return 0;
  }
  // The room must hold the plaintext with its padding, because the padding is removed after
  // decryption, inside out.
  if (ctx->kind == ZEFT_KIND_SYMMETRIC && ctx->count > capacity) return fail(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  int len = capacity;
  if (ctx->decrypt(ctx, ctx->keyArea, mode, out, &len, ctx->buffer, ctx->count)) {
    return slotFailed(ctx, ZEFT_STAGED_OPERATION_FAILED);
  }
  ctx->count = 0;
  // Both kinds of padding failure become the same code. On success len shrinks: 16 bytes ending in
  // four octets of value 4, under padding 8, leave 12.
  if (ctx->kind == ZEFT_KIND_SYMMETRIC && ZEFT_Unpad(out, &len, ctx->blockLen, padding) < 0) {
    return fail(ctx, ZEFT_INVALID_ENCRYPTED_DATA);
  }
  *outLen = len;
  return 0;
}

// ---- Hashes ----

int ZEFT_DigestDataInit(ZeftContext* ctx, int alg) {
  if (!ctx) return 1;
  // Drops whatever the context was bound to before, so one context can serve different operations
  // in turn.
  ZEFT_ResetBinding(ctx);
  if (ZEFT_SelectHash(ctx, alg)) return 1;
  ZEFT_DeclareAreas(ctx, ZEFT_AREA_HASH, 0, 0);
  if (ctx->hashInit(ctx)) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
  ctx->count = 0;
  return 0;
}

int ZEFT_DigestDataUpdate(ZeftContext* ctx, const unsigned char* data, int len) {
  if (!ctx) return 1;
  // A null pointer is refused even with len 0, so an empty message still needs a valid pointer.
  if (!data || len < 0) return fail(ctx, ZEFT_INVALID_DATA_POINTER);
  // An empty slot, from an Init that failed or was not called, is reported as a failed stage
  // instead of being called.
  if (!ctx->hashUpdate || ctx->hashUpdate(ctx, data, len)) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
  return 0;
}

// Signing hashes the message like a plain digest; the hash was bound and started by
// ZEFT_SignDataInit.
int ZEFT_SignDataUpdate(ZeftContext* ctx, const unsigned char* data, int len) {
  return ZEFT_DigestDataUpdate(ctx, data, len);
}

int ZEFT_VerifyDataUpdate(ZeftContext* ctx, const unsigned char* data, int len) {
  return ZEFT_DigestDataUpdate(ctx, data, len);
}

int ZEFT_DigestDataFinal(ZeftContext* ctx, unsigned char* out, int* outLen) {
  if (!ctx) return 1;
  if (!out || !outLen) return fail(ctx, ZEFT_INVALID_DATA_POINTER);
  // outputLen is the room demanded, digestLen the length reported. ZEFT_BindHash sets both to the
  // same value.
  if (*outLen < ctx->outputLen) return fail(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  if (!ctx->hashFinal || ctx->hashFinal(ctx, out, outLen)) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
  *outLen = ctx->digestLen;
  return 0;
}

// ---- Signatures ----

namespace {

// The key is decoded already here, so a bad one is reported before any message data is hashed.
// Selection comes first because it supplies the loaders and minimum lengths.
int signatureInit(ZeftContext* ctx, const unsigned char* key, int keyLen, int alg, bool signing) {
  if (!ctx) return 1;
  if (ZEFT_SelectSignature(ctx, alg)) return 1;
  if (!key) return fail(ctx, ZEFT_INVALID_KEY_POINTER);
  const int minLen = signing ? ctx->privateKeyMinLen : ctx->publicKeyMinLen;
  ZeftLoadKeyFn load = signing ? ctx->loadPrivateKey : ctx->loadPublicKey;
  // The length is tested before the loader runs, so a loader can count on minLen bytes being
  // present.
  if (keyLen < minLen || !load || load(ctx, ctx->keyArea, key, keyLen)) return fail(ctx, ZEFT_INVALID_KEY);
  ctx->keyLen = keyLen;
  if (ctx->hashInit(ctx)) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
  ctx->count = 0;
  ctx->result = 0;
  return 0;
}

// Loads the key again (unless the caller knows the key area holds it from
// Init) and leaves the digest (or DigestInfo) in the buffer.
int signatureDigest(ZeftContext* ctx, const unsigned char* key, bool signing, bool reload) {
  ZeftLoadKeyFn load = signing ? ctx->loadPrivateKey : ctx->loadPublicKey;
  // Uses the length stored at Init, so the key passed to Final must be at least that long.
  if (reload && load(ctx, ctx->keyArea, key, ctx->keyLen)) return fail(ctx, ZEFT_INVALID_KEY);
  int len = ZEFT_BUFFER_SIZE;
  // Finishing the hash uses up its state. A second signature or verification needs a new Init,
  // even with the same key.
  if (ctx->hashFinal(ctx, ctx->buffer, &len)) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
  ctx->count = len;
  // Cleared so that slotFailed can tell a code set by the following sign or verify slot from an
  // older one.
  ctx->result = 0;
  return 0;
}

}  // namespace

int ZEFT_SignDataInit(ZeftContext* ctx, const unsigned char* key, int keyLen, int alg) {
  return signatureInit(ctx, key, keyLen, alg, true);
}

int ZEFT_VerifyDataInit(ZeftContext* ctx, const unsigned char* key, int keyLen, int alg) {
  return signatureInit(ctx, key, keyLen, alg, false);
}

namespace {

int signFinal(ZeftContext* ctx, const unsigned char* key, unsigned char* sig, int* sigLen, bool reload) {
  if (!ctx) return 1;
  if (!ctx->sign) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
  if (!key) return fail(ctx, ZEFT_INVALID_KEY_POINTER);
  if (!sig || !sigLen) return fail(ctx, ZEFT_INVALID_DATA_POINTER);
  // The helper has already stored its code in the context, so 1 is enough here.
  if (signatureDigest(ctx, key, true, reload)) return 1;
  if (ctx->sign(ctx, ctx->keyArea, sig, sigLen, ctx->buffer, ctx->count)) {
    return slotFailed(ctx, ZEFT_STAGED_OPERATION_FAILED);
  }
  return 0;
}

// Returns 0 only when the verify slot accepts the signature. Other failures also return 1, so
// callers that must tell them apart have to read the result code.
int verifyFinal(ZeftContext* ctx, const unsigned char* key, const unsigned char* sig, int sigLen, bool reload) {
  if (!ctx) return 1;
  if (!ctx->verify) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
  if (!key) return fail(ctx, ZEFT_INVALID_KEY_POINTER);
  if (!sig || sigLen < 0) return fail(ctx, ZEFT_INVALID_DATA_POINTER);
  if (signatureDigest(ctx, key, false, reload)) return 1;
  if (ctx->verify(ctx, ctx->keyArea, sig, sigLen, ctx->buffer, ctx->count)) {
    // A slot that rejects without giving a reason counts as a verification failure, unlike in
    // signing, where it is a failed stage.
    return slotFailed(ctx, ZEFT_VERIFY_FAIL);
  }
  return 0;
}

}  // namespace

// The staged call reloads the key from the caller's blob, whereas the one-shot call reuses what
// Init decoded.
int ZEFT_SignDataFinal(ZeftContext* ctx, const unsigned char* key, unsigned char* sig, int* sigLen) {
  return signFinal(ctx, key, sig, sigLen, true);
}

int ZEFT_VerifyDataFinal(ZeftContext* ctx, const unsigned char* key, const unsigned char* sig, int sigLen) {
  return verifyFinal(ctx, key, sig, sigLen, true);
}

// ---- MACs ----

int ZEFT_GenerateMACInit(ZeftContext* ctx, const unsigned char* key, int keyLen, int alg, int dataLen) {
  if (!ctx) return 1;
  if (ZEFT_SelectMAC(ctx, alg)) return 1;
  if (!key) return fail(ctx, ZEFT_INVALID_KEY_POINTER);
  // The second test matters when rawKeyLen is 0, as for HMAC, where just a negative length is
  // refused.
  if (keyLen < ctx->rawKeyLen || keyLen < 0) return fail(ctx, ZEFT_INVALID_KEY);
  if (ctx->macInit(ctx, key, keyLen, dataLen)) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
  ctx->count = 0;
  return 0;
}

int ZEFT_GenerateMACUpdate(ZeftContext* ctx, const unsigned char* data, int len) {
  if (!ctx) return 1;
  if (!data || len < 0) return fail(ctx, ZEFT_INVALID_DATA_POINTER);
  if (!ctx->macUpdate || ctx->macUpdate(ctx, data, len)) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
  return 0;
}

int ZEFT_GenerateMACFinal(ZeftContext* ctx, unsigned char* mac, int* macLen) {
  if (!ctx) return 1;
  if (!mac || !macLen) return fail(ctx, ZEFT_INVALID_DATA_POINTER);
  // Must come before the slot, because the HMAC final writes its digest without looking at the
  // room.
  if (*macLen < ctx->outputLen) return fail(ctx, ZEFT_NOT_ENOUGH_BUFFER);
  if (!ctx->macFinal || ctx->macFinal(ctx, mac, macLen)) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
  return 0;
}

// Begins another message under the same key without passing the key again. Needs a successful Init
// first. A failure returns 1 without storing a result code.
int ZEFT_GenerateMACRestart(ZeftContext* ctx) {
  if (!ctx || !ctx->macRestart || ctx->macRestart(ctx)) return 1;
  ctx->count = 0;
  ctx->result = 0;
  return 0;
}

int ZEFT_VerifyMACFinal(ZeftContext* ctx, const unsigned char* mac, int macLen) {
  if (!ctx) return 1;
  if (!mac) return fail(ctx, ZEFT_INVALID_DATA_POINTER);
  // A MAC that is too short is invalid data, and one that is too long fails the comparison below.
  // Truncated MACs are therefore not accepted.
  if (macLen < ctx->outputLen) return fail(ctx, ZEFT_INVALID_DATA);
  int len = ZEFT_BUFFER_SIZE;
  if (!ctx->macFinal || ctx->macFinal(ctx, ctx->buffer, &len)) return fail(ctx, ZEFT_STAGED_OPERATION_FAILED);
  ctx->count = len;
  // The lengths are compared first, so the byte comparison stays inside both buffers.
  if (len != macLen || !zd::sameSecret(ctx->buffer, mac, static_cast<size_t>(len))) return fail(ctx, ZEFT_VERIFY_FAIL);
  return 0;
}

// ---- One-shot calls ----

namespace {

// Each thread keeps one context for its one-shot calls: a new one would be
// zeroed and wiped whole (some 70 KB) around every small call.  After a call
// only what its binding wrote is wiped, which leaves the context zeroed as
// new.  A one-shot call made while the thread's context is in use (from
// inside another) gets a context of its own.
struct ThreadContext {
  // Created by the first one-shot call on the thread, then reused until the thread ends.
  ZeftContext* ctx = nullptr;
  bool busy = false;
  // Runs at thread exit and wipes the whole context before releasing it.
  ~ThreadContext() { ZEFT_FreeContext(ctx); }
};
// Being per thread, the context and its busy flag need no lock.
thread_local ThreadContext tOneShot;

}  // namespace

#ifdef ZD_TEST_HOOKS
// Null until the thread has made its first one-shot call.
const ZeftContext* ZEFT_ThreadOneShotContext() { return tOneShot.ctx; }
#endif

namespace {

// Owns the context of one one-shot call.
struct OneShot {
  ZeftContext* ctx;
  OneShot() {
    // The kept context still holds the outer call's key and data, which a nested call would
    // overwrite.
    if (tOneShot.busy) {
      ctx = ZEFT_NewContext();
      return;
    }
    if (!tOneShot.ctx) tOneShot.ctx = ZEFT_NewContext();
    ctx = tOneShot.ctx;
    // If the allocation failed the flag stays clear, so the next call tries again.
    tOneShot.busy = ctx != nullptr;
  }
  ~OneShot() {
    // Covers both a nested call's own context and a failed allocation, where the free does
    // nothing.
    if (!ctx || ctx != tOneShot.ctx) {
      ZEFT_FreeContext(ctx);
      return;
    }
    // Wiped while still marked busy, so the context becomes available again only once it has been
    // cleaned.
    ZEFT_WipeUsed(ctx);
    tOneShot.busy = false;
  }
  // A copy would wipe and release the same context twice.
  OneShot(const OneShot&) = delete;
  OneShot& operator=(const OneShot&) = delete;
  // Adds the stage to the stored result, the form that ZEFT_GetErrorString takes apart. Must not
  // be called when ctx is null.
  int code(int stage) const { return stage + ctx->result; }
};

// Runs Init, Update and Final on one context. *outLen is written only on success; until then the
// lengths are kept in locals.
int cryptOneShot(bool decrypting, unsigned char* key, int keyLen, int alg, int mode, unsigned char* out, int* outLen,
                 const unsigned char* in, int inLen, unsigned char* iv, int ivLen, int padding) {
  OneShot op;
  ZeftContext* ctx = op.ctx;
  if (!ctx) return ZEFT_MEMORY_ERROR;
  if (cryptInit(ctx, key, keyLen, alg, mode, iv, ivLen)) return op.code(ZEFT_STAGE_INIT);
  // Checked here because the next line reads it; cryptUpdate checks the other pointers.
  if (!outLen) return ZEFT_STAGE_UPDATE + ZEFT_INVALID_DATA_POINTER;
  const int capacity = *outLen;
  int produced = capacity;
  if (cryptUpdate(ctx, decrypting, key, mode, out, &produced, in, inLen)) return op.code(ZEFT_STAGE_UPDATE);
  const bool symmetric = ctx->kind == ZEFT_KIND_SYMMETRIC;
  // Symmetric output continues behind what Update wrote, in the room that is left. A public-key
  // Update writes nothing, so Final gets the whole of out.
  int rest = symmetric ? capacity - produced : capacity;
  unsigned char* finalOut = symmetric ? out + produced : out;
  const int r = decrypting ? ZEFT_DecryptDataFinal(ctx, mode, finalOut, &rest, padding)
                           : ZEFT_EncryptDataFinal(ctx, mode, finalOut, &rest, padding);
  if (r) return op.code(ZEFT_STAGE_FINAL);
  *outLen = symmetric ? produced + rest : rest;
  if (symmetric) {
    // Copied once more because Final has run the cipher after Update made its copy. For a cipher
    // with running state, the next call must go on from here.
    std::memcpy(key, ctx->keyArea, ctx->keyBlobLen);
    // Hands back the vector as the operation left it in the context, so iv must be writable.
    if (iv && ctx->ivLen > 0) std::memcpy(iv, ctx->iv, ctx->ivLen);
  }
  return 0;
}

}  // namespace

// For symmetric ciphers key is a schedule from ZEFT_GenerateKey and is written back, so concurrent
// calls must not share one blob.
int ZEFT_EncryptData(unsigned char* key, int keyLen, int alg, int mode, unsigned char* out, int* outLen,
                     const unsigned char* in, int inLen, unsigned char* iv, int ivLen, int padding) {
  return cryptOneShot(false, key, keyLen, alg, mode, out, outLen, in, inLen, iv, ivLen, padding);
}

int ZEFT_DecryptData(unsigned char* key, int keyLen, int alg, int mode, unsigned char* out, int* outLen,
                     const unsigned char* in, int inLen, unsigned char* iv, int ivLen, int padding) {
  return cryptOneShot(true, key, keyLen, alg, mode, out, outLen, in, inLen, iv, ivLen, padding);
}

// The returned code names the stage that failed: a bad algorithm carries the Init stage, too small
// an output buffer the Final stage.
int ZEFT_DigestData(int alg, unsigned char* out, int* outLen, const unsigned char* in, int inLen) {
  OneShot op;
  if (!op.ctx) return ZEFT_MEMORY_ERROR;
  if (ZEFT_DigestDataInit(op.ctx, alg)) return op.code(ZEFT_STAGE_INIT);
  if (ZEFT_DigestDataUpdate(op.ctx, in, inLen)) return op.code(ZEFT_STAGE_UPDATE);
  if (ZEFT_DigestDataFinal(op.ctx, out, outLen)) return op.code(ZEFT_STAGE_FINAL);
  return 0;
}

int ZEFT_SignData(const unsigned char* key, int keyLen, int alg, unsigned char* sig, int* sigLen,
                  const unsigned char* data, int dataLen) {
  OneShot op;
  if (!op.ctx) return ZEFT_MEMORY_ERROR;
  if (ZEFT_SignDataInit(op.ctx, key, keyLen, alg)) return op.code(ZEFT_STAGE_INIT);
  if (ZEFT_SignDataUpdate(op.ctx, data, dataLen)) return op.code(ZEFT_STAGE_UPDATE);
  // The key area still holds what Init decoded from the same bytes.
  if (signFinal(op.ctx, key, sig, sigLen, false)) return op.code(ZEFT_STAGE_FINAL);
  return 0;
}

// Returns 0 only for an accepted signature. A rejected one gives the Final stage plus the slot's
// own code, or plus ZEFT_VERIFY_FAIL if it gave none.
int ZEFT_VerifyData(const unsigned char* key, int keyLen, int alg, const unsigned char* sig, int sigLen,
                    const unsigned char* data, int dataLen) {
  OneShot op;
  if (!op.ctx) return ZEFT_MEMORY_ERROR;
  if (ZEFT_VerifyDataInit(op.ctx, key, keyLen, alg)) return op.code(ZEFT_STAGE_INIT);
  if (ZEFT_VerifyDataUpdate(op.ctx, data, dataLen)) return op.code(ZEFT_STAGE_UPDATE);
  if (verifyFinal(op.ctx, key, sig, sigLen, false)) return op.code(ZEFT_STAGE_FINAL);
  return 0;
}

// ---- Keys decoded once ----

struct ZeftKey {
  // Compared when the key is used, so a record is read only by a binding that shares the loader
  // which wrote it.
  ZeftLoadKeyFn loader;  // the binding's loader that made the record
  int privateKey;
  // Length of the blob the key came from, not of the decoded record.
  int keyLen;
  // The sizes the loader adopted (an RSA key's modulus sets them).
  int outputLen, keyBits, blockLen;
  int recordLen;
  unsigned char* record;  // 16-aligned, inside this allocation
};

namespace {

// The record a loader made in ctx's key area, with the sizes it adopted.
int keepRecord(ZeftContext* ctx, ZeftLoadKeyFn load, const unsigned char* blob, int blobLen, int privateKey,
               ZeftKey** out) {
  const int minLen = privateKey ? ctx->privateKeyMinLen : ctx->publicKeyMinLen;
  // Only a binding that says how much of the key area its record takes
  // can have the record kept.
  const int recordLen = ctx->keyAreaUsed;
  // A recordLen of 0 means that the binding did not declare its use of the key area. The load
  // comes last in the test, after the length has been checked.
  if (blobLen < minLen || !load || recordLen <= 0 || load(ctx, ctx->keyArea, blob, blobLen)) {
    return ZEFT_STAGE_INIT + ZEFT_INVALID_KEY;
  }
  // The 16 extra bytes cover the rounding of the record's offset, which can add up to 15.
  auto* raw = static_cast<unsigned char*>(std::calloc(1, sizeof(ZeftKey) + 16 + static_cast<size_t>(recordLen)));
  if (!raw) return ZEFT_MEMORY_ERROR;
  auto* key = reinterpret_cast<ZeftKey*>(raw);
  // If the struct took 56 bytes, the record would start at 64.
  const size_t at = (sizeof(ZeftKey) + 15) / 16 * 16;
  key->record = raw + at;
  key->recordLen = recordLen;
  key->loader = load;
  key->privateKey = privateKey ? 1 : 0;
  key->keyLen = blobLen;
  // Read after the load, because the loader may have replaced the nominal sizes of the algorithm.
  key->outputLen = ctx->outputLen;
  key->keyBits = ctx->keyBits;
  key->blockLen = ctx->blockLen;
  // The record moves to another address here, so it must not contain pointers into the context's
  // key area.
  std::memcpy(key->record, ctx->keyArea, static_cast<size_t>(recordLen));
  *out = key;
  return 0;
}

// Points the context's slots at a loaded key's record for one operation,
// with the sizes the key set; the context's own key area stays untouched
// (and so is not wiped), and comes back when this goes.
class KeyInPlace {
 public:
  // Saves the context's own key area before replacing the pointer. The sizes are set after
  // selection, which would otherwise reset them to the algorithm's nominal values.
  KeyInPlace(ZeftContext* ctx, ZeftKey* key) : m_ctx(ctx), m_own(ctx->keyArea) {
    ctx->keyLen = key->keyLen;
    ctx->outputLen = key->outputLen;
    ctx->keyBits = key->keyBits;
    ctx->blockLen = key->blockLen;
    ctx->usedAreas &= ~static_cast<unsigned>(ZEFT_AREA_KEY);
    ctx->keyArea = key->record;
  }
  // Has to run before the OneShot destructor, so declare this object after the OneShot. Otherwise
  // the wipe could follow the pointer into the loaded key's record.
  ~KeyInPlace() { m_ctx->keyArea = m_own; }
  KeyInPlace(const KeyInPlace&) = delete;
  KeyInPlace& operator=(const KeyInPlace&) = delete;

 private:
  ZeftContext* m_ctx;
  unsigned char* m_own;
};

}  // namespace

// On success the caller owns *out and releases it with ZEFT_FreeKey. On failure, with a valid out,
// it is null.
int ZEFT_LoadSignatureKey(ZeftKey** out, const unsigned char* blob, int blobLen, int alg, int privateKey) {
  if (!out) return ZEFT_STAGE_INIT + ZEFT_INVALID_KEY_POINTER;
  *out = nullptr;
  OneShot op;
  ZeftContext* ctx = op.ctx;
  if (!ctx) return ZEFT_MEMORY_ERROR;
  if (ZEFT_SelectSignature(ctx, alg)) return op.code(ZEFT_STAGE_INIT);
  if (!blob) return ZEFT_STAGE_INIT + ZEFT_INVALID_KEY_POINTER;
  return keepRecord(ctx, privateKey ? ctx->loadPrivateKey : ctx->loadPublicKey, blob, blobLen, privateKey, out);
}

int ZEFT_LoadCipherKey(ZeftKey** out, const unsigned char* blob, int blobLen, int alg, int privateKey) {
  if (!out) return ZEFT_STAGE_INIT + ZEFT_INVALID_KEY_POINTER;
  *out = nullptr;
  OneShot op;
  ZeftContext* ctx = op.ctx;
  if (!ctx) return ZEFT_MEMORY_ERROR;
  if (ZEFT_SelectCipher(ctx, alg, privateKey ? ZEFT_MODE_PRIVATE : ZEFT_MODE_PUBLIC)) return op.code(ZEFT_STAGE_INIT);
  // A symmetric cipher has no public or private loader; its schedule blob already is the decoded
  // form.
  if (ctx->kind != ZEFT_KIND_PUBLIC_KEY) return ZEFT_STAGE_INIT + ZEFT_INVALID_MODE;
  if (!blob) return ZEFT_STAGE_INIT + ZEFT_INVALID_KEY_POINTER;
  return keepRecord(ctx, privateKey ? ctx->loadPrivateKey : ctx->loadPublicKey, blob, blobLen, privateKey, out);
}

void ZEFT_FreeKey(ZeftKey* key) {
  if (!key) return;
  // The record goes first, since its address and length are stored in the struct wiped next.
  zd::secureWipe(key->record, static_cast<size_t>(key->recordLen));
  zd::secureWipe(key, sizeof *key);
  std::free(key);
}

namespace {

// One signature or verification over a loaded key under alg.
int withKey(ZeftKey* key, int alg, bool signing, unsigned char* sig, int* sigLen, const unsigned char* sigIn,
            int sigInLen, const unsigned char* data, int dataLen) {
  // Does the work of Init, Update and Final but skips decoding the key. Exactly one pair of
  // signature arguments is used: sig and sigLen for signing, sigIn and sigInLen for verifying.
  OneShot op;
  ZeftContext* ctx = op.ctx;
  if (!ctx) return ZEFT_MEMORY_ERROR;
  if (ZEFT_SelectSignature(ctx, alg)) return op.code(ZEFT_STAGE_INIT);
  if (!key) return ZEFT_STAGE_INIT + ZEFT_INVALID_KEY_POINTER;
  ZeftLoadKeyFn load = signing ? ctx->loadPrivateKey : ctx->loadPublicKey;
  // A key works under another algorithm number as long as that number binds the same loader. A
  // private key is refused for verifying and a public one for signing.
  if (load != key->loader || key->privateKey != (signing ? 1 : 0)) return ZEFT_STAGE_INIT + ZEFT_INVALID_KEY;
  KeyInPlace inPlace(ctx, key);
  if (ctx->hashInit(ctx)) return ZEFT_STAGE_INIT + ZEFT_STAGED_OPERATION_FAILED;
  if (ZEFT_DigestDataUpdate(ctx, data, dataLen)) return op.code(ZEFT_STAGE_UPDATE);
  // Checked after hashing, so these errors carry the Final stage, as they do in the staged calls.
  if (signing ? (!sig || !sigLen) : (!sigIn || sigInLen < 0)) return ZEFT_STAGE_FINAL + ZEFT_INVALID_DATA_POINTER;
  int len = ZEFT_BUFFER_SIZE;
  if (ctx->hashFinal(ctx, ctx->buffer, &len)) return ZEFT_STAGE_FINAL + ZEFT_STAGED_OPERATION_FAILED;
  ctx->count = len;
  ctx->result = 0;
  const int r = signing ? ctx->sign(ctx, ctx->keyArea, sig, sigLen, ctx->buffer, ctx->count)
                        : ctx->verify(ctx, ctx->keyArea, sigIn, sigInLen, ctx->buffer, ctx->count);
  if (r) {
    // Fills in a fallback code if the slot gave none; its return value is not needed, as the code
    // is read from the context next.
    slotFailed(ctx, signing ? ZEFT_STAGED_OPERATION_FAILED : ZEFT_VERIFY_FAIL);
    return op.code(ZEFT_STAGE_FINAL);
  }
  return 0;
}

}  // namespace

namespace {

// One public-key encryption or decryption over a loaded key, the one-shot's
// stages without the loads.
int cryptWithKey(bool decrypting, ZeftKey* key, int alg, int mode, unsigned char* out, int* outLen,
                 const unsigned char* in, int inLen) {
  // The context is only borrowed scratch space: buffer, counts and slots come from it, the key
  // material from the loaded key.
  OneShot op;
  ZeftContext* ctx = op.ctx;
  if (!ctx) return ZEFT_MEMORY_ERROR;
  if (ZEFT_SelectCipher(ctx, alg, mode)) return op.code(ZEFT_STAGE_INIT);
  if (!key) return ZEFT_STAGE_INIT + ZEFT_INVALID_KEY_POINTER;
  // Checked here because cryptInit, which makes the same check on the mode, is bypassed.
  if (ctx->kind != ZEFT_KIND_PUBLIC_KEY || (mode != ZEFT_MODE_PUBLIC && mode != ZEFT_MODE_PRIVATE)) {
    return ZEFT_STAGE_INIT + ZEFT_INVALID_MODE;
  }
  const bool priv = mode == ZEFT_MODE_PRIVATE;
  ZeftLoadKeyFn load = priv ? ctx->loadPrivateKey : ctx->loadPublicKey;
  if (load != key->loader || key->privateKey != (priv ? 1 : 0)) return ZEFT_STAGE_INIT + ZEFT_INVALID_KEY;
  KeyInPlace inPlace(ctx, key);
  ctx->count = 0;
  if (!outLen) return ZEFT_STAGE_UPDATE + ZEFT_INVALID_DATA_POINTER;
  const int capacity = *outLen;
  int produced = capacity;
  // The last argument skips the load, since keyArea already points at the record. key->record
  // merely satisfies the null test; the public-key path returns before the schedule would be
  // written back.
  if (cryptUpdate(ctx, decrypting, key->record, mode, out, &produced, in, inLen, true)) {
    return op.code(ZEFT_STAGE_UPDATE);
  }
  int len = capacity;
  // Padding 0 is enough, because the Final stages apply ZEFT_Pad and ZEFT_Unpad to symmetric
  // ciphers alone.
  const int r = decrypting ? ZEFT_DecryptDataFinal(ctx, mode, out, &len, 0) : ZEFT_EncryptDataFinal(ctx, mode, out, &len, 0);
  if (r) return op.code(ZEFT_STAGE_FINAL);
  *outLen = len;
  return 0;
}

}  // namespace

int ZEFT_EncryptDataWithKey(ZeftKey* key, int alg, int mode, unsigned char* out, int* outLen, const unsigned char* in,
                            int inLen) {
  return cryptWithKey(false, key, alg, mode, out, outLen, in, inLen);
}

int ZEFT_DecryptDataWithKey(ZeftKey* key, int alg, int mode, unsigned char* out, int* outLen, const unsigned char* in,
                            int inLen) {
  return cryptWithKey(true, key, alg, mode, out, outLen, in, inLen);
}

int ZEFT_SignDataWithKey(ZeftKey* key, int alg, unsigned char* sig, int* sigLen, const unsigned char* data,
                         int dataLen) {
  return withKey(key, alg, true, sig, sigLen, nullptr, 0, data, dataLen);
}

// The null arguments fill the signing half of withKey, which is not read when verifying.
int ZEFT_VerifyDataWithKey(ZeftKey* key, int alg, const unsigned char* sig, int sigLen, const unsigned char* data,
                           int dataLen) {
  return withKey(key, alg, false, nullptr, nullptr, sig, sigLen, data, dataLen);
}

int ZEFT_GenerateMAC(const unsigned char* key, int keyLen, int alg, unsigned char* mac, int* macLen,
                     const unsigned char* data, int dataLen) {
  OneShot op;
  if (!op.ctx) return ZEFT_MEMORY_ERROR;
  // dataLen is passed at Init too, for bindings that want the total length in advance; HMAC
  // ignores it.
  if (ZEFT_GenerateMACInit(op.ctx, key, keyLen, alg, dataLen)) return op.code(ZEFT_STAGE_INIT);
  if (ZEFT_GenerateMACUpdate(op.ctx, data, dataLen)) return op.code(ZEFT_STAGE_UPDATE);
  if (ZEFT_GenerateMACFinal(op.ctx, mac, macLen)) return op.code(ZEFT_STAGE_FINAL);
  return 0;
}

int ZEFT_VerifyMAC(const unsigned char* key, int keyLen, int alg, const unsigned char* mac, int macLen,
                   const unsigned char* data, int dataLen) {
  OneShot op;
  if (!op.ctx) return ZEFT_MEMORY_ERROR;
  if (ZEFT_GenerateMACInit(op.ctx, key, keyLen, alg, dataLen)) return op.code(ZEFT_STAGE_INIT);
  if (ZEFT_GenerateMACUpdate(op.ctx, data, dataLen)) return op.code(ZEFT_STAGE_UPDATE);
  // The computed MAC stays in the context's buffer, so a caller learns just whether it matched.
  if (ZEFT_VerifyMACFinal(op.ctx, mac, macLen)) return op.code(ZEFT_STAGE_FINAL);
  return 0;
}

// ---- Keys and random bytes ----

int ZEFT_GenerateKey(unsigned char* schedule, int* scheduleLen, int alg, const unsigned char* key, int keyLen) {
  // Turns a raw key into the schedule blob that the cipher calls expect. Its codes carry no stage,
  // unlike those of the other one-shot calls.
  OneShot op;
  ZeftContext* ctx = op.ctx;
  if (!ctx) return ZEFT_MEMORY_ERROR;
  if (ZEFT_SelectCipher(ctx, alg, ZEFT_MODE_CBC)) return ctx->result;
  // Refuses bindings that have no schedule to make.
  if (!ctx->makeKeySchedule) return ZEFT_INVALID_ALGORITHM;
  if (!schedule || !scheduleLen) return ZEFT_INVALID_KEY_POINTER;
  if (*scheduleLen < ctx->keyBlobLen) return ZEFT_NOT_ENOUGH_BUFFER;
  int rawLen = keyLen;
  // A nonzero rawKeyLen is a fixed size: with 16, a 20-byte key is accepted and its first 16 bytes
  // are used. With 0 the whole key counts, whatever its length.
  if (ctx->rawKeyLen != 0) {
    if (!key) return ZEFT_INVALID_DATA_POINTER;
    if (keyLen < ctx->rawKeyLen) return ZEFT_INVALID_DATA;
    rawLen = ctx->rawKeyLen;
  } else if (!key || keyLen < 0) {
    return ZEFT_INVALID_DATA_POINTER;
  }
  if (ctx->makeKeySchedule(ctx, schedule, key, rawLen)) return ZEFT_INVALID_KEY;
  *scheduleLen = ctx->keyBlobLen;
  return 0;
}

int ZEFT_GenerateRandom(int alg, unsigned char* out, int len, const unsigned char* seed, int seedLen) {
  OneShot op;
  ZeftContext* ctx = op.ctx;
  if (!ctx) return ZEFT_MEMORY_ERROR;
  if (ZEFT_SelectRandom(ctx, alg)) return ctx->result;
  if (!out || len < 0) return ZEFT_INVALID_DATA_POINTER;
  // The seed matters for the pool generator, which lays it into out first; the X9.17 binding
  // ignores it.
  if (ctx->randomBytes(out, len, seed, seedLen)) return ZEFT_STAGED_OPERATION_FAILED;
  return 0;
}
