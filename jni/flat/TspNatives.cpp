// The flat natives of time-stamping.  A response is accepted only for the
// request kept in the same context, so the whole exchange runs in one call
// (_TSP_GetToken); the roots a token's authority must chain to are the
// object's "trustedRoots" (Base64 certificates joined by "$").
#include "com_tavo_tavoapi_jni.h"
#include "jni/flat/FlatNative.h"

using namespace zd::jni;

namespace {

// The object's trusted roots and CA certificates on the context.  A field
// that cannot be read returns its code, nothing written (*reported false).
int applyTrust(JNIEnv* env, jobject obj, JniApiSession& s, bool* reported) {
  *reported = false;
  BinStr roots, caPubs;
  // Both fields are read before the context is touched, so a field that fails leaves s as it was.
  int rc = getStringField(env, obj, "trustedRoots", Text::kCp949, roots);
  if (rc == 0) rc = getByteArrayField(env, obj, "capubs", caPubs);
  if (rc != 0) return rc;
  rc = addTrustedRoots(s, roots);
  // The CA certificates are optional: an empty caPubs skips this step and rc stays 0. They go in
  // only after the roots were accepted.
  if (rc == 0 && !caPubs.isEmpty()) rc = s.apiSetCaPubs(caPubs);
  *reported = rc != 0;
  return rc;
}

// The token is written before the certificate and the first failure ends the work, so a failure on
// "baTSACert" leaves the new "baToken" in the object.
jint tokenFields(JNIEnv* env, jobject obj, const BinStr& token, const BinStr& tsaCert) {
  int w = setByteArrayField(env, obj, "baToken", token);
  if (w == 0) w = setByteArrayField(env, obj, "baTSACert", tsaCert);
  return w;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1TSP_1MakeReqMsg(JNIEnv* env, jobject obj, jbyteArray jdata,
                                                                    jint hash, jstring jpolicy, jboolean sign,
                                                                    jbyteArray jcert, jbyteArray jkey) {
  JniApiSession s;
  BinStr data, policy, cert, key;
  // The four conversions yield one code. A nonzero one goes back as it is, before the context has
  // done any work, and flatEnd is not reached.
  int rc = JavaArgs(env).bytes(jdata, data).cp949(jpolicy, policy).bytes(jcert, cert).bytes(jkey, key).code();
  if (rc != 0) return rc;
  BinStr out;
  // The request is built while the arguments of flatEnd are evaluated, so out is already filled
  // when the lambda, which holds it by reference, can run. The jboolean is passed on as exactly 1
  // or 0.
  return flatEnd(env, obj, s, s.tspMakeReqMsg(data, hash, policy, sign ? 1 : 0, cert, key, out),
                 [&] { return setByteArrayField(env, obj, nullptr, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1TSP_1SendAndRecv(JNIEnv* env, jobject obj, jstring jhost,
                                                                     jint port, jbyteArray jreq) {
  JniApiSession s;
  BinStr host, req;
  int rc = JavaArgs(env).path(jhost, host).bytes(jreq, req).code();
  if (rc != 0) return rc;
  BinStr res;
  return flatEnd(env, obj, s, s.tspSendAndRecv(host, port, req, res),
                 [&] { return setByteArrayField(env, obj, nullptr, res); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1TSP_1VerifyResMsg(JNIEnv* env, jobject obj, jbyteArray jres) {
  JniApiSession s;
  BinStr res;
  int rc = toBinStr(env, jres, res);
  if (rc != 0) return rc;
  bool reported = false;
  rc = applyTrust(env, obj, s, &reported);
  // The flag separates two failures: a field that could not be read returns its bare code, while a
  // value that could not be put on the context goes through flatFail together with s.
  if (rc != 0) return reported ? flatFail(env, obj, s, rc) : rc;
  BinStr tsaCert, token, freeText;
  int status = 0;
  return flatEnd(env, obj, s, s.tspVerifyResMsg2(res, tsaCert, token, &status, freeText),
                 [&] { return tokenFields(env, obj, token, tsaCert); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1TSP_1GetToken(JNIEnv* env, jobject obj, jbyteArray jdata,
                                                                  jint hash, jstring jpolicy, jboolean sign,
                                                                  jbyteArray jcert, jbyteArray jkey, jstring jhost,
                                                                  jint port, jstring jconf) {
  JniApiSession s;
  BinStr data, policy, cert, key, host, conf;
  int rc = JavaArgs(env)
      .bytes(jdata, data)
      .cp949(jpolicy, policy)
      .bytes(jcert, cert)
      .bytes(jkey, key)
      .path(jhost, host)
      .path(jconf, conf)
      .code();
  if (rc != 0) return rc;
  bool reported = false;
  rc = applyTrust(env, obj, s, &reported);
  if (rc != 0) return reported ? flatFail(env, obj, s, rc) : rc;
  // rc is 0 here, so an empty conf leaves it 0 and the exchange goes on without this step. A
  // failure skips the three steps below and reaches flatEnd as the result.
  if (!conf.isEmpty()) rc = s.apiSetConfFile(conf);
  BinStr req, res, tsaCert, token, freeText;
  int status = 0;
  if (rc == 0) rc = s.tspMakeReqMsg(data, hash, policy, sign ? 1 : 0, cert, key, req);
  // Each step feeds the next: req goes out here and res comes back for the verification. The test
  // of rc keeps a failed step from handing an unfilled buffer on.
  if (rc == 0) rc = s.tspSendAndRecv(host, port, req, res);
  if (rc == 0) rc = s.tspVerifyResMsg2(res, tsaCert, token, &status, freeText);
  // rc is 0 or the code of the first step that failed. Both buffers must outlive this call, since
  // the lambda refers to them.
  return flatEnd(env, obj, s, rc, [&] { return tokenFields(env, obj, token, tsaCert); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1TSP_1VerifyToken(JNIEnv* env, jobject obj, jbyteArray jtoken,
                                                                     jbyteArray jdoc) {
  JniApiSession s;
  BinStr token, doc;
  int rc = JavaArgs(env).bytes(jtoken, token).bytes(jdoc, doc).code();
  if (rc != 0) return rc;
  bool reported = false;
  // The roots go in before the token is checked, because s is new in each call and keeps none from
  // an earlier one.
  rc = applyTrust(env, obj, s, &reported);
  if (rc != 0) return reported ? flatFail(env, obj, s, rc) : rc;
  // The verdict is the code alone, so the writer has no field to set and answers 0.
  return flatEnd(env, obj, s, s.tspVerifyToken(token, doc), [] { return 0; });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1TSP_1GetTokenInfo(JNIEnv* env, jobject obj, jbyteArray jtoken) {
  JniApiSession s;
  BinStr token;
  int rc = toBinStr(env, jtoken, token);
  if (rc != 0) return rc;
  BinStr texts[8];
  return flatEnd(env, obj, s, s.tspGetTokenInfo(token, texts), [&] {
    // Names and texts are paired by position: texts[0] goes to "sTCN" and texts[7] to "sTNonce". A
    // change of order here must follow the order in which tspGetTokenInfo fills the array.
    static const char* const kFields[8] = {"sTCN",        "sTDN",        "sTPolicy",  "sTHashAlg",
                                           "sTHashValue", "sTSerialNum", "sTGenTime", "sTNonce"};
    int w = 0;
    // The first failure stops the loop and its code is returned. If i = 3 fails, "sTCN", "sTDN"
    // and "sTPolicy" are already written, and the four fields after "sTHashAlg" keep their old
    // values.
    for (int i = 0; w == 0 && i < 8; ++i) w = setStringField(env, obj, kFields[i], texts[i]);
    return w;
  });
}

}  // extern "C"
