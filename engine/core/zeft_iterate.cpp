// Iterated digests and MACs: the inner loops of the password-based key
// derivations (PBKDF1, the PKCS#12 function, PBKDF2).  A password-based
// derivation runs thousands of digests over a digest-sized input, so the
// loop keeps its state on the stack and, for SHA-1 and SHA-256, feeds the
// compression a block whose padding and length were written once; the HMAC
// pads are compressed once per call, not once per iteration.
#include <cstring>

#include "engine/core/zeft_binding.h"
#include "engine/hash/hash.h"
#include "engine/hash/md_common.h"
#include "platform/platform.h"

namespace {

template <class Ctx, void (*Init)(Ctx*), void (*Update)(Ctx*, const uint8_t*, size_t), void (*Final)(Ctx*, uint8_t*),
          void (*Transform)(uint32_t*, const uint8_t*), int Len, int Words, bool BigEndian>
struct Digest {
  using Context = Ctx;
  static constexpr int kLen = Len;

  // The last block of a message of `bits` bits whose final Len octets go
  // at its start: the padding and the bit count, written once.
  static void prepareBlock(uint8_t block[64], uint64_t bits) {
    std::memset(block + Len, 0, 64 - Len);
    block[Len] = 0x80;
    if (BigEndian) {
      zd::hash::store32be(block + 56, static_cast<uint32_t>(bits >> 32));
      zd::hash::store32be(block + 60, static_cast<uint32_t>(bits));
    } else {
      zd::hash::store32le(block + 56, static_cast<uint32_t>(bits));
      zd::hash::store32le(block + 60, static_cast<uint32_t>(bits >> 32));
    }
  }
  static void compressFrom(const uint32_t* from, const uint8_t block[64], uint8_t* out) {
    uint32_t st[Words];
    std::memcpy(st, from, sizeof st);
    Transform(st, block);
    for (int i = 0; i < Words; ++i) {
      if (BigEndian) zd::hash::store32be(out + 4 * i, st[i]);
      else zd::hash::store32le(out + 4 * i, st[i]);
    }
    zd::secureWipe(st, sizeof st);
  }
  // out := H^count(in).
  static void repeat(const uint8_t* in, size_t inLen, int count, uint8_t* out) {
    Ctx c;
    Init(&c);
    Update(&c, in, inLen);
    Final(&c, out);
    if (count <= 1) return;
    alignas(16) uint8_t block[64];
    prepareBlock(block, static_cast<uint64_t>(Len) * 8);
    Init(&c);
    for (int i = 1; i < count; ++i) {
      std::memcpy(block, out, Len);
      compressFrom(c.state, block, out);
    }
    zd::secureWipe(block, sizeof block);
  }

  // out := U1 xor ... xor Ucount, U1 = HMAC(key, data), Uj = HMAC(key, Uj-1).
  static void chain(const uint8_t* key, size_t keyLen, const uint8_t* data, size_t dataLen, int count, uint8_t* out) {
    uint8_t k[64] = {};
    Ctx c;
    if (keyLen > 64) {
      Init(&c);
      Update(&c, key, keyLen);
      Final(&c, k);
    } else if (keyLen > 0) {
      std::memcpy(k, key, keyLen);
    }
    uint8_t pad[64];
    Ctx inner, outer;
    for (int i = 0; i < 64; ++i) pad[i] = static_cast<uint8_t>(k[i] ^ 0x36);
    Init(&inner);
    Update(&inner, pad, 64);
    for (int i = 0; i < 64; ++i) pad[i] = static_cast<uint8_t>(k[i] ^ 0x5C);
    Init(&outer);
    Update(&outer, pad, 64);
    zd::secureWipe(k, sizeof k);
    zd::secureWipe(pad, sizeof pad);

    // U1 over the data as it comes.
    uint8_t u[Len];
    c = inner;
    Update(&c, data, dataLen);
    Final(&c, u);
    c = outer;
    Update(&c, u, Len);
    Final(&c, u);
    std::memcpy(out, u, Len);

    // Every later U is one block for the inner and one for the outer hash.
    alignas(16) uint8_t block[64];
    prepareBlock(block, static_cast<uint64_t>(64 + Len) * 8);
    for (int j = 1; j < count; ++j) {
      std::memcpy(block, u, Len);
      compressFrom(inner.state, block, u);
      std::memcpy(block, u, Len);
      compressFrom(outer.state, block, u);
      for (int i = 0; i < Len; ++i) out[i] ^= u[i];
    }
    zd::secureWipe(block, sizeof block);
    zd::secureWipe(u, sizeof u);
    zd::secureWipe(&c, sizeof c);
    zd::secureWipe(&inner, sizeof inner);
    zd::secureWipe(&outer, sizeof outer);
  }
};

using Md5 = Digest<Md5Context, MD5_Init, MD5_Update, MD5_Final, MD5_Transform, MD5_DIGEST_LEN, 4, false>;
using Sha1 = Digest<Sha1Context, SHA1_Init, SHA1_Update, SHA1_Final, SHA1_Transform, SHA1_DIGEST_LEN, 5, true>;
using Sha256 =
    Digest<Sha256Context, SHA256_Init, SHA256_Update, SHA256_Final, SHA256_Transform, SHA256_DIGEST_LEN, 8, true>;
using Has160 =
    Digest<Has160Context, HAS160_Init, HAS160_Update, HAS160_Final, HAS160_Transform, HAS160_DIGEST_LEN, 5, false>;

// The hash of an HMAC engine number (the numbers ZEFT_BindHmac takes).
int hmacHashKind(int alg) {
  switch (alg) {
    case 31200: return ZEFT_HASH_MD5;
    case 31400: return ZEFT_HASH_SHA1;
    case 31500: return ZEFT_HASH_SHA256;
    default: return -1;
  }
}

int digestLenOf(int kind) {
  switch (kind) {
    case ZEFT_HASH_MD5: return Md5::kLen;
    case ZEFT_HASH_SHA1: return Sha1::kLen;
    case ZEFT_HASH_SHA256: return Sha256::kLen;
    case ZEFT_HASH_HAS160: return Has160::kLen;
    default: return 0;
  }
}

}  // namespace

int ZEFT_DigestDataRepeat(int alg, unsigned char* out, int* outLen, const unsigned char* in, int inLen, int count) {
  const int kind = ZEFT_HashKindOf(alg);
  if (kind < 0 || alg != (kind == ZEFT_HASH_MD5      ? 1200
                          : kind == ZEFT_HASH_SHA1   ? 1400
                          : kind == ZEFT_HASH_SHA256 ? 1500
                                                     : 1800)) {
    return ZEFT_STAGE_INIT + ZEFT_INVALID_ALGORITHM;
  }
  if ((!in && inLen != 0) || inLen < 0 || !out || !outLen) return ZEFT_STAGE_UPDATE + ZEFT_INVALID_DATA_POINTER;
  const int len = digestLenOf(kind);
  if (*outLen < len) return ZEFT_STAGE_FINAL + ZEFT_NOT_ENOUGH_BUFFER;
  const uint8_t* p = in ? in : out;
  switch (kind) {
    case ZEFT_HASH_MD5: Md5::repeat(p, static_cast<size_t>(inLen), count, out); break;
    case ZEFT_HASH_SHA1: Sha1::repeat(p, static_cast<size_t>(inLen), count, out); break;
    case ZEFT_HASH_SHA256: Sha256::repeat(p, static_cast<size_t>(inLen), count, out); break;
    default: Has160::repeat(p, static_cast<size_t>(inLen), count, out); break;
  }
  *outLen = len;
  return 0;
}

int ZEFT_GenerateMACChain(const unsigned char* key, int keyLen, int alg, unsigned char* out, int* outLen,
                          const unsigned char* data, int dataLen, int count) {
  const int kind = hmacHashKind(alg);
  if (kind < 0) return ZEFT_STAGE_INIT + ZEFT_INVALID_ALGORITHM;
  if ((!key && keyLen != 0) || keyLen < 0) return ZEFT_STAGE_INIT + ZEFT_INVALID_KEY_POINTER;
  if ((!data && dataLen != 0) || dataLen < 0 || !out || !outLen) return ZEFT_STAGE_UPDATE + ZEFT_INVALID_DATA_POINTER;
  const int len = digestLenOf(kind);
  if (*outLen < len) return ZEFT_STAGE_FINAL + ZEFT_NOT_ENOUGH_BUFFER;
  static const uint8_t kNone = 0;
  const uint8_t* k = key ? key : &kNone;
  const uint8_t* d = data ? data : &kNone;
  switch (kind) {
    case ZEFT_HASH_MD5: Md5::chain(k, static_cast<size_t>(keyLen), d, static_cast<size_t>(dataLen), count, out); break;
    case ZEFT_HASH_SHA1: Sha1::chain(k, static_cast<size_t>(keyLen), d, static_cast<size_t>(dataLen), count, out); break;
    default: Sha256::chain(k, static_cast<size_t>(keyLen), d, static_cast<size_t>(dataLen), count, out); break;
  }
  *outLen = len;
  return 0;
}
