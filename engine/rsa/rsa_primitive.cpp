// RSA primitives and key generation.
#include <cstring>

#include "engine/bn/bnrandom.h"
#include "engine/bn/modarith.h"
#include "engine/bn/montword.h"
#include "engine/bn/prime.h"
#include "engine/rsa/rsa.h"
#include "platform/platform.h"

namespace {

// The limbs of the longest of n and the product of the primes.
int keyLimbs(const RsaKey* key) {
  const int primes = key->p.used + key->q.used + key->otherPrime[0].used + key->otherPrime[1].used;
  return key->n.used > primes ? key->n.used : primes;
}

// Big numbers on the stack hold key material: wiped on the way out, whole,
// or, in an operation with a key, as far as its values can reach (below the
// modulus, and products of two of them).
struct Scratch {
  Scratch() = default;
  explicit Scratch(const RsaKey* key) : bytes(BN_ScratchBytes(2 * keyLimbs(key) + 2)) {}
  ~Scratch() {
    for (BigNum& b : v) zd::secureWipe(&b, bytes);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  BigNum v[6];
  size_t bytes = sizeof(BigNum);
};

bool inRange(const BigNum* x, const RsaKey* key) {
  return x->sign == 0 && !BN_IsZero(&key->n) && BN_CompareMagnitude(x, &key->n) < 0;
}

// c^d mod m for a private exponent: the schedule follows the length of the
// modulus (or of an exponent that was not reduced below it), never its bits.
int boundOf(const BigNum* d, const BigNum* m) {
  const int mb = BN_BitLength(m), db = BN_BitLength(d);
  return db > mb ? db : mb;
}

bool secretPower(BigNum* r, const BigNum* c, const BigNum* d, const BigNum* m) {
  return BN_ModExpSecret(r, c, d, m, boundOf(d, m)) == 1;
}

bool hasCrt(const RsaKey* key) { return !BN_IsZero(&key->qInv) && !BN_IsZero(&key->p) && !BN_IsZero(&key->q); }

}  // namespace

int RSA_ModulusLength(const RsaKey* key) { return (BN_BitLength(&key->n) + 7) / 8; }

void RSA_PrepareKey(RsaKey* key) { BN_MontPublicInit(&key->mont, &key->n); }

int RSA_Public(BigNum* c, const BigNum* m, const RsaKey* key) {
  if (!inRange(m, key) || BN_IsZero(&key->e)) return -1;
  return BN_ModExpPublic(c, m, &key->e, &key->n, &key->mont) ? 1 : -1;
}

int RSA_PrivateCRT(BigNum* m, const BigNum* c, const RsaKey* key) {
  Scratch s(key);
  BigNum& m1 = s.v[0];
  BigNum& m2 = s.v[1];
  BigNum& h = s.v[2];
  BigNum& t = s.v[3];
  BigNum& r = s.v[4];
  // Both halves in one schedule (the vector kernel interleaves their
  // products; the word kernel runs them one after the other).
  if (!BN_ModExpSecretPair(&m1, c, &key->dP, &key->p, boundOf(&key->dP, &key->p), &m2, c, &key->dQ, &key->q,
                           boundOf(&key->dQ, &key->q)))
    return -1;
  // h = (m1 - m2) qInv mod p, without dividing by p.
  if (!BN_ModSubMulSecret(&t, &m1, &m2, &key->qInv, &key->p)) return -1;
  if (!BN_Mul(&h, &t, &key->q)) return -1;
  BN_Add(m, &m2, &h);
  if (key->primeCount <= 2) return 1;
  if (!BN_Mul(&r, &key->p, &key->q)) return -1;  // R = r_1 r_2
  for (int i = 0; i < key->primeCount - 2 && i < 2; ++i) {
    const BigNum* ri = &key->otherPrime[i];
    if (i == 1 && (!BN_Mul(&t, &r, &key->otherPrime[0]) || !BN_Copy(&r, &t))) return -1;
    if (!secretPower(&m1, c, &key->otherExponent[i], ri)) return -1;
    if (!BN_ModSubMulSecret(&t, &m1, m, &key->otherCoefficient[i], ri)) return -1;
    if (!BN_Mul(&h, &r, &t)) return -1;
    BN_Add(m, m, &h);
  }
  return 1;
}

int RSA_Private(BigNum* m, const BigNum* c, const RsaKey* key) {
  if (!inRange(c, key)) return -1;
  Scratch s(key);
  BigNum& out = s.v[0];
  if (hasCrt(key)) {
    if (RSA_PrivateCRT(&out, c, key) < 0) return -1;
    // A fault in one CRT half would otherwise hand out a value that factors n.
    BigNum& back = s.v[1];
    if (!inRange(&out, key) || RSA_Public(&back, &out, key) < 0 || !BN_EqualMagnitude(&back, c)) return -1;
  } else {
    if (BN_IsZero(&key->d) || !secretPower(&out, c, &key->d, &key->n)) return -1;
  }
  BN_Copy(m, &out);
  return 1;
}

namespace {

// A fresh pair: a = r^e and aInv = r^(-1) mod n.
bool drawPair(BigNum* a, BigNum* aInv, const RsaKey* key) {
  for (int tries = 0;; ++tries) {
    if (tries == 8) return false;
    // Odd, so that r^(-1) can be found through the short modulus r.
    if (!RandBigNum(a, 160, 0, 1)) return false;
    // The inversion's steps are fixed by the lengths of r and n (a modulus
    // not longer than r takes it reduced): they say nothing of r.  It fails
    // only for an r that shares a factor with n.
    const bool shortR = BN_BitLength(&key->n) > 192;
    if (!shortR && !BN_Mod(a, a, &key->n)) return false;
    if ((shortR ? BN_ModInverseShortSecret(aInv, a, &key->n) : BN_ModInverseSecret(aInv, a, &key->n)) == 1) break;
  }
  return RSA_Public(a, a, key) >= 0;
}

// Which n and e a kept pair belongs to, so that a key whose numbers were
// set anew without a decoder never blinds with another key's pair.
uint64_t tagOf(const RsaKey* key) {
  uint64_t h = 0xcbf29ce484222325u;
  for (const BigNum* v : {&key->n, &key->e}) {
    h = (h ^ static_cast<uint32_t>(v->used)) * 0x100000001b3u;
    for (int i = 0; i < v->used; ++i) h = (h ^ v->limb[i]) * 0x100000001b3u;
  }
  return h | 1;  // never the 0 of a key with no pair
}

// The key's pair for one operation, if no other operation holds it.  The
// pair is kept in Montgomery form (A R, Ai R mod n), so that each use takes
// one product to blind, one to unblind and a square each to move on.
class KeptPair {
 public:
  explicit KeptPair(const RsaKey* key)
      : m_key(key), m_b(&key->blinding), m_held(__atomic_exchange_n(&m_b->busy, 1u, __ATOMIC_ACQUIRE) == 0u) {
    if (!m_held) return;
    zd::bn::montInit(&m_mw, &key->n);
    m_fits = BN_IsOdd(&key->n) && m_mw.k <= RSA_MAX_BITS / 64;
  }
  ~KeptPair() {
    zd::secureWipe(&m_mw, sizeof m_mw);
    zd::secureWipe(m_x, sizeof m_x);
    if (m_held) __atomic_store_n(&m_b->busy, 0u, __ATOMIC_RELEASE);
  }
  KeptPair(const KeptPair&) = delete;
  KeptPair& operator=(const KeptPair&) = delete;

  // Whether this operation blinds with the kept pair.
  bool usable() const { return m_held && m_fits; }
  // blinded = c A mod n, the pair drawn first (into the scratch a and aInv)
  // where the key has none for its numbers.
  bool blind(BigNum* blinded, const BigNum* c, BigNum* a, BigNum* aInv) {
    const int k = m_mw.k;
    const uint64_t tag = tagOf(m_key);
    if (m_b->usesLeft <= 0 || m_b->keyTag != tag) {
      drop();
      if (!drawPair(a, aInv, m_key)) return false;
      // R^2 mod n, of public numbers only, brings the pair into the form.
      zd::bn::powerOfTwoMod(m_x, 128 * k, &m_mw);
      toForm(m_b->a, a);
      toForm(m_b->ai, aInv);
      m_b->keyTag = tag;
      m_b->usesLeft = RSA_BLINDING_USES;
    }
    zd::bn::toWords(m_x, c, k);
    zd::bn::montMul(m_x, m_x, m_b->a, &m_mw);
    zd::bn::fromWords(blinded, m_x, k);
    return true;
  }
  // m = t Ai mod n; then the next pair is the square of this one, until the
  // count of uses asks for a fresh draw.
  void unblind(BigNum* m, const BigNum* t) {
    const int k = m_mw.k;
    zd::bn::toWords(m_x, t, k);
    zd::bn::montMul(m_x, m_x, m_b->ai, &m_mw);
    zd::bn::fromWords(m, m_x, k);
    if (--m_b->usesLeft <= 0) {
      drop();
      return;
    }
    zd::bn::montSqr(m_b->a, m_b->a, &m_mw);
    zd::bn::montSqr(m_b->ai, m_b->ai, &m_mw);
  }
  void drop() {
    zd::secureWipe(m_b->a, sizeof m_b->a);
    zd::secureWipe(m_b->ai, sizeof m_b->ai);
    m_b->usesLeft = 0;
    m_b->keyTag = 0;
  }

 private:
  // out = v R mod n, with R^2 mod n in m_x.
  void toForm(uint64_t* out, const BigNum* v) {
    uint64_t w[zd::bn::kMaxWords];
    zd::bn::toWords(w, v, m_mw.k);
    zd::bn::montMul(out, w, m_x, &m_mw);
    zd::secureWipe(w, sizeof w);
  }

  const RsaKey* m_key;
  RsaBlinding* m_b;
  bool m_held;
  bool m_fits = false;
  zd::bn::MontWords m_mw;
  uint64_t m_x[zd::bn::kMaxWords] = {};
};

}  // namespace

int RSA_PrivateBlinded(BigNum* m, const BigNum* c, const RsaKey* key) {
  if (!inRange(c, key)) return -1;
  Scratch s(key);
  BigNum& a = s.v[0];
  BigNum& aInv = s.v[1];
  BigNum& t = s.v[2];
  BigNum& blinded = s.v[3];
  KeptPair kept(key);
  if (kept.usable()) {
    if (!kept.blind(&blinded, c, &a, &aInv) || RSA_Private(&t, &blinded, key) < 0) {
      // A pair that took part in a failure is not used again.
      kept.drop();
      return -1;
    }
    kept.unblind(m, &t);
    return 1;
  }
  // A pair of this operation's own.
  if (!drawPair(&a, &aInv, key) || !BN_ModMulPublic(&blinded, c, &a, &key->n, &key->mont) ||
      RSA_Private(&t, &blinded, key) < 0)
    return -1;
  return BN_ModMulPublic(m, &t, &aInv, &key->n, &key->mont) ? 1 : -1;
}

// ---- Key generation ----

namespace {

bool coprimeMinusOne(const BigNum* prime, const BigNum* e) {
  Scratch s;
  BN_SubWord(&s.v[0], prime, 1);
  BN_Gcd(&s.v[1], &s.v[0], e);
  return BN_IsOne(&s.v[1]);
}

void swapPrimes(RsaKey* key) {
  Scratch s;
  BN_Copy(&s.v[0], &key->p);
  BN_Copy(&key->p, &key->q);
  BN_Copy(&key->q, &s.v[0]);
}

void drawPrime(BigNum* p, int bits, const BigNum* e) {
  do {
    BN_GeneratePrime(p, bits);
  } while (!coprimeMinusOne(p, e));
}

bool validRequest(int bits, uint32_t e) { return bits >= 512 && bits <= RSA_MAX_BITS && e >= 3 && (e & 1u); }

// d, the CRT exponents and qInv from the primes in key.
bool completeKey(RsaKey* key) {
  Scratch s;
  BigNum& l = s.v[0];
  BigNum& t = s.v[1];
  BigNum& pm1 = s.v[2];
  BN_SubWord(&pm1, &key->p, 1);
  BN_SubWord(&t, &key->q, 1);
  if (!BN_Lcm(&l, &pm1, &t)) return false;
  for (int i = 0; i < key->primeCount - 2; ++i) {
    BN_SubWord(&t, &key->otherPrime[i], 1);
    BigNum& next = s.v[3];
    if (!BN_Lcm(&next, &l, &t)) return false;
    BN_Copy(&l, &next);
  }
  // The moduli p - 1, q - 1 and lambda are secret: e is inverted modulo
  // them in a schedule their values do not change.
  const uint32_t e = key->e.used == 1 ? key->e.limb[0] : 0;
  if (BN_InverseOfWordModSecret(&key->d, e, &l) != 1) return false;
  BN_SubWord(&t, &key->p, 1);
  if (BN_InverseOfWordModSecret(&key->dP, e, &t) != 1) return false;
  BN_SubWord(&t, &key->q, 1);
  if (BN_InverseOfWordModSecret(&key->dQ, e, &t) != 1) return false;
  // q^-1 = q^(p - 2) mod p for the prime p, in a fixed schedule.
  BN_SubWord(&t, &key->p, 2);
  if (BN_IsZero(&key->q) || !BN_ModExpSecret(&key->qInv, &key->q, &t, &key->p, BN_BitLength(&key->p)) ||
      BN_IsZero(&key->qInv))
    return false;
  BigNum& product = s.v[4];
  if (!BN_Mul(&product, &key->p, &key->q)) return false;
  for (int i = 0; i < key->primeCount - 2; ++i) {
    const BigNum* ri = &key->otherPrime[i];
    BN_SubWord(&t, ri, 1);
    if (BN_InverseOfWordModSecret(&key->otherExponent[i], e, &t) != 1) return false;
    BN_SubWord(&t, ri, 2);
    if (!BN_ModExpSecret(&key->otherCoefficient[i], &product, &t, ri, BN_BitLength(ri)) ||
        BN_IsZero(&key->otherCoefficient[i]))
      return false;
    if (!BN_Mul(&t, &product, ri)) return false;
    BN_Copy(&product, &t);
  }
  return true;
}

}  // namespace

int RSA_GenerateKey(RsaKey* key, int bits, uint32_t e) {
  if (!validRequest(bits, e)) return -1;
  std::memset(key, 0, sizeof *key);
  key->primeCount = 2;
  BN_SetWord(&key->e, e);
  const int pbits = bits / 2;
  const int qbits = bits - pbits;
  for (;;) {
    drawPrime(&key->p, pbits, &key->e);
    drawPrime(&key->q, qbits, &key->e);
    if (BN_Compare(&key->q, &key->p) > 0) swapPrimes(key);
    if (BN_Equal(&key->p, &key->q) || !BN_Mul(&key->n, &key->p, &key->q)) continue;
    if (BN_BitLength(&key->n) == bits && completeKey(key)) {
      RSA_PrepareKey(key);
      return 1;
    }
  }
}

int RSA_GenerateMultiPrimeKey(RsaKey* key, int bits, uint32_t e, int primes) {
  if (!validRequest(bits, e)) return -1;
  const int u = primes == 3 || primes == 4 ? primes : 2;
  if (u == 2) return RSA_GenerateKey(key, bits, e);
  std::memset(key, 0, sizeof *key);
  key->primeCount = u;
  BN_SetWord(&key->e, e);
  const int otherBits = bits / u;
  const int pbits = (bits + u - 1) / u;
  const int qbits = bits - pbits - (u - 2) * otherBits;
  drawPrime(&key->p, pbits, &key->e);
  do {
    drawPrime(&key->q, qbits, &key->e);
  } while (BN_Equal(&key->q, &key->p));
  for (;;) {
    for (int i = 0; i < u - 2; ++i) {
      BigNum* ri = &key->otherPrime[i];
      bool distinct;
      do {
        drawPrime(ri, otherBits, &key->e);
        distinct = !BN_Equal(ri, &key->p) && !BN_Equal(ri, &key->q) && (i == 0 || !BN_Equal(ri, &key->otherPrime[0]));
      } while (!distinct);
    }
    if (BN_Compare(&key->q, &key->p) > 0) swapPrimes(key);
    Scratch s;
    if (!BN_Mul(&key->n, &key->p, &key->q)) return -1;
    for (int i = 0; i < u - 2; ++i) {
      if (!BN_Mul(&s.v[0], &key->n, &key->otherPrime[i])) return -1;
      BN_Copy(&key->n, &s.v[0]);
    }
    if (BN_BitLength(&key->n) == bits && completeKey(key)) {
      RSA_PrepareKey(key);
      return 1;
    }
  }
}
