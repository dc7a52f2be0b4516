// The session's wrappers of the time-stamping family.
#include "jni/JniApiSession.h"
#include "jni/session/Marshal.h"

using namespace zd::jni::marshal;

int JniApiSession::tspMakeReqMsg(const BinStr& data, int hash, const BinStr& policy, int sign, const BinStr& cert,
                                 const BinStr& key, BinStr& out) {
  Bins b;
  int rc = in(data, b[0]);
  // For an empty certificate in gives 1006, which optIn turns into 0, so the call goes on with
  // b[1] as the constructor left it. The key is treated the same way, whatever sign says.
  if (rc == 0) rc = optIn(cert, b[1]);
  if (rc == 0) rc = optIn(key, b[2]);
  // sign is reduced to 0 or 1 here, so a caller's 2 arrives as 1. b[3] is the output record, after
  // the three inputs.
  if (rc == 0) rc = TAVO_TSP_MakeReqMsg(m_ctx, b[0], hash, policy.c_str(), sign != 0, b[1], b[2], b[3]);
  if (rc == 0) rc = take(b[3], out);
  return done(rc);
}

int JniApiSession::tspSendAndRecv(const BinStr& host, int port, const BinStr& reqMsg, BinStr& resMsg) {
  Bins b;
  int rc = in(reqMsg, b[0]);
  if (rc == 0) rc = TAVO_TSP_SendAndRecv(m_ctx, host.c_str(), port, b[0], b[1]);
  if (rc == 0) rc = take(b[1], resMsg);
  return done(rc);
}

int JniApiSession::tspVerifyResMsg2(const BinStr& resMsg, BinStr& tsaCert, BinStr& token, int* status,
                                    BinStr& freeText) {
  Bins b;
  int rc = in(resMsg, b[0]);
  // status is written by the library directly, so it may already be set when a later copy fails.
  if (rc == 0) rc = TAVO_TSP_VerifyResMsg2(m_ctx, b[0], b[1], b[2], status, b[3]);
  // On code 1607 this copy and the next are skipped, so tsaCert and token stay unchanged and only
  // freeText is filled.
  if (rc == 0) rc = take(b[1], tsaCert);
  if (rc == 0) rc = take(b[2], token);
  // The authority's refusal is still a failure, with its text kept.
  if (rc == 1607 && take(b[3], freeText) != 0) rc = zd::jni::kNoMemory;
  return done(rc);
}

int JniApiSession::tspVerifyToken(const BinStr& token, const BinStr& doc) {
  Bins b;
  int rc = in(token, b[0]);
  if (rc == 0) rc = in(doc, b[1]);
  if (rc == 0) rc = TAVO_TSP_VerifyToken(m_ctx, b[0], b[1]);
  return done(rc);
}

int JniApiSession::tspGetTokenInfo(const BinStr& token, BinStr (&texts)[8]) {
  Bins b;
  // Zero filling leaves each text terminated even if the library does not write it, which takeText
  // depends on. The 1024 passed below is the size of each row, so the two must change together.
  char buf[8][1024] = {};
  int rc = in(token, b[0]);
  if (rc == 0) {
    rc = TAVO_TSP_GetTokenInfo(m_ctx, b[0], 1024, buf[0], buf[1], buf[2], buf[3], buf[4], buf[5], buf[6], buf[7]);
  }
  // The loop ends at the first text that cannot be stored; the texts before it keep their new
  // values.
  for (int i = 0; rc == 0 && i < 8; ++i) rc = takeText(buf[i], texts[i]);
  return done(rc);
}

int JniApiSession::tspGetTokenInfo2(const BinStr& token, BinStr& tsaCert, BinStr& policy, BinStr& hashAlg,
                                    BinStr& hashValue, BinStr& serialNum, time_t* genTime, int* fraction,
                                    BinStr& nonce) {
  Bins b;
  char policyBuf[1024] = {};
  char hashAlgBuf[1024] = {};
  int rc = in(token, b[0]);
  if (rc == 0) {
    // This call uses all five records of Bins: the token in b[0] and results in b[1] to b[4]. A
    // further binary result would need a larger array there. genTime and fraction bypass the
    // copies below.
    rc = TAVO_TSP_GetTokenInfo2(m_ctx, b[0], 1024, policyBuf, hashAlgBuf, b[1], b[2], genTime, fraction, b[3], b[4]);
  }
  // The certificate is copied first although it sits in the last record. A copy that fails leaves
  // the outputs before it set and those after it untouched.
  if (rc == 0) rc = take(b[4], tsaCert);
  if (rc == 0) rc = takeText(policyBuf, policy);
  if (rc == 0) rc = takeText(hashAlgBuf, hashAlg);
  if (rc == 0) rc = take(b[1], hashValue);
  if (rc == 0) rc = take(b[2], serialNum);
  if (rc == 0) rc = take(b[3], nonce);
  return done(rc);
}
