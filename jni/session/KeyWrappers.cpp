// The session's wrappers of the key-container, cryptography and PEM
// families.
#include "jni/JniApiSession.h"
#include "jni/session/Marshal.h"

using namespace zd::jni::marshal;

// ---- private and public keys

int JniApiSession::prikeyEncrypt(int alg, const BinStr& password, const BinStr& key, BinStr& out) {
  // The password is passed as a C string without a length, so a zero byte inside it would end it
  // early. Only the key and the result use slots.
  Bins b;
  int rc = in(key, b[0]);
  if (rc == 0) rc = TAVO_PRIKEY_Encrypt(m_ctx, alg, password.c_str(), b[0], b[1]);
  if (rc == 0) rc = take(b[1], out);
  return done(rc);
}

int JniApiSession::prikeyDecrypt(const BinStr& password, const BinStr& encKey, BinStr& out) {
  Bins b;
  int rc = in(encKey, b[0]);
  if (rc == 0) rc = TAVO_PRIKEY_Decrypt(m_ctx, password.c_str(), b[0], b[1]);
  if (rc == 0) rc = take(b[1], out);
  return done(rc);
}

int JniApiSession::prikeyChangePasswd(const BinStr& oldPassword, const BinStr& newPassword, const BinStr& encKey,
                                      BinStr& out) {
  Bins b;
  int rc = in(encKey, b[0]);
  // One call replaces the old password with the new one, so the decrypted key never passes through
  // this method. encKey itself is unchanged; the new form goes to out.
  if (rc == 0) rc = TAVO_PRIKEY_ChangePasswd(m_ctx, oldPassword.c_str(), newPassword.c_str(), b[0], b[1]);
  if (rc == 0) rc = take(b[1], out);
  return done(rc);
}

// The return code is the whole answer: 0 when the C function accepts the certificate and key as a
// pair, otherwise its code.
int JniApiSession::prikeyCheckKeyPair(const BinStr& cert, const BinStr& key) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(key, b[1]);
  if (rc == 0) rc = TAVO_PRIKEY_CheckKeyPair(m_ctx, b[0], b[1]);
  return done(rc);
}

namespace {

using KeyInfo = int (*)(TAVO_CTX*, TAVO_BINSTR*, char*, char*);

// The two texts land in arrays of 52 bytes, zeroed first so that a short
// text is always terminated.
int keyInfo(TAVO_CTX* ctx, KeyInfo get, const BinStr& key, BinStr& alg, BinStr& size) {
  // done is left to the two callers, which differ only in the C function they pass as get.
  Bins b;
  char algBuf[52] = {};
  char sizeBuf[52] = {};
  int rc = in(key, b[0]);
  if (rc == 0) rc = get(ctx, b[0], algBuf, sizeBuf);
  if (rc == 0) rc = takeText(algBuf, alg);
  if (rc == 0) rc = takeText(sizeBuf, size);
  return rc;
}

}  // namespace

int JniApiSession::prikeyGetKeyInfo(const BinStr& key, BinStr& alg, BinStr& size) {
  return done(keyInfo(m_ctx, TAVO_PRIKEY_GetKeyInfo, key, alg, size));
}

int JniApiSession::pubkeyGetKeyInfo(const BinStr& key, BinStr& alg, BinStr& size) {
  return done(keyInfo(m_ctx, TAVO_PUBKEY_GetKeyInfo, key, alg, size));
}

// ---- cryptography

int JniApiSession::cryptGenRandom(int length, BinStr& out) {
  Bins b;
  // The length is passed on unchecked by this method, so the C function decides what zero or a
  // negative value means.
  int rc = TAVO_CRYPT_GenRandom(m_ctx, length, b[0]);
  if (rc == 0) rc = take(b[0], out);
  return done(rc);
}

int JniApiSession::cryptGenKeyAndIV(int symAlg) { return done(TAVO_CRYPT_GenKeyAndIV(m_ctx, symAlg)); }

// Installs the key and IV in m_ctx. cryptEncrypt and cryptDecrypt, and their file forms, pass no
// key of their own, so this or cryptGenKeyAndIV has to come first.
int JniApiSession::cryptSetKeyAndIV(int symAlg, const BinStr& key, const BinStr& iv) {
  Bins b;
  int rc = in(key, b[0]);
  if (rc == 0) rc = in(iv, b[1]);
  if (rc == 0) rc = TAVO_CRYPT_SetKeyAndIV(m_ctx, symAlg, b[0], b[1]);
  return done(rc);
}

int JniApiSession::cryptGetKeyAndIV(int* symAlg, BinStr& key, BinStr& iv) {
  Bins b;
  int rc = TAVO_CRYPT_GetKeyAndIV(m_ctx, symAlg, b[0], b[1]);
  // symAlg is set directly by the C call, then the key and the IV are copied in turn. This is how
  // a caller obtains the values made by cryptGenKeyAndIV.
  if (rc == 0) rc = take(b[0], key);
  if (rc == 0) rc = take(b[1], iv);
  return done(rc);
}

namespace {

using Transform = int (*)(TAVO_CTX*, TAVO_BINSTR*, TAVO_BINSTR*);
using FileTransform = int (*)(TAVO_CTX*, const char*, const char*);

// Common path for C functions with one input and one output: slot 0 in, slot 1 out. It returns the
// raw code, and the public methods that use it apply done.
int transform(TAVO_CTX* ctx, Transform t, const BinStr& input, BinStr& out) {
  Bins b;
  int rc = in(input, b[0]);
  if (rc == 0) rc = t(ctx, b[0], b[1]);
  if (rc == 0) rc = take(b[1], out);
  return rc;
}

}  // namespace

int JniApiSession::cryptEncrypt(const BinStr& input, BinStr& out) {
  return done(transform(m_ctx, TAVO_CRYPT_Encrypt, input, out));
}
int JniApiSession::cryptDecrypt(const BinStr& input, BinStr& out) {
  return done(transform(m_ctx, TAVO_CRYPT_Decrypt, input, out));
}
// Works on the two paths alone, with no slots, but uses the same m_ctx as the in-memory form.
int JniApiSession::cryptEncrypt_File(const BinStr& inPath, const BinStr& outPath) {
  return done(TAVO_CRYPT_Encrypt_File(m_ctx, inPath.c_str(), outPath.c_str()));
}
int JniApiSession::cryptDecrypt_File(const BinStr& inPath, const BinStr& outPath) {
  return done(TAVO_CRYPT_Decrypt_File(m_ctx, inPath.c_str(), outPath.c_str()));
}

int JniApiSession::cryptSign(uint8_t selector, const BinStr& cert, const BinStr& key, int hash, const BinStr& data,
                             BinStr& out) {
  Bins b;
  // The certificate goes through optIn while the key and data go through in; keep that difference
  // when reordering these steps.
  int rc = optIn(cert, b[0]);
  if (rc == 0) rc = in(key, b[1]);
  if (rc == 0) rc = in(data, b[2]);
  if (rc == 0) {
    // Only selector 1 reaches Sign2; 0, 2 and other values use Sign. The hash is a direct argument
    // of both, so no setHash step is needed as in the CMS signing methods.
    rc = selector == 1 ? TAVO_CRYPT_Sign2(m_ctx, b[0], b[1], hash, b[2], b[3])
                       : TAVO_CRYPT_Sign(m_ctx, b[0], b[1], hash, b[2], b[3]);
  }
  if (rc == 0) rc = take(b[3], out);
  return done(rc);
}

int JniApiSession::cryptVerify(uint8_t selector, const BinStr& cert, int hash, const BinStr& data,
                               const BinStr& signature) {
  Bins b;
  // The certificate goes through in here, not optIn as in cryptSign. Nothing is output, so the
  // return code carries the verdict.
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(data, b[1]);
  if (rc == 0) rc = in(signature, b[2]);
  if (rc == 0) {
    rc = selector == 1 ? TAVO_CRYPT_Verify2(m_ctx, b[0], hash, b[1], b[2])
                       : TAVO_CRYPT_Verify(m_ctx, b[0], hash, b[1], b[2]);
  }
  return done(rc);
}

namespace {

using Asym = int (*)(TAVO_CTX*, int, TAVO_BINSTR*, TAVO_BINSTR*, TAVO_BINSTR*);

// Shared by asymmetric encryption and decryption: key in slot 0, input in slot 1, result in slot
// 2. f is the variant already chosen by the caller, which also applies done to the returned code.
int asym(TAVO_CTX* ctx, Asym f, int keyType, const BinStr& key, const BinStr& input, BinStr& out) {
  Bins b;
  int rc = in(key, b[0]);
  if (rc == 0) rc = in(input, b[1]);
  if (rc == 0) rc = f(ctx, keyType, b[0], b[1], b[2]);
  if (rc == 0) rc = take(b[2], out);
  return rc;
}

}  // namespace

int JniApiSession::cryptAsymEncrypt(int keyType, uint8_t selector, const BinStr& key, const BinStr& input,
                                    BinStr& out) {
  // The conditional picks a function pointer, not a result: selector 1 gives AsymEncrypt2,
  // anything else AsymEncrypt. cryptAsymDecrypt follows the same rule.
  return done(asym(m_ctx, selector == 1 ? TAVO_CRYPT_AsymEncrypt2 : TAVO_CRYPT_AsymEncrypt, keyType, key, input, out));
}

int JniApiSession::cryptAsymDecrypt(int keyType, uint8_t selector, const BinStr& key, const BinStr& input,
                                    BinStr& out) {
  return done(asym(m_ctx, selector == 1 ? TAVO_CRYPT_AsymDecrypt2 : TAVO_CRYPT_AsymDecrypt, keyType, key, input, out));
}

int JniApiSession::cryptAsymWithOption(bool encrypt, int option, int keyType, uint8_t selector, const BinStr& key,
                                       const BinStr& input, BinStr& out) {
  // The option must be on m_ctx before the operation runs. A failure returns at once, and its code
  // has already been through done inside apiSetOption.
  const int rc = apiSetOption(option);
  if (rc != 0) return rc;
  // Both methods called here apply done themselves, so their result is returned as it is.
  return encrypt ? cryptAsymEncrypt(keyType, selector, key, input, out)
                 : cryptAsymDecrypt(keyType, selector, key, input, out);
}

int JniApiSession::cryptHash(int hash, const BinStr& data, BinStr& out) {
  Bins b;
  int rc = in(data, b[0]);
  // The hash is chosen by argument for this call, so no earlier setting step is needed.
  if (rc == 0) rc = TAVO_CRYPT_Hash(m_ctx, hash, b[0], b[1]);
  if (rc == 0) rc = take(b[1], out);
  return done(rc);
}

int JniApiSession::cryptGenMAC(int macAlg, const BinStr& secretKey, const BinStr& data, BinStr& out) {
  Bins b;
  // secretKey takes no slot because it is passed as a C string; only data and the resulting MAC
  // use slots 0 and 1.
  int rc = in(data, b[0]);
  if (rc == 0) rc = TAVO_CRYPT_GenMAC(m_ctx, macAlg, secretKey.c_str(), b[0], b[1]);
  if (rc == 0) rc = take(b[1], out);
  return done(rc);
}

int JniApiSession::cryptVerifyMAC(int macAlg, const BinStr& secretKey, const BinStr& data, const BinStr& mac) {
  Bins b;
  int rc = in(data, b[0]);
  if (rc == 0) rc = in(mac, b[1]);
  // Slot 1 is an input here, holding the MAC to check, where cryptGenMAC uses it for the output.
  // The return code is the only result.
  if (rc == 0) rc = TAVO_CRYPT_VerifyMAC(m_ctx, macAlg, secretKey.c_str(), b[0], b[1]);
  return done(rc);
}

// ---- PEM

int JniApiSession::pemEncode(int type, const BinStr& input, BinStr& out) {
  Bins b;
  int rc = in(input, b[0]);
  // type is the C numbering, which starts at 0. The Java side subtracts 1 first, so its type 2
  // arrives here as 1.
  if (rc == 0) rc = TAVO_PEM_Encode(m_ctx, type, b[0], b[1]);
  if (rc == 0) rc = take(b[1], out);
  return done(rc);
}

// Decoding needs no type, so its C function fits the one-input, one-output form and can share
// transform with the ciphers.
int JniApiSession::pemDecode(const BinStr& input, BinStr& out) {
  return done(transform(m_ctx, TAVO_PEM_Decode, input, out));
}
