// What every Java native shares: the process-wide work directory, the
// conversions between Java values and byte strings, the readers and writers
// of fields of the calling object, and the two ways of reporting an error
// (the flat class's "baReturnArray"/"bDetailErrMsg", the object classes'
// "errBuff").
//
// No native throws into Java: a JNI call that leaves an exception pending
// (a missing field, an array the heap cannot hold) has it cleared and is
// reported by its code instead.  Every JNI call that may throw is followed
// by that check, so -Xcheck:jni stays silent.
#pragma once
#include <jni.h>

#include <cstdint>

#include "base/BinStr.h"

class JniApiSession;

namespace zd::jni {

// Result codes of the binding.
enum : int {
  kFieldError = 5000,   // no field of that name and signature
  kNullInput = 5001,    // (a text of the table; nothing raises it)
  kMethodError = 5002,  // no callback method
  kNoMemory = 5003,     // an array or a byte string could not be had
  kClassError = 5004,   // the object's class could not be had
};

// The text answered for a work directory of 1024 bytes or more.
extern const char kWorkDirTooLong[];

// True (and the exception cleared) when the last JNI call left one pending.
bool failed(JNIEnv* env);

// The work directory: set once, never cleared.  0 when taken or already
// set, 1 when the path has 1024 bytes or more (the directory stays unset).
int setWorkDirOnce(JNIEnv* env, jstring dir);
// The directory contexts are made on: the one set, or "." before that.
BinStr workDirOrDot();

// ---- conversions
// A byte array into a byte string; null and empty arrays give an empty one.
// 0 or 5003.
int toBinStr(JNIEnv* env, jbyteArray a, BinStr& out);
// A new array of the bytes (an empty one for none); null on failure.
jbyteArray newByteArray(JNIEnv* env, const BinStr& bytes);

// How a Java String crosses into the library: texts (passwords, PINs,
// policies, times, names) as CP949 through the library's own tables, as the
// C interface takes them; paths and addresses as the file system's UTF-8.
enum class Text { kCp949, kPath };
// A null String gives an empty byte string.  0 or 5003.
int fromJString(JNIEnv* env, jstring s, Text kind, BinStr& out);

// A native's arguments read in order, stopping at the first that fails:
//   int rc = JavaArgs(env).bytes(jcert, cert).cp949(jpassword, password).code();
//   if (rc != 0) return rc;
class JavaArgs {
 public:
  explicit JavaArgs(JNIEnv* env) : env_(env) {}
  JavaArgs& bytes(jbyteArray a, BinStr& out) {
    if (code_ == 0) code_ = toBinStr(env_, a, out);
    return *this;
  }
  JavaArgs& text(jstring s, Text kind, BinStr& out) {
    if (code_ == 0) code_ = fromJString(env_, s, kind, out);
    return *this;
  }
  JavaArgs& cp949(jstring s, BinStr& out) { return text(s, Text::kCp949, out); }
  JavaArgs& path(jstring s, BinStr& out) { return text(s, Text::kPath, out); }
  // 0, or the code of the read that failed.
  int code() const { return code_; }

 private:
  JNIEnv* env_;
  int code_ = 0;
};
// A CP949 text as a new String; null on failure.
jstring newJString(JNIEnv* env, const BinStr& cp949);

// ---- fields of the calling object (name null: the default name)
int setStringField(JNIEnv* env, jobject obj, const char* name, const BinStr& cp949);   // "sReturnString"
// A UTF-8 text (what peers send) as a String; ASCII and Hangul are kept.
int setUtf8StringField(JNIEnv* env, jobject obj, const char* name, const BinStr& utf8);
int setByteArrayField(JNIEnv* env, jobject obj, const char* name, const BinStr& bytes);  // "baReturnArray"
int setIntField(JNIEnv* env, jobject obj, const char* name, int value);                // "nReturnInt"
int setLongField(JNIEnv* env, jobject obj, const char* name, int64_t value);
int getStringField(JNIEnv* env, jobject obj, const char* name, Text kind, BinStr& out);
int getIntField(JNIEnv* env, jobject obj, const char* name, int* out);
int getByteArrayField(JNIEnv* env, jobject obj, const char* name, BinStr& out);

// ---- errors
// Flat class: shortMsg into "baReturnArray", then detailMsg into
// "bDetailErrMsg".  Returns code, or the first writer's failure.
int setApiErrorFields(JNIEnv* env, jobject obj, int code, const BinStr& shortMsg, const BinStr& detailMsg);
// Object classes: text into "errBuff".  Returns code, or the writer's failure.
int setErrBuff(JNIEnv* env, jobject obj, int code, const BinStr& text);
// The fixed text of a binding code into "errBuff"; returns the code.
int setErrBuffCode(JNIEnv* env, jobject obj, int code);

// Reads "option", "confFile" and "capubs" and applies them to the session's
// context (the file and the list only when given).  A failing read returns
// its code with nothing written; a failing setting is reported in the flat
// class's error fields.
int applyCommonSettings(JNIEnv* env, jobject obj, JniApiSession& s);

// "nSymAlg", "baKey" and "baIV"; 5000 with nothing written when any of the
// three is missing.
int setKeyAndIvFields(JNIEnv* env, jobject obj, int symAlg, const BinStr& key, const BinStr& iv);

// The local references of the arrays a native makes, deleted when it goes
// (a callback loop would otherwise run past the JVM's local capacity).
class LocalRef {
 public:
  LocalRef(JNIEnv* env, jobject ref) : m_env(env), m_ref(ref) {}
  ~LocalRef() {
    if (m_ref) m_env->DeleteLocalRef(m_ref);
  }
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;
  jobject get() const { return m_ref; }

 private:
  JNIEnv* m_env;
  jobject m_ref;
};

}  // namespace zd::jni
