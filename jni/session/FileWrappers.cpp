// The session's wrappers of the file-streamed CMS family.
#include "jni/JniApiSession.h"
#include "jni/session/Marshal.h"

using namespace zd::jni::marshal;

// Signs, verifies, envelopes and opens data that stays in files: only the paths are handed to the
// C functions, while certificates and keys travel in Bins slots. Each method chooses between two C
// functions, one of them a NoContent variant. The signing pair chooses by the noContent flag, the
// enveloping pair by whether contentPath is empty. A failed input step skips the file call, so
// nothing is read or written by it.
int JniApiSession::cmsMakeSignedData_File(const BinStr& cert, const BinStr& key, const BinStr& dataPath,
                                          const BinStr& signTime, int hash, const BinStr& signedDataPath,
                                          uint8_t noContent) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(key, b[1]);
  // Neither signing function takes a hash, so this must come before the choice between them.
  if (rc == 0) rc = setHash(hash);
  if (rc == 0) {
    rc = noContent ? TAVO_CMS_MakeSignedData_NoContent_File(m_ctx, b[0], b[1], dataPath.c_str(), signTime.c_str(),
                                                            signedDataPath.c_str())
                   : TAVO_CMS_MakeSignedData_File(m_ctx, b[0], b[1], dataPath.c_str(), signTime.c_str(),
                                                  signedDataPath.c_str());
  }
  return done(rc);
}

int JniApiSession::cmsProcessSignedData_File2(const BinStr& signedDataPath, const BinStr& dataPath,
                                              BinStr& signerCert, time_t* signTime, uint8_t noContent) {
  Bins b;
  // Any non-zero noContent selects the NoContent variant. dataPath holds the same position in both
  // calls, and signTime is written by the C function itself.
  int rc = noContent ? TAVO_CMS_ProcessSignedData_NoContent_File2(m_ctx, signedDataPath.c_str(), dataPath.c_str(),
                                                                  b[0], signTime)
                     : TAVO_CMS_ProcessSignedData_File2(m_ctx, signedDataPath.c_str(), dataPath.c_str(), b[0],
                                                        signTime);
  if (rc == 0) rc = take(b[0], signerCert);
  return done(rc);
}

int JniApiSession::cmsMakeEnvelopedData_File(const BinStr& cert, const BinStr& dataPath, int symAlg,
                                             const BinStr& envPath, const BinStr& contentPath) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) {
    // An empty contentPath means that envPath is the only output file. With a path given, the
    // other function receives both envPath and contentPath.
    rc = contentPath.isEmpty()
             ? TAVO_CMS_MakeEnvelopedData_File(m_ctx, b[0], dataPath.c_str(), symAlg, envPath.c_str())
             : TAVO_CMS_MakeEnvelopedData_NoContent_File(m_ctx, b[0], dataPath.c_str(), symAlg, envPath.c_str(),
                                                         contentPath.c_str());
  }
  return done(rc);
}

int JniApiSession::cmsProcessEnvelopedData_File(const BinStr& cert, const BinStr& key, const BinStr& envPath,
                                                const BinStr& contentPath, const BinStr& dataPath) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(key, b[1]);
  if (rc == 0) {
    // The same test as in cmsMakeEnvelopedData_File, so a message made with a contentPath is
    // opened by giving one again. contentPath goes before dataPath in the C call.
    rc = contentPath.isEmpty()
             ? TAVO_CMS_ProcessEnvelopedData_File(m_ctx, b[0], b[1], envPath.c_str(), dataPath.c_str())
             : TAVO_CMS_ProcessEnvelopedData_NoContent_File(m_ctx, b[0], b[1], envPath.c_str(), contentPath.c_str(),
                                                            dataPath.c_str());
  }
  return done(rc);
}
