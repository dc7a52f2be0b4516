// The flat natives of CMS signing: SignedData made, a signer added, and
// messages verified with their signers handed back.
#include "com_tavo_tavoapi_jni.h"
#include "jni/flat/FlatNative.h"

using namespace zd::jni;

namespace {

using MakeCall = int (JniApiSession::*)(const BinStr&, const BinStr&, const BinStr&, const BinStr&, int, BinStr&);

// The object's option word, configuration file and CA certificates are
// applied before anything else.
jint makeSigned(JNIEnv* env, jobject obj, MakeCall make, jbyteArray jcert, jbyteArray jkey, jbyteArray jinput,
                jstring jsignTime, jint hash) {
  JniApiSession s;
  int rc = applyCommonSettings(env, obj, s);
  // A failed setting has already put its texts into the object's fields, so the code goes back as
  // it is.
  if (rc != 0) return rc;
  BinStr cert, key, input, signTime;
  rc = JavaArgs(env).bytes(jcert, cert).bytes(jkey, key).bytes(jinput, input).cp949(jsignTime, signTime).code();
  if (rc != 0) return rc;
  BinStr out;
  // make points to a member function, which lets both signing natives share this body. The third
  // argument is the data to sign for one and an existing SignedData for the other.
  return flatEnd(env, obj, s, (s.*make)(cert, key, input, signTime, hash, out),
                 [&] { return setByteArrayField(env, obj, nullptr, out); });
}

// A String[] of n elements, each the given initial value (null or "").
jobjectArray stringArray(JNIEnv* env, int n, bool empty) {
  jclass cls = env->FindClass("java/lang/String");
  if (failed(env) || !cls) return nullptr;
  jstring init = nullptr;
  if (empty) {
    // NewObjectArray stores this one reference in every element, which does no harm because Java
    // Strings are immutable.
    init = newJString(env, BinStr());
    if (!init) {
      env->DeleteLocalRef(cls);
      return nullptr;
    }
  }
  jobjectArray a = env->NewObjectArray(n, cls, init);
  if (failed(env)) a = nullptr;
  if (init) env->DeleteLocalRef(init);
  env->DeleteLocalRef(cls);
  return a;
}

bool setElement(JNIEnv* env, jobjectArray a, int i, const BinStr& cp949) {
  // The reference is dropped at the end of each call, so a loop over many signers does not pile up
  // local references.
  LocalRef s(env, newJString(env, cp949));
  if (!s.get()) return false;
  env->SetObjectArrayElement(a, i, s.get());
  return !failed(env);
}

// Calls a void method taking one String[]; 5002 when the object has none
// or it threw.
int callWithArray(JNIEnv* env, jobject obj, const char* name, jobjectArray a) {
  jclass cls = env->GetObjectClass(obj);
  if (!cls) return kClassError;
  jmethodID m = env->GetMethodID(cls, name, "([Ljava/lang/String;)V");
  // The method ID outlives this reference, because obj keeps its class loaded.
  env->DeleteLocalRef(cls);
  if (failed(env) || !m) return kMethodError;
  env->CallVoidMethod(obj, m, a);
  return failed(env) ? kMethodError : 0;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CMS_1MakeSignedData(JNIEnv* env, jobject obj, jbyteArray cert,
                                                                        jbyteArray key, jbyteArray data,
                                                                        jstring signTime, jint hash) {
  return makeSigned(env, obj, &JniApiSession::cmsMakeSignedData, cert, key, data, signTime, hash);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CMS_1MakeSignedDataWithAddSigner(
    JNIEnv* env, jobject obj, jbyteArray cert, jbyteArray key, jbyteArray signedData, jstring signTime, jint hash) {
  return makeSigned(env, obj, &JniApiSession::cmsMakeSignedDataWithAddSigner, cert, key, signedData, signTime, hash);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CMS_1ProcessSignedData(JNIEnv* env, jobject obj,
                                                                           jbyteArray jsignedData) {
  JniApiSession s;
  BinStr signedData;
  int rc = toBinStr(env, jsignedData, signedData);
  if (rc != 0) return rc;
  BinStr data, signerCert, signTime;
  return flatEnd(env, obj, s, s.cmsProcessSignedData(signedData, data, signerCert, signTime), [&] { return signedMessageFields(env, obj, data, signerCert, signTime); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CMS_1ProcessSignedData2(JNIEnv* env, jobject obj,
                                                                            jbyteArray jsignedData) {
  JniApiSession s;
  BinStr signedData;
  int rc = toBinStr(env, jsignedData, signedData);
  if (rc != 0) return rc;
  BinStr content;
  int count = 0;
  // cmsGetSigner reads the signers by index from this same session further down, so s has to stay
  // alive through the loop.
  rc = s.cmsProcessSignedData2(signedData, content, &count);
  if (rc != 0) return flatFail(env, obj, s, rc);
  // The count and the content are in place before the setters are called, so Java code in them can
  // use both. They also stay written if a later step fails.
  rc = setIntField(env, obj, "nSignerCnt", count);
  if (rc == 0) rc = setByteArrayField(env, obj, nullptr, content);
  if (rc != 0) return rc;
  // Certificates start as "" and times as null. With three signers of which the second cannot be
  // read, Java gets {c0, "", c2} and {t0, null, t2}, so the indexes still match.
  LocalRef certs(env, stringArray(env, count, true));
  LocalRef times(env, stringArray(env, count, false));
  if (!certs.get() || !times.get()) return kFieldError;
  auto certArray = static_cast<jobjectArray>(certs.get());
  auto timeArray = static_cast<jobjectArray>(times.get());
  // A signer whose records cannot be read keeps its empty texts; the others
  // are still handed over.
  for (int i = 0; i < count; ++i) {
    BinStr cert, time, b64;
    // The certificate's bytes would not survive decoding as text; Base64 is ASCII and passes
    // through newJString unchanged.
    if (s.cmsGetSigner(i, cert, time) != 0 || s.base64Encode(cert, b64) != 0) continue;
    // Here it is the JVM that failed and not one signer's record, so the native ends instead of
    // skipping the entry.
    if (!setElement(env, certArray, i, b64) || !setElement(env, timeArray, i, time)) return kNoMemory;
  }
  // With no signers the setters are still called, with arrays of length 0. The times follow only
  // if the first callback succeeded.
  rc = callWithArray(env, obj, "setSignerCerts", certArray);
  if (rc == 0) rc = callWithArray(env, obj, "setSignTimes", timeArray);
  return rc;
}

}  // extern "C"
