// The flat natives of the directory family; the object's "confFile" names
// the configuration file (with the directory's time-out) for each call.
#include "com_tavo_tavoapi_jni.h"
#include "jni/flat/FlatNative.h"

using namespace zd::jni;

namespace {

// The configuration file, then the call, then "baReturnArray".
template <class Call>
jint ldapCall(JNIEnv* env, jobject obj, JniApiSession& s, Call call) {
  // Tells apart two failures that share one code variable. If "confFile" cannot be read, reported
  // stays false and the bare code is returned; if the session refuses the file, it is true and
  // flatFail writes the session's texts. An empty field gives 0 and the call goes on without a
  // setting.
  bool reported = false;
  int rc = applyConfFileField(env, obj, s, &reported);
  if (rc != 0) return reported ? flatFail(env, obj, s, rc) : rc;
  BinStr out;
  // call(out) is evaluated before flatEnd's body, so out is filled by the time the writer reads
  // it. The callers' lambdas use the same s that received the configuration file; another session
  // would lack that setting.
  return flatEnd(env, obj, s, call(out), [&] { return setByteArrayField(env, obj, nullptr, out); });
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1LDAP_1GetDataByURL(JNIEnv* env, jobject obj, jint dataType,
                                                                       jstring jurl) {
  JniApiSession s;
  BinStr url;
  // The URL is converted before ldapCall, so a bad argument returns before "confFile" is read.
  int rc = fromJString(env, jurl, Text::kCp949, url);
  if (rc != 0) return rc;
  return ldapCall(env, obj, s, [&](BinStr& out) { return s.ldapGetDataByURL(dataType, url, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1LDAP_1GetAnyDataByURL(JNIEnv* env, jobject obj,
                                                                          jstring jattribute, jstring jurl) {
  JniApiSession s;
  BinStr attribute, url;
  int rc = JavaArgs(env).cp949(jattribute, attribute).cp949(jurl, url).code();
  if (rc != 0) return rc;
  return ldapCall(env, obj, s, [&](BinStr& out) { return s.ldapGetAnyDataByURL(attribute, url, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1LDAP_1GetCRLByCert(JNIEnv* env, jobject obj, jbyteArray jcert) {
  JniApiSession s;
  BinStr cert;
  int rc = toBinStr(env, jcert, cert);
  if (rc != 0) return rc;
  return ldapCall(env, obj, s, [&](BinStr& out) { return s.ldapGetCRLByCert(cert, out); });
}

// Does not use ldapCall, because the chosen path is needed twice: as the session's setting and as
// an argument of the directory call. The three conversions share one rc, so the first failure
// skips the rest and is returned without error texts.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1LDAP_1GetCertPath(JNIEnv* env, jobject obj, jbyteArray jcert,
                                                                      jstring jconfPath) {
  JniApiSession s;
  BinStr cert, confPath, field;
  int rc = toBinStr(env, jcert, cert);
  if (rc == 0) rc = fromJString(env, jconfPath, Text::kPath, confPath);
  if (rc == 0) rc = getStringField(env, obj, "confFile", Text::kPath, field);
  if (rc != 0) return rc;
  // The object's configuration file wins; the argument serves when the
  // object names none.
  if (!field.isEmpty()) confPath = field;
  // With "a.conf" in the object and "b.conf" as the argument, confPath is "a.conf" here and in the
  // call below. If both are empty the setting is skipped and the call receives an empty path.
  if (!confPath.isEmpty()) {
    rc = s.apiSetConfFile(confPath);
    if (rc != 0) return flatFail(env, obj, s, rc);
  }
  BinStr out;
  return flatEnd(env, obj, s, s.ldapGetCertPath(cert, confPath, out),
                 [&] { return setByteArrayField(env, obj, nullptr, out); });
}

}  // extern "C"
