// com.tavo.tavoapi.crypto.PrivateKey, PublicKey and Signature: what a key
// is, and signatures with a SubjectPublicKeyInfo instead of a certificate.
#include "com_tavo_tavoapi_crypto_PrivateKey.h"
#include "com_tavo_tavoapi_crypto_PublicKey.h"
#include "com_tavo_tavoapi_crypto_Signature.h"
#include "jni/objects/ObjectNative.h"

using namespace zd::jni;

namespace {

using KeyInfo = int (JniApiSession::*)(const BinStr&, BinStr&, BinStr&);

// One body serves private and public keys: get names the member function to run on the context, so
// both must keep the signature of KeyInfo, with the key in and two texts out.
jint keyInfo(JNIEnv* env, jobject obj, jbyteArray jkey, KeyInfo get) {
  JniApiSession s;
  BinStr key;
  int rc = toBinStr(env, jkey, key);
  if (rc != 0) return rc;
  BinStr alg, len;
  // The parentheses are needed, since a function call binds tighter than the .* operator.
  rc = (s.*get)(key, alg, len);
  if (rc != 0) return objectFail(env, obj, s, rc);
  rc = setStringField(env, obj, "keyAlg", alg);
  // "keyLen" is written only after "keyAlg" succeeded, so a failure here leaves the new algorithm
  // beside the old length.
  if (rc == 0) rc = setStringField(env, obj, "keyLen", len);
  return writerFail(env, obj, rc);
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_crypto_PrivateKey__1parsePrivateKey(JNIEnv* env, jobject obj,
                                                                                 jbyteArray key) {
  // The getter is the only difference from parsePublicKey; a change to the fields or to the error
  // path belongs in keyInfo.
  return keyInfo(env, obj, key, &JniApiSession::prikeyGetKeyInfo);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_crypto_PublicKey__1parsePublicKey(JNIEnv* env, jobject obj,
                                                                               jbyteArray key) {
  return keyInfo(env, obj, key, &JniApiSession::pubkeyGetKeyInfo);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_crypto_Signature__1sign(JNIEnv* env, jobject obj, jint hashAlg,
                                                                     jbyteArray jpriKey, jbyteArray jpubKeyInfo,
                                                                     jbyteArray jdata) {
  JniApiSession s;
  BinStr priKey, pubKeyInfo, data;
  int rc = JavaArgs(env).bytes(jpriKey, priKey).bytes(jpubKeyInfo, pubKeyInfo).bytes(jdata, data).code();
  if (rc != 0) return rc;
  BinStr out;
  // The public key info comes before the private key here, the reverse of the Java order. Both are
  // BinStr, so swapped arguments would still compile.
  rc = s.cryptSign(1, pubKeyInfo, priKey, hashAlg, data, out);
  if (rc != 0) return objectFail(env, obj, s, rc);
  return setByteArrayField(env, obj, "outBuff", out);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_crypto_Signature__1verify(JNIEnv* env, jobject obj, jint hashAlg,
                                                                       jbyteArray jpubKeyInfo, jbyteArray jdata,
                                                                       jbyteArray jsignature) {
  JniApiSession s;
  BinStr pubKeyInfo, data, signature;
  int rc = JavaArgs(env).bytes(jpubKeyInfo, pubKeyInfo).bytes(jdata, data).bytes(jsignature, signature).code();
  if (rc != 0) return rc;
  // No private key is involved, and hashAlg has to be the one used for signing, because the
  // signature is checked against that digest of data.
  rc = s.cryptVerify(1, pubKeyInfo, hashAlg, data, signature);
  // The answer is the code alone: success writes no field, and any nonzero code goes to objectFail
  // with the detail.
  return rc == 0 ? 0 : objectFail(env, obj, s, rc);
}

}  // extern "C"
