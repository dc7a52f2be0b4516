// The flat natives of private keys: PKCS#8 encryption under a password and
// the key-pair check.  Passwords cross as CP949, as the files expect.
#include "com_tavo_tavoapi_jni.h"
#include "jni/flat/FlatNative.h"

using namespace zd::jni;

extern "C" {

// Encrypts under the given algorithm and password; the result reaches "baReturnArray" only when
// the session call gives 0. A password or key that cannot be converted returns its code before the
// session is asked for anything.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1PRIKEY_1Encrypt(JNIEnv* env, jobject obj, jint symAlg,
                                                                    jstring jpassword, jbyteArray jkey) {
  JniApiSession s;
  BinStr password, key;
  int rc = JavaArgs(env).cp949(jpassword, password).bytes(jkey, key).code();
  if (rc != 0) return rc;
  BinStr out;
  return flatEnd(env, obj, s, s.prikeyEncrypt(symAlg, password, key, out),
                 [&] { return setByteArrayField(env, obj, nullptr, out); });
}

// Takes no algorithm, unlike the encrypting native: the password and the encrypted key are all
// that the session call is given.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1PRIKEY_1Decrypt(JNIEnv* env, jobject obj, jstring jpassword,
                                                                    jbyteArray jencKey) {
  JniApiSession s;
  BinStr password, encKey;
  int rc = JavaArgs(env).cp949(jpassword, password).bytes(jencKey, encKey).code();
  if (rc != 0) return rc;
  BinStr out;
  return flatEnd(env, obj, s, s.prikeyDecrypt(password, encKey, out),
                 [&] { return setByteArrayField(env, obj, nullptr, out); });
}

// One session call does the whole change, so the decrypted key never passes through this function
// or reaches Java.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1PRIKEY_1ChangePasswd(JNIEnv* env, jobject obj, jstring jold,
                                                                         jstring jnew, jbyteArray jencKey) {
  JniApiSession s;
  BinStr oldPassword, newPassword, encKey;
  int rc = JavaArgs(env).cp949(jold, oldPassword).cp949(jnew, newPassword).bytes(jencKey, encKey).code();
  if (rc != 0) return rc;
  BinStr out;
  // The old password goes first. Both are the same type, so exchanging them would compile and
  // present the new password as the old one.
  return flatEnd(env, obj, s, s.prikeyChangePasswd(oldPassword, newPassword, encKey, out),
                 [&] { return setByteArrayField(env, obj, nullptr, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1PRIKEY_1CheckKeyPair(JNIEnv* env, jobject obj, jbyteArray jcert,
                                                                         jbyteArray jkey) {
  JniApiSession s;
  BinStr cert, key;
  int rc = JavaArgs(env).bytes(jcert, cert).bytes(jkey, key).code();
  if (rc != 0) return rc;
  // A matching pair is reported by the code 0 alone, with no field written; any other code goes
  // through flatFail, which fills the error fields.
  return flatEnd(env, obj, s, s.prikeyCheckKeyPair(cert, key), [] { return 0; });
}

}  // extern "C"
