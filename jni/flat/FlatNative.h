// The shape shared by the natives of the flat class com.tavo.tavoapi_jni:
// a failed call leaves the fixed text of its code in "baReturnArray" and
// "ErrCode=%d,ErrMsg=%s" in "bDetailErrMsg"; a successful one writes its
// results with the field writers.
#pragma once
#include "jni/JniApiSession.h"
#include "jni/JniFrame.h"

namespace zd::jni {

inline jint flatFail(JNIEnv* env, jobject obj, const JniApiSession& s, int rc) {
  return setApiErrorFields(env, obj, rc, s.shortMsg(), s.detailMsg());
}

// rc of the wrapper calls; on success the writers run (and their code is
// the native's result).
template <class Write>
jint flatEnd(JNIEnv* env, jobject obj, const JniApiSession& s, int rc, Write write) {
  if (rc != 0) return flatFail(env, obj, s, rc);
  return write();
}

// The configuration file named by the object's "confFile", set on the
// context when not empty.  A field that cannot be read returns its code
// with nothing written; a failing setting reports like a wrapper.
inline int applyConfFileField(JNIEnv* env, jobject obj, JniApiSession& s, bool* reported) {
  *reported = false;
  BinStr conf;
  int rc = getStringField(env, obj, "confFile", Text::kPath, conf);
  if (rc != 0) return rc;
  if (conf.isEmpty()) return 0;
  rc = s.apiSetConfFile(conf);
  *reported = rc != 0;
  return rc;
}

// After the message call: the session key into the key fields, then the
// message's other fields.  A failure to read the key is reported like the
// call's, and the message is then not written.
template <class Write>
inline jint withSessionKey(JNIEnv* env, jobject obj, JniApiSession& s, int rc, Write write) {
  int alg = 0;
  BinStr key, iv;
  if (rc == 0) rc = s.cryptGetKeyAndIV(&alg, key, iv);
  return flatEnd(env, obj, s, rc, [&] {
    int w = setKeyAndIvFields(env, obj, alg, key, iv);
    if (w == 0) w = write();
    return w;
  });
}

// The fields of a verified signed message: "baData", "baSignerCert" and
// "sSignTime", in this order.
inline int signedMessageFields(JNIEnv* env, jobject obj, const BinStr& data, const BinStr& signerCert,
                               const BinStr& signTime) {
  int w = setByteArrayField(env, obj, "baData", data);
  if (w == 0) w = setByteArrayField(env, obj, "baSignerCert", signerCert);
  if (w == 0) w = setStringField(env, obj, "sSignTime", signTime);
  return w;
}

// Trusted roots given as Base64 certificates joined by "$": each piece is
// decoded and added, first first; the first failure ends it.  An empty text
// adds none.
inline int addTrustedRoots(JniApiSession& s, const BinStr& roots) {
  int rc = 0;
  for (int start = 0; rc == 0 && !roots.isEmpty() && start <= roots.getLength();) {
    int end = start;
    while (end < roots.getLength() && roots.data()[end] != '$') ++end;
    BinStr root;
    rc = s.base64Decode(BinStr(roots.data() + start, end - start), root);
    if (rc == 0) rc = s.certAddTrustedCert(root);
    start = end + 1;
  }
  return rc;
}

}  // namespace zd::jni
