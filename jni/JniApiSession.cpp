#include "jni/JniApiSession.h"

#include <cstring>

#include "api/ErrorTable.h"
#include "jni/JniFrame.h"
#include "jni/session/Marshal.h"

using namespace zd::jni::marshal;


JniApiSession::JniApiSession() { TAVO_API_Init(&m_ctx, zd::jni::workDirOrDot().c_str()); }

JniApiSession::JniApiSession(const BinStr& workDir) {
  TAVO_API_Init(&m_ctx, workDir.isEmpty() ? zd::jni::workDirOrDot().c_str() : workDir.c_str());
}

JniApiSession::~JniApiSession() { TAVO_API_Finish(&m_ctx); }

int JniApiSession::makeError(int code) {
  char text[2048] = {};
  const int rc = TAVO_API_GetErrInfo(m_ctx, sizeof text, text);
  // A text longer than the buffer comes cut to its size: its head, which
  // names the export, is worth more than no text.
  const char* detail = (rc == 0 || rc == 1004) ? text : "NO ERROR MESSAGE !";
  m_shortMsg = GetErrMsgOfCode(code);
  const int f = m_detailMsg.format("ErrCode=%d,ErrMsg=%s", code, detail);
  if (m_shortMsg.getStatus() != BinStr::kOk || f != BinStr::kOk) return zd::jni::kNoMemory;
  return code;
}

int JniApiSession::setHash(int hash) { return hash == 0 ? 0 : TAVO_API_SetHashAlgo(m_ctx, hash); }

// ---- API context

int JniApiSession::apiGetInfo(BinStr& info) {
  char buf[2048] = {};
  int rc = TAVO_API_GetInfo(m_ctx, sizeof buf, buf);
  if (rc == 0) rc = takeText(buf, info);
  return done(rc);
}

int JniApiSession::apiSetOption(int option) { return done(TAVO_API_SetOption(m_ctx, option)); }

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

// ---- certificates

int JniApiSession::certLoad(const BinStr& cert) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = TAVO_CERT_Load(m_ctx, b[0]);
  return done(rc);
}

int JniApiSession::certUnload() { return done(TAVO_CERT_Unload(m_ctx)); }

namespace {

using TextGetter = int (*)(TAVO_CTX*, int, char*);

int certText(TAVO_CTX* ctx, TextGetter get, BinStr& text) {
  char buf[1024] = {};
  int rc = get(ctx, sizeof buf, buf);
  if (rc == 0) rc = takeText(buf, text);
  return rc;
}

}  // namespace

int JniApiSession::certGetUID(BinStr& text) { return done(certText(m_ctx, TAVO_CERT_GetUID, text)); }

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

int JniApiSession::certGetRemainDays(const BinStr& cert, int* days) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = TAVO_CERT_GetRemainDays(m_ctx, b[0], days);
  return done(rc);
}

int JniApiSession::certGetPubKeyAlg(BinStr& alg, BinStr* spki) {
  char buf[50] = {};
  Bins b;
  int rc = spki ? TAVO_CERT_GetSubjectPubKeyInfo(m_ctx, buf, b[0]) : TAVO_CERT_GetPubKeyAlg(m_ctx, sizeof buf, buf);
  if (rc == 0) rc = takeText(buf, alg);
  if (rc == 0 && spki) rc = take(b[0], *spki);
  return done(rc);
}

int JniApiSession::certAddCert(const BinStr& cert, BinStr& list) {
  Bins b;
  int rc = in(cert, b[0]);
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
  return done(TAVO_CERT_SetVerifyEnv(m_ctx, range, revocation, static_cast<uint8_t>(cache), verifyTime.c_str(),
                                     ocspUrl.c_str()));
}

int JniApiSession::certVerify(const BinStr& cert, int certType, const BinStr& policies, int signOcspReq,
                              const BinStr& confPath, const BinStr& myCert, const BinStr& myKey) {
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
  int sign = 0;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = signPair(signerCert, signerKey, b[1], b[2], &sign);
  char buf[20];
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
  if (rc == 0) rc = TAVO_CERT_CheckStatByCRL(m_ctx, b[0], buf, reason);
  if (rc == 0) rc = takeText(buf, time);
  return done(rc);
}

// ---- CMS signing

int JniApiSession::cmsMakeSignedData(const BinStr& cert, const BinStr& key, const BinStr& data,
                                     const BinStr& signTime, int hash, BinStr& out) {
  Bins b;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = in(key, b[1]);
  if (rc == 0) rc = in(data, b[2]);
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
  if (rc == 0) rc = takeText(buf, signTime);
  if (rc == 0) rc = take(b[1], data);
  if (rc == 0) rc = take(b[2], signerCert);
  return done(rc);
}

int JniApiSession::cmsProcessSignedData2(const BinStr& signedData, BinStr& data, int* signerCount) {
  Bins b;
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
  int rc = TAVO_CMS_GetSigner(m_ctx, index, b[0], buf);
  if (rc == 0) rc = take(b[0], cert);
  if (rc == 0) rc = takeText(buf, signTime);
  return done(rc);
}

int JniApiSession::cmsGetSigner2(int index, BinStr& cert, time_t* signTime) {
  Bins b;
  int rc = TAVO_CMS_GetSigner2(m_ctx, index, b[0], signTime);
  if (rc == 0) rc = take(b[0], cert);
  return done(rc);
}

int JniApiSession::cmsGetSignerCaPubs(BinStr& caPubs) {
  Bins b;
  int rc = TAVO_CMS_GetSignerCaPubs(m_ctx, b[0]);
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
  if (rc == 0 || rc == 1525) rc = take(b[0], token);
  return done(rc);
}

int JniApiSession::cmsSetTimeStampToken(const BinStr& signedData, int index, const BinStr& token, BinStr& out) {
  Bins b;
  int rc = in(signedData, b[0]);
  if (rc == 0) rc = in(token, b[1]);
  if (rc == 0) rc = TAVO_CMS_SetTimeStampToken(m_ctx, b[0], index, b[1], b[2]);
  if (rc == 0) rc = take(b[2], out);
  return done(rc);
}

// ---- Base64

int JniApiSession::base64Encode(const BinStr& in_, BinStr& out) {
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

// ---- directory

int JniApiSession::ldapGetDataByURL(int dataType, const BinStr& url, BinStr& out) {
  Bins b;
  int rc = TAVO_LDAP_GetDataByURL(m_ctx, dataType, url.c_str(), b[0]);
  if (rc == 0) rc = take(b[0], out);
  return done(rc);
}

int JniApiSession::ldapGetDataByCN(const BinStr& ip, int port, const BinStr& cn, int dataType, BinStr& dn,
                                   BinStr& data) {
  Bins b;
  char buf[1024] = {};
  int rc = TAVO_LDAP_GetDataByCN(m_ctx, ip.c_str(), port, cn.c_str(), dataType, buf, b[0]);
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
  int sign = 0;
  int rc = in(cert, b[0]);
  if (rc == 0) rc = signPair(signerCert, signerKey, b[1], b[2], &sign);
  if (rc == 0) rc = TAVO_OCSP_MakeOCSPReq2(m_ctx, b[0], sign, b[1], b[2], b[3], b[4]);
  if (rc == 0) rc = take(b[3], req);
  if (rc == 0) rc = take(b[4], second);
  return done(rc);
}

int JniApiSession::ocspSendAndRecv(const BinStr& url, const BinStr& a, const BinStr& b_, BinStr& out) {
  Bins b;
  int rc = in(a, b[0]);
  if (rc == 0) rc = in(b_, b[1]);
  if (rc == 0) rc = TAVO_OCSP_SendAndRecv(m_ctx, url.c_str(), b[0], b[1], b[2]);
  if (rc == 0) rc = take(b[2], out);
  return done(rc);
}

int JniApiSession::ocspProcessResMsg(const BinStr& a, const BinStr& b_, BinStr& out, BinStr& text, int x) {
  Bins b;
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
  if (rc == 0) rc = TAVO_OCSP_VerifyResMsg(m_ctx, b[0], b[1], x, b[2]);
  if (rc == 0) rc = take(b[2], out);
  return done(rc);
}
