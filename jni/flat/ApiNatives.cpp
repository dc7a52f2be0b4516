// The flat natives of the context family and of Base64.
#include "com_tavo_tavoapi_jni.h"
#include "jni/flat/FlatNative.h"

using namespace zd::jni;

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1API_1Init(JNIEnv* env, jobject obj, jstring workDir) {
  if (setWorkDirOnce(env, workDir) == 0) return 0;
  const int rc = setByteArrayField(env, obj, "errBuff", kWorkDirTooLong);
  // 1 tells Java that the path was too long and that "errBuff" holds the text; a failed write
  // replaces it with its own code.
  return rc == 0 ? 1 : rc;
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1API_1GetVersion(JNIEnv* env, jobject obj) {
  JniApiSession s;
  BinStr version;
  // The lambda holds version by reference, so it sees the bytes that apiGetVersion stored,
  // whichever argument is evaluated first.
  return flatEnd(env, obj, s, s.apiGetVersion(version), [&] { return setByteArrayField(env, obj, nullptr, version); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_API_1GetInfo(JNIEnv* env, jobject obj, jstring jworkDir) {
  BinStr workDir;
  int rc = fromJString(env, jworkDir, Text::kPath, workDir);
  if (rc != 0) return rc;
  // Made only after the conversion, because the constructor takes the path. Until then there is no
  // session to report through, and the bare code is returned.
  JniApiSession s(workDir);
  BinStr info;
  return flatEnd(env, obj, s, s.apiGetInfo(info), [&] { return setByteArrayField(env, obj, nullptr, info); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1BASE64_1Encode(JNIEnv* env, jobject obj, jbyteArray jdata) {
  JniApiSession s;
  BinStr data;
  int rc = toBinStr(env, jdata, data);
  if (rc != 0) return rc;
  BinStr text;
  return flatEnd(env, obj, s, s.base64Encode(data, text), [&] { return setStringField(env, obj, nullptr, text); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1BASE64_1Decode(JNIEnv* env, jobject obj, jstring jtext) {
  JniApiSession s;
  BinStr text;
  // Base64 characters are ASCII, which CP949 encodes identically, so this conversion leaves valid
  // text unchanged.
  int rc = fromJString(env, jtext, Text::kCp949, text);
  if (rc != 0) return rc;
  BinStr data;
  return flatEnd(env, obj, s, s.base64Decode(text, data), [&] { return setByteArrayField(env, obj, nullptr, data); });
}

}  // extern "C"
