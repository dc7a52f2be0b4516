// com.tavo.tavoapi.util.Ldap: a directory entry by its common name.
#include "com_tavo_tavoapi_util_Ldap.h"
#include "jni/objects/ObjectNative.h"

using namespace zd::jni;

// Looks up a directory entry by common name and stores its DN and data in the Java object's dnBuff
// and dataBuff fields. The Java strings are converted first, and a conversion failure returns its
// code directly. Session failures go through objectFail, while writerFail gets the result of the
// field writes, including 0.
extern "C" JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_util_Ldap__1getDataByCN(JNIEnv* env, jobject obj, jstring jip,
                                                                                jint port, jint dataType,
                                                                                jstring jcn) {
  JniApiSession s;
  BinStr cn, ip, conf;
  int rc = fromJString(env, jcn, Text::kCp949, cn);
  if (rc == 0) rc = fromJString(env, jip, Text::kPath, ip);
  if (rc == 0) rc = getStringField(env, obj, "confFile", Text::kPath, conf);
  if (rc != 0) return rc;
  // The session is new on each call, so the file must be set again before the lookup.
  if (!conf.isEmpty()) rc = s.apiSetConfFile(conf);
  BinStr dn, data;
  if (rc == 0) rc = s.ldapGetDataByCN(ip, port, cn, dataType, dn, data);
  if (rc != 0) return objectFail(env, obj, s, rc);
  rc = setStringField(env, obj, "dnBuff", dn);
  if (rc == 0) rc = setByteArrayField(env, obj, "dataBuff", data);
  return writerFail(env, obj, rc);
}
