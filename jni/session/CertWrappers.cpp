// The session's wrappers of the certificate family: inspection, lists,
// validation and the revocation checks.
#include "jni/JniApiSession.h"
#include "jni/session/Marshal.h"

using namespace zd::jni::marshal;

// ---- certificates

int JniApiSession::certLoad(const BinStr& cert) {
  // Nothing is handed back but the code. The getters below that take no certificate pass only
  // m_ctx, so what they report depends on this call having succeeded first.
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = TAVO_CERT_Load(m_ctx, b[0]);
  return done(rc);
}

int JniApiSession::certUnload() { return done(TAVO_CERT_Unload(m_ctx)); }

namespace {

using TextGetter = int (*)(TAVO_CTX*, int, char*);

// Shared body of the text getters, with get as the C function to run. It returns the raw code
// because each caller applies done itself; calling done here as well would run it twice.
int certText(TAVO_CTX* ctx, TextGetter get, BinStr& text) {
  char buf[1024] = {};
  int rc = get(ctx, sizeof buf, buf);
  if (rc == 0) rc = takeText(buf, text);
  return rc;
}

}  // namespace

int JniApiSession::certGetUID(BinStr& text) { return done(certText(m_ctx, TAVO_CERT_GetUID, text)); }

// Selector 1 fetches the number through a Bins slot; 0, 2 and every other value fetch it as text
// through certText. Both forms land in out, so the caller must remember which one it asked for.
int JniApiSession::certGetSerialNum(uint8_t selector, BinStr& out) {
  if (selector != 1) return done(certText(m_ctx, TAVO_CERT_GetSerialNum, out));
  Bins b;
  int rc = TAVO_CERT_GetSerialNum2(m_ctx, b[0]);
  if (rc == 0) rc = take(b[0], out);
  return done(rc);
}

int JniApiSession::certGetIssuerName(BinStr& text) { return done(certText(m_ctx, TAVO_CERT_GetIssuerName, text)); }
int JniApiSession::certGetSubjectName(BinStr& text) {
  return done(certText(m_ctx, TAVO_CERT_GetSubjectName, text));
}
int JniApiSession::certGetValidity(BinStr& text) { return done(certText(m_ctx, TAVO_CERT_GetValidity, text)); }
int JniApiSession::certGetKeyUsage(BinStr& text) { return done(certText(m_ctx, TAVO_CERT_GetKeyUsage, text)); }
int JniApiSession::certGetCertPolicyID(BinStr& text) {
  return done(certText(m_ctx, TAVO_CERT_GetCertPolicyID, text));
}
int JniApiSession::certGetBasicConstraints(BinStr& text) {
  return done(certText(m_ctx, TAVO_CERT_GetBasicConstraints, text));
}

int JniApiSession::certGetNotBefore(time_t* t) { return done(TAVO_CERT_GetNotBefore(m_ctx, t)); }
int JniApiSession::certGetNotAfter(time_t* t) { return done(TAVO_CERT_GetNotAfter(m_ctx, t)); }

// The certificate is an argument here, unlike in the getters above, and days is filled by the C
// call itself.
int JniApiSession::certGetRemainDays(const BinStr& cert, int* days) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = TAVO_CERT_GetRemainDays(m_ctx, b[0], days);
  return done(rc);
}

int JniApiSession::certGetPubKeyAlg(BinStr& alg, BinStr* spki) {
  char buf[50] = {};
  Bins b;
  // A null spki selects the plain algorithm getter; otherwise one call yields both the algorithm
  // text and the key info in slot 0. Only the plain getter is told the size of buf, so the array
  // must stay big enough for what the other one writes.
  int rc = spki ? TAVO_CERT_GetSubjectPubKeyInfo(m_ctx, buf, b[0]) : TAVO_CERT_GetPubKeyAlg(m_ctx, sizeof buf, buf);
  if (rc == 0) rc = takeText(buf, alg);
  if (rc == 0 && spki) rc = take(b[0], *spki);
  return done(rc);
}

int JniApiSession::certAddCert(const BinStr& cert, BinStr& list) {
  Bins b;
  int rc = in(cert, b[0]);
  // The list is both input and output: slot 1 goes in with the old list and comes back with the
  // new one. If a step before take fails, the caller's list keeps its old contents.
  if (rc == 0) rc = optIn(list, b[1]);
  if (rc == 0) rc = TAVO_CERT_AddCert(m_ctx, b[0], b[1]);
  if (rc == 0) rc = take(b[1], list);
  return done(rc);
}

int JniApiSession::certGetCertCount(const BinStr& list, int* count) {
  Bins b;
  int rc = in(list, b[0]);
  if (rc == 0) rc = TAVO_CERT_GetCertCount(m_ctx, b[0], count);
  return done(rc);
}

int JniApiSession::certGetCert(const BinStr& list, int index, BinStr& cert) {
  Bins b;
  int rc = in(list, b[0]);
  if (rc == 0) rc = TAVO_CERT_GetCert(m_ctx, b[0], index, b[1]);
  if (rc == 0) rc = take(b[1], cert);
  return done(rc);
}

int JniApiSession::certAddTrustedCert(const BinStr& cert) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = TAVO_CERT_AddTrustedCert(m_ctx, b[0]);
  return done(rc);
}

int JniApiSession::certSetVerifyEnv(int range, int revocation, int cache, const BinStr& verifyTime,
                                    const BinStr& ocspUrl) {
  // Only the low eight bits of cache are passed on: 1 stays 1, but 256 would arrive as 0.
  return done(TAVO_CERT_SetVerifyEnv(m_ctx, range, revocation, static_cast<uint8_t>(cache), verifyTime.c_str(),
                                     ocspUrl.c_str()));
}

int JniApiSession::certVerify(const BinStr& cert, int certType, const BinStr& policies, int signOcspReq,
                              const BinStr& confPath, const BinStr& myCert, const BinStr& myKey) {
  // The verdict is the return code alone, as there is no output slot. Slots 1 and 2 hold myCert
  // and myKey, and the C function expects them last, in that order.
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = optIn(myCert, b[1]);
  if (rc == 0) rc = optIn(myKey, b[2]);
  // The C function takes the configuration file before the switch.
  if (rc == 0) rc = TAVO_CERT_Verify(m_ctx, b[0], certType, policies.c_str(), confPath.c_str(), signOcspReq, b[1], b[2]);
  return done(rc);
}

int JniApiSession::certCheckStatByOCSP(const BinStr& cert, const BinStr& signerCert, const BinStr& signerKey,
                                       const BinStr& url, BinStr& out, BinStr& time, int* status) {
  Bins b;
  // signPair receives the address of sign along with slots 1 and 2, so it must run before the C
  // call, which reads all three together.
  int sign = 0;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = signPair(signerCert, signerKey, b[1], b[2], &sign);
  char buf[20];
  // buf has no initialiser, so javaMark has to prepare it before the C call and takeText use it.
  javaMark(buf);
  if (rc == 0) rc = TAVO_CERT_CheckStatByOCSP(m_ctx, b[0], sign, b[1], b[2], url.c_str(), b[3], buf, status);
  if (rc == 0) rc = take(b[3], out);
  if (rc == 0) rc = takeText(buf, time);
  return done(rc);
}

int JniApiSession::certCheckStatByCRL(const BinStr& cert, BinStr& time, int* reason) {
  Bins b;
  int rc = in(cert, b[0]);
  char buf[20];
  javaMark(buf);
  // reason is written by the C function directly, while time is copied from buf only once the call
  // has returned 0.
  if (rc == 0) rc = TAVO_CERT_CheckStatByCRL(m_ctx, b[0], buf, reason);
  if (rc == 0) rc = takeText(buf, time);
  return done(rc);
}
