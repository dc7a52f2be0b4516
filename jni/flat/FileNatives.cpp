// The flat natives of EnvelopedData over files: the message (and the
// ciphertext, when it has a file of its own) written and opened in chunks;
// "baReturnArray" becomes an empty array and the session key is reported.
#include "com_tavo_tavoapi_jni.h"
#include "jni/flat/FlatNative.h"

using namespace zd::jni;

namespace {

// Shared body of the two openers below, which differ only in whether jcontent names a file. The
// certificate and key cross as bytes, while the three files cross as path texts, and conversion of
// all five comes before any file work.
jint openFile(JNIEnv* env, jobject obj, jbyteArray jcert, jbyteArray jkey, jstring jenv, jstring jcontent,
              jstring jdata) {
  JniApiSession s;
  BinStr cert, key, envPath, contentPath, dataPath;
  int rc = JavaArgs(env)
      .bytes(jcert, cert)
      .bytes(jkey, key)
      .path(jenv, envPath)
      .path(jcontent, contentPath)
      .path(jdata, dataPath)
      .code();
  if (rc != 0) return rc;
  // The file call is an argument, so it finishes before withSessionKey starts and the session
  // already holds its key. The plain data goes to dataPath, which is why the array written is
  // empty. If reading the key then fails, the native returns that code although the file call
  // itself succeeded.
  return withSessionKey(env, obj, s, s.cmsProcessEnvelopedData_File(cert, key, envPath, contentPath, dataPath),
                        [&] { return setByteArrayField(env, obj, nullptr, BinStr()); });
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_CMS_1MakeEnvelopedData_1File(JNIEnv* env, jobject obj,
                                                                               jbyteArray jcert, jstring jdata,
                                                                               jint symAlg, jint option,
                                                                               jstring jenv, jstring jcontent) {
  JniApiSession s;
  BinStr cert, dataPath, envPath, contentPath;
  int rc = JavaArgs(env)
      .bytes(jcert, cert)
      .path(jdata, dataPath)
      .path(jenv, envPath)
      .path(jcontent, contentPath)
      .code();
  if (rc != 0) return rc;
  // The option has to be on the session before the files are processed; a failure here means that
  // the file call is not made.
  rc = s.apiSetOption(option);
  // The input path comes before the two output paths here, whereas openFile takes the data path
  // last. All are the same type, so the compiler will not notice a mix-up.
  if (rc == 0) rc = s.cmsMakeEnvelopedData_File(cert, dataPath, symAlg, envPath, contentPath);
  return withSessionKey(env, obj, s, rc, [&] { return setByteArrayField(env, obj, nullptr, BinStr()); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CMS_1ProcessEnvelopedData_1File(JNIEnv* env, jobject obj,
                                                                                    jbyteArray cert, jbyteArray key,
                                                                                    jstring envPath,
                                                                                    jstring dataPath) {
  // The null stands for the ciphertext path: this entry has no parameter for one.
  return openFile(env, obj, cert, key, envPath, nullptr, dataPath);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1CMS_1ProcessEnvelopedData_1NoContent_1File(
    JNIEnv* env, jobject obj, jbyteArray cert, jbyteArray key, jstring envPath, jstring contentPath,
    jstring dataPath) {
  return openFile(env, obj, cert, key, envPath, contentPath, dataPath);
}

}  // extern "C"
