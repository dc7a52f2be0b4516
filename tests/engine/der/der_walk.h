// Blob decoders built from the engine's DER primitives the way the key and
// signature loaders use them; shared by the tests and the fuzz target.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/der/der.h"

namespace dertest {

// Owns the strings a decoder returns.
struct Strings {
  std::vector<DerString*> v;
  ~Strings() {
    for (DerString* s : v) DerString_Free(s);
  }
  DerString* at(size_t i) const { return v.at(i); }
};

// SEQUENCE { INTEGER ... } (RSA keys, ECDSA signatures, KCDSA keys): every
// INTEGER read within the SEQUENCE, which must fill the blob exactly.
inline bool decodeIntegers(const uint8_t* blob, int len, Strings* out) {
  const uint8_t* pos = blob;
  DerContext c;
  DER_ContextInit(&c, &pos, len);
  int length = len;
  if (!DER_GetSequence(&c, &length)) return false;
  for (;;) {
    if ((c.inf & DER_INDEFINITE) ? (c.slen >= 2 && c.p[0] == 0 && c.p[1] == 0) : c.slen == 0) break;
    c.q = c.p;
    DerString* s = nullptr;
    if (DER_ReadInteger(&s, &c.p, c.slen) != 1) return false;
    out->v.push_back(s);
    c.slen -= static_cast<int>(c.p - c.q);
  }
  if (!DER_Finish(&c)) return false;
  return c.p == blob + len;
}

// ECPrivateKey: SEQUENCE { INTEGER 1, OCTET STRING d, [0] parameters,
// [1] { BIT STRING point } }; returns d and the point.
inline bool decodeEcPrivateKey(const uint8_t* blob, int len, Strings* out) {
  const uint8_t* pos = blob;
  DerContext c;
  DER_ContextInit(&c, &pos, len);
  int length = len;
  if (!DER_GetSequence(&c, &length)) return false;
  DerString* version = nullptr;
  c.q = c.p;
  if (DER_ReadInteger(&version, &c.p, c.slen) != 1) return false;
  out->v.push_back(version);
  c.slen -= static_cast<int>(c.p - c.q);
  c.q = c.p;
  DerString* d = DER_ReadOctetString(nullptr, &c.p, c.slen);
  if (!d) return false;
  out->v.push_back(d);
  c.slen -= static_cast<int>(c.p - c.q);
  while (c.slen > 0) {
    c.q = c.p;
    int elen, tag, xclass;
    int r = DER_GetObject(&c.p, &elen, &tag, &xclass, c.slen);
    if ((r & DER_ERROR) || xclass != 0x80 || (r & DER_INDEFINITE)) return false;
    if (tag == 1) {
      DerString* pub = DER_ReadBitString(nullptr, &c.p, elen);
      if (!pub) return false;
      out->v.push_back(pub);
    } else {
      c.p += elen;
    }
    c.slen -= static_cast<int>(c.p - c.q);
  }
  return DER_Finish(&c) && c.p == blob + len;
}

// The INTEGERs written back as one SEQUENCE with the engine's writers.
inline std::vector<uint8_t> encodeIntegers(const Strings& ints) {
  int content = 0;
  for (DerString* s : ints.v) content += DER_WriteInteger(s, nullptr);
  std::vector<uint8_t> out(static_cast<size_t>(DER_ObjectSize(1, content, DER_SEQUENCE)));
  uint8_t* p = out.data();
  DER_PutObject(&p, 1, content, DER_SEQUENCE, 0);
  for (DerString* s : ints.v) DER_WriteInteger(s, &p);
  return out;
}

}  // namespace dertest
