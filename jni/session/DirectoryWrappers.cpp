// The session's wrappers of the directory (LDAP) and standalone OCSP families.
#include "jni/JniApiSession.h"
#include "jni/session/Marshal.h"

using namespace zd::jni::marshal;

// ---- directory

int JniApiSession::ldapGetDataByURL(int dataType, const BinStr& url, BinStr& out) {
  Bins b;
  // The URL goes straight to the C function as a C string, so only the result needs a slot.
  int rc = TAVO_LDAP_GetDataByURL(m_ctx, dataType, url.c_str(), b[0]);
  if (rc == 0) rc = take(b[0], out);
  return done(rc);
}

int JniApiSession::ldapGetDataByCN(const BinStr& ip, int port, const BinStr& cn, int dataType, BinStr& dn,
                                   BinStr& data) {
  Bins b;
  char buf[1024] = {};
  int rc = TAVO_LDAP_GetDataByCN(m_ctx, ip.c_str(), port, cn.c_str(), dataType, buf, b[0]);
  // The DN comes back as text in buf and the entry's data in slot 0. The DN is copied first, so a
  // failure while copying the data leaves dn already replaced.
  if (rc == 0) rc = takeText(buf, dn);
  if (rc == 0) rc = take(b[0], data);
  return done(rc);
}

int JniApiSession::ldapGetAnyDataByURL(const BinStr& attribute, const BinStr& url, BinStr& out) {
  Bins b;
  int rc = TAVO_LDAP_GetAnyDataByURL(m_ctx, attribute.c_str(), url.c_str(), b[0]);
  if (rc == 0) rc = take(b[0], out);
  return done(rc);
}

int JniApiSession::ldapGetCRLByCert(const BinStr& cert, BinStr& out) {
  Bins b;
  int rc = in(cert, b[0]);
  // The certificate is the only search input; no URL or server address is passed along with it.
  if (rc == 0) rc = TAVO_LDAP_GetCRLByCert(m_ctx, b[0], b[1]);
  if (rc == 0) rc = take(b[1], out);
  return done(rc);
}

int JniApiSession::ldapGetCertPath(const BinStr& cert, const BinStr& confPath, BinStr& out) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = TAVO_LDAP_GetCertPath(m_ctx, b[0], confPath.c_str(), b[1]);
  if (rc == 0) rc = take(b[1], out);
  return done(rc);
}

// ---- standalone OCSP

int JniApiSession::ocspMakeOCSPReq2(const BinStr& cert, const BinStr& signerCert, const BinStr& signerKey,
                                    BinStr& req, BinStr& second) {
  Bins b;
  // sign starts at 0 and signPair gets its address. The C call takes the flag ahead of the
  // signer's slots 1 and 2, so the pair must be handled first.
  int sign = 0;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = signPair(signerCert, signerKey, b[1], b[2], &sign);
  if (rc == 0) rc = TAVO_OCSP_MakeOCSPReq2(m_ctx, b[0], sign, b[1], b[2], b[3], b[4]);
  if (rc == 0) rc = take(b[3], req);
  // The request yields two separate results, from slots 3 and 4. Both are valid only when the
  // method returns 0.
  if (rc == 0) rc = take(b[4], second);
  return done(rc);
}

int JniApiSession::ocspSendAndRecv(const BinStr& url, const BinStr& a, const BinStr& b_, BinStr& out) {
  // Both inputs must be accepted before the C function is called, so an input failure means that
  // it never runs.
  Bins b;
  int rc = in(a, b[0]);
  if (rc == 0) rc = in(b_, b[1]);
  if (rc == 0) rc = TAVO_OCSP_SendAndRecv(m_ctx, url.c_str(), b[0], b[1], b[2]);
  if (rc == 0) rc = take(b[2], out);
  return done(rc);
}

int JniApiSession::ocspProcessResMsg(const BinStr& a, const BinStr& b_, BinStr& out, BinStr& text, int x) {
  Bins b;
  // Twenty bytes leave room for 19 characters and the terminator. The C function is not told this
  // size, so the array must not be made smaller without checking what it writes.
  char buf[20] = {};
  int rc = in(a, b[0]);
  if (rc == 0) rc = in(b_, b[1]);
  if (rc == 0) rc = TAVO_OCSP_ProcessResMsg(m_ctx, b[0], b[1], b[2], buf, x);
  if (rc == 0) rc = take(b[2], out);
  if (rc == 0) rc = takeText(buf, text);
  return done(rc);
}

int JniApiSession::ocspVerifyResMsg(const BinStr& a, const BinStr& b_, int x, BinStr& out) {
  Bins b;
  int rc = in(a, b[0]);
  if (rc == 0) rc = in(b_, b[1]);
  // x stands before the output slot here, but comes last in ocspProcessResMsg; the two argument
  // lists are not interchangeable.
  if (rc == 0) rc = TAVO_OCSP_VerifyResMsg(m_ctx, b[0], b[1], x, b[2]);
  if (rc == 0) rc = take(b[2], out);
  return done(rc);
}

int JniApiSession::ocspGetCertStatus(int a, int b, BinStr& status, int* c) {
  char buf[20];
  // Runs before the C call because buf starts uninitialised. The integer result goes directly to
  // the caller's c.
  javaMark(buf);
  int rc = TAVO_OCSP_GetCertStatus(m_ctx, a, b, buf, c);
  if (rc == 0) rc = takeText(buf, status);
  return done(rc);
}
