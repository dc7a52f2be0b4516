// The flat natives of CMS enveloping: EnvelopedData for one or several
// recipients, SignedAndEnvelopedData and EncryptedData, each reporting the
// session key it used in "nSymAlg", "baKey" and "baIV".
#include "com_tavo_tavoapi_jni.h"
#include "jni/flat/FlatNative.h"

using namespace zd::jni;

namespace {

using MakeEnveloped = int (JniApiSession::*)(const BinStr&, const BinStr&, int, BinStr&);

// Shared body of the two makers below: the member pointer picks the session call, so both calls
// must keep the same signature. The option is set first, on the same session; if that fails the
// message call is skipped and the code is reported the same way. A failed argument conversion
// returns its code at once, without going through flatFail.
jint makeEnveloped(JNIEnv* env, jobject obj, MakeEnveloped make, jbyteArray jrecipients, jbyteArray jdata,
                   jint symAlg, jint option) {
  JniApiSession s;
  BinStr recipients, data;
  int rc = JavaArgs(env).bytes(jrecipients, recipients).bytes(jdata, data).code();
  if (rc != 0) return rc;
  BinStr out;
  rc = s.apiSetOption(option);
  if (rc == 0) rc = (s.*make)(recipients, data, symAlg, out);
  // The session must be the one that made the message, because withSessionKey asks it for the key.
  // The lambda holds out by reference and runs before this function returns; when rc is not 0, or
  // the key fields fail, it does not run and the message is not handed over.
  return withSessionKey(env, obj, s, rc, [&] { return setByteArrayField(env, obj, nullptr, out); });
}

}  // namespace

extern "C" {

// In JNI names "_1" stands for an underscore, so this symbol binds to the Java method
// CMS_MakeEnvelopedData of class tavoapi_jni. Renaming one side alone breaks the lookup.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_CMS_1MakeEnvelopedData(JNIEnv* env, jobject obj, jbyteArray cert,
                                                                         jbyteArray data, jint symAlg, jint option) {
  return makeEnveloped(env, obj, &JniApiSession::cmsMakeEnvelopedData, cert, data, symAlg, option);
}

// The certificates cross as one byte array and go on unsplit; how they are packed is a matter for
// the session call.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_CMS_1MakeEnvelopedDataWithMultiRecipients(
    JNIEnv* env, jobject obj, jbyteArray certList, jbyteArray data, jint symAlg, jint option) {
  return makeEnveloped(env, obj, &JniApiSession::cmsMakeEnvelopedDataWithMultiRecipients, certList, data, symAlg,
                       option);
}

// The "__1" after the class name is the separator followed by an escaped underscore, so the Java
// method is _CMS_ProcessEnvelopedData, with a leading underscore.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CMS_1ProcessEnvelopedData(JNIEnv* env, jobject obj,
                                                                              jbyteArray jcert, jbyteArray jkey,
                                                                              jbyteArray jenv) {
  JniApiSession s;
  BinStr cert, key, envData;
  int rc = JavaArgs(env).bytes(jcert, cert).bytes(jkey, key).bytes(jenv, envData).code();
  if (rc != 0) return rc;
  BinStr data;
  rc = s.cmsProcessEnvelopedData(cert, key, envData, data);
  return withSessionKey(env, obj, s, rc, [&] { return setByteArrayField(env, obj, nullptr, data); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CMS_1MakeSignedAndEnvData(JNIEnv* env, jobject obj,
                                                                              jbyteArray jcert, jbyteArray jkey,
                                                                              jbyteArray jrecCert, jbyteArray jdata,
                                                                              jint symAlg, jint hash) {
  JniApiSession s;
  BinStr cert, key, recCert, data;
  int rc = JavaArgs(env).bytes(jcert, cert).bytes(jkey, key).bytes(jrecCert, recCert).bytes(jdata, data).code();
  if (rc != 0) return rc;
  BinStr out;
  // All four inputs are plain byte strings, so a swapped pair would still compile; keep the order
  // certificate, key, recipient certificate, data.
  rc = s.cmsMakeSignedAndEnvData(cert, key, recCert, data, symAlg, hash, out);
  return withSessionKey(env, obj, s, rc, [&] { return setByteArrayField(env, obj, nullptr, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CMS_1ProcessSignedAndEnvData(JNIEnv* env, jobject obj,
                                                                                 jbyteArray jcert, jbyteArray jkey,
                                                                                 jbyteArray jsed) {
  JniApiSession s;
  BinStr cert, key, sed;
  int rc = JavaArgs(env).bytes(jcert, cert).bytes(jkey, key).bytes(jsed, sed).code();
  if (rc != 0) return rc;
  BinStr data, signerCert;
  rc = s.cmsProcessSignedAndEnvData(cert, key, sed, data, signerCert);
  // The key is read here by hand instead of through withSessionKey, because this native writes the
  // message fields first and the key fields last. A failed key read still stops everything: rc
  // becomes non-zero and flatEnd writes the error fields in place of the data and signer
  // certificate.
  int alg = 0;
  BinStr sessionKey, iv;
  if (rc == 0) rc = s.cryptGetKeyAndIV(&alg, sessionKey, iv);
  return flatEnd(env, obj, s, rc, [&] {
    int w = setByteArrayField(env, obj, "baData", data);
    if (w == 0) w = setByteArrayField(env, obj, "baSignerCert", signerCert);
    if (w == 0) w = setKeyAndIvFields(env, obj, alg, sessionKey, iv);
    return w;
  });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_CMS_1MakeEncryptedData(JNIEnv* env, jobject obj, jint symAlg,
                                                                         jbyteArray jkey, jbyteArray jiv,
                                                                         jbyteArray jdata) {
  JniApiSession s;
  BinStr key, iv, data;
  int rc = JavaArgs(env).bytes(jkey, key).bytes(jiv, iv).bytes(jdata, data).code();
  if (rc != 0) return rc;
  BinStr out;
  // The key and IV live in the session, so they must be set before the message is made. They came
  // from the caller, and flatEnd is used without reading them back: only the message is written.
  rc = s.cryptSetKeyAndIV(symAlg, key, iv);
  if (rc == 0) rc = s.cmsMakeEncryptedData(data, out);
  return flatEnd(env, obj, s, rc, [&] { return setByteArrayField(env, obj, nullptr, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CMS_1ProcessEncryptedData(JNIEnv* env, jobject obj,
                                                                              jbyteArray jkey, jbyteArray jenc) {
  JniApiSession s;
  BinStr key, enc;
  int rc = JavaArgs(env).bytes(jkey, key).bytes(jenc, enc).code();
  if (rc != 0) return rc;
  BinStr data;
  rc = s.cmsProcessEncryptedData(key, enc, data);
  // The caller gave only the key; the algorithm and IV are read back from the session after the
  // message has been opened.
  return withSessionKey(env, obj, s, rc, [&] { return setByteArrayField(env, obj, nullptr, data); });
}

}  // extern "C"
