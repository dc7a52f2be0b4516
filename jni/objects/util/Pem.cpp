// com.tavo.tavoapi.util.Pem: PEM armour on and off.
#include "com_tavo_tavoapi_util_Pem.h"
#include "jni/objects/ObjectNative.h"

using namespace zd::jni;

extern "C" {

// The Java types count from 1 ("CERTIFICATE" is 2); any other value gives
// the Base64 lines alone (C type 0).
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_util_Pem__1encode(JNIEnv* env, jobject obj, jint type, jbyteArray jdata) {
  JniApiSession s;
  BinStr data;
  int rc = toBinStr(env, jdata, data);
  if (rc != 0) return rc;
  BinStr text;
  rc = s.pemEncode(type >= 1 && type <= 6 ? type - 1 : 0, data, text);
  if (rc != 0) return objectFail(env, obj, s, rc);
  return writerFail(env, obj, setStringField(env, obj, "strBuff", text));
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_util_Pem__1decode(JNIEnv* env, jobject obj, jstring jpem) {
  JniApiSession s;
  BinStr pem;
  int rc = fromJString(env, jpem, Text::kCp949, pem);
  if (rc != 0) return rc;
  BinStr data;
  rc = s.pemDecode(pem, data);
  if (rc != 0) return objectFail(env, obj, s, rc);
  return writerFail(env, obj, setByteArrayField(env, obj, "byteBuff", data));
}

}  // extern "C"
