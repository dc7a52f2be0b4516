// The engine's DER forms of elliptic-curve keys and signatures.  Readers are
// strict DER: a signature is accepted only in its one canonical encoding
// (minimal lengths and INTEGERs, non-negative values, nothing after it), so
// that no second encoding of a signature verifies.
#include <cstring>

#include "engine/der/der.h"
#include "engine/ec/ecdsa.h"
#include "platform/platform.h"

namespace {

// Minimal big-endian octets of |v| in buf (capacity BN_MAX_BYTES).
DerString view(const BigNum* v, uint8_t* buf, int type) {
  DerString s{};
  s.length = BN_ToBytes(buf, v);
  s.type = type;
  s.data = s.length ? buf : nullptr;
  s.flags = 0;
  return s;
}

int integerSize(const BigNum* v) {
  // content: the minimal octets plus 0x00 when the top bit is set; 0x00 for zero
  return DER_ObjectSize(0, BN_BitLength(v) / 8 + 1, DER_INTEGER);
}

// One primitive element of the given tag that ends exactly at der + len.
DerString* readWhole(const uint8_t* der, int len, int tag) {
  if (!der || len < 2) return nullptr;
  const uint8_t* p = der;
  DerString* s = nullptr;
  if (der[0] != tag) return nullptr;  // primitive, universal class only
  if (!(tag == DER_BIT_STRING ? DER_ReadBitString(&s, &p, len) : DER_ReadBytes(&s, &p, len, tag, 0))) return nullptr;
  if (p != der + len) {
    DerString_Free(s);
    return nullptr;
  }
  return s;
}

}  // namespace

int ECDSA_WriteSignature(const BigNum* const* values, int count, uint8_t* out) {
  int content = 0;
  for (int i = 0; i < count; ++i) content += integerSize(values[i]);
  const int total = DER_ObjectSize(1, content, DER_SEQUENCE);
  if (!out) return total;
  uint8_t* p = out;
  DER_PutObject(&p, 1, content, DER_SEQUENCE, 0);
  uint8_t buf[BN_MAX_BYTES];
  for (int i = 0; i < count; ++i) {
    DerString s = view(values[i], buf, DER_INTEGER);
    DER_WriteInteger(&s, &p);
  }
  return static_cast<int>(p - out);
}

int ECDSA_ReadSignature(BigNum* const* values, int count, const uint8_t* der, int len) {
  if (!der || len < 2 || count < 1) return -1;
  const uint8_t* p = der;
  int clen = 0, tag = 0, xclass = 0;
  int h = DER_GetObject(&p, &clen, &tag, &xclass, len);
  if (h != DER_CONSTRUCTED || tag != DER_SEQUENCE || xclass != 0) return -1;
  if (clen > len - static_cast<int>(p - der)) return -1;
  const uint8_t* end = p + clen;
  for (int i = 0; i < count; ++i) {
    DerString* s = nullptr;
    if (DER_ReadInteger(&s, &p, static_cast<int>(end - p)) != 1 || s->type != DER_INTEGER ||
        !BN_FromBytes(values[i], s->data, s->length)) {
      DerString_Free(s);
      return -1;
    }
    DerString_Free(s);
    if (values[i]->used == 0) values[i]->used = 1, values[i]->limb[0] = 0;
  }
  if (p != end || end != der + len) return -1;
  // Canonical form only: the encoding written back must be the input.
  uint8_t canon[2 * BN_MAX_BYTES];
  if (ECDSA_WriteSignature(values, count, nullptr) != len) return -1;
  ECDSA_WriteSignature(values, count, canon);
  return std::memcmp(canon, der, static_cast<size_t>(len)) == 0 ? 1 : -1;
}

int EC_ReadPublicKey(EcKey* key, const uint8_t* der, int len) {
  DerString* s = readWhole(der, len, DER_BIT_STRING);
  if (!s) return -1;
  // 0 unused bits, and an encoded point (whose first octet is never 0)
  int ok = (s->flags & 7) == 0 && s->length > 0 && s->data[0] != 0 &&
           BN_FromBytes(&key->encodedQ, s->data, s->length);
  DerString_Free(s);
  return ok ? 1 : -1;
}

int EC_ReadPrivateKey(BigNum* d, const uint8_t* der, int len) {
  DerString* s = readWhole(der, len, DER_OCTET_STRING);
  if (!s) return -1;
  int ok = BN_FromBytes(d, s->data, s->length);
  DerString_Free(s);
  if (ok && d->used == 0) d->used = 1, d->limb[0] = 0;
  return ok ? 1 : -1;
}

int EC_WritePublicKey(const EcKey* key, uint8_t* out) {
  uint8_t buf[BN_MAX_BYTES];
  DerString s = view(&key->encodedQ, buf, DER_BIT_STRING);
  s.flags = DER_FLAG_UNUSED_BITS;  // 0 unused bits, trailing zero octets kept
  const int size = DER_ObjectSize(0, s.length, DER_BIT_STRING);
  if (!out) return size;
  uint8_t* p = out;
  DER_WriteBitString(&s, &p);
  return size;
}

int EC_WritePrivateKey(const BigNum* d, uint8_t* out) {
  uint8_t buf[BN_MAX_BYTES];
  DerString s = view(d, buf, DER_OCTET_STRING);
  const int size = DER_ObjectSize(0, s.length, DER_OCTET_STRING);
  if (out) {
    uint8_t* p = out;
    DER_WriteOctetString(&s, &p);
  }
  zd::secureWipe(buf, sizeof buf);
  return size;
}

// The writers put the minimal octets of the value, with no sign octet (these
// are strings, not INTEGERs): the lengths count exactly those.
int EC_PublicKeyDerLength(const EcKey* key) {
  return DER_ObjectSize(0, (BN_BitLength(&key->encodedQ) + 7) / 8, DER_BIT_STRING);
}

int EC_PrivateKeyDerLength(const BigNum* d) {
  return DER_ObjectSize(0, (BN_BitLength(d) + 7) / 8, DER_OCTET_STRING);
}
