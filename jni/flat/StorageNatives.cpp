// The flat natives of external storage: certificates and keys in files
// (medium 1) or in a storage module loaded for the call (medium 2), and
// whole files.
#include "com_tavo_tavoapi_jni.h"
#include "jni/flat/FlatNative.h"

using namespace zd::jni;

namespace {

// The one medium value that is tested here. Every other value is handled as a file: its
// information is converted as a path and no module is loaded.
constexpr int kModule = 2;

// What a module native converts: the storage information is a path for a
// file and a PIN for a module.
struct Place {
  int medium;
  BinStr info;
  BinStr modulePath;
};

// Medium 1 converts jinfo as a path and medium 2 as CP949 text. The module path is converted for
// either medium, so a failure there stops a file operation too. A medium outside these two is not
// refused here but passed on to the session call.
int convertPlace(JNIEnv* env, jint medium, jstring jinfo, jstring jmodule, Place& p) {
  p.medium = medium;
  int rc = fromJString(env, jinfo, medium == kModule ? Text::kCp949 : Text::kPath, p.info);
  if (rc == 0) rc = fromJString(env, jmodule, Text::kPath, p.modulePath);
  return rc;
}

// On a module: loaded first, unloaded after the operation whatever it gave.
// The operation's failure keeps its own texts; an unload that fails after a
// successful operation reports its own.
template <class Op, class Write>
jint aroundModule(JNIEnv* env, jobject obj, const Place& p, Op op, Write write) {
  // One session serves the load, the operation and the unload, so the operation finds the module
  // that was loaded for it.
  JniApiSession s;
  const bool module = p.medium == kModule;
  if (module) {
    const int rc = s.storageLoad(p.modulePath);
    // Nothing was loaded, so the operation is not run and no unload is due.
    if (rc != 0) return flatFail(env, obj, s, rc);
  }
  const int rc = op(s);
  // Copied before the unload, which runs on the same session and can replace its texts. Without
  // the copies, a failed operation could be reported with the unload's message.
  const BinStr shortMsg(s.shortMsg());
  const BinStr detailMsg(s.detailMsg());
  if (module) {
    const int u = s.storageUnload();
    // If the operation gives 0 and the unload 7, the result is 7 with the unload's texts and write
    // does not run. If the operation gives 5 and the unload 7, the result is 5 with the saved
    // texts. A write or delete may thus have been done although the native reports a failure.
    if (u != 0 && rc == 0) return flatFail(env, obj, s, u);
  }
  if (rc != 0) return setApiErrorFields(env, obj, rc, shortMsg, detailMsg);
  return write();
}

// The writer for operations with no result to hand back: it gives 0 and leaves the object's fields
// alone.
jint none() { return 0; }

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_STORAGE_1ReadCert(JNIEnv* env, jobject obj, jint medium, jstring info,
                                                                    jint dataType, jstring module) {
  Place p;
  int rc = convertPlace(env, medium, info, module, p);
  if (rc != 0) return rc;
  // Declared outside the lambdas because the operation fills it and the writer reads it later,
  // after the module has been unloaded. Both hold it by reference, and aroundModule finishes
  // before it goes out of scope.
  BinStr out;
  return aroundModule(
      env, obj, p, [&](JniApiSession& s) { return s.storageReadCert(p.medium, p.info, dataType, out); },
      [&] { return setByteArrayField(env, obj, nullptr, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_STORAGE_1ReadPriKey(JNIEnv* env, jobject obj, jint medium,
                                                                      jstring info, jstring jpassword, jint dataType,
                                                                      jstring module) {
  Place p;
  BinStr password;
  int rc = convertPlace(env, medium, info, module, p);
  // The password is CP949 for both media, whereas the storage information changes its encoding
  // with the medium.
  if (rc == 0) rc = fromJString(env, jpassword, Text::kCp949, password);
  if (rc != 0) return rc;
  BinStr out;
  return aroundModule(
      env, obj, p, [&](JniApiSession& s) { return s.storageReadPriKey(p.medium, p.info, password, dataType, out); },
      [&] { return setByteArrayField(env, obj, nullptr, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_STORAGE_1WriteCert(JNIEnv* env, jobject obj, jint medium,
                                                                     jstring info, jint dataType, jbyteArray jcert,
                                                                     jstring module) {
  Place p;
  BinStr cert;
  int rc = convertPlace(env, medium, info, module, p);
  if (rc == 0) rc = toBinStr(env, jcert, cert);
  if (rc != 0) return rc;
  return aroundModule(
      env, obj, p, [&](JniApiSession& s) { return s.storageWriteCert(p.medium, p.info, dataType, cert); }, none);
}

// Three steps of conversion share rc, so the first failure skips the others and no module is
// loaded for arguments that cannot be used.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_STORAGE_1WritePriKey(JNIEnv* env, jobject obj, jint medium,
                                                                       jstring info, jstring jpassword, jint dataType,
                                                                       jint symAlg, jbyteArray jkey, jstring module) {
  Place p;
  BinStr password, key;
  int rc = convertPlace(env, medium, info, module, p);
  if (rc == 0) rc = fromJString(env, jpassword, Text::kCp949, password);
  if (rc == 0) rc = toBinStr(env, jkey, key);
  if (rc != 0) return rc;
  return aroundModule(
      env, obj, p,
      [&](JniApiSession& s) { return s.storageWritePriKey(p.medium, p.info, password, dataType, symAlg, key); }, none);
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_STORAGE_1DeleteCert(JNIEnv* env, jobject obj, jint medium,
                                                                      jstring info, jint dataType, jstring module) {
  Place p;
  int rc = convertPlace(env, medium, info, module, p);
  if (rc != 0) return rc;
  return aroundModule(
      env, obj, p, [&](JniApiSession& s) { return s.storageDeleteCert(p.medium, p.info, dataType); }, none);
}

// Deleting a key takes its password as well, which STORAGE_DeleteCert does not ask for.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni_STORAGE_1DeletePriKey(JNIEnv* env, jobject obj, jint medium,
                                                                        jstring info, jstring jpassword,
                                                                        jint dataType, jstring module) {
  Place p;
  BinStr password;
  int rc = convertPlace(env, medium, info, module, p);
  if (rc == 0) rc = fromJString(env, jpassword, Text::kCp949, password);
  if (rc != 0) return rc;
  return aroundModule(
      env, obj, p, [&](JniApiSession& s) { return s.storageDeletePriKey(p.medium, p.info, password, dataType); },
      none);
}

// Whole files have no medium, so this native and the next use flatEnd directly, with no module to
// load or unload.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1STORAGE_1ReadFile(JNIEnv* env, jobject obj, jstring jpath) {
  JniApiSession s;
  BinStr path;
  int rc = fromJString(env, jpath, Text::kPath, path);
  if (rc != 0) return rc;
  BinStr out;
  return flatEnd(env, obj, s, s.storageReadFile(path, out), [&] { return setByteArrayField(env, obj, nullptr, out); });
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_1jni__1STORAGE_1WriteFile(JNIEnv* env, jobject obj, jstring jpath,
                                                                       jbyteArray jdata) {
  JniApiSession s;
  BinStr path, data;
  int rc = JavaArgs(env).path(jpath, path).bytes(jdata, data).code();
  if (rc != 0) return rc;
  // Success is the code 0 alone; no field is written.
  return flatEnd(env, obj, s, s.storageWriteFile(path, data), [] { return 0; });
}

}  // extern "C"
