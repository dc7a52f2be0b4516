// Hash bindings, the DigestInfo of the PKCS#1 v1.5 signatures, and HMAC.
#include <cstring>

#include "engine/core/zeft_binding.h"
#include "engine/hash/hash.h"
#include "platform/platform.h"

namespace {

// One context runs one hash at a time, so the states share the same bytes. The size of the union
// is also what HMAC copies when it saves or restores a state, whichever hash is bound.
union HashState {
  Md5Context md5;
  Sha1Context sha1;
  Sha256Context sha256;
  Has160Context has160;
};

HashState* state(ZeftContext* ctx) { return zeftArea<HashState>(ctx->hashState); }

template <class Ctx, void (*Init)(Ctx*), void (*Update)(Ctx*, const uint8_t*, size_t),
          void (*Final)(Ctx*, uint8_t*), int Len>
struct Hash {
  static Ctx* of(ZeftContext* c) { return reinterpret_cast<Ctx*>(state(c)); }
  static int init(ZeftContext* c) {
    Init(of(c));
    return 0;
  }
  // A negative n would turn into a huge size_t here. The staged update calls refuse negative
  // lengths before they reach this slot.
  static int update(ZeftContext* c, const unsigned char* d, int n) {
    Update(of(c), d, static_cast<size_t>(n));
    return 0;
  }
  // The room in out is not checked here; *outLen is purely an output. Callers compare the room
  // with the digest length first.
  static int final(ZeftContext* c, unsigned char* out, int* outLen) {
    Final(of(c), out);
    *outLen = Len;
    return 0;
  }
};

using Md5 = Hash<Md5Context, MD5_Init, MD5_Update, MD5_Final, MD5_DIGEST_LEN>;
using Sha1 = Hash<Sha1Context, SHA1_Init, SHA1_Update, SHA1_Final, SHA1_DIGEST_LEN>;
using Sha256 = Hash<Sha256Context, SHA256_Init, SHA256_Update, SHA256_Final, SHA256_DIGEST_LEN>;
using Has160 = Hash<Has160Context, HAS160_Init, HAS160_Update, HAS160_Final, HAS160_DIGEST_LEN>;

// One row per hash, so that ZEFT_BindHash can copy the slots into the context while HMAC and
// DigestInfo call the plain hash directly.
struct HashBinding {
  int digestLen;
  ZeftHashInitFn init;
  ZeftHashUpdateFn update;
  ZeftHashFinalFn final;
};

// By hashKind.
constexpr HashBinding kHashes[] = {
    {MD5_DIGEST_LEN, Md5::init, Md5::update, Md5::final},
    {SHA1_DIGEST_LEN, Sha1::init, Sha1::update, Sha1::final},
    {SHA256_DIGEST_LEN, Sha256::init, Sha256::update, Sha256::final},
    {HAS160_DIGEST_LEN, Has160::init, Has160::update, Has160::final},
};

}  // namespace

int ZEFT_BindHash(ZeftContext* ctx, int hashKind) {
  // The bound matches the four rows of kHashes, whose order must follow the hash kind values. A
  // refused kind leaves the context unchanged.
  if (hashKind < 0 || hashKind > 3) return 1;
  const HashBinding& h = kHashes[hashKind];
  ctx->hashKind = hashKind;
  ctx->outputLen = ctx->digestLen = h.digestLen;
  ctx->hashInit = h.init;
  ctx->hashUpdate = h.update;
  ctx->hashFinal = h.final;
  return 0;
}

// ---- DigestInfo ----

namespace {
// RFC 8017 section 9.2 note 1.
constexpr unsigned char kPrefixMd5[] = {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                        0x86, 0xf7, 0x0d, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10};
constexpr unsigned char kPrefixSha1[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e,
                                         0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
constexpr unsigned char kPrefixSha256[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                           0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
}  // namespace

// The longest DigestInfo fits where the stages leave digests.
static_assert(sizeof kPrefixSha256 + SHA256_DIGEST_LEN <= ZEFT_DIGEST_ROOM, "DigestInfo beyond the digest room");

// Returns the prefix length and points prefix at static bytes. HAS-160 has no prefix here and gets
// 0 with a null pointer, which ZEFT_DigestInfoFinal turns into a failure.
int ZEFT_DigestInfoPrefix(int hashKind, const unsigned char** prefix) {
  switch (hashKind) {
    case ZEFT_HASH_MD5: *prefix = kPrefixMd5; return sizeof kPrefixMd5;
    case ZEFT_HASH_SHA1: *prefix = kPrefixSha1; return sizeof kPrefixSha1;
    case ZEFT_HASH_SHA256: *prefix = kPrefixSha256; return sizeof kPrefixSha256;
    default: *prefix = nullptr; return 0;
  }
}

// Has the shape of a hashFinal slot and writes prefix and digest as one run: 19 + 32 = 51 bytes
// for SHA-256, 15 + 20 = 35 for SHA-1.
int ZEFT_DigestInfoFinal(ZeftContext* ctx, unsigned char* out, int* outLen) {
  const unsigned char* prefix = nullptr;
  const int plen = ZEFT_DigestInfoPrefix(ctx->hashKind, &prefix);
  // Checked before the hash is finished, so too small a buffer does not use up the hash state.
  if (plen == 0 || *outLen < plen + ctx->digestLen) return 1;
  int dlen = 0;
  // Goes through kHashes rather than ctx->hashFinal, because that slot may hold this very function
  // and would call itself. The digest lands directly behind the space left for the prefix.
  if (kHashes[ctx->hashKind].final(ctx, out + plen, &dlen)) return 1;
  std::memcpy(out, prefix, plen);
  *outLen = plen + dlen;
  return 0;
}

// ---- HMAC (RFC 2104, B = 64) ----

namespace {

// The hash states after the inner and the outer pad are kept in the MAC
// area: a Final continues from the outer one, and another MAC under the same
// key starts from the inner one.
struct Hmac {
  static_assert(2 * sizeof(HashState) <= ZEFT_MAC_AREA, "two keyed states in the MAC area");
  // Index 0 is the state after the inner pad, index 1 the state after the outer pad.
  static unsigned char* keyed(ZeftContext* ctx, int which) { return ctx->macState + which * sizeof(HashState); }
  static int init(ZeftContext* ctx, const unsigned char* key, int keyLen, int) {
    const HashBinding& h = kHashes[ctx->hashKind];
    unsigned char k[ZEFT_HMAC_BLOCK] = {};
    // A key longer than one block is replaced by its digest, and a shorter one is filled up with
    // zeros. A 100-byte key under SHA-1 becomes 20 digest bytes and 44 zeros; a key of exactly 64
    // bytes is used as it is.
    if (keyLen > ZEFT_HMAC_BLOCK) {
      int len = 0;
      h.init(ctx);
      h.update(ctx, key, keyLen);
      h.final(ctx, k, &len);
    } else if (keyLen > 0) {
      std::memcpy(k, key, keyLen);
    }
    for (int i = 0; i < ZEFT_HMAC_BLOCK; ++i) {
      ctx->macInnerPad[i] = static_cast<unsigned char>(k[i] ^ 0x36);
      ctx->macOuterPad[i] = static_cast<unsigned char>(k[i] ^ 0x5C);
    }
    zd::secureWipe(k, sizeof k);
    // The outer state is made first and the inner one last, so hashState is left just after the
    // inner pad and the first update can follow at once.
    h.init(ctx);
    h.update(ctx, ctx->macOuterPad, ZEFT_HMAC_BLOCK);
    std::memcpy(keyed(ctx, 1), ctx->hashState, sizeof(HashState));
    h.init(ctx);
    h.update(ctx, ctx->macInnerPad, ZEFT_HMAC_BLOCK);
    std::memcpy(keyed(ctx, 0), ctx->hashState, sizeof(HashState));
    return 0;
  }
  static int restart(ZeftContext* ctx) {
    std::memcpy(ctx->hashState, keyed(ctx, 0), sizeof(HashState));
    return 0;
  }
  static int update(ZeftContext* ctx, const unsigned char* data, int len) {
    return kHashes[ctx->hashKind].update(ctx, data, len);
  }
  // Finishes the inner hash, then hashes its digest from the saved outer state. Both saved states
  // stay intact, but hashState is spent, so another message needs restart first.
  static int final(ZeftContext* ctx, unsigned char* out, int* outLen) {
    const HashBinding& h = kHashes[ctx->hashKind];
    // The SHA-256 length is the largest of the four digests, so the array fits each of them.
    unsigned char inner[SHA256_DIGEST_LEN];
    int len = 0;
    h.final(ctx, inner, &len);
    std::memcpy(ctx->hashState, keyed(ctx, 1), sizeof(HashState));
    h.update(ctx, inner, len);
    h.final(ctx, out, outLen);
    zd::secureWipe(inner, sizeof inner);
    return 0;
  }
};

}  // namespace

int ZEFT_BindHmac(ZeftContext* ctx, int alg, int) {
  int hash;
  switch (alg) {
    case 31200: hash = 1200; break;
    case 31400: hash = 1400; break;
    case 31500: hash = 1500; break;
    // Tells runBinders to try the next binder; it is not an error by itself.
    default: return ZEFT_NOT_MINE;
  }
  // A minimum of zero lets ZEFT_GenerateMACInit accept a key of any length, even an empty one.
  ctx->rawKeyLen = 0;
  ctx->blockLen = 512;
  if (ZEFT_SelectHash(ctx, hash)) return ZEFT_INVALID_ALGORITHM;
  ctx->macInit = Hmac::init;
  ctx->macUpdate = Hmac::update;
  ctx->macFinal = Hmac::final;
  ctx->macRestart = Hmac::restart;
  // The digest room is declared because ZEFT_VerifyMACFinal puts the computed MAC into the buffer.
  ZEFT_DeclareAreas(ctx, ZEFT_AREA_HASH | ZEFT_AREA_MAC | ZEFT_AREA_PADS | ZEFT_AREA_DIGEST, 0, 0);
  return 0;
}
