// The flat natives of the WAP message formats: SignedContent made and read,
// WAP EnvelopedData made and opened (reporting the session key).
#include "com_tavo_tavoapi_jni.h"
#include "jni/flat/FlatNative.h"

using namespace zd::jni;

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1WCMS_1MakeSignedContent(JNIEnv* env, jobject obj,
                                                                            jbyteArray jcert, jbyteArray jkey,
                                                                            jbyteArray jdata, jstring jsignTime) {
  JniApiSession s;
  BinStr cert, key, data, signTime;
  // The signing time is converted as CP949 text while the other three are raw bytes. The order of
  // the chain follows the Java parameters, not a need of the context.
  int rc = JavaArgs(env).bytes(jcert, cert).bytes(jkey, key).bytes(jdata, data).cp949(jsignTime, signTime).code();
  if (rc != 0) return rc;
  BinStr out;
  // The message is made before flatEnd is entered, as an argument of it, so the lambda finds out
  // filled.
  return flatEnd(env, obj, s, s.wcmsMakeSignedContent(cert, key, data, signTime, out),
                 [&] { return setByteArrayField(env, obj, nullptr, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1WCMS_1ProcessSignedContent(JNIEnv* env, jobject obj,
                                                                               jbyteArray jsc) {
  JniApiSession s;
  BinStr sc;
  int rc = toBinStr(env, jsc, sc);
  if (rc != 0) return rc;
  BinStr data, signerCert, signTime;
  // The three results are handed to signedMessageFields in one go, and only by way of flatEnd,
  // which gets the code of the processing first.
  return flatEnd(env, obj, s, s.wcmsProcessSignedContent(sc, data, signerCert, signTime), [&] { return signedMessageFields(env, obj, data, signerCert, signTime); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1WCMS_1MakeWapEnvelopedData(JNIEnv* env, jobject obj,
                                                                               jbyteArray jrecCert, jbyteArray jdata,
                                                                               jint symAlg) {
  JniApiSession s;
  BinStr recCert, data;
  int rc = JavaArgs(env).bytes(jrecCert, recCert).bytes(jdata, data).code();
  if (rc != 0) return rc;
  BinStr out;
  // rc is not tested here: success and failure both go to withSessionKey. It needs the same s that
  // did the encryption, since a new context would know nothing of this message's session key.
  rc = s.wcmsMakeWapEnvelopedData(recCert, data, symAlg, out);
  return withSessionKey(env, obj, s, rc, [&] { return setByteArrayField(env, obj, nullptr, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1WCMS_1ProcessWapEnvelopedData(JNIEnv* env, jobject obj,
                                                                                  jbyteArray jcert, jbyteArray jkey,
                                                                                  jbyteArray jenv) {
  JniApiSession s;
  BinStr cert, key, wapEnv;
  int rc = JavaArgs(env).bytes(jcert, cert).bytes(jkey, key).bytes(jenv, wapEnv).code();
  if (rc != 0) return rc;
  BinStr data;
  // As in the making of the message, the code is passed on untested and s must stay alive until
  // withSessionKey returns. The opened content is in data, which the lambda writes.
  rc = s.wcmsProcessWapEnvelopedData(cert, key, wapEnv, data);
  return withSessionKey(env, obj, s, rc, [&] { return setByteArrayField(env, obj, nullptr, data); });
}

}  // extern "C"
