// How the selectors reach the bindings.  Each algorithm family offers one
// binder; a selector walks the binders of its kind in order (the lists are in
// zeft_families.cpp) until one of them knows the number.  A family added
// later brings its binder in files of its own and one row in that list.
#pragma once
#include "engine/core/zeft.h"

// A binder fills ctx for the engine number alg (and, for ciphers, the engine
// mode).  It returns ZEFT_NOT_MINE when the number is not its family's, 0
// when it has bound the algorithm, or a result code (104 for a mode the
// cipher does not offer) that the selector stores.
enum : int { ZEFT_NOT_MINE = -1 };
using ZeftBinder = int (*)(ZeftContext* ctx, ZeftAlgId alg, int mode);

struct ZeftBinderList {
  const ZeftBinder* binders;
  int count;
};

ZeftBinderList ZEFT_CipherBinders();     // symmetric ciphers, RSA encryption
ZeftBinderList ZEFT_SignatureBinders();  // RSA, KCDSA, ECDSA signatures
ZeftBinderList ZEFT_MacBinders();        // HMAC, DES CBC-MAC

// The families of this engine.
int ZEFT_BindSymmetric(ZeftContext* ctx, ZeftAlgId alg, int mode);
int ZEFT_BindRsaCipher(ZeftContext* ctx, ZeftAlgId alg, int mode);
int ZEFT_BindRsaSignature(ZeftContext* ctx, ZeftAlgId alg, int mode);
int ZEFT_BindHmac(ZeftContext* ctx, ZeftAlgId alg, int mode);
int ZEFT_BindDesMac(ZeftContext* ctx, ZeftAlgId alg, int mode);
int ZEFT_BindKcdsa(ZeftContext* ctx, ZeftAlgId alg, int mode);
int ZEFT_BindEcdsa(ZeftContext* ctx, ZeftAlgId alg, int mode);

// Binds the hash of hashKind (ZEFT_HASH_*): outputLen, digestLen and the
// three hash slots.  0, or 1 for an unknown kind.
int ZEFT_BindHash(ZeftContext* ctx, int hashKind);
// The hash of an engine number (hashes, and the hash that a signature, OAEP
// or HMAC number implies), or -1.
int ZEFT_HashKindOf(ZeftAlgId alg);

// Clears every size and slot of a previous binding (not the data areas).
void ZEFT_ResetBinding(ZeftContext* ctx);

#ifdef ZD_TEST_HOOKS
// The context this thread's one-shot calls reuse (null before the first);
// between calls every octet of it is zero.  For tests.
const ZeftContext* ZEFT_ThreadOneShotContext();
#endif

// The DER DigestInfo prefix of a hash (MD5, SHA-1, SHA-256): its length, 0
// for another hash.
int ZEFT_DigestInfoPrefix(int hashKind, const unsigned char** prefix);
// Hash final slot of the PKCS#1 v1.5 signatures: prefix and digest.
int ZEFT_DigestInfoFinal(ZeftContext* ctx, unsigned char* out, int* outLen);
