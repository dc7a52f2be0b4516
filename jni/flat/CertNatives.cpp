// The flat natives of the certificate family: a certificate's fields as
// texts, certificate lists, validation and the revocation checks.
#include "api/ErrorTable.h"
#include "com_tavo_tavoapi_jni.h"
#include "jni/flat/FlatNative.h"

using namespace zd::jni;

namespace {

using Getter = int (*)(JniApiSession&, BinStr&);
// kBytes hands the text over undecoded; kString decodes it as CP949 through newJString, so
// undecodable bytes would reach Java as U+FFFD.
enum class Into { kBytes, kString };

// Load, read one text, unload (whatever the getter gave), then the field:
// "baReturnArray" with the text's bytes or "sReturnString".
jint certText(JNIEnv* env, jobject obj, jbyteArray jcert, Getter get, Into into) {
  JniApiSession s;
  BinStr cert;
  int rc = toBinStr(env, jcert, cert);
  if (rc != 0) return rc;
  BinStr text;
  // The getter runs inside withLoadedCert, but the Java field is written after it. That works
  // because text belongs to this frame and not to the loaded certificate's scope.
  rc = s.withLoadedCert(cert, [&] { return get(s, text); });
  return flatEnd(env, obj, s, rc, [&] {
    return into == Into::kBytes ? setByteArrayField(env, obj, nullptr, text) : setStringField(env, obj, nullptr, text);
  });
}

// The results of a successful revocation check; a field that cannot be
// written leaves the table text of its code in both error fields.
template <class Write>
jint statusFields(JNIEnv* env, jobject obj, Write write) {
  // Writers stop at their first failure, and fields written before it keep their values, except
  // "baReturnArray", which the error text below replaces.
  const int rc = write();
  if (rc == 0) return 0;
  const BinStr text(GetErrMsgOfCode(rc));
  // The failure arose in the binding and not in a session call, so the table's text serves as both
  // the short and the detailed message.
  return setApiErrorFields(env, obj, rc, text, text);
}

}  // namespace

// The lambda captures nothing, which is what lets it convert to the plain function pointer Getter.
// The call argument is pasted after "s." and has to name its output t. The jname argument must
// already be in JNI's escaped form, where _1 stands for an underscore: CERT_1GetUID serves the
// Java method CERT_GetUID.
#define ZD_CERT_TEXT(jname, call, into)                                                                   \
  JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_##jname(JNIEnv* env, jobject obj, jbyteArray cert) { \
    return certText(                                                                                      \
        env, obj, cert, [](JniApiSession& s, BinStr& t) { return s.call; }, into);                        \
  }

extern "C" {

// The last argument decides which field Java has to read afterwards: "baReturnArray" for kBytes,
// "sReturnString" for kString. Changing it for one entry breaks callers that read the other field.
ZD_CERT_TEXT(CERT_1GetUID, certGetUID(t), Into::kBytes)
ZD_CERT_TEXT(CERT_1GetSerialNum, certGetSerialNum(0, t), Into::kString)
ZD_CERT_TEXT(CERT_1GetIssuerName, certGetIssuerName(t), Into::kBytes)
ZD_CERT_TEXT(CERT_1GetSubjectName, certGetSubjectName(t), Into::kBytes)
ZD_CERT_TEXT(CERT_1GetValidity, certGetValidity(t), Into::kString)
ZD_CERT_TEXT(CERT_1GetPubKeyAlg, certGetPubKeyAlg(t, nullptr), Into::kString)
ZD_CERT_TEXT(CERT_1GetKeyUsage, certGetKeyUsage(t), Into::kBytes)
ZD_CERT_TEXT(CERT_1GetCertPolicyID, certGetCertPolicyID(t), Into::kString)
ZD_CERT_TEXT(CERT_1GetBasicConstraints, certGetBasicConstraints(t), Into::kBytes)

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_CERT_1GetRemainDays(JNIEnv* env, jobject obj, jbyteArray jcert,
                                                                      jint threshold) {
  JniApiSession s;
  BinStr cert;
  int rc = toBinStr(env, jcert, cert);
  if (rc != 0) return rc;
  // One variable serves both ways: it carries the threshold into the call, and what the call
  // leaves in it goes to "nReturnInt".
  int days = threshold;
  return flatEnd(env, obj, s, s.certGetRemainDays(cert, &days), [&] { return setIntField(env, obj, nullptr, days); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_CERT_1AddCert(JNIEnv* env, jobject obj, jbyteArray jcert,
                                                                jbyteArray jlist) {
  JniApiSession s;
  BinStr cert;
  BinStr list;
  int rc = JavaArgs(env).bytes(jcert, cert).bytes(jlist, list).code();
  if (rc != 0) return rc;
  // list is input and output at once: it enters with Java's bytes, and what certAddCert leaves
  // there goes to "baReturnArray". The array passed as jlist is not modified, and a null one
  // counts as an empty list.
  return flatEnd(env, obj, s, s.certAddCert(cert, list), [&] { return setByteArrayField(env, obj, nullptr, list); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CERT_1GetCertCount(JNIEnv* env, jobject obj, jbyteArray jlist) {
  JniApiSession s;
  BinStr list;
  int rc = toBinStr(env, jlist, list);
  if (rc != 0) return rc;
  int count = 0;
  return flatEnd(env, obj, s, s.certGetCertCount(list, &count), [&] { return setIntField(env, obj, nullptr, count); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CERT_1GetCert(JNIEnv* env, jobject obj, jbyteArray jlist,
                                                                  jint index) {
  JniApiSession s;
  BinStr list;
  int rc = toBinStr(env, jlist, list);
  if (rc != 0) return rc;
  BinStr cert;
  return flatEnd(env, obj, s, s.certGetCert(list, index, cert), [&] { return setByteArrayField(env, obj, nullptr, cert); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_CERT_1Verify(
    JNIEnv* env, jobject obj, jstring jworkDir, jstring jtrustedRoots, jbyteArray jcaPubs, jint range, jint revocation,
    jboolean useCache, jstring jverifyTime, jstring jocspUrl, jbyteArray jcert, jint certType, jstring jpolicies,
    jstring jconfFile, jboolean signOcspReq, jbyteArray jmyCert, jbyteArray jmyKey) {
  BinStr workDir, roots, caPubs, verifyTime, ocspUrl, cert, policies, confFile, myCert, myKey;
  // The ten arguments are converted before a session exists, since its constructor needs workDir.
  // The first failure skips the remaining reads and returns 5003 without an error text. Paths and
  // the URL cross as UTF-8, the other strings as CP949.
  int rc = JavaArgs(env)
      .path(jworkDir, workDir)
      .cp949(jtrustedRoots, roots)
      .bytes(jcaPubs, caPubs)
      .cp949(jverifyTime, verifyTime)
      .path(jocspUrl, ocspUrl)
      .bytes(jcert, cert)
      .cp949(jpolicies, policies)
      .path(jconfFile, confFile)
      .bytes(jmyCert, myCert)
      .bytes(jmyKey, myKey)
      .code();
  if (rc != 0) return rc;
  JniApiSession s(workDir);
  // From here each step runs only if those before it gave 0, so rc keeps the first failure. The
  // environment, the roots and the CA certificates go into the session before certVerify is called
  // on it.
  rc = s.certSetVerifyEnv(range, revocation, useCache ? 1 : 0, verifyTime, ocspUrl);
  if (rc == 0) rc = addTrustedRoots(s, roots);
  if (rc == 0 && !caPubs.isEmpty()) rc = s.apiSetCaPubs(caPubs);
  if (rc == 0) rc = s.certVerify(cert, certType, policies, signOcspReq ? 1 : 0, confFile, myCert, myKey);
  // The outcome is the code alone, so there is no field for the writer to fill.
  return flatEnd(env, obj, s, rc, [] { return 0; });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CERT_1CheckStatByOCSP(JNIEnv* env, jobject obj, jbyteArray jcert,
                                                                          jbyteArray jsignerCert,
                                                                          jbyteArray jsignerKey, jstring jurl) {
  JniApiSession s;
  BinStr cert, signerCert, signerKey, url;
  int rc = JavaArgs(env)
      .bytes(jcert, cert)
      .bytes(jsignerCert, signerCert)
      .bytes(jsignerKey, signerKey)
      .path(jurl, url)
      .code();
  if (rc != 0) return rc;
  BinStr out, time;
  int status = 0;
  rc = s.certCheckStatByOCSP(cert, signerCert, signerKey, url, out, time, &status);
  // Failures leave here, so statusFields runs only after a successful check and reports nothing
  // but failed writes.
  if (rc != 0) return flatFail(env, obj, s, rc);
  return statusFields(env, obj, [&] {
    // The three results go to three different default fields, "baReturnArray", "sReturnString" and
    // "nReturnInt", so none overwrites another.
    int w = setByteArrayField(env, obj, nullptr, out);
    if (w == 0) w = setStringField(env, obj, nullptr, time);
    if (w == 0) w = setIntField(env, obj, nullptr, status);
    return w;
  });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CERT_1CheckStatByCRL(JNIEnv* env, jobject obj, jbyteArray jcert) {
  JniApiSession s;
  BinStr cert, caPubs;
  int rc = toBinStr(env, jcert, cert);
  if (rc != 0) return rc;
  // Passed to applyConfFileField to be filled in. When it is true a failure goes through flatFail;
  // otherwise the bare code is returned, as for a failed argument.
  bool reported = false;
  rc = applyConfFileField(env, obj, s, &reported);
  if (rc == 0) rc = getByteArrayField(env, obj, "capubs", caPubs);
  if (rc != 0) return reported ? flatFail(env, obj, s, rc) : rc;
  // rc is 0 at this point, so an empty list skips the setting and the check below still runs.
  if (!caPubs.isEmpty()) rc = s.apiSetCaPubs(caPubs);
  BinStr time;
  // Java finds -1 in "nReturnInt" if the check succeeds without storing a reason.
  int reason = -1;
  if (rc == 0) rc = s.certCheckStatByCRL(cert, time, &reason);
  if (rc != 0) return flatFail(env, obj, s, rc);
  return statusFields(env, obj, [&] {
    int w = setStringField(env, obj, nullptr, time);
    if (w == 0) w = setIntField(env, obj, nullptr, reason);
    return w;
  });
}

}  // extern "C"
