// com.tavo.tavoapi.crypto.Cipher: public-key encryption with a
// SubjectPublicKeyInfo, and symmetric encryption in memory and over files
// under a key and IV given for the call.  A result field that cannot be
// written returns its code alone.
#include "com_tavo_tavoapi_crypto_Cipher.h"
#include "jni/objects/ObjectNative.h"

using namespace zd::jni;

namespace {

// Serves both directions; encrypt is passed through to the context and the rest of the path is the
// same. The key is a byte array for either direction.
jint asymmetric(JNIEnv* env, jobject obj, jbyteArray jkey, jbyteArray jdata, jint option, bool encrypt) {
  JniApiSession s;
  BinStr key, data;
  int rc = JavaArgs(env).bytes(jkey, key).bytes(jdata, data).code();
  if (rc != 0) return rc;
  BinStr out;
  // Option bit 0x2 chooses RSAES-OAEP.
  rc = s.cryptAsymWithOption(encrypt, option, 2, 1, key, data, out);
  if (rc != 0) return objectFail(env, obj, s, rc);
  return setByteArrayField(env, obj, nullptr, out);
}

// The option word of the fresh context: 0x10 (no padding) for padding 1,
// 0x20 otherwise; then the key and IV, then the step.
template <class Step>
jint symmetric(JNIEnv* env, jobject obj, jint symAlg, jbyteArray jkey, jbyteArray jiv, jint padding, Step step) {
  // A new context for each call means that the key, the IV and the option are set every time and
  // that nothing carries over from one call to the next.
  JniApiSession s;
  BinStr key, iv;
  int rc = JavaArgs(env).bytes(jkey, key).bytes(jiv, iv).code();
  if (rc != 0) return rc;
  BinStr out;
  // Only the value 1 selects 0x10. Any other padding, such as 0, 2 or -1, gives 0x20 and is not
  // rejected here.
  rc = s.apiSetOption(padding == 1 ? 0x10 : 0x20);
  if (rc == 0) rc = s.cryptSetKeyAndIV(symAlg, key, iv);
  // The step runs only once the option and the key are in place, and its failure is reported with
  // the detail of the same s.
  if (rc == 0) rc = step(s, out);
  if (rc != 0) return objectFail(env, obj, s, rc);
  return setByteArrayField(env, obj, nullptr, out);
}

// The data is converted first, so a bad data array returns its code before the key and the IV are
// looked at.
jint inMemory(JNIEnv* env, jobject obj, jint symAlg, jbyteArray key, jbyteArray iv, jint padding, jbyteArray jdata,
              bool encrypt) {
  BinStr data;
  int rc = toBinStr(env, jdata, data);
  if (rc != 0) return rc;
  // The lambda refers to data in this frame. That holds because symmetric runs the step before it
  // returns; a step stored for later would outlive its data.
  return symmetric(env, obj, symAlg, key, iv, padding, [&](JniApiSession& s, BinStr& out) {
    return encrypt ? s.cryptEncrypt(data, out) : s.cryptDecrypt(data, out);
  });
}

// A file step leaves an empty array in "baReturnArray".
jint overFiles(JNIEnv* env, jobject obj, jint symAlg, jbyteArray key, jbyteArray iv, jint padding, jstring jin,
               jstring jout, bool encrypt) {
  BinStr inPath, outPath;
  int rc = JavaArgs(env).path(jin, inPath).path(jout, outPath).code();
  if (rc != 0) return rc;
  // The output parameter has no name because the result goes to outPath. The BinStr of symmetric
  // is left as it was created and then written like any other result.
  return symmetric(env, obj, symAlg, key, iv, padding, [&](JniApiSession& s, BinStr&) {
    return encrypt ? s.cryptEncrypt_File(inPath, outPath) : s.cryptDecrypt_File(inPath, outPath);
  });
}

}  // namespace

extern "C" {

// encrypt is overloaded in Java, so the name carries the parameter types: after the double
// underscore, _3B_3BI stands for [B[BI. If the Java parameters change, this name must change with
// them or the method is not found.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_crypto_Cipher__1encrypt___3B_3BI(JNIEnv* env, jobject obj,
                                                                             jbyteArray key, jbyteArray data,
                                                                             jint option) {
  return asymmetric(env, obj, key, data, option, true);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_crypto_Cipher__1decrypt___3B_3BI(JNIEnv* env, jobject obj,
                                                                             jbyteArray key, jbyteArray data,
                                                                             jint option) {
  return asymmetric(env, obj, key, data, option, false);
}

// The suffix I_3B_3BI_3B stands for I[B[BI[B, which tells this form apart from the public-key one.
// Algorithm, key, IV, padding and data follow in that order.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_crypto_Cipher__1encrypt__I_3B_3BI_3B(JNIEnv* env, jobject obj,
                                                                                 jint symAlg, jbyteArray key,
                                                                                 jbyteArray iv, jint padding,
                                                                                 jbyteArray data) {
  return inMemory(env, obj, symAlg, key, iv, padding, data, true);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_crypto_Cipher__1decrypt__I_3B_3BI_3B(JNIEnv* env, jobject obj,
                                                                                 jint symAlg, jbyteArray key,
                                                                                 jbyteArray iv, jint padding,
                                                                                 jbyteArray data) {
  return inMemory(env, obj, symAlg, key, iv, padding, data, false);
}

// The _1 before File is the JNI spelling of an underscore. This name has no type suffix, unlike
// the two forms of _encrypt.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_crypto_Cipher__1encrypt_1File(JNIEnv* env, jobject obj, jint symAlg,
                                                                          jbyteArray key, jbyteArray iv,
                                                                          jint padding, jstring in, jstring out) {
  return overFiles(env, obj, symAlg, key, iv, padding, in, out, true);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_crypto_Cipher__1decrypt_1File(JNIEnv* env, jobject obj, jint symAlg,
                                                                          jbyteArray key, jbyteArray iv,
                                                                          jint padding, jstring in, jstring out) {
  return overFiles(env, obj, symAlg, key, iv, padding, in, out, false);
}

}  // extern "C"
