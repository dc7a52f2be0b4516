/*
 * Turns a digest and a scalar or public point into ECDSA signing, verification and key generation,
 * with field and point work reached through the curve's own function slots. Signing and verifying
 * share one digest-to-number step, so both work on the same e. Signing relies on its caller for a
 * d in [1, n - 1], while verification checks the range of r and s itself and decodes the point
 * anew on each call.
 */
#include "engine/ec/ecdsa.h"

#include <cstring>

#include "engine/bn/modarith.h"
#include "engine/ec/fp64.h"
#include "engine/ec/scalar_random.h"
#include "platform/platform.h"

void ECDSA_TruncateDigest(const uint8_t* in, int inLen, uint8_t* out, int* outLen, int nbits) {
  if (8 * inLen <= nbits) {
    if (out != in) std::memmove(out, in, static_cast<size_t>(inLen));
    *outLen = inLen;
    return;
  }
  // With nbits = 161, n is 21 and t is 1, so the first 21 octets move right by 7 bits as one
  // big-endian number.
  const int n = (nbits + 7) / 8;
  const int t = nbits % 8;
  if (t == 0) {
    if (out != in) std::memmove(out, in, static_cast<size_t>(n));
  } else {
    // from the end, so that out may be in
    for (int i = n - 1; i >= 1; --i)
      out[i] = static_cast<uint8_t>(((in[i - 1] << t) & 0xFF) | (in[i] >> (8 - t)));
    out[0] = static_cast<uint8_t>(in[0] >> (8 - t));
  }
  *outLen = n;
}

namespace {

void digestNumber(const EcCurve* c, BigNum* e, const uint8_t* digest, int digestLen) {
  uint8_t buf[128];
  if (digestLen > static_cast<int>(sizeof buf)) digestLen = sizeof buf;
  int n = 0;
  ECDSA_TruncateDigest(digest, digestLen, buf, &n, BN_BitLength(&c->order));
  BN_FromBytes(e, buf, n);
  if (e->used == 0) e->used = 1, e->limb[0] = 0;
}

}  // namespace

int ECDSA_Sign(const EcCurve* c, const BigNum* d, BigNum* r, BigNum* s, const uint8_t* digest, int digestLen) {
  const BigNum* n = &c->order;
  BigNum k, kinv, e, t, u;
  EcPoint g, R;
  EC_BasePoint(c, &g);
  digestNumber(c, &e, digest, digestLen);
  int ok = 1;
  for (;;) {
    if (!RandScalarBelow(&k, n)) {
      ok = -1;
      break;
    }
    c->baseMul(c, &R, &k, &g);
    R.x.sign = 0;
    BN_Mod(r, &R.x, n);
    // A zero r would drop d from s, and a zero s has no inverse for the verifier, so either one
    // starts over with a fresh nonce.
    if (BN_IsZero(r)) continue;
    EC_ModInversePrime(&kinv, &k, n);
    BN_Mul(&t, r, d);  // s = k^-1 (e + r d) mod n
    BN_Add(&t, &t, &e);
    BN_Mod(&t, &t, n);
    BN_Mul(&u, &kinv, &t);
    BN_Mod(s, &u, n);
    if (!BN_IsZero(s)) break;
  }
  // Each of these gives d away once the signature is known: k, for one, yields d = (s k - e) / r
  // mod n. The failure exit passes here too.
  zd::secureWipe(&k, sizeof k);
  zd::secureWipe(&kinv, sizeof kinv);
  zd::secureWipe(&t, sizeof t);
  zd::secureWipe(&u, sizeof u);
  return ok;
}

int ECDSA_Verify(const EcCurve* c, EcKey* key, const uint8_t* digest, int digestLen, const BigNum* r,
                 const BigNum* s) {
  const BigNum* n = &c->order;
  if (r->sign || s->sign || BN_IsZero(r) || BN_IsZero(s) || BN_GreaterOrEqual(r, n) || BN_GreaterOrEqual(s, n))
    return -1;
  // Writes key->q, which is why key is not const.
  if (!c->decodePoint(c, &key->q, &key->encodedQ)) return -1;
  BigNum e, w, u1, u2;
  digestNumber(c, &e, digest, digestLen);
  if (EC_ModInversePrime(&w, s, n) != 1) return -1;
  BN_ModMul(&u1, &e, &w, n);
  BN_ModMul(&u2, r, &w, n);
  EcPoint x;
  EC_TwoMul(c, &x, &u1, &u2, &key->q);
  if (EC_IsInfinity(&x)) return -1;
  BigNum v;
  x.x.sign = 0;
  // r was reduced mod n when signing, so x must be reduced likewise before the two are compared.
  BN_Mod(&v, &x.x, n);
  return BN_EqualMagnitude(&v, r) ? 1 : -1;
}

int EC_GenerateKeyPair(const EcCurve* c, EcKey* key) {
  EcPoint g;
  EC_BasePoint(c, &g);
  if (!RandScalarBelow(&key->d, &c->order)) return -1;
  c->baseMul(c, &key->q, &key->d, &g);
  c->encodePoint(c, &key->encodedQ, &key->q);
  return 1;
}
