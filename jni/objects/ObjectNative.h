// The shape shared by the natives of the object classes: a failed call
// leaves "ErrCode=%d,ErrMsg=%s" in the object's "errBuff" and returns the
// code.
#pragma once
#include "jni/JniApiSession.h"
#include "jni/JniFrame.h"

namespace zd::jni {

inline jint objectFail(JNIEnv* env, jobject obj, const JniApiSession& s, int rc) {
  return setErrBuff(env, obj, rc, s.detailMsg());
}

// After a successful call: a result field that cannot be written leaves the
// fixed text of its code in "errBuff" (most classes do this; the
// certificate, cipher and signature classes return the code alone).
inline jint writerFail(JNIEnv* env, jobject obj, int rc) { return rc == 0 ? 0 : setErrBuffCode(env, obj, rc); }

}  // namespace zd::jni
