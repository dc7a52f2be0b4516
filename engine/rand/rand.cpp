/*
 * Produces random octets from two separate generators, a SHA-1 pool and a DES-based one, which
 * share a single mutex but no state. A pool draw seeds the pool once, then hashes chained digest,
 * caller's octets, fresh entropy and pool octets for each block of up to 20 octets, and both hands
 * out the digest and stirs it back into the pool. The DES generator takes new keys from the
 * operating system on every call before it encrypts its state V and R. Helpers that touch shared
 * state expect the lock to be held already; the public entry points take it. If the operating
 * system gives no entropy, a draw returns 0.
 */
#include "engine/rand/rand.h"

#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/cipher/des.h"
#include "platform/entropy.h"
#include "platform/platform.h"

namespace {

// poolLen is how much of the pool has been filled so far, and poolIndex where the next seed or
// draw begins. poolIndex may equal poolLen, so users of it wrap it before indexing.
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
  // The input is copied to w before out is written, so in and out may be the same array.
  uint32_t w[2];
  std::memcpy(w, in, 8);
  zd::DES_EncryptBlock(ks, w);
  std::memcpy(out, w, 8);
  zd::secureWipe(w, sizeof(w));
}

// Fresh keys from the operating system, and fresh octets XORed into V and R.
bool x917Stir() {
  // The 32 octets are split into four groups of 8: key 1, key 2, then the masks for V and R.
  // Entropy is fetched before anything changes, so a failure leaves the generator as it was.
  uint8_t fresh[32];
  if (!zd::osEntropy(fresh, sizeof(fresh))) return false;
  for (int i = 0; i < 2; ++i) {
    uint8_t* key = fresh + 8 * i;
    zd::DesKeySchedule* ks = i ? &gX917.k2 : &gX917.k1;
    while (zd::DES_SetKey(ks, key) != zd::kCipherOk) key[0] ^= 0x10;  // a weak key: move off it
  }
  for (int i = 0; i < 8; ++i) {
    // XOR keeps what earlier calls left in the state instead of replacing it.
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
  // The index is moved for the whole input before any mixing, while start keeps the old place.
  // From 1000 with 92 octets, the index becomes 1092 and wraps to 69, poolLen becomes 1023, and
  // the loop stirs 1000 to 1022 and then 0 to 68.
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
    // Each digest takes in the one before it, so the result depends on the order of all the input,
    // not only on the current block.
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
  // Hashes the value's raw memory, so T should be a plain integer or struct; the octets of a
  // pointer would be hashed, not what it points to.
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
  // Cleared only once seeding has worked, so a draw that found no entropy leaves the next one to
  // try again. RandAddSeed does not clear it: seed given by a caller adds to this seeding and does
  // not replace it.
  gPool.firstDraw = false;
  return true;
}

int poolBytesLocked(unsigned char* out, int len) {
  if (len < 0 || (len > 0 && !out)) return 0;
  if (!seedOnFirstDraw()) return 0;
  Pool& p = gPool;
  // Not zero here, since first-draw seeding has put in 92 + 4 octets; the remainders by L below
  // rely on that.
  int L = p.poolLen;
  int start = p.poolIndex;
  p.poolIndex += len;
  // Draws wrap at the filled length, not at the pool's full size. With L and the index both 96, a
  // draw of 32 moves the index to 128 and then to 32, and its blocks of 20 and 12 octets use 0 to
  // 31.
  if (p.poolIndex > L) p.poolIndex %= L;
  for (int done = 0; done < len;) {
    int n = len - done < SHA1_DIGEST_LEN ? len - done : SHA1_DIGEST_LEN;
    Sha1Context c;
    SHA1_Init(&c);
    SHA1_Update(&c, p.lastDigest + SHA1_DIGEST_LEN / 2, SHA1_DIGEST_LEN / 2);
    SHA1_Update(&c, out + done, static_cast<size_t>(n));
    if (!RandGatherEntropy(&c)) {
      zd::secureWipe(&c, sizeof(c));
      // Wipes the whole output, blocks already finished included, so a failed draw leaves no
      // partial result.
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

}  // namespace

void RandLockCreate() {}
// The mutex is not recursive: a thread that holds it through this call must not call RandAddSeed,
// RandPoolBytes, RandBytes or the X917 functions, which lock it themselves.
void RandLockAcquire() { gLock.lock(); }
void RandLockRelease() { gLock.unlock(); }
void RandLockClose() {}

void RandAddSeed(const void* data, int len) {
  std::lock_guard<std::mutex> hold(gLock);
  addSeedLocked(data, len);
}

// Takes no lock and touches no pool state, because poolBytesLocked calls it with the lock held.
// Entropy is read first, so on failure ctx has absorbed nothing.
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
  // Copied first because SHA1_Update changes ctx while it reads its input. The length lies between
  // 32 and 64 octets: a first fresh octet of 200 gives 200 % 33 + 32 = 34.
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
  // Stops with 1 to 8 octets left for the tail below, so a length of 16 makes one pass and a tail
  // of 8, and 20 makes two passes and a tail of 4. A length of 0 runs neither but still re-keys.
  for (; len - done > 8; done += 8) {
    for (int i = 0; i < 8; ++i) u[i] = g.v[i] ^ g.r[i];
    desEncrypt(&g.k1, u, t);
    // Must come before R is replaced: this step encrypts the old R, which then becomes V, while t
    // becomes the new R.
    desEncrypt(&g.k2, g.r, u);
    for (int i = 0; i < 8; ++i) out[done + i] = u[i] ^ t[i];
    std::memcpy(g.v, g.r, 8);
    std::memcpy(g.r, t, 8);
  }
  if (len > done) {
    for (int i = 0; i < 8; ++i) u[i] = g.v[i] ^ g.r[i];
    // The tail encrypts straight into V, which is no longer needed once u holds V XOR R; R is
    // still the old value for the next line. A short tail takes the first octets of the new R.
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
