// com.tavo.tavoapi.cms.SignedData: verification with one callback per
// signer, in memory and over files, signing files, and time-stamp tokens
// attached to a signer.
#include "com_tavo_tavoapi_cms_SignedData.h"
#include "jni/objects/ObjectNative.h"

using namespace zd::jni;

namespace {

// What setSignerCert receives for one signer.
struct SignerRecord {
  BinStr cert;
  // Starts at 0, so the field is defined even before a getter has written to it.
  time_t signingTime = 0;
  BinStr tbt;
  BinStr token;
};

// Reads one signer by its index from the message that s has already processed, so it must follow a
// successful cmsProcessSignedData2 on the same context. On failure r may be partly filled and is
// not to be passed to the callback.
int readSigner(JniApiSession& s, int i, SignerRecord& r) {
  int rc = s.cmsGetSigner2(i, r.cert, &r.signingTime);
  if (rc == 0) rc = s.cmsGetTBTData(i, r.tbt);
  if (rc == 0) rc = s.cmsGetTimeStampToken(i, r.token);
  return rc;
}

// The callback "setSignerCert" (II[BJ[B[B[B)V of the object's class.
class SignerCallback {
 public:
  // Both references are borrowed from the running native call. An instance belongs on that call's
  // stack and thread and must not be kept after it returns.
  SignerCallback(JNIEnv* env, jobject obj) : m_env(env), m_obj(obj) {}

  // 0, 5004 or 5002.
  int find() {
    jclass cls = m_env->GetObjectClass(m_obj);
    if (!cls) return kClassError;
    // The descriptor stands for two ints, a byte array, a long and three byte arrays, returning
    // void. It must agree with the Java method and with the order of args in call().
    m_method = m_env->GetMethodID(cls, "setSignerCert", "(II[BJ[B[B[B)V");
    m_env->DeleteLocalRef(cls);
    // GetMethodID leaves an exception pending when the method is missing, so both the exception
    // and the null id are checked before success is reported.
    if (failed(m_env) || !m_method) return kMethodError;
    return 0;
  }

  // Empty tokens and CA lists arrive as null.  0, 5003 (an array the heap
  // cannot hold) or 5002 (the callback threw).
  int call(int index, int count, const SignerRecord& r, const BinStr& caPubs) {
    // The arrays are made anew for each signer and held by LocalRef, so that a message with many
    // signers does not pile up local references until the native returns.
    LocalRef cert(m_env, newByteArray(m_env, r.cert));
    LocalRef tbt(m_env, newByteArray(m_env, r.tbt));
    LocalRef token(m_env, r.token.isEmpty() ? nullptr : newByteArray(m_env, r.token));
    LocalRef cas(m_env, caPubs.isEmpty() ? nullptr : newByteArray(m_env, caPubs));
    // A null array has two meanings here. For token and cas it is a failure only if the source was
    // not empty; cert and tbt are created in every case, so null is always a failure for them.
    if (!cert.get() || !tbt.get() || (!r.token.isEmpty() && !token.get()) || (!caPubs.isEmpty() && !cas.get())) {
      return kNoMemory;
    }
    // CallVoidMethodA takes the values without any type check, so each slot must use the union
    // member of its place in the descriptor: i, i, l, j, l, l, l.
    jvalue args[7];
    args[0].i = index;
    args[1].i = count;
    args[2].l = cert.get();
    args[3].j = static_cast<jlong>(r.signingTime);
    args[4].l = tbt.get();
    args[5].l = token.get();
    args[6].l = cas.get();
    m_env->CallVoidMethodA(m_obj, m_method, args);
    // The exception must be looked for straight after the call, as most JNI functions may not be
    // used while one is pending.
    return failed(m_env) ? kMethodError : 0;
  }

 private:
  JNIEnv* m_env;
  jobject m_obj;
  // Null until find() succeeds, so find() has to come before call().
  jmethodID m_method = nullptr;
};

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_cms_SignedData__1verify(JNIEnv* env, jobject obj, jbyteArray jdata,
                                                                     jbyteArray jsignedData) {
  JniApiSession s;
  BinStr data, signedData;
  int rc = JavaArgs(env).bytes(jdata, data).bytes(jsignedData, signedData).code();
  if (rc != 0) return rc;
  int count = 0;
  // data goes in as the caller's content and is also what is written to "msgBuff" at the end when
  // no content was given.
  rc = s.cmsProcessSignedData2(signedData, data, &count);
  if (rc != 0) return objectFail(env, obj, s, rc);
  SignerCallback callback(env, obj);
  rc = callback.find();
  if (rc != 0) return setErrBuffCode(env, obj, rc);
  // The message's CA certificates are read with the first signer and go to
  // every callback.
  BinStr caPubs;
  // With a count of 0 the loop is skipped and no callback is made, though find() has already
  // required the method to exist.
  for (int i = 0; i < count; ++i) {
    SignerRecord r;
    rc = readSigner(s, i, r);
    if (rc == 0 && i == 0) rc = s.cmsGetSignerCaPubs(caPubs);
    if (rc != 0) return objectFail(env, obj, s, rc);
    rc = callback.call(i, count, r, caPubs);
    // A failure ends the loop but does not take back earlier callbacks: with three signers and a
    // failure at i = 1, signer 0 has been delivered and signer 2 never is.
    if (rc != 0) return setErrBuffCode(env, obj, rc);
  }
  // With the content embedded (no data given) the content is the result.
  if (!jdata) return writerFail(env, obj, setByteArrayField(env, obj, "msgBuff", data));
  return 0;
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_cms_SignedData__1setTimeStampToken(JNIEnv* env, jobject obj,
                                                                                jbyteArray jsignedData,
                                                                                jint signerIndex, jbyteArray jtoken) {
  JniApiSession s;
  BinStr signedData, token;
  int rc = JavaArgs(env).bytes(jsignedData, signedData).bytes(jtoken, token).code();
  if (rc != 0) return rc;
  BinStr out;
  rc = s.cmsSetTimeStampToken(signedData, signerIndex, token, out);
  if (rc != 0) return objectFail(env, obj, s, rc);
  return writerFail(env, obj, setByteArrayField(env, obj, "outBuff", out));
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_cms_SignedData__1signData_1File(
    JNIEnv* env, jobject obj, jbyteArray jcert, jbyteArray jkey, jstring jdataPath, jint hashAlg, jstring jsignTime,
    jstring jsignedDataPath, jboolean noContent, jint option) {
  JniApiSession s;
  BinStr cert, key, dataPath, signTime, signedDataPath;
  int rc = JavaArgs(env)
      .bytes(jcert, cert)
      .bytes(jkey, key)
      .path(jdataPath, dataPath)
      .cp949(jsignTime, signTime)
      .path(jsignedDataPath, signedDataPath)
      .code();
  if (rc != 0) return rc;
  // The option belongs to the context, so it is set before the signing that runs under it. If it
  // is refused, the file step does not run.
  rc = s.apiSetOption(option);
  if (rc == 0) rc = s.cmsMakeSignedData_File(cert, key, dataPath, signTime, hashAlg, signedDataPath, noContent ? 1 : 0);
  return rc == 0 ? 0 : objectFail(env, obj, s, rc);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_cms_SignedData__1verify_1File(JNIEnv* env, jobject obj,
                                                                           jstring jsignedDataPath, jstring jdataPath,
                                                                           jboolean noContent) {
  JniApiSession s;
  BinStr signedDataPath, dataPath;
  int rc = JavaArgs(env).path(jsignedDataPath, signedDataPath).path(jdataPath, dataPath).code();
  if (rc != 0) return rc;
  SignerRecord r;
  // The file form yields one certificate and one time directly, in place of a signer count, so
  // there is no loop below.
  rc = s.cmsProcessSignedData_File2(signedDataPath, dataPath, r.cert, &r.signingTime, noContent ? 1 : 0);
  if (rc != 0) return objectFail(env, obj, s, rc);
  SignerCallback callback(env, obj);
  rc = callback.find();
  if (rc != 0) return setErrBuffCode(env, obj, rc);
  BinStr caPubs;
  // Index 0 is the signer just read. The remaining values are collected before the callback, so a
  // failure among them means no callback at all.
  rc = s.cmsGetTBTData(0, r.tbt);
  if (rc == 0) rc = s.cmsGetTimeStampToken(0, r.token);
  if (rc == 0) rc = s.cmsGetSignerCaPubs(caPubs);
  if (rc != 0) return objectFail(env, obj, s, rc);
  // Index 0 of 1 gives Java the same shape of call as a message with a single signer in memory.
  rc = callback.call(0, 1, r, caPubs);
  return rc == 0 ? 0 : setErrBuffCode(env, obj, rc);
}

}  // extern "C"
