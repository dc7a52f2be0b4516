// The session's wrappers of the CMS signing family.
#include "jni/JniApiSession.h"
#include "jni/session/Marshal.h"

using namespace zd::jni::marshal;

// ---- CMS signing

int JniApiSession::cmsMakeSignedData(const BinStr& cert, const BinStr& key, const BinStr& data,
                                     const BinStr& signTime, int hash, BinStr& out) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(key, b[1]);
  if (rc == 0) rc = in(data, b[2]);
  // The signing call has no hash parameter, so the choice has to be made beforehand. Without this
  // step the hash argument would have no effect on the signature.
  if (rc == 0) rc = setHash(hash);
  if (rc == 0) rc = TAVO_CMS_MakeSignedData(m_ctx, b[0], b[1], b[2], signTime.c_str(), b[3]);
  if (rc == 0) rc = take(b[3], out);
  return done(rc);
}

int JniApiSession::cmsMakeSignedDataWithAddSigner(const BinStr& cert, const BinStr& key, const BinStr& signedData,
                                                  const BinStr& signTime, int hash, BinStr& out) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(key, b[1]);
  // Slot 2 holds an existing signed message here, where cmsMakeSignedData puts the plain data.
  if (rc == 0) rc = in(signedData, b[2]);
  if (rc == 0) rc = setHash(hash);
  if (rc == 0) rc = TAVO_CMS_MakeSignedDataWithAddSigner(m_ctx, b[0], b[1], b[2], signTime.c_str(), b[3]);
  if (rc == 0) rc = take(b[3], out);
  return done(rc);
}

int JniApiSession::cmsProcessSignedData(const BinStr& signedData, BinStr& data, BinStr& signerCert,
                                        BinStr& signTime) {
  Bins b;
  char buf[20] = {};
  int rc = in(signedData, b[0]);
  if (rc == 0) rc = TAVO_CMS_ProcessSignedData(m_ctx, b[0], b[1], b[2], buf);
  // The three outputs are copied one after the other, so if copying data fails, signTime has
  // already been replaced. Callers should use the outputs only when the method returns 0.
  if (rc == 0) rc = takeText(buf, signTime);
  if (rc == 0) rc = take(b[1], data);
  if (rc == 0) rc = take(b[2], signerCert);
  return done(rc);
}

int JniApiSession::cmsProcessSignedData2(const BinStr& signedData, BinStr& data, int* signerCount) {
  Bins b;
  // Must be read before the C call, since data has two roles. Non-empty data is an input and is
  // left as it was; empty data means that the content is taken from slot 1 afterwards.
  const bool detached = !data.isEmpty();
  int rc = in(signedData, b[0]);
  if (rc == 0 && detached) rc = in(data, b[1]);
  if (rc == 0) rc = TAVO_CMS_ProcessSignedData2(m_ctx, b[0], b[1], signerCount);
  if (rc == 0 && !detached) rc = take(b[1], data);
  return done(rc);
}

int JniApiSession::cmsGetSigner(int index, BinStr& cert, BinStr& signTime) {
  Bins b;
  char buf[20] = {};
  // No message is passed, so index refers to what m_ctx holds from earlier processing.
  int rc = TAVO_CMS_GetSigner(m_ctx, index, b[0], buf);
  if (rc == 0) rc = take(b[0], cert);
  if (rc == 0) rc = takeText(buf, signTime);
  return done(rc);
}

int JniApiSession::cmsGetSigner2(int index, BinStr& cert, time_t* signTime) {
  Bins b;
  // signTime is filled by the C function itself, so it may be set even if copying the certificate
  // then fails.
  int rc = TAVO_CMS_GetSigner2(m_ctx, index, b[0], signTime);
  if (rc == 0) rc = take(b[0], cert);
  return done(rc);
}

int JniApiSession::cmsGetSignerCaPubs(BinStr& caPubs) {
  Bins b;
  int rc = TAVO_CMS_GetSignerCaPubs(m_ctx, b[0]);
  // Code 1526 is accepted like 0. take's result then overwrites rc, so when the copy succeeds the
  // caller sees 0 and not 1526.
  if (rc == 0 || rc == 1526) rc = take(b[0], caPubs);
  return done(rc);
}

int JniApiSession::cmsGetTBTData(int index, BinStr& out) {
  Bins b;
  int rc = TAVO_CMS_GetTBTData(m_ctx, index, b[0]);
  if (rc == 0) rc = take(b[0], out);
  return done(rc);
}

int JniApiSession::cmsGetTimeStampToken(int index, BinStr& token) {
  Bins b;
  int rc = TAVO_CMS_GetTimeStampToken(m_ctx, index, b[0]);
  // Code 1525 gets the same treatment as 1526 in cmsGetSignerCaPubs: the slot is copied and take's
  // result replaces the code. Other non-zero codes leave token untouched.
  if (rc == 0 || rc == 1525) rc = take(b[0], token);
  return done(rc);
}

int JniApiSession::cmsSetTimeStampToken(const BinStr& signedData, int index, const BinStr& token, BinStr& out) {
  Bins b;
  int rc = in(signedData, b[0]);
  if (rc == 0) rc = in(token, b[1]);
  // The result is a new message in slot 2; the caller's signedData is not changed.
  if (rc == 0) rc = TAVO_CMS_SetTimeStampToken(m_ctx, b[0], index, b[1], b[2]);
  if (rc == 0) rc = take(b[2], out);
  return done(rc);
}
