// The work directory of com.tavo.tavoapi.TavoApi.
#include "com_tavo_tavoapi_TavoApi.h"
#include "jni/JniFrame.h"

extern "C" JNIEXPORT jstring JNICALL Java_com_tavo_tavoapi_TavoApi__1setWorkDir(JNIEnv* env, jclass, jstring dir) {
  // Java gets a text rather than a code: every nonzero result of setWorkDirOnce, whatever its
  // cause, becomes kWorkDirTooLong.
  const char* answer = zd::jni::setWorkDirOnce(env, dir) == 0 ? "" : zd::jni::kWorkDirTooLong;
  jstring s = env->NewStringUTF(answer);
  if (zd::jni::failed(env)) return nullptr;
  return s;
}
