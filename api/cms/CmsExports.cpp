// The CMS signing exports: SignedData made in memory in one or two steps,
// a signer added to a message, verification with the signer records it
// leaves in the context, and time-stamp tokens attached to or read from a
// signer.
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "api/ApiContext.h"
#include "api/cms/Signer.h"
#include "api/cms/SignerRecords.h"
#include "platform/platform.h"
#include "src/ASN1Pkix/signeddata/PSignedData.h"
#include "src/ASN1Pkix/signeddata/PSignedDataProcess.h"
#include "src/QKProcess/list/PPlainText.h"

using namespace zd::api;

namespace {

const char* const kBadSignedData = "잘못된 서명 메시지(SignedData)입니다.";
const char* const kNotSignedData = "서명 메시지(SignedData)가 아닙니다.";
const char* const kMakeFailed = "서명 메시지(SignedData)를 구성하는데 실패하였습니다.";
const char* const kSignerCertText = "서명자의 인증서(pCert)를 지정해 주세요.";
const char* const kPriKeyText = "서명자의 개인키(pPriKey)를 지정해 주세요.";
const char* const kSignedDataText = "서명 메시지(pSignedData)를 지정해 주세요.";
constexpr unsigned kOptContentInfo = 0x200;
// PSignedData::setOption: the PKCS#7 form of SignedData.
constexpr uint8_t kPkcs7Form = PSignedData::kPkcs7;

// One-step signing after the argument tests: a new message over content,
// or one more signer on a message (whose embedded content is signed).
struct Road {
  const char* fn;
  bool addSigner;
  const char* outName;
};

int signOneStep(TAVO_CTX* ctx, const Road& road, const TAVO_BINSTR* pCert, const TAVO_BINSTR* pPriKey,
                const TAVO_BINSTR* input, const char* pszSignTime, TAVO_BINSTR* out) {
  const char* fn = road.fn;
  const BinStr cert = fromBin(pCert);
  int rc = apiCheckCertUsage(ctx, fn, 1, cert);
  if (rc == 0) rc = apiCheckKeyPair(ctx, fn, cert, viewBin(pPriKey));
  if (rc != 0) return rc;
  PSignedData sd;
  sd.setOption(kPkcs7Form);
  if (ctx->nOptions & kOptContentInfo) sd.setOption(PSignedData::kContentInfo);
  time_t t = 0;
  if (road.addSigner) {
    rc = sd.setSignedData(fromBin(input), nullptr);
    if (rc == PSignedData::kNotSignedData) return fail(ctx, 1512, fn, kNotSignedData);
    if (rc != 0) return failLib(ctx, 1500, fn, kBadSignedData, sd.getErrorMessage().c_str());
    rc = apiSigningTime(ctx, fn, pszSignTime, &t);
    if (rc != 0) return rc;
    rc = apiAddSignerCaCerts(ctx, fn, sd, cert);
    if (rc != 0) return rc;
  } else {
    rc = apiAddSignerCaCerts(ctx, fn, sd, cert);
    if (rc != 0) return rc;
    // The content is read only during the call: viewed where it lies, unless
    // the output record is the input's own (then the output replaces it).
    if (sd.setContent(input == out ? fromBin(input) : viewBin(input), nullptr) != 0) {
      return failLib(ctx, 1501, fn, kMakeFailed, sd.getErrorMessage().c_str());
    }
    rc = apiSigningTime(ctx, fn, pszSignTime, &t);
    if (rc != 0) return rc;
  }
  sd.setSigningTime(&t);
  rc = apiAddSigner(ctx, fn, sd, cert, fromBin(pPriKey));
  if (rc != 0) return rc;
  BinStr message;
  if (sd.makeSignedData(message) != 0) return failLib(ctx, 1501, fn, kMakeFailed, sd.getErrorMessage().c_str());
  return setOut(ctx, fn, road.outName, std::move(message), out);
}

// Parses and verifies a message for the processing exports.
int parseVerified(TAVO_CTX* ctx, const char* fn, PSignedDataProcess& process, const TAVO_BINSTR* pSignedData,
                  const TAVO_BINSTR* pData, const TAVO_BINSTR* pSignerCert) {
  // Both inputs are read only during the call and viewed where they lie;
  // where an output record is the message's own, it is copied first, since
  // filling that output releases the caller's bytes.
  const bool aliased = pSignedData == pData || pSignedData == pSignerCert;
  if (!isEmpty(pData)) process.setContent(fromBin(pData));
  const BinStr message = aliased ? fromBin(pSignedData) : viewBin(pSignedData);
  const int rc = process.parseSignedData(message, true);
  if (rc == PSignedDataProcess::kNotSignedData) return fail(ctx, 1512, fn, kNotSignedData);
  // A digest or signature that does not verify: the notice names the signer.
  if (rc == PSignedDataProcess::kNotVerified) return failLib(ctx, 1500, fn, kBadSignedData, process.getNotice().c_str());
  if (rc != 0) return failLib(ctx, 1500, fn, kBadSignedData, process.getErrorMessage().c_str());
  return 0;
}

// The stored records and record `index` of them, or the reader's failure
// stored.  checkIndex: the index is tested against the number of records
// first (1205), as the certificate readers do.
struct Record {
  PPlainText list;
  PPlainText record;
};

int readRecord(TAVO_CTX* ctx, const char* fn, int index, bool checkIndex, Record& r) {
  if (!ctx->pSignerInfos) return fail(ctx, 1506, fn, "");
  if (r.list.fromASN1Object(*ctx->pSignerInfos) != 0) {
    return failLib(ctx, 1518, fn, "서명자 정보(pApiCtx->pSignerInfos)가 잘못되었습니다.", r.list.getErrorMessage().c_str());
  }
  if (checkIndex && index >= r.list.getCount()) {
    return failf(ctx, 1205, fn, "인증서 목록에는 %d개의 인증서를 포함하고 있으므로 %d번째(0-base) 인증서는 획득할 수 없습니다.",
                 r.list.getCount(), index);
  }
  const BinStr der(r.list.get(index));
  const BinStr* trail = &r.list.getErrorMessage();
  bool ok = r.list.getStatus() == 0;
  if (ok) {
    ok = r.record.fromASN1Object(der) == 0;
    trail = &r.record.getErrorMessage();
  }
  if (!ok) {
    const BinStr inner = zd::format("<radavude> %s", trail->c_str());
    return failf(ctx, 1206, fn, "수신자의 인증서 목록 중 %d 번째 인증서 오류 : %s", index, inner.c_str());
  }
  return 0;
}

// Item `item` of a record; absent items (a record of another signer than
// 0 has no item 5) read as empty.
BinStr itemOf(PPlainText& record, int item) {
  if (item >= record.getCount()) return BinStr();
  return record.get(item);
}

// Items 0 and 1 (and 2) of a record for both GetSigner exports.
int apiGetSigner(TAVO_CTX* ctx, const char* fn, int nIndex, TAVO_BINSTR* pSignerCert, char* timeText,
                 time_t* seconds) {
  Record r;
  int rc = readRecord(ctx, fn, nIndex, true, r);
  if (rc != 0) return rc;
  const BinStr cert = itemOf(r.record, 0);
  const BinStr text = itemOf(r.record, 1);
  const BinStr secs = itemOf(r.record, 2);
  rc = setOut(ctx, fn, "cert", cert, pSignerCert);
  if (rc != 0) return rc;
  // Item 1 is 14 digits or empty: the documented 15 bytes bound it.
  if (timeText) copyCut(timeText, 15, text);
  if (seconds) *seconds = static_cast<time_t>(std::strtoll(secs.c_str(), nullptr, 10));
  return 0;
}

// One item of a record into a caller's buffer: GetTBTData, GetTimeStampToken
// and GetSignerCaPubs.
int readItem(TAVO_CTX* ctx, const char* fn, int index, int item, const char* emptyText, const char* outName,
             TAVO_BINSTR* out) {
  Record r;
  int rc = readRecord(ctx, fn, index, false, r);
  if (rc != 0) return rc;
  const BinStr value = itemOf(r.record, item);
  if (value.isEmpty() && emptyText) return fail(ctx, item == 4 ? 1525 : 1526, fn, emptyText);
  return setOut(ctx, fn, outName, value, out);
}

}  // namespace

ZD_EXPORT int TAVO_CMS_MakeSignedData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                      TAVO_BINSTR* pTBSData, const char* pszSignTime, TAVO_BINSTR* pSignedData) {
  const char* fn = "TAVO_CMS_MakeSignedData";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, kSignerCertText);
  if (isEmpty(pPriKey)) return badArg(ctx, fn, kPriKeyText);
  if (isEmpty(pTBSData)) return badArg(ctx, fn, "서명할 데이터(pTBSData)를 지정해 주세요.");
  if (!pSignedData) return nullPointer(ctx, fn, "pSignedData");
  return signOneStep(ctx, {fn, false, "signedData"}, pCert, pPriKey, pTBSData, pszSignTime, pSignedData);
}

ZD_EXPORT int TAVO_CMS_MakeSignedDataWithAddSigner(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                                   TAVO_BINSTR* pSignedDataIn, const char* pszSignTime,
                                                   TAVO_BINSTR* pSignedDataOut) {
  const char* fn = "TAVO_CMS_MakeSignedDataWithAddSigner";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, kSignerCertText);
  if (isEmpty(pPriKey)) return badArg(ctx, fn, kPriKeyText);
  if (isEmpty(pSignedDataIn)) return badArg(ctx, fn, "서명을 추가할 서명 메시지(pSignedDataIn)를 지정해 주세요.");
  if (!pSignedDataOut) return nullPointer(ctx, fn, "pSignedDataOut");
  return signOneStep(ctx, {fn, true, "signedDataOut"}, pCert, pPriKey, pSignedDataIn, pszSignTime, pSignedDataOut);
}

ZD_EXPORT int TAVO_CMS_ProcessSignedData(TAVO_CTX* ctx, TAVO_BINSTR* pSignedData, TAVO_BINSTR* pData,
                                         TAVO_BINSTR* pSignerCert, char* pszSignTime) {
  const char* fn = "TAVO_CMS_ProcessSignedData";
  TAVO_ENTER(ctx);
  if (isEmpty(pSignedData)) return badArg(ctx, fn, kSignedDataText);
  if (!pData) return nullPointer(ctx, fn, "pData");
  if (!pSignerCert) return nullPointer(ctx, fn, "pSignerCert");
  PSignedDataProcess process;
  int rc = parseVerified(ctx, fn, process, pSignedData, pData, pSignerCert);
  if (rc != 0) return rc;
  return apiSetSignerInfos(ctx, fn, process, pData, pSignerCert, pszSignTime);
}

ZD_EXPORT int TAVO_CMS_ProcessSignedData2(TAVO_CTX* ctx, TAVO_BINSTR* pSignedData, TAVO_BINSTR* pData,
                                          int* pSignerCnt) {
  const char* fn = "TAVO_CMS_ProcessSignedData2";
  TAVO_ENTER(ctx);
  if (isEmpty(pSignedData)) return badArg(ctx, fn, kSignedDataText);
  if (!pData) return nullPointer(ctx, fn, "pData");
  if (!pSignerCnt) return nullPointer(ctx, fn, "pSignerCnt");
  PSignedDataProcess process;
  int rc = parseVerified(ctx, fn, process, pSignedData, pData, nullptr);
  if (rc != 0) return rc;
  // The number of records the readers will find.
  *pSignerCnt = apiSignerRecordCount(process);
  return apiSetSignerInfos(ctx, fn, process, pData, nullptr, nullptr);
}

ZD_EXPORT int TAVO_CMS_GetSigner(TAVO_CTX* ctx, int nIndex, TAVO_BINSTR* pSignerCert, char* pszSignTime) {
  const char* fn = "TAVO_CMS_GetSigner";
  TAVO_ENTER(ctx);
  if (!pSignerCert) return nullPointer(ctx, fn, "pSignerCert");
  if (!pszSignTime) return nullPointer(ctx, fn, "pszSignTime");
  return apiGetSigner(ctx, fn, nIndex, pSignerCert, pszSignTime, nullptr);
}

ZD_EXPORT int TAVO_CMS_GetSigner2(TAVO_CTX* ctx, int nIndex, TAVO_BINSTR* pSignerCert, time_t* pSignTime) {
  const char* fn = "TAVO_CMS_GetSigner2";
  TAVO_ENTER(ctx);
  if (!pSignerCert) return nullPointer(ctx, fn, "pSignerCert");
  return apiGetSigner(ctx, fn, nIndex, pSignerCert, nullptr, pSignTime);
}

ZD_EXPORT int TAVO_CMS_GetSignerCaPubs(TAVO_CTX* ctx, TAVO_BINSTR* pCaPubs) {
  const char* fn = "TAVO_CMS_GetSignerCaPubs";
  TAVO_ENTER(ctx);
  if (!pCaPubs) return nullPointer(ctx, fn, "pCaPubs");
  return readItem(ctx, fn, 0, 5, "서명자의 상위 인증서 목록(CaPubs) 정보가 없습니다.", "capubs", pCaPubs);
}

ZD_EXPORT int TAVO_CMS_GetTBTData(TAVO_CTX* ctx, int nIndex, TAVO_BINSTR* pTBTData) {
  const char* fn = "TAVO_CMS_GetTBTData";
  TAVO_ENTER(ctx);
  if (!pTBTData) return nullPointer(ctx, fn, "pTBTData");
  return readItem(ctx, fn, nIndex, 3, nullptr, "tBTData", pTBTData);
}

ZD_EXPORT int TAVO_CMS_GetTimeStampToken(TAVO_CTX* ctx, int nIndex, TAVO_BINSTR* pTimeStampToken) {
  const char* fn = "TAVO_CMS_GetTimeStampToken";
  TAVO_ENTER(ctx);
  if (!pTimeStampToken) return nullPointer(ctx, fn, "pTimeStampToken");
  return readItem(ctx, fn, nIndex, 4, "시점확인토큰 정보가 포함되어있지 않습니다.", "timeStampToken", pTimeStampToken);
}

ZD_EXPORT int TAVO_CMS_MakeTBSData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pData, const char* pszSignTime,
                                   TAVO_BINSTR* pTBSData) {
  const char* fn = "TAVO_CMS_MakeTBSData";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, kSignerCertText);
  if (isEmpty(pData)) return badArg(ctx, fn, "서명할 데이터(pData)를 지정해 주세요.");
  if (!pTBSData) return nullPointer(ctx, fn, "pTBSData");

  delete ctx->pSignedData;
  ctx->pSignedData = nullptr;
  auto* sd = new (std::nothrow) PSignedData();
  if (!sd) return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "pCtx->pSignedData");
  ctx->pSignedData = sd;
  const BinStr cert = fromBin(pCert);
  // A signature made outside the library still needs a signing
  // certificate; the message of an earlier first step is gone either way.
  int rc = apiCheckCertUsage(ctx, fn, 1, cert);
  if (rc != 0) return rc;
  sd->setOption(kPkcs7Form);
  if (sd->setContent(fromBin(pData), nullptr) != 0) {
    return failLib(ctx, 1501, fn, kMakeFailed, sd->getErrorMessage().c_str());
  }
  time_t t = 0;
  rc = apiSigningTime(ctx, fn, pszSignTime, &t);
  if (rc != 0) return rc;
  sd->setSigningTime(&t);
  int hashAlg = 0;
  rc = apiGetSignHashAlg(ctx, fn, cert, &hashAlg);
  if (rc != 0) return rc;
  BinStr tbs;
  if (sd->getTBSData(cert, tbs, hashAlg) != 0) return failLib(ctx, 1501, fn, kMakeFailed, sd->getErrorMessage().c_str());
  return setOut(ctx, fn, "tbsData", tbs, pTBSData);
}

ZD_EXPORT int TAVO_CMS_ComposeSignedData(TAVO_CTX* ctx, TAVO_BINSTR* pSignature, TAVO_BINSTR* pSignedData) {
  const char* fn = "TAVO_CMS_ComposeSignedData";
  TAVO_ENTER(ctx);
  if (isEmpty(pSignature)) return badArg(ctx, fn, "서명값(pSignature)을 지정해 주세요.");
  if (!pSignedData) return nullPointer(ctx, fn, "pSignedData");
  auto* sd = dynamic_cast<PSignedData*>(ctx->pSignedData);
  if (!sd) return fail(ctx, 1524, fn, "우선 서명 메시지를 위한 서명할 데이터를 생성해야 합니다.");
  BinStr message;
  if (sd->composeSignedData(fromBin(pSignature), message) != 0) {
    return failLib(ctx, 1501, fn, kMakeFailed, sd->getErrorMessage().c_str());
  }
  return setOut(ctx, fn, "signedData", message, pSignedData);
}

ZD_EXPORT int TAVO_CMS_SetTimeStampToken(TAVO_CTX* ctx, TAVO_BINSTR* pSignedData, int nIndex, TAVO_BINSTR* pTST,
                                         TAVO_BINSTR* pSignedDataWithTST) {
  const char* fn = "TAVO_CMS_SetTimeStampToken";
  TAVO_ENTER(ctx);
  if (isEmpty(pSignedData)) return badArg(ctx, fn, kSignedDataText);
  if (isEmpty(pTST)) return badArg(ctx, fn, "시점 확인 토큰(pTST)을 지정해 주세요.");
  if (!pSignedDataWithTST) return nullPointer(ctx, fn, "pSignedDataWithTST");
  PSignedData sd;
  const BinStr out(sd.setTimeStampToken(fromBin(pSignedData), nIndex, fromBin(pTST)));
  if (sd.getStatus() != 0) return failLib(ctx, 1500, fn, kBadSignedData, sd.getErrorMessage().c_str());
  const int rc = TAVO_BINSTR_SetData(out.data(), out.getLength(), pSignedDataWithTST);
  if (rc != 0) return fail(ctx, rc, fn, "TAVO_CMS_SetTimeStampToken : pSignedDataWithTST");
  return 0;
}
