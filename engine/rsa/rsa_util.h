// Helpers shared by the RSA schemes.
#pragma once
#include <cstdint>

#include "engine/hash/hash.h"
#include "engine/rsa/rsa.h"
#include "platform/platform.h"

// An octet block of up to one modulus, wiped when it goes.
struct RsaOctets {
  explicit RsaOctets(int n) : len(n) {}
  ~RsaOctets() { zd::secureWipe(p, sizeof p); }
  RsaOctets(const RsaOctets&) = delete;
  RsaOctets& operator=(const RsaOctets&) = delete;
  uint8_t p[RSA_MAX_BYTES] = {};
  int len;
};

enum class RsaOp { Public, Private, PrivateBlinded };

// out = I2OSP(op(OS2IP(in)), k), in being k octets.  false when the key is
// over the size limit, the value is out of range or the operation fails.
bool rsaApply(RsaOp op, const RsaKey* key, uint8_t* out, const uint8_t* in, int k);

// Constant-time helpers: all-ones (1 for ctEq etc. as bool) when true.
inline uint32_t ctIsZero(uint32_t x) { return 1u & ((x | (0u - x)) >> 31 ^ 1u); }
inline uint32_t ctEq(uint32_t a, uint32_t b) { return ctIsZero(a ^ b); }
inline uint32_t ctGe(uint32_t a, uint32_t b) { return 1u ^ static_cast<uint32_t>((static_cast<uint64_t>(a) - b) >> 63); }
inline uint32_t ctSelect(uint32_t bit, uint32_t a, uint32_t b) { return (a & (0u - bit)) | (b & ~(0u - bit)); }

// The hash of OAEP, MGF1 and PSS: SHA-256 for hashKind 2, else SHA-1.
class RsaHash {
 public:
  explicit RsaHash(int hashKind);
  ~RsaHash() { zd::secureWipe(&m_ctx, sizeof m_ctx); }
  int length() const { return m_sha256 ? SHA256_DIGEST_LEN : SHA1_DIGEST_LEN; }
  void update(const uint8_t* p, int n);
  void final(uint8_t* out);  // and ready again for a new message

 private:
  bool m_sha256;
  union {
    Sha1Context sha1;
    Sha256Context sha256;
  } m_ctx;
};
