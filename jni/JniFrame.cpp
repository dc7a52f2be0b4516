/*
 * Moves values between Java and the library's byte strings and turns trouble into integer codes,
 * so that a native can return a code instead of leaving an exception pending. Readers fetch a
 * field and convert it through toBinStr or fromJString; writers look the field up, build the Java
 * value, store it and drop the local reference. A missing field gives 5000, a failed conversion
 * 5003. The only state kept between calls is the work directory, guarded by a mutex.
 */
#include "jni/JniFrame.h"

#include <cstring>
#include <mutex>

#include "api/ErrorTable.h"
#include "base/KscConv.h"
#include "base/WipedBuffer.h"
#include "jni/JniApiSession.h"
#include "platform/platform.h"

namespace zd::jni {

const char kWorkDirTooLong[] = "The length of work directory path can't exceed 1024.";

namespace {

// Counts the terminating NUL, so the longest path taken has 1023 bytes.
constexpr size_t kWorkDirSize = 1024;
// Written once, then only read; the lock makes a first setting that races
// with a native on another thread safe.
std::mutex g_workDirLock;
// Static storage starts zeroed, and a zero first byte is what marks the directory as not yet set.
char g_workDir[kWorkDirSize];

// The UCS-2 units of a Java String are host-order jchars; the library's
// conversions read UCS-2 in little-endian order.
void toLittleEndian(uint8_t* units, int bytes) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  SwapUcs2Bytes(units, bytes);
#else
  (void)units;
  (void)bytes;
#endif
}

// Looks the field up on the object's runtime class at each call, so the same writers serve
// unrelated Java classes. GetFieldID throws for a wrong name or signature; failed() clears that
// and the caller sees null.
jfieldID field(JNIEnv* env, jobject obj, const char* name, const char* sig) {
  jclass cls = env->GetObjectClass(obj);
  if (!cls) return nullptr;
  jfieldID id = env->GetFieldID(cls, name, sig);
  env->DeleteLocalRef(cls);
  if (failed(env)) return nullptr;
  return id;
}

// A CP949 text that the table does not cover whole (bytes of another
// origin) still reaches Java: ASCII as it is, every other byte as U+FFFD.
jchar lossyUnit(unsigned char c) { return c < 0x80 ? c : 0xFFFD; }

}  // namespace

// Clears as well as reports: a second call after the same JNI step answers false, so the first
// answer has to be used.
bool failed(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

int setWorkDirOnce(JNIEnv* env, jstring dir) {
  std::lock_guard<std::mutex> lock(g_workDirLock);
  // A repeated call succeeds without looking at its path, so even one that is too long gives 0
  // once a directory is set.
  if (g_workDir[0] != 0 || !dir) return 0;
  const jsize n = env->GetStringUTFLength(dir);
  // The limit is in modified UTF-8 bytes, not characters: 400 Hangul syllables take 1200 bytes and
  // are refused.
  if (n < 0 || static_cast<size_t>(n) >= kWorkDirSize) return 1;
  char buf[kWorkDirSize] = {};
  // The region is counted in UTF-16 units although bytes are written, hence GetStringLength here.
  // The local buffer keeps g_workDir untouched if the copy raises an exception.
  env->GetStringUTFRegion(dir, 0, env->GetStringLength(dir), buf);
  if (failed(env)) return 0;
  std::memcpy(g_workDir, buf, sizeof g_workDir);
  return 0;
}

BinStr workDirOrDot() {
  std::lock_guard<std::mutex> lock(g_workDirLock);
  return BinStr(g_workDir[0] != 0 ? g_workDir : ".");
}

// ---- conversions

int toBinStr(JNIEnv* env, jbyteArray a, BinStr& out) {
  out.clear();
  if (!a) return 0;
  const jsize n = env->GetArrayLength(a);
  if (n <= 0) return 0;
  jboolean isCopy = JNI_FALSE;
  // isCopy decides about the wipe below: when the JVM hands out the array itself, clearing that
  // memory would destroy the caller's data.
  jbyte* p = env->GetByteArrayElements(a, &isCopy);
  if (!p) {
    failed(env);
    return kNoMemory;
  }
  // The result is kept rather than returned at once, because the elements must be released on
  // failure too.
  const int rc = out.setData(p, n);
  // The JVM's copy may hold a key: it is wiped before the JVM frees it
  // (JNI_ABORT, so the Java array keeps its bytes).
  if (isCopy) secureWipe(p, static_cast<size_t>(n));
  env->ReleaseByteArrayElements(a, p, JNI_ABORT);
  return rc == BinStr::kOk ? 0 : kNoMemory;
}

jbyteArray newByteArray(JNIEnv* env, const BinStr& bytes) {
  const jsize n = bytes.getLength();
  jbyteArray a = env->NewByteArray(n);
  if (failed(env) || !a) return nullptr;
  if (n > 0) {
    env->SetByteArrayRegion(a, 0, n, reinterpret_cast<const jbyte*>(bytes.data()));
    if (failed(env)) {
      // Without this the unused array would stay referenced until the native returns to Java.
      env->DeleteLocalRef(a);
      return nullptr;
    }
  }
  return a;
}

// A path is copied as the JVM's modified UTF-8; other text goes from jchars to little-endian UCS-2
// and on to CP949. Text that Ucs2ToKsc refuses comes back as 5003, the same code as a failed
// allocation.
int fromJString(JNIEnv* env, jstring s, Text kind, BinStr& out) {
  out.clear();
  if (!s) return 0;
  const jsize units = env->GetStringLength(s);
  if (units <= 0) return 0;
  if (kind == Text::kPath) {
    const jsize n = env->GetStringUTFLength(s);
    // One byte more than the text, since GetStringUTFRegion may add a NUL; only n bytes go into
    // out.
    WipedBuffer buf(static_cast<size_t>(n) + 1);
    if (!buf.ok()) return kNoMemory;
    env->GetStringUTFRegion(s, 0, units, reinterpret_cast<char*>(buf.data()));
    if (failed(env)) return kNoMemory;
    return out.setData(buf.data(), n) == BinStr::kOk ? 0 : kNoMemory;
  }
  // Passwords come this way: every copy is wiped.
  WipedBuffer buf(static_cast<size_t>(units) * sizeof(jchar));
  if (!buf.ok()) return kNoMemory;
  env->GetStringRegion(s, 0, units, reinterpret_cast<jchar*>(buf.data()));
  if (failed(env)) return kNoMemory;
  toLittleEndian(buf.data(), units * 2);
  BinStr ucs2;
  if (ucs2.setData(buf.data(), units * 2) != BinStr::kOk) return kNoMemory;
  return Ucs2ToKsc(ucs2, out) == 0 ? 0 : kNoMemory;
}

jstring newJString(JNIEnv* env, const BinStr& cp949) {
  // The text may be a key in PEM armour: every copy is wiped.
  BinStr ucs2;
  const bool whole = KscToUcs2(cp949, ucs2) == 0;
  // Counts UCS-2 units if the whole text converted, otherwise one unit for each CP949 byte: the
  // pair 0xB0 0xA1 then becomes two U+FFFD.
  const int n = whole ? ucs2.getLength() / 2 : cp949.getLength();
  WipedBuffer units(static_cast<size_t>(n) * sizeof(jchar));
  if (!units.ok()) return nullptr;
  auto* u = reinterpret_cast<jchar*>(units.data());
  for (int i = 0; i < n; ++i) {
    // Built from the low byte and then the high one, whatever the host's order: 0x00 0xAC gives
    // 0xAC00.
    u[i] = whole ? static_cast<jchar>(ucs2.data()[2 * i] | (ucs2.data()[2 * i + 1] << 8)) : lossyUnit(cp949.data()[i]);
  }
  jstring s = env->NewString(u, n);
  if (failed(env)) return nullptr;
  return s;
}

// ---- fields

int setStringField(JNIEnv* env, jobject obj, const char* name, const BinStr& cp949) {
  jfieldID id = field(env, obj, name ? name : "sReturnString", "Ljava/lang/String;");
  if (!id) return kFieldError;
  jstring s = newJString(env, cp949);
  if (!s) return kNoMemory;
  env->SetObjectField(obj, id, s);
  env->DeleteLocalRef(s);
  return 0;
}

int setUtf8StringField(JNIEnv* env, jobject obj, const char* name, const BinStr& utf8) {
  BinStr cp949;
  // Bytes that are not convertible go on as if they were CP949, and newJString has its own
  // fallback for those.
  if (Utf8ToKsc(utf8, cp949) != 0) cp949 = utf8;
  return setStringField(env, obj, name, cp949);
}

int setByteArrayField(JNIEnv* env, jobject obj, const char* name, const BinStr& bytes) {
  jfieldID id = field(env, obj, name ? name : "baReturnArray", "[B");
  if (!id) return kFieldError;
  jbyteArray a = newByteArray(env, bytes);
  if (!a) return kNoMemory;
  env->SetObjectField(obj, id, a);
  env->DeleteLocalRef(a);
  return 0;
}

int setIntField(JNIEnv* env, jobject obj, const char* name, int value) {
  jfieldID id = field(env, obj, name ? name : "nReturnInt", "I");
  if (!id) return kFieldError;
  env->SetIntField(obj, id, value);
  return 0;
}

// There is no default name here, so name must be given.
int setLongField(JNIEnv* env, jobject obj, const char* name, int64_t value) {
  jfieldID id = field(env, obj, name, "J");
  if (!id) return kFieldError;
  env->SetLongField(obj, id, static_cast<jlong>(value));
  return 0;
}

int getStringField(JNIEnv* env, jobject obj, const char* name, Text kind, BinStr& out) {
  jfieldID id = field(env, obj, name, "Ljava/lang/String;");
  if (!id) return kFieldError;
  auto s = static_cast<jstring>(env->GetObjectField(obj, id));
  const int rc = fromJString(env, s, kind, out);
  if (s) env->DeleteLocalRef(s);
  return rc;
}

// *out is written only when the field exists; otherwise the caller's value stays.
int getIntField(JNIEnv* env, jobject obj, const char* name, int* out) {
  jfieldID id = field(env, obj, name, "I");
  if (!id) return kFieldError;
  *out = env->GetIntField(obj, id);
  return 0;
}

int getByteArrayField(JNIEnv* env, jobject obj, const char* name, BinStr& out) {
  jfieldID id = field(env, obj, name, "[B");
  if (!id) return kFieldError;
  auto a = static_cast<jbyteArray>(env->GetObjectField(obj, id));
  const int rc = toBinStr(env, a, out);
  if (a) env->DeleteLocalRef(a);
  return rc;
}

// ---- errors

int setApiErrorFields(JNIEnv* env, jobject obj, int code, const BinStr& shortMsg, const BinStr& detailMsg) {
  // With code 7 and no "bDetailErrMsg" field, the result is 5000, although "baReturnArray" already
  // holds the short text.
  int rc = setByteArrayField(env, obj, "baReturnArray", shortMsg);
  if (rc == 0) rc = setByteArrayField(env, obj, "bDetailErrMsg", detailMsg);
  return rc == 0 ? code : rc;
}

int setErrBuff(JNIEnv* env, jobject obj, int code, const BinStr& text) {
  const int rc = setByteArrayField(env, obj, "errBuff", text);
  return rc == 0 ? code : rc;
}

int setErrBuffCode(JNIEnv* env, jobject obj, int code) { return setErrBuff(env, obj, code, GetErrMsgOfCode(code)); }

int applyCommonSettings(JNIEnv* env, jobject obj, JniApiSession& s) {
  int option = 0;
  BinStr confFile;
  BinStr caPubs;
  int rc = getIntField(env, obj, "option", &option);
  if (rc == 0) rc = getStringField(env, obj, "confFile", Text::kPath, confFile);
  if (rc == 0) rc = getByteArrayField(env, obj, "capubs", caPubs);
  // The three reads come before the first setting, so an object that lacks a field leaves the
  // session as it was.
  if (rc != 0) return rc;
  rc = s.apiSetOption(option);
  if (rc == 0 && !confFile.isEmpty()) rc = s.apiSetConfFile(confFile);
  if (rc == 0 && !caPubs.isEmpty()) rc = s.apiSetCaPubs(caPubs);
  if (rc != 0) return setApiErrorFields(env, obj, rc, s.shortMsg(), s.detailMsg());
  return 0;
}

int setKeyAndIvFields(JNIEnv* env, jobject obj, int symAlg, const BinStr& key, const BinStr& iv) {
  // Looking up the three fields first keeps a missing one from leaving an algorithm without its
  // key. A failed allocation further down can still leave the set partly written.
  if (!field(env, obj, "nSymAlg", "I") || !field(env, obj, "baKey", "[B") || !field(env, obj, "baIV", "[B")) {
    return kFieldError;
  }
  int rc = setIntField(env, obj, "nSymAlg", symAlg);
  if (rc == 0) rc = setByteArrayField(env, obj, "baKey", key);
  if (rc == 0) rc = setByteArrayField(env, obj, "baIV", iv);
  return rc;
}

}  // namespace zd::jni
