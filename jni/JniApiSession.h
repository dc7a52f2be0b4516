// One API context for the length of one Java native call, and one method
// per C function the natives call.  A method takes byte strings, hands them
// to the C function as TAVO_BINSTR records or zero-terminated texts, copies
// the results into the caller's byte strings on success (never on failure)
// and, on failure, fills the two error texts through makeError: shortMsg
// with the fixed text of the code, detailMsg with "ErrCode=%d,ErrMsg=%s"
// and the context's own text.  No method touches the Java environment.
//
// Methods return 0 or the failing code (5003 when the texts could not be
// built).  Binary inputs are required (an empty one fails with 1006 before
// the C call) unless a method says they are optional.
#pragma once
#include <cstdint>
#include <ctime>

#include "api/zadadod_ed.h"
#include "base/BinStr.h"

class JniApiSession {
 public:
  // The context on the process-wide work directory, or "." before one was
  // set.  A context that could not be made fails every method with 1001.
  JniApiSession();
  // The given directory when it is not empty.
  explicit JniApiSession(const BinStr& workDir);
  virtual ~JniApiSession();
  JniApiSession(const JniApiSession&) = delete;
  JniApiSession& operator=(const JniApiSession&) = delete;

  int makeError(int code);
  const BinStr& shortMsg() const { return m_shortMsg; }
  const BinStr& detailMsg() const { return m_detailMsg; }

  // ---- API context
  int apiGetInfo(BinStr& info);
  int apiSetOption(int option);
  int apiSetConfFile(const BinStr& path);
  int apiGetVersion(BinStr& version);
  int apiSetCaPubs(const BinStr& caPubs);  // optional input

  // ---- certificates
  int certLoad(const BinStr& cert);
  int certUnload();
  // Loads cert, runs read and unloads the certificate whatever read gave;
  // the first failure is the result (a failing load runs nothing more).
  template <class Read>
  int withLoadedCert(const BinStr& cert, Read read) {
    int rc = certLoad(cert);
    if (rc != 0) return rc;
    rc = read();
    const int unload = certUnload();
    return rc != 0 ? rc : unload;
  }
  int certGetUID(BinStr& text);
  // selector 1: the serial number's bytes; otherwise its text.
  int certGetSerialNum(uint8_t selector, BinStr& out);
  int certGetIssuerName(BinStr& text);
  int certGetSubjectName(BinStr& text);
  int certGetValidity(BinStr& text);
  int certGetKeyUsage(BinStr& text);
  int certGetCertPolicyID(BinStr& text);
  int certGetBasicConstraints(BinStr& text);
  int certGetNotBefore(time_t* t);
  int certGetNotAfter(time_t* t);
  // *days: the threshold in, the days left out.
  int certGetRemainDays(const BinStr& cert, int* days);
  // spki null: the algorithm name alone.
  int certGetPubKeyAlg(BinStr& alg, BinStr* spki);
  // list: optional input, replaced by the grown list.
  int certAddCert(const BinStr& cert, BinStr& list);
  int certGetCertCount(const BinStr& list, int* count);
  int certGetCert(const BinStr& list, int index, BinStr& cert);
  int certAddTrustedCert(const BinStr& cert);
  int certSetVerifyEnv(int range, int revocation, int cache, const BinStr& verifyTime, const BinStr& ocspUrl);
  // myCert and myKey are optional inputs.
  int certVerify(const BinStr& cert, int certType, const BinStr& policies, int signOcspReq, const BinStr& confPath,
                 const BinStr& myCert, const BinStr& myKey);
  int certCheckStatByOCSP(const BinStr& cert, const BinStr& signerCert, const BinStr& signerKey, const BinStr& url,
                          BinStr& out, BinStr& time, int* status);
  // time: the raw revocation time (empty when not listed); *reason -1 when
  // not listed.
  int certCheckStatByCRL(const BinStr& cert, BinStr& time, int* reason);

  // ---- CMS signing (hash 0 keeps the context's signing hash)
  int cmsMakeSignedData(const BinStr& cert, const BinStr& key, const BinStr& data, const BinStr& signTime, int hash,
                        BinStr& out);
  int cmsMakeSignedDataWithAddSigner(const BinStr& cert, const BinStr& key, const BinStr& signedData,
                                     const BinStr& signTime, int hash, BinStr& out);
  int cmsProcessSignedData(const BinStr& signedData, BinStr& data, BinStr& signerCert, BinStr& signTime);
  // data: the detached content when not empty; otherwise it receives the
  // embedded content.
  int cmsProcessSignedData2(const BinStr& signedData, BinStr& data, int* signerCount);
  int cmsGetSigner(int index, BinStr& cert, BinStr& signTime);
  int cmsGetSigner2(int index, BinStr& cert, time_t* signTime);
  // No CA certificates (1526) is success with an empty result.
  int cmsGetSignerCaPubs(BinStr& caPubs);
  int cmsGetTBTData(int index, BinStr& out);
  // No token (1525) is success with an empty result.
  int cmsGetTimeStampToken(int index, BinStr& token);
  int cmsSetTimeStampToken(const BinStr& signedData, int index, const BinStr& token, BinStr& out);

  // ---- Base64
  int base64Encode(const BinStr& in, BinStr& out);
  int base64Decode(const BinStr& in, BinStr& out);

  // ---- directory
  int ldapGetDataByURL(int dataType, const BinStr& url, BinStr& out);
  int ldapGetDataByCN(const BinStr& ip, int port, const BinStr& cn, int dataType, BinStr& dn, BinStr& data);
  int ldapGetAnyDataByURL(const BinStr& attribute, const BinStr& url, BinStr& out);
  int ldapGetCRLByCert(const BinStr& cert, BinStr& out);
  int ldapGetCertPath(const BinStr& cert, const BinStr& confPath, BinStr& out);

  // ---- standalone OCSP (the library answers 1007)
  int ocspMakeOCSPReq2(const BinStr& cert, const BinStr& signerCert, const BinStr& signerKey, BinStr& req,
                       BinStr& second);
  int ocspSendAndRecv(const BinStr& url, const BinStr& a, const BinStr& b, BinStr& out);
  int ocspProcessResMsg(const BinStr& a, const BinStr& b, BinStr& out, BinStr& text, int x);
  int ocspVerifyResMsg(const BinStr& a, const BinStr& b, int x, BinStr& out);
  // The 20-byte status buffer goes to the library holding "java".
  int ocspGetCertStatus(int a, int b, BinStr& status, int* c);

  // ---- validation server, identity verification and challenge-response
  int certVerifyByZIZ(const BinStr& confPath, const BinStr& cert, const BinStr& myCert);
  int vidGetRandomFromPriKey(const BinStr& key, BinStr& random);
  int vidVerify(const BinStr& cert, const BinStr& random, const BinStr& idn);
  // random is an optional input.
  int vidVerifyByZIZ(const BinStr& confPath, const BinStr& cert, const BinStr& random, const BinStr& idn,
                     const BinStr& myCert);
  int sigeaMakeChallenge(BinStr& challenge);
  int sigeaMakeResponse(const BinStr& challenge, const BinStr& cert, const BinStr& key, BinStr& response);
  int sigeaVerifyResponse(const BinStr& response, const BinStr& challenge, BinStr& cert);

  // ---- private and public keys
  int prikeyEncrypt(int alg, const BinStr& password, const BinStr& key, BinStr& out);
  int prikeyDecrypt(const BinStr& password, const BinStr& encKey, BinStr& out);
  int prikeyChangePasswd(const BinStr& oldPassword, const BinStr& newPassword, const BinStr& encKey, BinStr& out);
  int prikeyCheckKeyPair(const BinStr& cert, const BinStr& key);
  int prikeyGetKeyInfo(const BinStr& key, BinStr& alg, BinStr& size);
  int pubkeyGetKeyInfo(const BinStr& key, BinStr& alg, BinStr& size);

  // ---- cryptography (selector 1: the function whose name ends in 2)
  int cryptGenRandom(int length, BinStr& out);
  int cryptGenKeyAndIV(int symAlg);
  int cryptSetKeyAndIV(int symAlg, const BinStr& key, const BinStr& iv);
  int cryptGetKeyAndIV(int* symAlg, BinStr& key, BinStr& iv);
  int cryptEncrypt(const BinStr& in, BinStr& out);
  int cryptDecrypt(const BinStr& in, BinStr& out);
  int cryptEncrypt_File(const BinStr& inPath, const BinStr& outPath);
  int cryptDecrypt_File(const BinStr& inPath, const BinStr& outPath);
  // cert is an optional input.
  int cryptSign(uint8_t selector, const BinStr& cert, const BinStr& key, int hash, const BinStr& data, BinStr& out);
  int cryptVerify(uint8_t selector, const BinStr& cert, int hash, const BinStr& data, const BinStr& signature);
  int cryptAsymEncrypt(int keyType, uint8_t selector, const BinStr& key, const BinStr& in, BinStr& out);
  int cryptAsymDecrypt(int keyType, uint8_t selector, const BinStr& key, const BinStr& in, BinStr& out);
  // The option word (0x2: RSAES-OAEP), then one of the two above.
  int cryptAsymWithOption(bool encrypt, int option, int keyType, uint8_t selector, const BinStr& key,
                          const BinStr& in, BinStr& out);
  int cryptHash(int hash, const BinStr& data, BinStr& out);
  int cryptGenMAC(int macAlg, const BinStr& secretKey, const BinStr& data, BinStr& out);
  int cryptVerifyMAC(int macAlg, const BinStr& secretKey, const BinStr& data, const BinStr& mac);

  // ---- PEM
  int pemEncode(int type, const BinStr& in, BinStr& out);
  int pemDecode(const BinStr& in, BinStr& out);

  // ---- external storage (place: the file path for medium 1, the PIN for
  // medium 2)
  int storageLoad(const BinStr& modulePath);
  int storageUnload();
  int storageReadCert(int medium, const BinStr& place, int dataType, BinStr& out);
  int storageReadPriKey(int medium, const BinStr& place, const BinStr& password, int dataType, BinStr& out);
  int storageWriteCert(int medium, const BinStr& place, int dataType, const BinStr& cert);
  int storageWritePriKey(int medium, const BinStr& place, const BinStr& password, int dataType, int symAlg,
                         const BinStr& key);
  int storageDeleteCert(int medium, const BinStr& place, int dataType);
  int storageDeletePriKey(int medium, const BinStr& place, const BinStr& password, int dataType);
  int storageReadFile(const BinStr& path, BinStr& out);
  int storageWriteFile(const BinStr& path, const BinStr& data);

  // ---- CMS enveloping (the session key stays in the context)
  int cmsMakeEnvelopedData(const BinStr& cert, const BinStr& data, int symAlg, BinStr& out);
  int cmsMakeEnvelopedDataWithMultiRecipients(const BinStr& certList, const BinStr& data, int symAlg, BinStr& out);
  int cmsProcessEnvelopedData(const BinStr& cert, const BinStr& key, const BinStr& envData, BinStr& data);
  int cmsMakeSignedAndEnvData(const BinStr& cert, const BinStr& key, const BinStr& recCert, const BinStr& data,
                              int symAlg, int hash, BinStr& out);
  int cmsProcessSignedAndEnvData(const BinStr& cert, const BinStr& key, const BinStr& sedData, BinStr& data,
                                 BinStr& signerCert);
  // Under the session key set before on the same context.
  int cmsMakeEncryptedData(const BinStr& data, BinStr& out);
  int cmsProcessEncryptedData(const BinStr& key, const BinStr& encData, BinStr& data);

  // ---- time-stamping (the request a response answers is kept in the
  // context, so a response is accepted only in the call that asked)
  // sign not 0: a signed request; cert and key are optional inputs.
  int tspMakeReqMsg(const BinStr& data, int hash, const BinStr& policy, int sign, const BinStr& cert,
                    const BinStr& key, BinStr& out);
  int tspSendAndRecv(const BinStr& host, int port, const BinStr& reqMsg, BinStr& resMsg);
  // A response whose status is no grant (1607) gives its free text.
  int tspVerifyResMsg2(const BinStr& resMsg, BinStr& tsaCert, BinStr& token, int* status, BinStr& freeText);
  int tspVerifyToken(const BinStr& token, const BinStr& doc);
  // The eight texts: cn, dn, policy, hashAlg, hashValue, serialNum, genTime, nonce.
  int tspGetTokenInfo(const BinStr& token, BinStr (&texts)[8]);
  int tspGetTokenInfo2(const BinStr& token, BinStr& tsaCert, BinStr& policy, BinStr& hashAlg, BinStr& hashValue,
                       BinStr& serialNum, time_t* genTime, int* fraction, BinStr& nonce);

  // ---- WAP messages
  int wcmsMakeSignedContent(const BinStr& cert, const BinStr& key, const BinStr& data, const BinStr& signTime,
                            BinStr& out);
  int wcmsProcessSignedContent(const BinStr& signedContent, BinStr& data, BinStr& signerCert, BinStr& signTime);
  int wcmsProcessSignedContent2(const BinStr& signedContent, BinStr& data, BinStr& signerCert, time_t* signTime);
  int wcmsMakeWapEnvelopedData(const BinStr& recCert, const BinStr& data, int symAlg, BinStr& out);
  int wcmsProcessWapEnvelopedData(const BinStr& cert, const BinStr& key, const BinStr& wapEnvData, BinStr& data);

  // ---- CMS over files
  // noContent: the detached form (the content stays in its own file).
  int cmsMakeSignedData_File(const BinStr& cert, const BinStr& key, const BinStr& dataPath, const BinStr& signTime,
                             int hash, const BinStr& signedDataPath, uint8_t noContent);
  int cmsProcessSignedData_File2(const BinStr& signedDataPath, const BinStr& dataPath, BinStr& signerCert,
                                 time_t* signTime, uint8_t noContent);
  // contentPath not empty: the ciphertext goes to a file of its own.
  int cmsMakeEnvelopedData_File(const BinStr& cert, const BinStr& dataPath, int symAlg, const BinStr& envPath,
                                const BinStr& contentPath);
  int cmsProcessEnvelopedData_File(const BinStr& cert, const BinStr& key, const BinStr& envPath,
                                   const BinStr& contentPath, const BinStr& dataPath);

 private:
  int done(int rc) { return rc == 0 ? 0 : makeError(rc); }
  int setHash(int hash);

  TAVO_CTX* m_ctx = nullptr;
  BinStr m_shortMsg;
  BinStr m_detailMsg;
};
