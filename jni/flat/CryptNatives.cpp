// The flat natives of the cryptography family: random bytes, session keys,
// symmetric encryption in memory and over files, signatures, public-key
// encryption, digests and MACs.
#include "com_tavo_tavoapi_jni.h"
#include "jni/flat/FlatNative.h"

using namespace zd::jni;

namespace {

// The session key given, then one symmetric step over the data.
template <class Step>
jint withKey(JNIEnv* env, jobject obj, jint symAlg, jbyteArray jkey, jbyteArray jiv, Step step) {
  JniApiSession s;
  BinStr key, iv;
  // A null IV becomes an empty byte string and still goes to cryptSetKeyAndIV, whose code decides
  // whether that is acceptable for symAlg.
  int rc = JavaArgs(env).bytes(jkey, key).bytes(jiv, iv).code();
  if (rc != 0) return rc;
  rc = s.cryptSetKeyAndIV(symAlg, key, iv);
  if (rc != 0) return flatFail(env, obj, s, rc);
  // The step runs only when the session has accepted the key. Its result is returned as the
  // native's own, so it must do its own reporting, as the callers' lambdas do through flatEnd.
  return step(s);
}

jint symmetric(JNIEnv* env, jobject obj, jint symAlg, jbyteArray jkey, jbyteArray jiv, jbyteArray jdata,
               bool encrypt) {
  // Converted before withKey makes a session, so a failure here costs none. The lambda below may
  // hold data by reference because withKey calls it before returning.
  BinStr data;
  int rc = toBinStr(env, jdata, data);
  if (rc != 0) return rc;
  return withKey(env, obj, symAlg, jkey, jiv, [&](JniApiSession& s) {
    BinStr out;
    const int r = encrypt ? s.cryptEncrypt(data, out) : s.cryptDecrypt(data, out);
    return flatEnd(env, obj, s, r, [&] { return setByteArrayField(env, obj, nullptr, out); });
  });
}

jint symmetricFile(JNIEnv* env, jobject obj, jint symAlg, jbyteArray jkey, jbyteArray jiv, jstring jin, jstring jout,
                   bool encrypt) {
  BinStr inPath, outPath;
  // Only the two paths cross from Java; the file contents do not pass through Java arrays. A null
  // path becomes an empty byte string and is not stopped here.
  int rc = JavaArgs(env).path(jin, inPath).path(jout, outPath).code();
  if (rc != 0) return rc;
  return withKey(env, obj, symAlg, jkey, jiv, [&](JniApiSession& s) {
    const int r = encrypt ? s.cryptEncrypt_File(inPath, outPath) : s.cryptDecrypt_File(inPath, outPath);
    // Unlike the in-memory form there are no bytes to hand back, so the writer does nothing.
    return flatEnd(env, obj, s, r, [] { return 0; });
  });
}

jint asymmetric(JNIEnv* env, jobject obj, jint keyType, jbyteArray jkey, jbyteArray jdata, jint option, bool encrypt) {
  JniApiSession s;
  BinStr key, data;
  int rc = JavaArgs(env).bytes(jkey, key).bytes(jdata, data).code();
  if (rc != 0) return rc;
  BinStr out;
  // The option stands before keyType here, while the Java method takes keyType first and option
  // last. Both are integers, so a swap would compile without complaint. The direction is an
  // argument of this one call, not a choice between two calls as in symmetric.
  rc = s.cryptAsymWithOption(encrypt, option, keyType, 0, key, data, out);
  return flatEnd(env, obj, s, rc, [&] { return setByteArrayField(env, obj, nullptr, out); });
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CRYPT_1GenRandom(JNIEnv* env, jobject obj, jint length) {
  JniApiSession s;
  BinStr out;
  return flatEnd(env, obj, s, s.cryptGenRandom(length, out), [&] { return setByteArrayField(env, obj, nullptr, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CRYPT_1GenKeyAndIV(JNIEnv* env, jobject obj, jint symAlg) {
  JniApiSession s;
  int alg = 0;
  BinStr key, iv;
  // The key is generated inside the session and then read back out, so both calls need the same
  // session. If generation fails, the read is skipped and rc keeps that failure.
  int rc = s.cryptGenKeyAndIV(symAlg);
  if (rc == 0) rc = s.cryptGetKeyAndIV(&alg, key, iv);
  // "nSymAlg" receives alg as the session reports it, not the symAlg that was asked for. The three
  // values go to named fields, so "baReturnArray" is not where Java finds the key.
  return flatEnd(env, obj, s, rc, [&] { return setKeyAndIvFields(env, obj, alg, key, iv); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_CRYPT_1Encrypt(JNIEnv* env, jobject obj, jint symAlg, jbyteArray key,
                                                                 jbyteArray iv, jbyteArray data) {
  return symmetric(env, obj, symAlg, key, iv, data, true);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_CRYPT_1Decrypt(JNIEnv* env, jobject obj, jint symAlg, jbyteArray key,
                                                                 jbyteArray iv, jbyteArray data) {
  return symmetric(env, obj, symAlg, key, iv, data, false);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_CRYPT_1Encrypt_1File(JNIEnv* env, jobject obj, jint symAlg,
                                                                       jbyteArray key, jbyteArray iv, jstring in,
                                                                       jstring out) {
  return symmetricFile(env, obj, symAlg, key, iv, in, out, true);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_CRYPT_1Decrypt_1File(JNIEnv* env, jobject obj, jint symAlg,
                                                                       jbyteArray key, jbyteArray iv, jstring in,
                                                                       jstring out) {
  return symmetricFile(env, obj, symAlg, key, iv, in, out, false);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CRYPT_1Sign(JNIEnv* env, jobject obj, jbyteArray jcert,
                                                                jbyteArray jkey, jint hash, jbyteArray jdata) {
  JniApiSession s;
  BinStr cert, key, data;
  // Reading stops at the first failure, and the byte strings after it stay empty. That is why rc
  // must be tested before any of them is used.
  int rc = JavaArgs(env).bytes(jcert, cert).bytes(jkey, key).bytes(jdata, data).code();
  if (rc != 0) return rc;
  BinStr out;
  return flatEnd(env, obj, s, s.cryptSign(0, cert, key, hash, data, out),
                 [&] { return setByteArrayField(env, obj, nullptr, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CRYPT_1Verify(JNIEnv* env, jobject obj, jbyteArray jcert,
                                                                  jint hash, jbyteArray jdata, jbyteArray jsignature) {
  JniApiSession s;
  BinStr cert, data, signature;
  int rc = JavaArgs(env).bytes(jcert, cert).bytes(jdata, data).bytes(jsignature, signature).code();
  if (rc != 0) return rc;
  // The verdict is the returned code alone; no field carries it, so Java has to test the int it
  // gets back.
  return flatEnd(env, obj, s, s.cryptVerify(0, cert, hash, data, signature), [] { return 0; });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_CRYPT_1AsymEncrypt(JNIEnv* env, jobject obj, jint keyType,
                                                                     jbyteArray key, jbyteArray data, jint option) {
  return asymmetric(env, obj, keyType, key, data, option, true);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_CRYPT_1AsymDecrypt(JNIEnv* env, jobject obj, jint keyType,
                                                                     jbyteArray key, jbyteArray data, jint option) {
  return asymmetric(env, obj, keyType, key, data, option, false);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CRYPT_1Hash(JNIEnv* env, jobject obj, jint hash,
                                                                jbyteArray jdata) {
  JniApiSession s;
  BinStr data;
  int rc = toBinStr(env, jdata, data);
  if (rc != 0) return rc;
  BinStr out;
  // Null or empty input does not end the native early: it reaches cryptHash as an empty byte
  // string.
  return flatEnd(env, obj, s, s.cryptHash(hash, data, out), [&] { return setByteArrayField(env, obj, nullptr, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CRYPT_1GenMAC(JNIEnv* env, jobject obj, jint macAlg,
                                                                  jstring jsecret, jbyteArray jdata) {
  JniApiSession s;
  BinStr secret, data;
  // The secret is text and crosses as CP949, so two Hangul syllables give 4 key bytes, where UTF-8
  // would give 6. Whoever computes the same MAC elsewhere must start from the same bytes.
  int rc = JavaArgs(env).cp949(jsecret, secret).bytes(jdata, data).code();
  if (rc != 0) return rc;
  BinStr out;
  return flatEnd(env, obj, s, s.cryptGenMAC(macAlg, secret, data, out),
                 [&] { return setByteArrayField(env, obj, nullptr, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CRYPT_1VerifyMAC(JNIEnv* env, jobject obj, jint macAlg,
                                                                     jstring jsecret, jbyteArray jdata,
                                                                     jbyteArray jmac) {
  JniApiSession s;
  BinStr secret, data, mac;
  // The secret takes the same conversion as in the generating native, so an equal Java String
  // gives equal key bytes. The MAC itself crosses as raw bytes, in the form that native leaves in
  // "baReturnArray".
  int rc = JavaArgs(env).cp949(jsecret, secret).bytes(jdata, data).bytes(jmac, mac).code();
  if (rc != 0) return rc;
  return flatEnd(env, obj, s, s.cryptVerifyMAC(macAlg, secret, data, mac), [] { return 0; });
}

}  // extern "C"
