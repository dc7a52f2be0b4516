#include "engine/rand/rand.h"

#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/bn/modarith.h"
#include "engine/cipher/des.h"
#include "platform/entropy.h"
#include "platform/platform.h"

namespace {

struct Pool {
  uint8_t pool[RAND_POOL_SIZE];
  int poolLen;
  int poolIndex;
  uint8_t lastDigest[SHA1_DIGEST_LEN];
  bool firstDraw;
};

Pool gPool = {{0}, 0, 0, {0}, true};
std::mutex gLock;

struct X917 {
  uint8_t v[8];
  uint8_t r[8];
  zd::DesKeySchedule k1, k2;
  bool seeded;
};

X917 gX917 = {};

// E(block) with one of the generator's schedules.
void desEncrypt(const zd::DesKeySchedule* ks, const uint8_t in[8], uint8_t out[8]) {
  uint32_t w[2];
  std::memcpy(w, in, 8);
  zd::DES_EncryptBlock(ks, w);
  std::memcpy(out, w, 8);
  zd::secureWipe(w, sizeof(w));
}

// Fresh keys from the operating system, and fresh octets XORed into V and R.
bool x917Stir() {
  uint8_t fresh[32];
  if (!zd::osEntropy(fresh, sizeof(fresh))) return false;
  for (int i = 0; i < 2; ++i) {
    uint8_t* key = fresh + 8 * i;
    zd::DesKeySchedule* ks = i ? &gX917.k2 : &gX917.k1;
    while (zd::DES_SetKey(ks, key) != zd::kCipherOk) key[0] ^= 0x10;  // a weak key: move off it
  }
  for (int i = 0; i < 8; ++i) {
    gX917.v[i] ^= fresh[16 + i];
    gX917.r[i] ^= fresh[24 + i];
  }
  zd::secureWipe(fresh, sizeof(fresh));
  gX917.seeded = true;
  return true;
}

void addSeedLocked(const void* data, int len) {
  if (!data || len <= 0) return;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  Pool& p = gPool;
  int start = p.poolIndex % RAND_POOL_SIZE;  // the index may stand at the pool's end
  p.poolIndex += len;
  if (p.poolIndex > RAND_POOL_SIZE) {
    p.poolLen = RAND_POOL_SIZE;
    p.poolIndex %= RAND_POOL_SIZE;
  } else if (p.poolLen < RAND_POOL_SIZE && p.poolIndex > p.poolLen) {
    p.poolLen = p.poolIndex;
  }
  for (int done = 0; done < len;) {
    int n = len - done < SHA1_DIGEST_LEN ? len - done : SHA1_DIGEST_LEN;
    Sha1Context c;
    SHA1_Init(&c);
    SHA1_Update(&c, p.lastDigest, SHA1_DIGEST_LEN);
    for (int i = 0, k = start; i < n; ++i, k = (k + 1) % RAND_POOL_SIZE) SHA1_Update(&c, &p.pool[k], 1);
    SHA1_Update(&c, in + done, static_cast<size_t>(n));
    SHA1_Final(&c, p.lastDigest);
    for (int i = 0; i < n; ++i) {
      p.pool[start] ^= p.lastDigest[i];
      start = (start + 1) % RAND_POOL_SIZE;
    }
    done += n;
  }
}

template <class T>
void absorb(Sha1Context* ctx, const T& v) {
  SHA1_Update(ctx, reinterpret_cast<const uint8_t*>(&v), sizeof(v));
}

// The first draw seeds the pool from the operating system and the time.
bool seedOnFirstDraw() {
  if (!gPool.firstDraw) return true;
  uint8_t seed[92];
  if (!zd::osEntropy(seed, sizeof(seed))) return false;
  addSeedLocked(seed, sizeof(seed));
  zd::secureWipe(seed, sizeof(seed));
  uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  addSeedLocked(&now, sizeof(now));
  gPool.firstDraw = false;
  return true;
}

int poolBytesLocked(unsigned char* out, int len) {
  if (len < 0 || (len > 0 && !out)) return 0;
  if (!seedOnFirstDraw()) return 0;
  Pool& p = gPool;
  int L = p.poolLen;
  int start = p.poolIndex;
  p.poolIndex += len;
  if (p.poolIndex > L) p.poolIndex %= L;
  for (int done = 0; done < len;) {
    int n = len - done < SHA1_DIGEST_LEN ? len - done : SHA1_DIGEST_LEN;
    Sha1Context c;
    SHA1_Init(&c);
    SHA1_Update(&c, p.lastDigest + SHA1_DIGEST_LEN / 2, SHA1_DIGEST_LEN / 2);
    SHA1_Update(&c, out + done, static_cast<size_t>(n));
    if (!RandGatherEntropy(&c)) {
      zd::secureWipe(&c, sizeof(c));
      zd::secureWipe(out, static_cast<size_t>(len));
      return 0;
    }
    // A block may start at the filled end (start == L): its octets are read
    // from 0, where the block below stirs them, never from past that end.
    for (int i = 0, k = start % L; i < n; ++i, k = (k + 1) % L) SHA1_Update(&c, &p.pool[k], 1);
    SHA1_Final(&c, p.lastDigest);
    for (int i = 0; i < n; ++i) {
      if (start >= L) start = 0;
      p.pool[start] ^= p.lastDigest[i];
      ++start;
      out[done + i] = p.lastDigest[i];
    }
    done += n;
  }
  return 1;
}

// x = G(XKEY + XSEED mod 2^160); XKEY = 1 + XKEY + x mod 2^160.
int fips186Block(BigNum* xkey, BigNum* x) {
  BigNum xseed, xval;
  if (!RandBigNum(&xseed, 160, 1, 1)) return 0;
  BN_Add(&xval, xkey, &xseed);
  BN_MaskBits(&xval, 160);
  uint8_t block[64] = {0}, g[SHA1_DIGEST_LEN];
  BN_ToBytesFixed(block, &xval, 20);
  SHA1_G(g, block);
  BN_FromBytes(x, g, SHA1_DIGEST_LEN);
  BN_Add(xkey, xkey, x);
  BN_AddWord(xkey, xkey, 1);
  BN_MaskBits(xkey, 160);
  zd::secureWipe(block, sizeof(block));
  zd::secureWipe(g, sizeof(g));
  zd::secureWipe(&xseed, sizeof(xseed));
  zd::secureWipe(&xval, sizeof(xval));
  return 1;
}

}  // namespace

void RandLockCreate() {}
void RandLockAcquire() { gLock.lock(); }
void RandLockRelease() { gLock.unlock(); }
void RandLockClose() {}

void RandAddSeed(const void* data, int len) {
  std::lock_guard<std::mutex> hold(gLock);
  addSeedLocked(data, len);
}

int RandGatherEntropy(Sha1Context* ctx) {
  uint8_t fresh[RAND_OS_OCTETS];
  if (!zd::osEntropy(fresh, sizeof(fresh))) return 0;
  timespec mono{}, real{};
  clock_gettime(CLOCK_MONOTONIC, &mono);
  clock_gettime(CLOCK_REALTIME, &real);
  uint32_t ticks = static_cast<uint32_t>(mono.tv_sec * 1000 + mono.tv_nsec / 1000000);
  absorb(ctx, ticks);
  absorb(ctx, real);
  struct sysinfo mem {};
  sysinfo(&mem);
  absorb(ctx, mem);
  absorb(ctx, static_cast<uint32_t>(clock()));
  absorb(ctx, static_cast<uint32_t>(getpid()));
  absorb(ctx, pthread_self());
  // Part of the running hash itself, of a length that varies with the draw.
  uint8_t self[sizeof(Sha1Context)];
  std::memcpy(self, ctx, sizeof(self));
  SHA1_Update(ctx, self, std::min<size_t>(fresh[0] % 33 + 32, sizeof(self)));
  zd::secureWipe(self, sizeof(self));
  absorb(ctx, __builtin_ia32_rdtsc());
  SHA1_Update(ctx, fresh, sizeof(fresh));
  zd::secureWipe(fresh, sizeof(fresh));
  return 1;
}

int RandX917Seed() {
  std::lock_guard<std::mutex> hold(gLock);
  return x917Stir() ? 1 : 0;
}

int RandX917Bytes(unsigned char* out, int len) {
  if (len < 0 || (len > 0 && !out)) return 0;
  std::lock_guard<std::mutex> hold(gLock);
  if (!x917Stir()) return 0;
  X917& g = gX917;
  uint8_t t[8], u[8];
  int done = 0;
  for (; len - done > 8; done += 8) {
    for (int i = 0; i < 8; ++i) u[i] = g.v[i] ^ g.r[i];
    desEncrypt(&g.k1, u, t);
    desEncrypt(&g.k2, g.r, u);
    for (int i = 0; i < 8; ++i) out[done + i] = u[i] ^ t[i];
    std::memcpy(g.v, g.r, 8);
    std::memcpy(g.r, t, 8);
  }
  if (len > done) {
    for (int i = 0; i < 8; ++i) u[i] = g.v[i] ^ g.r[i];
    desEncrypt(&g.k1, u, g.v);
    desEncrypt(&g.k2, g.r, u);
    for (int i = 0; i < 8; ++i) g.r[i] = u[i] ^ g.v[i];
    std::memcpy(out + done, g.r, static_cast<size_t>(len - done));
  }
  zd::secureWipe(t, sizeof(t));
  zd::secureWipe(u, sizeof(u));
  return 1;
}

int RandPoolBytes(unsigned char* out, int len) {
  std::lock_guard<std::mutex> hold(gLock);
  return poolBytesLocked(out, len);
}

int RandBytes(unsigned char* out, int len) { return RandPoolBytes(out, len); }

int RandBigNum(BigNum* r, int bits, int top, int bottom) {
  if (bits < 1 || bits > BN_MAX_BYTES * 8) return 0;
  int octets = (bits + 7) / 8, b = (bits - 1) % 8;
  uint8_t mask = static_cast<uint8_t>(0xFF << (b + 1));
  uint8_t buf[BN_MAX_BYTES] = {0};
  {
    std::lock_guard<std::mutex> hold(gLock);
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    addSeedLocked(&now, sizeof(now));
  }
  if (!RandBytes(buf, octets)) return 0;
  if (top && b == 0) {
    buf[0] = 1;
    if (octets > 1) buf[1] |= 0x80;
  } else {
    buf[0] |= static_cast<uint8_t>(1u << b);
    if (top) buf[0] |= static_cast<uint8_t>(1u << (b - 1));
    buf[0] &= static_cast<uint8_t>(~mask);
  }
  if (bottom) buf[octets - 1] |= 1;
  BN_FromBytes(r, buf, octets);
  zd::secureWipe(buf, static_cast<size_t>(octets));
  return 1;
}

int RandBelowN(BigNum r[], int count, const BigNum* q) {
  BigNum qm1, one;
  BN_SetWord(&one, 1);
  if (count < 0 || q->sign || BN_CompareMagnitude(q, &one) <= 0) return 0;
  BN_Sub(&qm1, q, &one);
  // 64 bits beyond the octets of q, so that the reduction below leaves no
  // noticeable bias towards small values.
  int blocks = (8 * ((BN_BitLength(q) + 7) / 8) + 64 + 159) / 160;
  if (blocks * 5 > BN_LIMBS - 2) return 0;
  BigNum xkey, x, w;
  if (!RandBigNum(&xkey, 160, 1, 1)) return 0;
  int ok = 1;
  for (int k = 0; k < count && ok; ++k) {
    BN_Zero(&w);
    for (int j = 0; j < blocks && ok; ++j) {
      ok = fips186Block(&xkey, &x);
      BN_ShiftLeft(&w, &w, 160);
      BN_Add(&w, &w, &x);
    }
    if (ok) ok = BN_Mod(&r[k], &w, &qm1);
    BN_AddWord(&r[k], &r[k], 1);
  }
  zd::secureWipe(&xkey, sizeof(xkey));
  zd::secureWipe(&x, sizeof(x));
  zd::secureWipe(&w, sizeof(w));
  return ok;
}

int RandFips186Bytes(unsigned char* out, int len) {
  if (len < 0 || (len > 0 && !out)) return 0;
  BigNum xkey, x;
  if (!RandBigNum(&xkey, 160, 1, 1)) return 0;
  int ok = 1;
  for (int done = 0; done < len && ok; done += SHA1_DIGEST_LEN) {
    ok = fips186Block(&xkey, &x);
    uint8_t block[SHA1_DIGEST_LEN];
    BN_ToBytesFixed(block, &x, SHA1_DIGEST_LEN);
    int n = len - done < SHA1_DIGEST_LEN ? len - done : SHA1_DIGEST_LEN;
    std::memcpy(out + done, block, static_cast<size_t>(n));
    zd::secureWipe(block, sizeof(block));
  }
  zd::secureWipe(&xkey, sizeof(xkey));
  zd::secureWipe(&x, sizeof(x));
  if (!ok) zd::secureWipe(out, static_cast<size_t>(len));
  return ok;
}
