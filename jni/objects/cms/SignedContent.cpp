// com.tavo.tavoapi.cms.SignedContent: a WAP SignedContent verified, its
// content, signer and signing time into the object.
#include "com_tavo_tavoapi_cms_SignedContent.h"
#include "jni/objects/ObjectNative.h"

using namespace zd::jni;

extern "C" JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_cms_SignedContent__1verify(JNIEnv* env, jobject obj,
                                                                                   jbyteArray jsc) {
  JniApiSession s;
  BinStr sc;
  int rc = toBinStr(env, jsc, sc);
  if (rc != 0) return rc;
  BinStr data, cert;
  time_t signingTime = 0;
  // The content, the certificate and the time come from one call, so nothing is written to the
  // object unless the whole message was processed.
  rc = s.wcmsProcessSignedContent2(sc, data, cert, &signingTime);
  if (rc != 0) return objectFail(env, obj, s, rc);
  rc = setByteArrayField(env, obj, "msgBuff", data);
  if (rc == 0) rc = setByteArrayField(env, obj, "certBuff", cert);
  // The fields are written in order up to the first failure: if this one fails, "msgBuff" and
  // "certBuff" already hold the new values.
  if (rc == 0) rc = setLongField(env, obj, "genTime", static_cast<int64_t>(signingTime));
  return writerFail(env, obj, rc);
}
