// The flat natives of the validation server, identity verification and
// challenge-response authentication.  Identity numbers cross as CP949
// texts and are wiped with the call's byte strings.
#include "com_tavo_tavoapi_jni.h"
#include "jni/flat/FlatNative.h"

using namespace zd::jni;

extern "C" {

// Unlike most natives here, the session is built after the conversions, because its constructor
// takes the converted working directory. A failed conversion therefore returns before a session
// exists.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_CERT_1VerifyByZIZ(JNIEnv* env, jobject obj, jstring jworkDir,
                                                                    jstring jconf, jbyteArray jcert,
                                                                    jbyteArray jmyCert) {
  BinStr workDir, conf, cert, myCert;
  int rc = JavaArgs(env).path(jworkDir, workDir).path(jconf, conf).bytes(jcert, cert).bytes(jmyCert, myCert).code();
  if (rc != 0) return rc;
  JniApiSession s(workDir);
  // The verification runs while the arguments are evaluated, so s already holds its error texts
  // when flatEnd looks at the code. On success cert is written to "baReturnArray", as it stands
  // after the call.
  return flatEnd(env, obj, s, s.certVerifyByZIZ(conf, cert, myCert),
                 [&] { return setByteArrayField(env, obj, nullptr, cert); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1VID_1GetRandomFromPriKey(JNIEnv* env, jobject obj,
                                                                             jbyteArray jkey) {
  JniApiSession s;
  BinStr key;
  // With a single argument the conversion is called directly; its code is returned as it is, as
  // with a JavaArgs chain.
  int rc = toBinStr(env, jkey, key);
  if (rc != 0) return rc;
  BinStr random;
  // The lambda holds random by reference, so it sees the bytes the call has filled in, not the
  // empty string declared above.
  return flatEnd(env, obj, s, s.vidGetRandomFromPriKey(key, random),
                 [&] { return setByteArrayField(env, obj, nullptr, random); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_VID_1Verify(JNIEnv* env, jobject obj, jbyteArray jcert,
                                                              jbyteArray jrandom, jstring jidn) {
  JniApiSession s;
  BinStr cert, random, idn;
  int rc = JavaArgs(env).bytes(jcert, cert).bytes(jrandom, random).cp949(jidn, idn).code();
  if (rc != 0) return rc;
  // The return code is the whole answer. On success the writer gives 0 and sets no field, so
  // "baReturnArray" keeps whatever the object held before.
  return flatEnd(env, obj, s, s.vidVerify(cert, random, idn), [] { return 0; });
}

// Joins the two patterns above: the inputs of VID_Verify, and a session built on the converted
// working directory. Unlike VID_Verify, success here also writes the certificate to
// "baReturnArray".
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_VID_1VerifyByZIZ(JNIEnv* env, jobject obj, jstring jworkDir,
                                                                   jstring jconf, jbyteArray jcert,
                                                                   jbyteArray jrandom, jstring jidn,
                                                                   jbyteArray jmyCert) {
  BinStr workDir, conf, cert, random, idn, myCert;
  int rc = JavaArgs(env)
      .path(jworkDir, workDir)
      .path(jconf, conf)
      .bytes(jcert, cert)
      .bytes(jrandom, random)
      .cp949(jidn, idn)
      .bytes(jmyCert, myCert)
      .code();
  if (rc != 0) return rc;
  // Must follow the conversion check, since workDir is filled only by then.
  JniApiSession s(workDir);
  return flatEnd(env, obj, s, s.vidVerifyByZIZ(conf, cert, random, idn, myCert),
                 [&] { return setByteArrayField(env, obj, nullptr, cert); });
}

// There are no arguments to convert, so each failure of the challenge call goes through flatEnd
// and leaves its texts in the object. This session ends with the native, so the caller has to keep
// the challenge and pass it to the verifying native later.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1SIGEA_1MakeChallenge(JNIEnv* env, jobject obj) {
  JniApiSession s;
  BinStr challenge;
  return flatEnd(env, obj, s, s.sigeaMakeChallenge(challenge),
                 [&] { return setByteArrayField(env, obj, nullptr, challenge); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1SIGEA_1MakeResponse(JNIEnv* env, jobject obj,
                                                                        jbyteArray jchallenge, jbyteArray jcert,
                                                                        jbyteArray jkey) {
  JniApiSession s;
  BinStr challenge, cert, key;
  int rc = JavaArgs(env).bytes(jchallenge, challenge).bytes(jcert, cert).bytes(jkey, key).code();
  if (rc != 0) return rc;
  BinStr response;
  return flatEnd(env, obj, s, s.sigeaMakeResponse(challenge, cert, key, response),
                 [&] { return setByteArrayField(env, obj, nullptr, response); });
}

// Response and challenge are both byte arrays, with the response first. The challenge must be
// supplied again because this call starts a new session that knows nothing of the one that made
// it.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1SIGEA_1VerifyResponse(JNIEnv* env, jobject obj,
                                                                          jbyteArray jresponse,
                                                                          jbyteArray jchallenge) {
  JniApiSession s;
  BinStr response, challenge;
  int rc = JavaArgs(env).bytes(jresponse, response).bytes(jchallenge, challenge).code();
  if (rc != 0) return rc;
  BinStr cert;
  // On success the certificate obtained from the response is returned, so the caller learns who
  // answered as well as that the check passed.
  return flatEnd(env, obj, s, s.sigeaVerifyResponse(response, challenge, cert),
                 [&] { return setByteArrayField(env, obj, nullptr, cert); });
}

}  // extern "C"
