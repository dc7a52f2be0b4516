// The session's wrappers of the WAP message family.
#include "jni/JniApiSession.h"
#include "jni/session/Marshal.h"

using namespace zd::jni::marshal;

int JniApiSession::wcmsMakeSignedContent(const BinStr& cert, const BinStr& key, const BinStr& data,
                                         const BinStr& signTime, BinStr& out) {
  Bins b;
  // The inputs are loaded in sequence and the first failure wins: with both cert and key empty,
  // the code reported is the one for cert.
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(key, b[1]);
  if (rc == 0) rc = in(data, b[2]);
  // signTime is handed over as text without a check here, so an empty one reaches the library,
  // unlike an empty cert, key or data.
  if (rc == 0) rc = TAVO_WCMS_MakeSignedContent(m_ctx, b[0], b[1], b[2], signTime.c_str(), b[3]);
  if (rc == 0) rc = take(b[3], out);
  return done(rc);
}

int JniApiSession::wcmsProcessSignedContent(const BinStr& signedContent, BinStr& data, BinStr& signerCert,
                                            BinStr& signTime) {
  Bins b;
  // Room for 19 characters and the terminator. The zero fill makes the buffer an empty text if the
  // library writes nothing to it.
  char buf[20] = {};
  int rc = in(signedContent, b[0]);
  if (rc == 0) rc = TAVO_WCMS_ProcessSignedContent(m_ctx, b[0], b[1], b[2], buf);
  // The time is stored first, so signTime may already be changed when copying data or signerCert
  // runs out of memory.
  if (rc == 0) rc = takeText(buf, signTime);
  if (rc == 0) rc = take(b[1], data);
  if (rc == 0) rc = take(b[2], signerCert);
  return done(rc);
}

int JniApiSession::wcmsProcessSignedContent2(const BinStr& signedContent, BinStr& data, BinStr& signerCert,
                                             time_t* signTime) {
  Bins b;
  int rc = in(signedContent, b[0]);
  // Here the time goes straight into the caller's time_t, with no text buffer and no copy that
  // could fail.
  if (rc == 0) rc = TAVO_WCMS_ProcessSignedContent2(m_ctx, b[0], b[1], b[2], signTime);
  if (rc == 0) rc = take(b[1], data);
  if (rc == 0) rc = take(b[2], signerCert);
  return done(rc);
}

int JniApiSession::wcmsMakeWapEnvelopedData(const BinStr& recCert, const BinStr& data, int symAlg, BinStr& out) {
  Bins b;
  int rc = in(recCert, b[0]);
  if (rc == 0) rc = in(data, b[1]);
  // symAlg is not checked here; a value the library refuses comes back as its code, and out then
  // stays unchanged.
  if (rc == 0) rc = TAVO_WCMS_MakeWapEnvelopedData(m_ctx, b[0], b[1], symAlg, b[2]);
  if (rc == 0) rc = take(b[2], out);
  return done(rc);
}

int JniApiSession::wcmsProcessWapEnvelopedData(const BinStr& cert, const BinStr& key, const BinStr& wapEnvData,
                                               BinStr& data) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(key, b[1]);
  if (rc == 0) rc = in(wapEnvData, b[2]);
  if (rc == 0) rc = TAVO_WCMS_ProcessWapEnvelopedData(m_ctx, b[0], b[1], b[2], b[3]);
  // The opened content is copied out before b goes; its record is then released along with the one
  // holding the key.
  if (rc == 0) rc = take(b[3], data);
  return done(rc);
}
