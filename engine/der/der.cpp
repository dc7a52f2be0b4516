/*
 * Encodes and decodes ASN.1 values as tag, length and content octets. Decoding parses a header
 * with DER_GetObject, copies the content and hands it to deliver, which fills the caller's string
 * or a new one; constructed strings recurse through DER_CollectConstructed, which joins their
 * segments in a DerBuffer. The readers move the caller's pointer only on success. The write
 * functions take their size from DER_ObjectSize and write nothing when pp is null, so a caller can
 * measure first. Strings and buffers wipe their octets before freeing them.
 */
#include "engine/der/der.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/bn/bignum.h"
#include "platform/platform.h"

namespace {

// The widest INTEGER content a BigNum can take: its octets and a sign octet.
constexpr int kMaxIntegerContent = BN_MAX_BYTES + 1;

// Returns null both for an empty source and for a failed allocation, so a caller that accepts
// empty content has to test n > 0 before it treats null as failure.
uint8_t* allocCopy(const uint8_t* src, int n) {
  if (n <= 0) return nullptr;
  uint8_t* d = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
  if (d && src) std::memcpy(d, src, static_cast<size_t>(n));
  return d;
}

void wipeFree(uint8_t* data, int n) {
  if (!data) return;
  zd::secureWipe(data, static_cast<size_t>(n));
  std::free(data);
}

void releaseData(DerString* s) {
  wipeFree(s->data, s->length);
  s->data = nullptr;
  s->length = 0;
}

// Stores `data` (owned) in *s, or in a new string that then goes to *s.
DerString* deliver(DerString** s, uint8_t* data, int length, int type, int flags) {
  DerString* out = (s && *s) ? *s : DerString_NewType(type);
  if (!out) {
    wipeFree(data, length);
    return nullptr;
  }
  // An existing string loses its old content only now, after the new copy is complete, so a parse
  // that fails earlier leaves it intact.
  releaseData(out);
  out->data = data;
  out->length = data ? length : 0;
  out->type = type;
  out->flags = flags;
  if (s) *s = out;
  return out;
}

int tagOctets(int tag) {
  if (tag < 31) return 1;
  int n = 1;
  for (unsigned t = static_cast<unsigned>(tag); t; t >>= 7) ++n;
  return n;
}

// Lengths below 128 fit in one octet; longer ones take a count octet plus their base-256 digits,
// so 128 gives 2 and 300 gives 3.
int lengthOctets(int length) {
  if (length < 128) return 1;
  int n = 1;
  for (unsigned l = static_cast<unsigned>(length); l; l >>= 8) ++n;
  return n;
}

DerString* readBytes(DerString** s, const uint8_t** pp, int max, int tag, int xclass, int depth);

}  // namespace

// Appends each segment's content to buf and moves *pp past the whole value. On -1, *pp is
// unchanged but buf may hold earlier segments, so the caller still has to free it.
int DER_CollectConstructed(DerBuffer* buf, const uint8_t** pp, int inf, int length, int max, int tag, int xclass,
                           int depth) {
  const uint8_t* p = *pp;
  const uint8_t* end = p + max;
  bool indefinite = (inf & DER_INDEFINITE) != 0;
  if (!indefinite && (length < 0 || length > max)) return -1;
  const uint8_t* stop = indefinite ? end : p + length;
  for (;;) {
    // The indefinite form ends only at a 00 00 pair; if the input runs out first, readBytes finds
    // no complete header and fails. The definite form has to end exactly at stop.
    if (indefinite) {
      if (stop - p >= 2 && p[0] == 0 && p[1] == 0) {
        p += 2;
        break;
      }
    } else if (p == stop) {
      break;
    }
    DerString* seg = nullptr;
    if (!readBytes(&seg, &p, static_cast<int>(stop - p), tag, xclass, depth + 1)) return -1;
    int at = buf->length;
    // DER_BufferGrow returns the new length, which for an empty segment in an empty buffer is 0,
    // the same as failure; empty segments therefore skip the call.
    bool ok = seg->length == 0 || DER_BufferGrow(buf, at + seg->length) == at + seg->length;
    if (ok && seg->length) std::memcpy(buf->data + at, seg->data, static_cast<size_t>(seg->length));
    DerString_Free(seg);
    if (!ok) return -1;
  }
  *pp = p;
  return 1;
}

namespace {

DerString* readBytes(DerString** s, const uint8_t** pp, int max, int tag, int xclass, int depth) {
  // Each constructed level adds one to depth, which bounds the recursion, and so the stack,
  // however deeply the input is nested.
  if (depth > DER_MAX_DEPTH) return nullptr;
  const uint8_t* p = *pp;
  int length, t, xc;
  int r = DER_GetObject(&p, &length, &t, &xc, max);
  if (r & DER_ERROR || t != tag) return nullptr;
  int rest = max - static_cast<int>(p - *pp);
  if (!(r & DER_CONSTRUCTED)) {
    uint8_t* data = allocCopy(p, length);
    if (length > 0 && !data) return nullptr;
    DerString* out = deliver(s, data, length, tag, 0);
    if (out) *pp = p + length;
    return out;
  }
  DerBuffer buf = {0, nullptr, 0};
  if (DER_CollectConstructed(&buf, &p, r, length, rest, tag, xclass, depth) < 0) {
    DER_BufferFree(&buf);
    return nullptr;
  }
  uint8_t* data = allocCopy(buf.data, buf.length);
  int n = buf.length;
  DER_BufferFree(&buf);
  if (n > 0 && !data) return nullptr;
  DerString* out = deliver(s, data, n, tag, 0);
  if (out) *pp = p;
  return out;
}

}  // namespace

// Accepts up to four length octets with a value no greater than INT_MAX: 82 01 2c gives 1 * 256 +
// 44 = 300.
int DER_GetLength(const uint8_t** pp, int* indefinite, int* length, int max) {
  const uint8_t* p = *pp;
  if (max < 1) return 0;
  uint8_t c = *p++;
  *indefinite = 0;
  if (c == 0x80) {
    *indefinite = 1;
    *length = 0;
  } else if (c & 0x80) {
    int n = c & 0x7f;
    if (n > 4 || n > max - 1) return 0;
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | *p++;
    if (v > static_cast<uint64_t>(INT_MAX)) return 0;
    *length = static_cast<int>(v);
  } else {
    *length = c;
  }
  *pp = p;
  return 1;
}

// Returns the constructed and indefinite bits, or DER_ERROR with the outputs and *pp untouched. On
// success a definite length is known to fit in the input, so callers can use that many octets
// without another check.
int DER_GetObject(const uint8_t** pp, int* length, int* tag, int* xclass, int max) {
  const uint8_t* p = *pp;
  if (max < 1) return DER_ERROR;
  const uint8_t* end = p + max;
  uint8_t id = *p++;
  int constructed = id & DER_CONSTRUCTED;
  int t = id & 0x1f;
  if (t == 0x1f) {
    t = 0;
    uint8_t c;
    do {
      // Tested before the shift, as t times 128 has to stay within an int.
      if (p >= end || t > (INT_MAX >> 7)) return DER_ERROR;
      c = *p++;
      t = (t << 7) | (c & 0x7f);
    } while (c & 0x80);
  }
  int indefinite, len;
  if (!DER_GetLength(&p, &indefinite, &len, static_cast<int>(end - p))) return DER_ERROR;
  if (indefinite && !constructed) return DER_ERROR;
  if (!indefinite && len > end - p) return DER_ERROR;
  *pp = p;
  *length = len;
  *tag = t;
  *xclass = id & 0xc0;
  return constructed | (indefinite ? DER_INDEFINITE : 0);
}

void DER_PutObject(uint8_t** pp, int constructed, int length, int tag, int xclass) {
  uint8_t* p = *pp;
  uint8_t id = static_cast<uint8_t>((xclass & 0xc0) | (constructed ? DER_CONSTRUCTED : 0));
  if (tag < 31) {
    *p++ = static_cast<uint8_t>(id | tag);
  } else {
    *p++ = static_cast<uint8_t>(id | 0x1f);
    // Seven bits an octet, highest group first, with the top bit set on all but the last: tag 200
    // is written as 81 48.
    for (int i = tagOctets(tag) - 2; i >= 0; --i)
      *p++ = static_cast<uint8_t>(((tag >> (7 * i)) & 0x7f) | (i ? 0x80 : 0));
  }
  // Writes the indefinite marker 80; the caller then has to end the content with two zero octets,
  // which DER_ObjectSize already counts.
  if (constructed == 2 && length == 0) {
    *p++ = 0x80;
    *pp = p;
  } else {
    *pp = p;
    DER_PutLength(pp, length);
  }
}

void DER_PutLength(uint8_t** pp, int length) {
  uint8_t* p = *pp;
  if (length < 128) {
    *p++ = static_cast<uint8_t>(length);
  } else {
    int n = lengthOctets(length) - 1;
    *p++ = static_cast<uint8_t>(0x80 | n);
    for (int i = n - 1; i >= 0; --i) *p++ = static_cast<uint8_t>(length >> (8 * i));
  }
  *pp = p;
}

int DER_ObjectSize(int constructed, int length, int tag) {
  int size = tagOctets(tag) + lengthOctets(length) + length;
  if (constructed == 2 && length == 0) size += 2;
  if (tag == DER_BIT_STRING) size += 1;
  return size;
}

// Returns 1 without moving *pp when nothing is left, so 1 alone does not prove that a pair was
// read; DER_Finish checks slen first for that reason.
int DER_CheckEndOfContents(const uint8_t** pp, int len) {
  if (len < 1) return 1;
  if (len == 1) return 0;
  if ((*pp)[0] == 0 && (*pp)[1] == 0) {
    *pp += 2;
    return 1;
  }
  return 0;
}

void DER_ContextInit(DerContext* ctx, const uint8_t** pp, int len) {
  std::memset(ctx, 0, sizeof(*ctx));
  ctx->pp = pp;
  ctx->p = *pp;
  ctx->q = *pp;
  ctx->max = *pp + (len > 0 ? len : 0);
  ctx->slen = len > 0 ? len : 0;
}

// On success p stands at the content, slen holds the content octets available and *length is
// lowered by the header alone. If the tag does not match, p and *length keep their values.
int DER_GetSequence(DerContext* ctx, int* length) {
  ctx->q = ctx->p;
  int bound = *length;
  if (ctx->max && bound > ctx->max - ctx->p) bound = static_cast<int>(ctx->max - ctx->p);
  const uint8_t* p = ctx->p;
  int slen, tag, xclass;
  int inf = DER_GetObject(&p, &slen, &tag, &xclass, bound);
  if ((inf & DER_ERROR) || tag != DER_SEQUENCE || xclass != 0 || !(inf & DER_CONSTRUCTED)) return 0;
  *length -= static_cast<int>(p - ctx->q);
  if (*length < 0) return 0;
  ctx->p = p;
  ctx->inf = inf;
  ctx->tag = tag;
  ctx->xclass = xclass;
  // An indefinite SEQUENCE may use whatever remains of the input.
  ctx->slen = (inf & DER_INDEFINITE) ? bound - static_cast<int>(p - ctx->q) : slen;
  ctx->eos = 0;
  return 1;
}

// For the definite form, slen has to be down to 0 by now. For the indefinite form the closing 00
// 00 is consumed here, and eos records this so that a second call does not look for another pair.
int DER_Finish(DerContext* ctx) {
  if ((ctx->inf & DER_INDEFINITE) && !ctx->eos) {
    // A truncated input has no end-of-contents pair and is refused.
    if (ctx->slen < 2 || !DER_CheckEndOfContents(&ctx->p, ctx->slen)) return 0;
    ctx->slen -= 2;
    ctx->eos = 1;
  }
  if (ctx->slen == 0) return 1;
  if (!(ctx->inf & DER_INDEFINITE)) return 0;
  return ctx->slen >= 0;
}

DerString* DerString_NewType(int type) {
  DerString* s = static_cast<DerString*>(std::malloc(sizeof(DerString)));
  if (!s) return nullptr;
  s->length = 0;
  s->type = type;
  s->data = nullptr;
  s->flags = 0;
  return s;
}

DerString* DerString_New() { return DerString_NewType(DER_OCTET_STRING); }

void DerString_Free(DerString* s) {
  if (!s) return;
  releaseData(s);
  std::free(s);
}

// Returns the new length, or 0 on failure with the buffer unchanged. Growth within capacity zeroes
// the added octets, because a buffer shrunk earlier can still hold old content there.
int DER_BufferGrow(DerBuffer* buffer, int len) {
  if (len < 0) return 0;
  if (len <= buffer->length) {
    buffer->length = len;
    return len;
  }
  if (len <= buffer->capacity) {
    std::memset(buffer->data + buffer->length, 0, static_cast<size_t>(len - buffer->length));
    buffer->length = len;
    return len;
  }
  // Keeps the capacity below within an int. It exceeds the request by about a third, 10 giving 13
  // / 3 * 4 = 16 in whole numbers, so small appends need not reallocate each time.
  if (len > INT_MAX / 4 * 3 - 3) return 0;
  int cap = (len + 3) / 3 * 4;
  // A fresh block rather than realloc, so the old octets can be wiped.
  uint8_t* d = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(cap)));
  if (!d) return 0;
  if (buffer->data) std::memcpy(d, buffer->data, static_cast<size_t>(buffer->length));
  wipeFree(buffer->data, buffer->capacity);
  buffer->data = d;
  buffer->capacity = cap;
  buffer->length = len;
  return len;
}

void DER_BufferFree(DerBuffer* buffer) {
  wipeFree(buffer->data, buffer->capacity);
  buffer->data = nullptr;
  buffer->length = buffer->capacity = 0;
}

// The string holds a big-endian magnitude with the sign in its type, while the output is two's
// complement: 128 becomes 00 80, -128 becomes 80 and -129 becomes ff 7f.
int DER_WriteInteger(const DerString* s, uint8_t** pp) {
  int n = s->data ? s->length : 0;
  const uint8_t* d = s->data;
  bool negative = s->type == DER_NEG_INTEGER;
  int pad = 0;
  if (n == 0) {
    pad = 1;  // the single octet 00
  } else if (!negative) {
    pad = d[0] >= 0x80;
  } else if (d[0] > 0x80) {
    pad = 1;
  } else if (d[0] == 0x80) {
    // A leading 80 needs no pad when all later octets are zero: 80 00 negates to 80 00, already
    // negative, but 80 01 negates to 7f ff and needs ff in front.
    for (int i = 1; i < n && !pad; ++i) pad = d[i] != 0;
  }
  int content = n + pad;
  int size = DER_ObjectSize(0, content, DER_INTEGER);
  if (!pp) return size;
  uint8_t* p = *pp;
  DER_PutObject(&p, 0, content, DER_INTEGER, 0);
  if (pad) *p++ = (negative && n) ? 0xff : 0x00;
  if (!negative) {
    if (n) std::memcpy(p, d, static_cast<size_t>(n));
  } else {
    // Two's complement from the last octet back: zeros stay, the first
    // non-zero octet is negated, every earlier one complemented.
    int i = n - 1;
    for (; i >= 0 && d[i] == 0; --i) p[i] = 0;
    if (i >= 0) {
      p[i] = static_cast<uint8_t>(0x100 - d[i]);
      for (--i; i >= 0; --i) p[i] = static_cast<uint8_t>(~d[i]);
    }
  }
  *pp = p + n;
  return size;
}

// Turns two's complement into sign and magnitude, dropping at most one leading sign octet: 00 80
// gives 80, and ff 7f gives 81 with the negative type.
int DER_ReadInteger(DerString** s, const uint8_t** pp, int max) {
  const uint8_t* p = *pp;
  int length, tag, xclass;
  int r = DER_GetObject(&p, &length, &tag, &xclass, max);
  if ((r & DER_ERROR) || (r & DER_CONSTRUCTED) || tag != DER_INTEGER) return -1;
  if (length < 1 || length > kMaxIntegerContent) return -1;
  const uint8_t* c = p;
  int n = length;
  uint8_t* data;
  int type;
  if (c[0] & 0x80) {
    type = DER_NEG_INTEGER;
    if (c[0] == 0xff && n > 1) {
      ++c;
      --n;
    }
    int i = n - 1;
    while (i >= 0 && c[i] == 0) --i;
    // Reached only after an ff was dropped, as in ff 00, which is -256 and gives 01 00; the
    // magnitude needs one octet more than is left.
    if (i < 0) {
      // -256^n: the magnitude is 1 followed by the n zero octets.
      data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(n + 1), 1));
      if (!data) return -1;
      data[0] = 1;
      ++n;
    } else {
      data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
      if (!data) return -1;
      for (int k = n - 1; k > i; --k) data[k] = 0;
      data[i] = static_cast<uint8_t>(0x100 - c[i]);
      for (int k = i - 1; k >= 0; --k) data[k] = static_cast<uint8_t>(~c[k]);
    }
  } else {
    type = DER_INTEGER;
    if (c[0] == 0 && n > 1) {
      ++c;
      --n;
    }
    data = allocCopy(c, n);
    if (!data) return -1;
  }
  if (!deliver(s, data, n, type, 0)) return -1;
  *pp = p + length;
  return 1;
}

int DER_WriteBitString(const DerString* s, uint8_t** pp) {
  int n = s->data ? s->length : 0;
  int unused = 0;
  // With the flag, the stored count is used, which keeps significant trailing zeros. Without it,
  // trailing zero octets are dropped and the count comes from the last octet: a0 is 10100000 and
  // gives 5.
  if (s->flags & DER_FLAG_UNUSED_BITS) {
    unused = s->flags & 7;
  } else {
    while (n > 0 && s->data[n - 1] == 0) --n;
    if (n > 0)
      for (uint8_t last = s->data[n - 1]; !(last & 1); last >>= 1) ++unused;
  }
  int size = DER_ObjectSize(0, n + 1, DER_BIT_STRING);
  if (!pp) return size;
  uint8_t* p = *pp;
  DER_PutObject(&p, 0, n + 1, DER_BIT_STRING, 0);
  *p++ = static_cast<uint8_t>(unused);
  if (n) {
    std::memcpy(p, s->data, static_cast<size_t>(n));
    p[n - 1] &= static_cast<uint8_t>(0xff << unused);
  }
  return size;
}

DerString* DER_ReadBitString(DerString** s, const uint8_t** pp, int max) {
  const uint8_t* p = *pp;
  int length, tag, xclass;
  int r = DER_GetObject(&p, &length, &tag, &xclass, max);
  if ((r & DER_ERROR) || (r & DER_CONSTRUCTED) || tag != DER_BIT_STRING || length < 1) return nullptr;
  int unused = p[0] & 7;
  int n = length - 1;
  uint8_t* data = allocCopy(p + 1, n);
  if (n > 0 && !data) return nullptr;
  if (n > 0) data[n - 1] &= static_cast<uint8_t>(0xff << unused);
  // Storing the count with the flag lets a later DER_WriteBitString keep trailing zero bits that
  // belong to the value.
  DerString* out = deliver(s, data, n, DER_BIT_STRING, unused | DER_FLAG_UNUSED_BITS);
  if (out) *pp = p + length;
  return out;
}

int DER_WriteOctetString(const DerString* s, uint8_t** pp) { return DER_WriteBytes(s, pp, DER_OCTET_STRING, 0); }

DerString* DER_ReadOctetString(DerString** s, const uint8_t** pp, int max) {
  return DER_ReadBytes(s, pp, max, DER_OCTET_STRING, 0);
}

int DER_WriteBytes(const DerString* s, uint8_t** pp, int tag, int xclass) {
  if (!s) return 0;
  if (tag == DER_BIT_STRING) return DER_WriteBitString(s, pp);
  int n = s->data ? s->length : 0;
  int size = DER_ObjectSize(0, n, tag);
  if (!pp) return size;
  uint8_t* p = *pp;
  // SEQUENCE and SET get the constructed bit because their stored octets are copied out as already
  // encoded elements.
  DER_PutObject(&p, (tag == DER_SEQUENCE || tag == DER_SET) ? 1 : 0, n, tag, xclass);
  if (n) std::memcpy(p, s->data, static_cast<size_t>(n));
  return size;
}

DerString* DER_ReadBytes(DerString** s, const uint8_t** pp, int max, int tag, int xclass) {
  return readBytes(s, pp, max, tag, xclass, 0);
}
