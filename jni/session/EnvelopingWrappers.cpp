// The session's wrappers of the CMS enveloping family.
#include "jni/JniApiSession.h"
#include "jni/session/Marshal.h"

using namespace zd::jni::marshal;

// Builds and opens enveloped, signed-and-enveloped and encrypted messages held in memory. Each
// method places its inputs in the first slots of a local Bins array, runs its C function on m_ctx
// and copies the remaining slots to the caller. The steps are chained on rc: the first non-zero
// code skips the rest and is the one that done receives. Outputs are therefore written only after
// the C call has returned 0.
int JniApiSession::cmsMakeEnvelopedData(const BinStr& cert, const BinStr& data, int symAlg, BinStr& out) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(data, b[1]);
  if (rc == 0) rc = TAVO_CMS_MakeEnvelopedData(m_ctx, b[0], b[1], symAlg, b[2]);
  if (rc == 0) rc = take(b[2], out);
  return done(rc);
}

int JniApiSession::cmsMakeEnvelopedDataWithMultiRecipients(const BinStr& certList, const BinStr& data, int symAlg,
                                                           BinStr& out) {
  Bins b;
  // Slot 0 carries a whole certificate list where cmsMakeEnvelopedData passes a single
  // certificate; the rest of the sequence is the same.
  int rc = in(certList, b[0]);
  if (rc == 0) rc = in(data, b[1]);
  if (rc == 0) rc = TAVO_CMS_MakeEnvelopedDataWithMultiRecipients(m_ctx, b[0], b[1], symAlg, b[2]);
  if (rc == 0) rc = take(b[2], out);
  return done(rc);
}

int JniApiSession::cmsProcessEnvelopedData(const BinStr& cert, const BinStr& key, const BinStr& envData,
                                           BinStr& data) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(key, b[1]);
  if (rc == 0) rc = in(envData, b[2]);
  if (rc == 0) rc = TAVO_CMS_ProcessEnvelopedData(m_ctx, b[0], b[1], b[2], b[3]);
  if (rc == 0) rc = take(b[3], data);
  return done(rc);
}

int JniApiSession::cmsMakeSignedAndEnvData(const BinStr& cert, const BinStr& key, const BinStr& recCert,
                                           const BinStr& data, int symAlg, int hash, BinStr& out) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(key, b[1]);
  if (rc == 0) rc = in(recCert, b[2]);
  if (rc == 0) rc = in(data, b[3]);
  // The C function takes symAlg as an argument but has no parameter for the hash, so the hash must
  // be set before the call.
  if (rc == 0) rc = setHash(hash);
  if (rc == 0) rc = TAVO_CMS_MakeSignedAndEnvData(m_ctx, b[0], b[1], b[2], b[3], symAlg, b[4]);
  if (rc == 0) rc = take(b[4], out);
  return done(rc);
}

int JniApiSession::cmsProcessSignedAndEnvData(const BinStr& cert, const BinStr& key, const BinStr& sedData,
                                              BinStr& data, BinStr& signerCert) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(key, b[1]);
  if (rc == 0) rc = in(sedData, b[2]);
  if (rc == 0) rc = TAVO_CMS_ProcessSignedAndEnvData(m_ctx, b[0], b[1], b[2], b[3], b[4]);
  // The content is copied before the signer's certificate, so a failure on the second copy leaves
  // data filled and signerCert unchanged.
  if (rc == 0) rc = take(b[3], data);
  if (rc == 0) rc = take(b[4], signerCert);
  return done(rc);
}

int JniApiSession::cmsMakeEncryptedData(const BinStr& data, BinStr& out) {
  Bins b;
  int rc = in(data, b[0]);
  // No key or algorithm is passed, so the result depends on what m_ctx holds at this point.
  if (rc == 0) rc = TAVO_CMS_MakeEncryptedData(m_ctx, b[0], b[1]);
  if (rc == 0) rc = take(b[1], out);
  return done(rc);
}

int JniApiSession::cmsProcessEncryptedData(const BinStr& key, const BinStr& encData, BinStr& data) {
  Bins b;
  // Here the key is an explicit argument in slot 0, ahead of the message, unlike in
  // cmsMakeEncryptedData.
  int rc = in(key, b[0]);
  if (rc == 0) rc = in(encData, b[1]);
  if (rc == 0) rc = TAVO_CMS_ProcessEncryptedData(m_ctx, b[0], b[1], b[2]);
  if (rc == 0) rc = take(b[2], data);
  return done(rc);
}
