// com.tavo.tavoapi.ocsp.OCSPRequest, OCSPResponse and protocol.OCSP: the
// standalone OCSP operations, which the library does not offer (1007); the
// natives convert their arguments and report the C answer in "errBuff".
#include "com_tavo_tavoapi_ocsp_OCSPRequest.h"
#include "com_tavo_tavoapi_ocsp_OCSPResponse.h"
#include "com_tavo_tavoapi_protocol_OCSP.h"
#include "jni/objects/ObjectNative.h"

using namespace zd::jni;

namespace {

// Runs one operation and turns its code into the native's answer. The call must work on the same s
// that is passed in, because objectFail takes the detail message from it.
template <class Call>
jint ocspCall(JNIEnv* env, jobject obj, JniApiSession& s, Call call) {
  const int rc = call();
  return rc == 0 ? 0 : objectFail(env, obj, s, rc);
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_ocsp_OCSPRequest__1generateReqMsg(JNIEnv* env, jobject obj,
                                                                               jbyteArray jcert,
                                                                               jbyteArray jsignerCert,
                                                                               jbyteArray jsignerKey) {
  JniApiSession s;
  BinStr cert, signerCert, signerKey;
  // A failed conversion returns its code directly, without ocspCall, so "errBuff" is not written
  // on this path.
  int rc = JavaArgs(env).bytes(jcert, cert).bytes(jsignerCert, signerCert).bytes(jsignerKey, signerKey).code();
  if (rc != 0) return rc;
  BinStr req, second;
  // The lambda refers to the buffers of this frame, which is sound because ocspCall invokes it at
  // once and does not keep it.
  return ocspCall(env, obj, s, [&] { return s.ocspMakeOCSPReq2(cert, signerCert, signerKey, req, second); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_ocsp_OCSPResponse__1processResMsg(JNIEnv* env, jobject obj,
                                                                               jbyteArray ja, jbyteArray jb) {
  JniApiSession s;
  BinStr a, b;
  int rc = JavaArgs(env).bytes(ja, a).bytes(jb, b).code();
  if (rc != 0) return rc;
  BinStr out, text;
  // Both arrays are passed in the order Java gave them. They have the same type, so the compiler
  // would not notice an exchange.
  return ocspCall(env, obj, s, [&] { return s.ocspProcessResMsg(a, b, out, text, 0); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_ocsp_OCSPResponse__1verify(JNIEnv* env, jobject obj, jbyteArray ja,
                                                                        jbyteArray jb) {
  JniApiSession s;
  BinStr a, b;
  int rc = JavaArgs(env).bytes(ja, a).bytes(jb, b).code();
  if (rc != 0) return rc;
  BinStr out;
  // Here the constant 0 stands before the output buffer, whereas ocspProcessResMsg takes it last;
  // the two argument lists are not interchangeable.
  return ocspCall(env, obj, s, [&] { return s.ocspVerifyResMsg(a, b, 0, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_protocol_OCSP__1sendAndRecv(JNIEnv* env, jobject obj, jstring jurl,
                                                                         jbyteArray ja, jbyteArray jb) {
  JniApiSession s;
  BinStr url, a, b;
  // The URL goes through the same path conversion that the time-stamp natives use for a host name,
  // and the two arrays are taken as plain bytes.
  int rc = JavaArgs(env).path(jurl, url).bytes(ja, a).bytes(jb, b).code();
  if (rc != 0) return rc;
  BinStr out;
  // As with the other three operations, the code decides the answer: 0 is returned as it is, and
  // anything else also leaves its message in "errBuff".
  return ocspCall(env, obj, s, [&] { return s.ocspSendAndRecv(url, a, b, out); });
}

}  // extern "C"
