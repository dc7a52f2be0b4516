// RSA key blobs: RSAPrivateKey (up to four primes) and RSAPublicKey, PKCS#1,
// read and written with the engine's DER primitives.  Every read is bounded
// by the blob's real length.
#include <cstdlib>
#include <cstring>

#include "engine/der/der.h"
#include "engine/rsa/rsa.h"
#include "platform/platform.h"

namespace {

// One DerString reused for every INTEGER of a blob, wiped when done.
struct IntegerSlot {
  DerString* s = nullptr;
  ~IntegerSlot() { DerString_Free(s); }
};

// slen is what the SEQUENCE claims to hold and max - p is what the blob really has. Taking the
// smaller keeps a false length from leading a read past the end.
int remaining(const DerContext* ctx) {
  const int left = static_cast<int>(ctx->max - ctx->p);
  return ctx->slen < left ? ctx->slen : left;
}

// The SEQUENCE in ctx has no more elements (definite: nothing left;
// indefinite: its end-of-contents octets come next).
bool atEnd(const DerContext* ctx) {
  if (!(ctx->inf & DER_INDEFINITE)) return ctx->slen == 0;
  return remaining(ctx) >= 2 && ctx->p[0] == 0 && ctx->p[1] == 0;
}

// A non-negative INTEGER of the SEQUENCE in ctx into out.
bool readInteger(DerContext* ctx, IntegerSlot& slot, BigNum* out) {
  // q marks where the element starts, so that its full size, header included, can be taken off
  // slen below. atEnd relies on that count for definite lengths.
  ctx->q = ctx->p;
  if (DER_ReadInteger(&slot.s, &ctx->p, remaining(ctx)) != 1) return false;
  ctx->slen -= static_cast<int>(ctx->p - ctx->q);
  if (slot.s->type != DER_INTEGER) return false;
  // With out null the INTEGER is still checked and consumed, and its octets stay in slot for the
  // caller to look at.
  if (out && BN_FromBytes(out, slot.s->data, slot.s->length) != 1) return false;
  return true;
}

// Opens the SEQUENCE at the position of outer (or at the start of a blob).
bool openSequence(DerContext* inner, const uint8_t** pos, int bound) {
  // Callers pass a copy of the outer position, so the outer context does not move until
  // closeSequence accounts for the whole element.
  DER_ContextInit(inner, pos, bound);
  int length = bound;
  return DER_GetSequence(inner, &length) == 1;
}

// Closes inner, which was opened at outer's position, and moves outer past it.
bool closeSequence(DerContext* outer, DerContext* inner) {
  if (!DER_Finish(inner)) return false;
  // outer->p still points at the inner header, so the difference covers tag, length and contents:
  // 30 03 02 01 05 takes 5 off outer->slen.
  outer->slen -= static_cast<int>(inner->p - outer->p);
  outer->p = inner->p;
  return true;
}

// Reads the optional list of further primes, each a SEQUENCE of prime, exponent and coefficient.
// primeCount must be 2 on entry and grows by one per complete triple, so it ends at 3 or 4 when
// the list has entries.
bool readOtherPrimes(DerContext* body, IntegerSlot& slot, RsaKey* key) {
  const uint8_t* pos = body->p;
  DerContext infos;
  if (!openSequence(&infos, &pos, remaining(body))) return false;
  for (int i = 0; !atEnd(&infos); ++i) {
    // Stops before a third triple could be stored past the two places that the key has for further
    // primes.
    if (i == 2) return false;  // at most four primes in all
    const uint8_t* ipos = infos.p;
    DerContext info;
    if (!openSequence(&info, &ipos, remaining(&infos)) || !readInteger(&info, slot, &key->otherPrime[i]) ||
        !readInteger(&info, slot, &key->otherExponent[i]) || !readInteger(&info, slot, &key->otherCoefficient[i]) ||
        !closeSequence(&infos, &info)) {
      return false;
    }
    key->primeCount += 1;
  }
  return closeSequence(body, &infos);
}

bool decodePrivate(RsaKey* key, const uint8_t* der, int len) {
  const uint8_t* pos = der;
  DerContext body;
  IntegerSlot slot;
  if (!openSequence(&body, &pos, len) || !readInteger(&body, slot, nullptr)) return false;
  // slot still holds the version here, and the next readInteger replaces it, so this test has to
  // come before the loop. Version 0 gives false and version 1 gives true.
  const bool multiPrime = slot.s->length > 0 && slot.s->data[0] != 0;
  // This is the order of the fields in the blob, and RSA_EncodePrivateKey lists them the same way;
  // the two must stay in step.
  BigNum* fields[8] = {&key->n, &key->e, &key->d, &key->p, &key->q, &key->dP, &key->dQ, &key->qInv};
  for (BigNum* f : fields)
    if (!readInteger(&body, slot, f)) return false;
  // The list is optional even for a nonzero version. remaining is tested before the tag octet is
  // read, and anything that is not a SEQUENCE is left for DER_Finish to judge.
  if (multiPrime && !atEnd(&body) && remaining(&body) > 0 && body.p[0] == 0x30 &&
      !readOtherPrimes(&body, slot, key)) {
    return false;
  }
  return DER_Finish(&body) == 1;
}

bool decodePublic(RsaKey* key, const uint8_t* der, int len) {
  const uint8_t* pos = der;
  DerContext body;
  IntegerSlot slot;
  return openSequence(&body, &pos, len) && readInteger(&body, slot, &key->n) && readInteger(&body, slot, &key->e) &&
         DER_Finish(&body) == 1;
}

}  // namespace

int RSA_DecodePrivateKey(RsaKey* key, const uint8_t* der, int len) {
  if (!key || !der || len < 1) return -1;
  // Clearing first gives every field a known value, and primeCount must be set before decoding
  // because readOtherPrimes adds to it.
  std::memset(key, 0, sizeof *key);
  key->primeCount = 2;
  if (!decodePrivate(key, der, len) || BN_BitLength(&key->n) > RSA_MAX_BITS) return -1;
  // The Montgomery data is derived from n, so this follows the decoding and the size check. Code
  // that changes n later has to call it again.
  RSA_PrepareKey(key);
  return 1;
}

int RSA_DecodePublicKey(RsaKey* key, const uint8_t* der, int len) {
  if (!key || !der || len < 1) return -1;
  // The private fields stay zero, which is how RSA_Private recognises that it has no exponent to
  // work with and fails.
  std::memset(key, 0, sizeof *key);
  key->primeCount = 2;
  if (!decodePublic(key, der, len) || BN_BitLength(&key->n) > RSA_MAX_BITS) return -1;
  RSA_PrepareKey(key);
  return 1;
}

namespace {

// Writes SEQUENCE { [version,] values..., [SEQUENCE { SEQUENCE {3 values}... }] };
// with out null it only measures.  -1 without a work buffer.
int writeKey(const BigNum* const* values, int count, int version, const BigNum* const (*others)[3], int otherCount,
             uint8_t* out) {
  // One buffer serves every INTEGER in turn, so its octets last just until the next call of the
  // lambda. It is wiped at the end because private values pass through it.
  const int work = BN_MAX_BYTES + 4;
  auto* buf = static_cast<uint8_t*>(std::malloc(work));
  if (!buf) return -1;
  auto integer = [&](const BigNum* v, uint8_t** pp) {
    DerString s{BN_ToBytes(buf, v), DER_INTEGER, buf, 0};
    return DER_WriteInteger(&s, pp);
  };
  uint8_t versionOctet = static_cast<uint8_t>(version);
  DerString versionString{1, DER_INTEGER, &versionOctet, 0};
  // A negative version leaves the field out, as a public key requires.
  int body = version >= 0 ? DER_WriteInteger(&versionString, nullptr) : 0;
  for (int i = 0; i < count; ++i) body += integer(values[i], nullptr);
  // A DER header states the length of what follows, so sizes are worked out from the innermost
  // SEQUENCE outwards before anything is written.
  int infosBody = 0;
  for (int i = 0; i < otherCount; ++i) {
    int infoBody = 0;
    for (const BigNum* v : others[i]) infoBody += integer(v, nullptr);
    infosBody += DER_ObjectSize(1, infoBody, DER_SEQUENCE);
  }
  if (otherCount > 0) body += DER_ObjectSize(1, infosBody, DER_SEQUENCE);
  const int total = DER_ObjectSize(1, body, DER_SEQUENCE);
  // The write pass must visit the same values in the same order as the measuring pass, or the
  // lengths in the headers would no longer match.
  if (out) {
    uint8_t* p = out;
    DER_PutObject(&p, 1, body, DER_SEQUENCE, 0);
    if (version >= 0) DER_WriteInteger(&versionString, &p);
    for (int i = 0; i < count; ++i) integer(values[i], &p);
    if (otherCount > 0) {
      DER_PutObject(&p, 1, infosBody, DER_SEQUENCE, 0);
      for (int i = 0; i < otherCount; ++i) {
        // The first pass kept just the sum over all triples, so each triple's own length is
        // measured again for its header.
        int infoBody = 0;
        for (const BigNum* v : others[i]) infoBody += integer(v, nullptr);
        DER_PutObject(&p, 1, infoBody, DER_SEQUENCE, 0);
        for (const BigNum* v : others[i]) integer(v, &p);
      }
    }
  }
  zd::secureWipe(buf, work);
  std::free(buf);
  return total;
}

}  // namespace

int RSA_EncodePrivateKey(const RsaKey* key, uint8_t* out) {
  const BigNum* fields[8] = {&key->n, &key->e, &key->d, &key->p, &key->q, &key->dP, &key->dQ, &key->qInv};
  // Clamped to the two places in others: primeCount 2 gives 0, 3 gives 1, and 4 or more gives 2.
  const int extra = key->primeCount > 4 ? 2 : key->primeCount > 2 ? key->primeCount - 2 : 0;
  const BigNum* others[2][3];
  for (int i = 0; i < extra; ++i) {
    others[i][0] = &key->otherPrime[i];
    others[i][1] = &key->otherExponent[i];
    others[i][2] = &key->otherCoefficient[i];
  }
  // Version 1 goes with further primes and 0 with none; decodePrivate looks for the list only when
  // the version is nonzero.
  return writeKey(fields, 8, extra > 0 ? 1 : 0, others, extra, out);
}

int RSA_PrivateKeyLength(const RsaKey* key) {
  const BigNum* fields[8] = {&key->n, &key->e, &key->d, &key->p, &key->q, &key->dP, &key->dQ, &key->qInv};
  return writeKey(fields, 8, 0, nullptr, 0, nullptr);
}

int RSA_EncodePublicKey(const RsaKey* key, uint8_t* out) {
  const BigNum* fields[2] = {&key->n, &key->e};
  return writeKey(fields, 2, -1, nullptr, 0, out);
}

int RSA_PublicKeyLength(const RsaKey* key) { return RSA_EncodePublicKey(key, nullptr); }

// Takes a DER INTEGER of one to four content octets with nothing after it: 02 03 01 00 01 gives
// 65537. Null or empty input selects 65537 and counts as success, while a malformed one returns -1
// and leaves *e alone.
int RSA_ParseExponent(uint32_t* e, const uint8_t* der, int len) {
  if (!der || len < 1) {
    *e = 65537;
    return 1;
  }
  if (len < 3 || der[0] != 0x02 || der[1] < 1 || der[1] > 4 || len != der[1] + 2) return -1;
  uint32_t v = 0;
  for (int i = 0; i < der[1]; ++i) v = (v << 8) | der[2 + i];
  *e = v;
  return 1;
}
