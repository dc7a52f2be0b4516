// KCDSA key, parameter and signature blobs in DER.  Every read is bounded by
// the blob's real length; values the BigNum cannot hold, negative INTEGERs
// and elements that run past their SEQUENCE are refused.
#include <cstring>

#include "engine/der/der.h"
#include "engine/kcdsa/kcdsa.h"
#include "platform/platform.h"

namespace {

// A reader over the contents of one SEQUENCE.
struct SeqReader {
  // The next octet to read; each element read moves it on towards end, which is one past the
  // SEQUENCE's contents.
  const uint8_t* p;
  const uint8_t* end;
  // Once false it stays false: later reads return at once, so callers can chain them with && and
  // test only the result.
  bool ok;

  SeqReader(const uint8_t* der, int len) : p(der), end(der), ok(false) {
    if (!der || len < 2) return;
    int clen = 0, tag = 0, xclass = 0;
    const uint8_t* q = der;
    if (DER_GetObject(&q, &clen, &tag, &xclass, len) != DER_CONSTRUCTED || tag != DER_SEQUENCE || xclass != 0) return;
    // The contents must fit in what is left after the header. For 30 06 02 01 05 02 01 07, len is
    // 8 and the header takes 2, so clen 6 fits exactly; p lands on offset 2 and end on 8. Octets
    // after end are not looked at here.
    if (clen > len - static_cast<int>(q - der)) return;
    p = q;
    end = q + clen;
    ok = true;
  }

  bool integer(BigNum* v) {
    if (!ok) return false;
    DerString* s = nullptr;
    // The type test is needed beside the return value, since it is what turns away an element read
    // as something other than a plain INTEGER, such as a negative one.
    ok = DER_ReadInteger(&s, &p, static_cast<int>(end - p)) == 1 && s->type == DER_INTEGER &&
         BN_FromBytes(v, s->data, s->length);
    DerString_Free(s);
    // Zero is stored as one limb of value 0 rather than as no limbs at all; the other decoders
    // here keep the same form.
    if (ok && v->used == 0) v->used = 1, v->limb[0] = 0;
    return ok;
  }

  bool bitString(uint8_t* out, int* n, int cap) {
    if (!ok) return false;
    DerString* s = nullptr;
    // Only whole octets are taken: the low three flag bits must be 0, meaning no unused bits. The
    // length is checked against cap before the copy below.
    ok = DER_ReadBitString(&s, &p, static_cast<int>(end - p)) && (s->flags & 7) == 0 && s->length <= cap;
    if (ok) {
      *n = s->length;
      if (s->length) std::memcpy(out, s->data, static_cast<size_t>(s->length));
    }
    DerString_Free(s);
    return ok;
  }

  // True only if the elements filled the SEQUENCE exactly, so an extra element inside it makes the
  // decoder fail.
  bool done() const { return ok && p == end; }
};

// SEQUENCE of INTEGERs.
int writeIntegers(const BigNum* const* v, int count, uint8_t* out) {
  uint8_t buf[BN_MAX_BYTES];
  // Each view points into the one shared buf and lasts only until the next call, so a number has
  // to be measured or written before the next is viewed.
  auto view = [&buf](const BigNum* x) {
    DerString s{BN_ToBytes(buf, x), DER_INTEGER, buf, 0};
    if (s.length == 0) s.data = nullptr;
    return s;
  };
  // The SEQUENCE header carries the content length, so a first pass adds up the sizes and a second
  // writes. For the numbers 5 and 7 the content is 3 + 3 = 6 octets and the total 8.
  int content = 0;
  for (int i = 0; i < count; ++i) {
    DerString s = view(v[i]);
    content += DER_WriteInteger(&s, nullptr);
  }
  const int total = DER_ObjectSize(1, content, DER_SEQUENCE);
  if (out) {
    uint8_t* p = out;
    DER_PutObject(&p, 1, content, DER_SEQUENCE, 0);
    for (int i = 0; i < count; ++i) {
      DerString s = view(v[i]);
      DER_WriteInteger(&s, &p);
    }
  }
  // buf may still hold octets of the private x.
  zd::secureWipe(buf, sizeof buf);
  return total;
}

}  // namespace

// Numbers go straight into the key in the order read, so after -1 some fields may already be
// replaced.
int KCDSA_DecodePrivateKey(KcdsaKey* key, const uint8_t* der, int len) {
  SeqReader r(der, len);
  return r.integer(&key->p) && r.integer(&key->q) && r.integer(&key->g) && r.integer(&key->x) &&
                 r.integer(&key->y) && r.done()
             ? 1
             : -1;
}

int KCDSA_DecodePublicKey(KcdsaKey* key, const uint8_t* der, int len) {
  // 0x22 is the INTEGER tag with the constructed bit set, and takes the same path. y is decoded
  // into a local first, so a failure here leaves the key as it was.
  if (der && len >= 2 && (der[0] == 0x02 || der[0] == 0x22)) {  // a bare INTEGER y
    const uint8_t* p = der;
    DerString* s = nullptr;
    BigNum y;
    bool ok = DER_ReadInteger(&s, &p, len) == 1 && s->type == DER_INTEGER && BN_FromBytes(&y, s->data, s->length);
    DerString_Free(s);
    if (!ok) return -1;
    if (y.used == 0) y.used = 1, y.limb[0] = 0;
    BN_Copy(&key->y, &y);
    return 1;
  }
  SeqReader r(der, len);
  return r.integer(&key->p) && r.integer(&key->q) && r.integer(&key->g) && r.integer(&key->y) && r.done() ? 1 : -1;
}

int KCDSA_DecodeParams(KcdsaKey* key, const uint8_t* der, int len) {
  SeqReader r(der, len);
  return r.integer(&key->p) && r.integer(&key->q) && r.integer(&key->g) && r.done() ? 1 : -1;
}

// This order has to match the reads in KCDSA_DecodePrivateKey, as the blob carries no field names.
int KCDSA_EncodePrivateKey(const KcdsaKey* key, uint8_t* out) {
  const BigNum* v[] = {&key->p, &key->q, &key->g, &key->x, &key->y};
  return writeIntegers(v, 5, out);
}

int KCDSA_EncodePublicKey(const KcdsaKey* key, uint8_t* out) {
  const BigNum* v[] = {&key->p, &key->q, &key->g, &key->y};
  return writeIntegers(v, 4, out);
}

int KCDSA_PrivateKeyLength(const KcdsaKey* key) { return KCDSA_EncodePrivateKey(key, nullptr); }
int KCDSA_PublicKeyLength(const KcdsaKey* key) { return KCDSA_EncodePublicKey(key, nullptr); }

int KCDSA_EncodeSignature(const uint8_t* const parts[2], const int partLens[2], const int bits[2], uint8_t* out) {
  // Bits are rounded up to octets: 160 bits give 20, 152 give 19 and 153 give 20.
  const int rLen = (bits[0] + 7) / 8;
  const int sLen = (bits[1] + 7) / 8;
  if (rLen > partLens[0] || sLen > partLens[1] || rLen < 1) return -1;
  // s: its minimal octets (the last sLen of its part)
  DerString r{rLen, DER_BIT_STRING, const_cast<uint8_t*>(parts[0]), DER_FLAG_UNUSED_BITS};
  // Skips the leading octets of the part that s does not need: 19 octets in a 20-octet part start
  // at offset 1. A zero s has length 0 and a null pointer, which is allowed, whereas an empty r
  // was refused above.
  DerString s{sLen, DER_INTEGER, sLen ? const_cast<uint8_t*>(parts[1] + partLens[1] - sLen) : nullptr, 0};
  const int rSize = DER_ObjectSize(0, rLen + 1, DER_BIT_STRING) - 1;  // the writer counts the unused-bits octet twice
  const int sSize = DER_WriteInteger(&s, nullptr);
  const int total = DER_ObjectSize(1, rSize + sSize, DER_SEQUENCE);
  if (!out) return total;
  uint8_t* p = out;
  DER_PutObject(&p, 1, rSize + sSize, DER_SEQUENCE, 0);
  DER_WriteBitString(&r, &p);
  p += rSize;
  DER_WriteInteger(&s, &p);
  return static_cast<int>(p - out);
}

int KCDSA_DecodeSignature(BigNum* rs[2], int, const uint8_t* der, int len) {
  SeqReader rd(der, len);
  uint8_t r[64];
  int n = 0;
  // bitString caps r at the 64 octets of the local buffer. The last test refuses octets after the
  // SEQUENCE, which done() alone would let pass.
  if (!rd.bitString(r, &n, sizeof r) || n < 1 || !rd.integer(rs[1]) || !rd.done() || rd.end != der + len) return -1;
  BN_FromBytes(rs[0], r, n);
  if (rs[0]->used == 0) rs[0]->used = 1, rs[0]->limb[0] = 0;
  return 1;
}
