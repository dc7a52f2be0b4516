// The session's wrappers of the external-storage family.
#include "jni/JniApiSession.h"
#include "jni/session/Marshal.h"

using namespace zd::jni::marshal;

// With no binary record involved, the library's code goes straight to done, as it does in
// storageUnload and the two delete wrappers.
int JniApiSession::storageLoad(const BinStr& modulePath) { return done(TAVO_STORAGE_Load(m_ctx, modulePath.c_str())); }

int JniApiSession::storageUnload() { return done(TAVO_STORAGE_Unload(m_ctx)); }

int JniApiSession::storageReadCert(int medium, const BinStr& place, int dataType, BinStr& out) {
  Bins b;
  // The place crosses as a C string without a length, while the certificate comes back in a record
  // that carries its own.
  int rc = TAVO_STORAGE_ReadCert(m_ctx, medium, place.c_str(), dataType, b[0]);
  // A failed read skips take, so out keeps what it held before the call.
  if (rc == 0) rc = take(b[0], out);
  return done(rc);
}

int JniApiSession::storageReadPriKey(int medium, const BinStr& place, const BinStr& password, int dataType,
                                     BinStr& out) {
  // This record receives the private key. The Bins destructor releases it after done has run, even
  // when take fails with kNoMemory.
  Bins b;
  int rc = TAVO_STORAGE_ReadPriKey(m_ctx, medium, place.c_str(), password.c_str(), dataType, b[0]);
  if (rc == 0) rc = take(b[0], out);
  return done(rc);
}

int JniApiSession::storageWriteCert(int medium, const BinStr& place, int dataType, const BinStr& cert) {
  Bins b;
  // An input that cannot be put into its record ends the call here: its code goes to done and the
  // medium is not touched.
  int rc = in(cert, b[0]);
  if (rc == 0) rc = TAVO_STORAGE_WriteCert(m_ctx, medium, place.c_str(), dataType, b[0]);
  return done(rc);
}

int JniApiSession::storageWritePriKey(int medium, const BinStr& place, const BinStr& password, int dataType,
                                      int symAlg, const BinStr& key) {
  Bins b;
  // Only the key needs a record; place and password go as C strings, and symAlg is passed on as
  // given.
  int rc = in(key, b[0]);
  if (rc == 0) rc = TAVO_STORAGE_WritePriKey(m_ctx, medium, place.c_str(), password.c_str(), dataType, symAlg, b[0]);
  return done(rc);
}

int JniApiSession::storageDeleteCert(int medium, const BinStr& place, int dataType) {
  return done(TAVO_STORAGE_DeleteCert(m_ctx, medium, place.c_str(), dataType));
}

int JniApiSession::storageDeletePriKey(int medium, const BinStr& place, const BinStr& password, int dataType) {
  return done(TAVO_STORAGE_DeletePriKey(m_ctx, medium, place.c_str(), password.c_str(), dataType));
}

int JniApiSession::storageReadFile(const BinStr& path, BinStr& out) {
  Bins b;
  int rc = TAVO_STORAGE_ReadFile(m_ctx, path.c_str(), b[0]);
  if (rc == 0) rc = take(b[0], out);
  return done(rc);
}

int JniApiSession::storageWriteFile(const BinStr& path, const BinStr& data) {
  Bins b;
  // Because in reports an empty value as 1006, empty data never reaches the library and no empty
  // file gets written.
  int rc = in(data, b[0]);
  if (rc == 0) rc = TAVO_STORAGE_WriteFile(m_ctx, path.c_str(), b[0]);
  return done(rc);
}
