// com.tavo.tavoapi.tsa.TimeStampRes and TimeStampToken: a response's
// verdict and a token's fields.
#include "com_tavo_tavoapi_tsa_TimeStampRes.h"
#include "com_tavo_tavoapi_tsa_TimeStampToken.h"
#include "jni/objects/ObjectNative.h"

using namespace zd::jni;

extern "C" {

// A refusal of the authority is no failure of the call: the status and its
// text land in the object and the token is empty.
JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_tsa_TimeStampRes__1verifyResMsg(JNIEnv* env, jobject obj,
                                                                             jbyteArray jres) {
  JniApiSession s;
  BinStr res;
  int rc = toBinStr(env, jres, res);
  if (rc != 0) return rc;
  BinStr tsaCert, token, freeText;
  int status = 0;
  rc = s.tspVerifyResMsg2(res, tsaCert, token, &status, freeText);
  // This code has to be caught before the general test below, which would report it as a failed
  // call.
  if (rc == 1607) {
    rc = setIntField(env, obj, "status", status);
    if (rc == 0) rc = setUtf8StringField(env, obj, "pkiFreeText", freeText);
    // The empty array replaces a token that an earlier call may have left in the same object.
    if (rc == 0) rc = setByteArrayField(env, obj, "timeStampToken", BinStr());
    // Returns 0 once the fields are written, so the caller must look at "status" to learn of the
    // refusal.
    return writerFail(env, obj, rc);
  }
  if (rc != 0) return objectFail(env, obj, s, rc);
  // Acceptance writes the token only; "status" and "pkiFreeText" keep what they held before.
  return writerFail(env, obj, setByteArrayField(env, obj, "timeStampToken", token));
}

JNIEXPORT jint JNICALL Java_com_tavo_tavoapi_tsa_TimeStampToken__1getInfo(JNIEnv* env, jobject obj, jbyteArray jtoken) {
  JniApiSession s;
  BinStr token;
  int rc = toBinStr(env, jtoken, token);
  if (rc != 0) return rc;
  BinStr tsaCert, policy, hashAlg, hashValue, serialNum, nonce;
  time_t genTime = 0;
  int fraction = 0;
  // All values are read into locals first, so a token that cannot be read changes none of the
  // result fields.
  rc = s.tspGetTokenInfo2(token, tsaCert, policy, hashAlg, hashValue, serialNum, &genTime, &fraction, nonce);
  if (rc != 0) return objectFail(env, obj, s, rc);
  rc = setStringField(env, obj, "policyBuff", policy);
  if (rc == 0) rc = setStringField(env, obj, "hashAlgBuff", hashAlg);
  if (rc == 0) rc = setLongField(env, obj, "genTimeBuff", static_cast<int64_t>(genTime));
  // The fraction is an int and is widened to fill a Java long, apart from the whole seconds in
  // "genTimeBuff".
  if (rc == 0) rc = setLongField(env, obj, "genTime_microBuff", fraction);
  if (rc == 0) rc = setByteArrayField(env, obj, "tsaCertBuff", tsaCert);
  if (rc == 0) rc = setByteArrayField(env, obj, "msgImprintBuff", hashValue);
  if (rc == 0) rc = setByteArrayField(env, obj, "serialNumBuff", serialNum);
  if (rc == 0) rc = setByteArrayField(env, obj, "nonceBuff", nonce);
  // A failed write ends the chain: if "tsaCertBuff" fails, the four fields before it are new and
  // the three after it are unchanged.
  return writerFail(env, obj, rc);
}

}  // extern "C"
