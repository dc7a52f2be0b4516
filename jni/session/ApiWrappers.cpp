// The session's wrappers of the context family and of Base64.
#include "jni/JniApiSession.h"
#include "jni/session/Marshal.h"

using namespace zd::jni::marshal;

// ---- API context

int JniApiSession::apiGetInfo(BinStr& info) {
  // sizeof buf gives 2048 only while buf is an array; through a pointer it would pass the
  // pointer's size instead.
  char buf[2048] = {};
  int rc = TAVO_API_GetInfo(m_ctx, sizeof buf, buf);
  if (rc == 0) rc = takeText(buf, info);
  return done(rc);
}

int JniApiSession::apiSetOption(int option) { return done(TAVO_API_SetOption(m_ctx, option)); }

// The path is applied to m_ctx, so this has to come before the calls that are meant to use it.
int JniApiSession::apiSetConfFile(const BinStr& path) { return done(TAVO_API_SetConfFile(m_ctx, path.c_str())); }

int JniApiSession::apiGetVersion(BinStr& version) {
  char buf[100] = {};
  int rc = TAVO_API_GetVersion(m_ctx, sizeof buf, buf);
  if (rc == 0) rc = takeText(buf, version);
  return done(rc);
}

int JniApiSession::apiSetCaPubs(const BinStr& caPubs) {
  Bins b;
  int rc = optIn(caPubs, b[0]);
  if (rc == 0) rc = TAVO_API_SetCaPubs(m_ctx, b[0]);
  return done(rc);
}

// ---- Base64

int JniApiSession::base64Encode(const BinStr& in_, BinStr& out) {
  // Slot 0 carries the input and slot 1 receives the result. A non-zero code skips the steps after
  // it and reaches done unchanged, so out is written only after a successful encoding.
  Bins b;
  int rc = in(in_, b[0]);
  if (rc == 0) rc = TAVO_BASE64_Encode(m_ctx, b[0], b[1]);
  if (rc == 0) rc = take(b[1], out);
  return done(rc);
}

int JniApiSession::base64Decode(const BinStr& in_, BinStr& out) {
  Bins b;
  int rc = in(in_, b[0]);
  if (rc == 0) rc = TAVO_BASE64_Decode(m_ctx, b[0], b[1]);
  if (rc == 0) rc = take(b[1], out);
  return done(rc);
}
