// com.tavo.tavoapi.cert.X509Certificate: one field of a certificate per
// call.  The certificate is loaded into the call's context, read, and
// unloaded before any field is written.
#include "com_tavo_tavoapi_cert_X509Certificate.h"
#include "jni/objects/ObjectNative.h"

using namespace zd::jni;

namespace {

// read: the getter on the loaded certificate; write: the fields on success
// (a writer's failure is returned as it is).
template <class Read, class Write>
jint withCert(JNIEnv* env, jobject obj, jbyteArray jcert, Read read, Write write) {
  JniApiSession s;
  BinStr cert;
  int rc = toBinStr(env, jcert, cert);
  if (rc != 0) return rc;
  rc = s.withLoadedCert(cert, [&] { return read(s); });
  if (rc != 0) return objectFail(env, obj, s, rc);
  return write();
}

jint timeField(JNIEnv* env, jobject obj, jbyteArray jcert, bool notAfter) {
  time_t t = 0;
  return withCert(
      env, obj, jcert, [&](JniApiSession& s) { return notAfter ? s.certGetNotAfter(&t) : s.certGetNotBefore(&t); },
      [&] { return setLongField(env, obj, "longBuff", static_cast<int64_t>(t)); });
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_cert_X509Certificate__1getSerialNumber(JNIEnv* env, jobject obj,
                                                                                    jbyteArray jcert) {
  BinStr serial;
  return withCert(
      env, obj, jcert, [&](JniApiSession& s) { return s.certGetSerialNum(1, serial); },
      [&] { return setByteArrayField(env, obj, "binBuff", serial); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_cert_X509Certificate__1getNotBefore(JNIEnv* env, jobject obj,
                                                                                 jbyteArray jcert) {
  return timeField(env, obj, jcert, false);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_cert_X509Certificate__1getNotAfter(JNIEnv* env, jobject obj,
                                                                                jbyteArray jcert) {
  return timeField(env, obj, jcert, true);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_cert_X509Certificate__1getSubjectPublicKeyInfo(JNIEnv* env, jobject obj,
                                                                                            jbyteArray jcert) {
  BinStr alg, spki;
  return withCert(
      env, obj, jcert, [&](JniApiSession& s) { return s.certGetPubKeyAlg(alg, &spki); },
      [&] { return setByteArrayField(env, obj, "binBuff", spki); });
}

}  // extern "C"
