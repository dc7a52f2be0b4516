// The engine's own BER/DER primitives for key and signature blobs: a typed
// byte string, a context that walks one SEQUENCE, identifier and length
// octets, and INTEGER, BIT STRING and OCTET STRING readers and writers.
//
// Decoders accept BER (long-form and indefinite lengths, constructed OCTET
// STRINGs); encoders write DER.  Every reader is bounded by `max`, the
// number of octets really available from *pp: a header or a content that
// runs past it is refused, long-form lengths have at most 4 octets, and
// constructed OCTET STRINGs nest at most DER_MAX_DEPTH deep.  A refused read
// leaves the caller's position where it was.
#pragma once
#include <cstdint>

constexpr int DER_INTEGER = 2;
constexpr int DER_NEG_INTEGER = 258;  // an INTEGER whose data is the magnitude of a negative value
constexpr int DER_BIT_STRING = 3;
constexpr int DER_OCTET_STRING = 4;
constexpr int DER_SEQUENCE = 16;
constexpr int DER_SET = 17;
constexpr int DER_CONSTRUCTED = 0x20;
constexpr int DER_INDEFINITE = 0x01;
constexpr int DER_ERROR = 0x80;
constexpr int DER_MAX_DEPTH = 64;
constexpr int DER_FLAG_UNUSED_BITS = 8;  // flags: bits 0-2 hold a BIT STRING's unused bits

struct DerString {
  int length;
  int type;
  uint8_t* data;  // heap, or null when length is 0
  int flags;
};

// The state of one SEQUENCE being decoded.  Callers set q = p before each
// element, read it bounded by slen and subtract (p - q) from slen after.
struct DerContext {
  const uint8_t* p;
  int eos;
  int error;  // for the caller's own reason codes
  int inf;    // 0x20 constructed, plus 0x01 for an indefinite length
  int tag;
  int xclass;
  int slen;  // content octets still to read (indefinite: what remains of the input)
  const uint8_t* max;  // end of the input
  const uint8_t* q;
  const uint8_t** pp;
  int line;
};

// Growable buffer used while collecting a constructed OCTET STRING.
struct DerBuffer {
  int length;
  uint8_t* data;
  int capacity;
};

// Identifier and length.  DER_ERROR on failure; otherwise the constructed
// bit plus DER_INDEFINITE for an indefinite length.
int DER_GetObject(const uint8_t** pp, int* length, int* tag, int* xclass, int max);
int DER_GetLength(const uint8_t** pp, int* indefinite, int* length, int max);
// constructed 2 with length 0 writes the indefinite form.
void DER_PutObject(uint8_t** pp, int constructed, int length, int tag, int xclass);
void DER_PutLength(uint8_t** pp, int length);
int DER_ObjectSize(int constructed, int length, int tag);
int DER_CheckEndOfContents(const uint8_t** pp, int len);

// Sets up ctx over the len octets at *pp (the caller's position variable).
void DER_ContextInit(DerContext* ctx, const uint8_t** pp, int len);
int DER_GetSequence(DerContext* ctx, int* length);
int DER_Finish(DerContext* ctx);

DerString* DerString_NewType(int type);
DerString* DerString_New();
// Wipes and frees the data and the record; null is allowed.
void DerString_Free(DerString* s);
int DER_BufferGrow(DerBuffer* buffer, int len);
void DER_BufferFree(DerBuffer* buffer);

// Writers return the encoding's size (pp null: the size only).
int DER_WriteInteger(const DerString* s, uint8_t** pp);  // advances *pp
// Writes BIT STRING without advancing *pp; returns DER_ObjectSize(0, n + 1, 3),
// one more than the octets written, as the signature encoders expect.
int DER_WriteBitString(const DerString* s, uint8_t** pp);
int DER_WriteOctetString(const DerString* s, uint8_t** pp);                  // *pp not advanced
int DER_WriteBytes(const DerString* s, uint8_t** pp, int tag, int xclass);  // *pp not advanced

// Readers: a non-null *s is reused, else a string is created and stored in
// *s on success.  INTEGERs wider than a BigNum can hold are refused.
int DER_ReadInteger(DerString** s, const uint8_t** pp, int max);  // 1 or -1
DerString* DER_ReadBitString(DerString** s, const uint8_t** pp, int max);
DerString* DER_ReadOctetString(DerString** s, const uint8_t** pp, int max);
DerString* DER_ReadBytes(DerString** s, const uint8_t** pp, int max, int tag, int xclass);
// The segments (elements of number `tag`) of a constructed string whose
// header gave inf and length, appended to buf; *pp moves past them (and
// past the end-of-contents pair of an indefinite length).  1, or -1 for a
// segment that does not read, no memory, or nesting deeper than
// DER_MAX_DEPTH.
int DER_CollectConstructed(DerBuffer* buf, const uint8_t** pp, int inf, int length, int max, int tag, int xclass,
                           int depth = 0);
