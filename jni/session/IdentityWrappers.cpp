// The session's wrappers of the validation-server, identity-verification
// and challenge-response families.
#include "jni/JniApiSession.h"
#include "jni/session/Marshal.h"

using namespace zd::jni::marshal;

// Verifies certificates and identities, either directly or through the ZIZ calls with a
// configuration path, and runs a challenge-response exchange. The verifying methods answer by
// their return code; sigeaVerifyResponse also hands back a certificate. In the exchange, the
// challenge from sigeaMakeChallenge goes into sigeaMakeResponse, and sigeaVerifyResponse needs
// both that challenge and the response.
int JniApiSession::certVerifyByZIZ(const BinStr& confPath, const BinStr& cert, const BinStr& myCert) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(myCert, b[1]);
  if (rc == 0) rc = TAVO_CERT_VerifyByZIZ(m_ctx, confPath.c_str(), b[0], b[1]);
  return done(rc);
}

int JniApiSession::vidGetRandomFromPriKey(const BinStr& key, BinStr& random) {
  Bins b;
  int rc = in(key, b[0]);
  if (rc == 0) rc = TAVO_VID_GetRandomFromPriKey(m_ctx, b[0], b[1]);
  if (rc == 0) rc = take(b[1], random);
  return done(rc);
}

// The random value is a required input here, and vidGetRandomFromPriKey is the method that
// extracts one from a private key.
int JniApiSession::vidVerify(const BinStr& cert, const BinStr& random, const BinStr& idn) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(random, b[1]);
  if (rc == 0) rc = TAVO_VID_Verify(m_ctx, b[0], b[1], idn.c_str());
  return done(rc);
}

int JniApiSession::vidVerifyByZIZ(const BinStr& confPath, const BinStr& cert, const BinStr& random,
                                  const BinStr& idn, const BinStr& myCert) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(myCert, b[1]);
  if (rc == 0) rc = optIn(random, b[2]);
  // The slots are not passed in numeric order: random is in slot 2 but comes before idn, and
  // myCert in slot 1 comes last.
  if (rc == 0) rc = TAVO_VID_VerifyByZIZ(m_ctx, confPath.c_str(), b[0], b[2], idn.c_str(), b[1]);
  return done(rc);
}

int JniApiSession::sigeaMakeChallenge(BinStr& challenge) {
  Bins b;
  int rc = TAVO_SIGEA_MakeChallenge(m_ctx, b[0]);
  if (rc == 0) rc = take(b[0], challenge);
  return done(rc);
}

int JniApiSession::sigeaMakeResponse(const BinStr& challenge, const BinStr& cert, const BinStr& key,
                                     BinStr& response) {
  Bins b;
  int rc = in(challenge, b[0]);
  if (rc == 0) rc = in(cert, b[1]);
  if (rc == 0) rc = in(key, b[2]);
  if (rc == 0) rc = TAVO_SIGEA_MakeResponse(m_ctx, b[0], b[1], b[2], b[3]);
  if (rc == 0) rc = take(b[3], response);
  return done(rc);
}

int JniApiSession::sigeaVerifyResponse(const BinStr& response, const BinStr& challenge, BinStr& cert) {
  Bins b;
  int rc = in(response, b[0]);
  // This must be the challenge that the response was made for, so the caller has to keep it
  // between the two calls.
  if (rc == 0) rc = in(challenge, b[1]);
  if (rc == 0) rc = TAVO_SIGEA_VerifyResponse(m_ctx, b[0], b[1], b[2]);
  if (rc == 0) rc = take(b[2], cert);
  return done(rc);
}
