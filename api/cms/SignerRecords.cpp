// Signer records: built from a verified message, kept in the context.
#include "api/cms/SignerRecords.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/DateTime.h"
#include "src/ASN1Pkix/cmscommon/SignedDataCommon.h"
#include "src/ASN1Pkix/signeddata/PSignedDataProcess.h"
#include "src/QKProcess/list/PPlainText.h"

using namespace zd::api;

namespace {

const char* const kBadSignedData = "잘못된 서명 메시지(SignedData)입니다.";
const char* const kNoMemory = "메모리를 할당하는데 실패하였습니다.";
constexpr int kNoCaPubs = 5;

// The SignerInfos whose certificate was found (and so verified them), in
// message order.  A SignerInfo without its certificate has no record: its
// item 0 would be empty.
std::vector<int> recordSigners(PSignedDataProcess& process) {
  std::vector<int> signers;
  for (int i = 0; i < process.getSignerInfoCount(); ++i) {
    process.getSignerCert(i);
    if (process.getStatus() == 0) signers.push_back(i);
  }
  return signers;
}

// Item 1: the local time text of a signing time, empty for none.
BinStr localTimeText(time_t t) {
  if (t == 0) return BinStr();
  DateTime dt;
  dt.setTime(t, true);
  return dt.format("%Y%m%d%H%M%S");
}

// The outputs one processing call writes, released again if it fails later.
struct Outputs {
  TAVO_BINSTR* written[2] = {nullptr, nullptr};
  char* timeText = nullptr;
  void release() {
    for (TAVO_BINSTR* p : written) {
      if (p) TAVO_BINSTR_Delete(p);
    }
    if (timeText) std::memset(timeText, 0, 15);
  }
};

}  // namespace

int apiSignerRecordCount(PSignedDataProcess& process) { return static_cast<int>(recordSigners(process).size()); }

int apiSetSignerInfos(TAVO_CTX* ctx, const char* fn, PSignedDataProcess& process, TAVO_BINSTR* pData,
                      TAVO_BINSTR* pSignerCert, char* pszSignTime, time_t* pSignTime) {
  Outputs outputs;
  auto failed = [&](int rc) {
    outputs.release();
    return rc;
  };
  if (pData && isEmpty(pData)) {
    // The last reader of the content: handed to the caller without a copy
    // where it is a buffer of its own.  Empty content leaves the buffer as
    // it came: empty.
    BinStr content = process.takeContent();
    if (!content.isEmpty()) {
      int rc = setOut(ctx, fn, "data", std::move(content), pData);
      if (rc != 0) return rc;
      outputs.written[0] = pData;
    }
  }
  const std::vector<int> signers = recordSigners(process);
  if (signers.empty()) return failed(fail(ctx, 1506, fn, "서명한 사람의 인증서가 없습니다."));

  PPlainText records;
  for (size_t k = 0; k < signers.size(); ++k) {
    const int i = signers[k];
    PPlainText record;
    const BinStr cert(process.getSignerCert(i));
    if (process.getStatus() != 0) return failed(failLib(ctx, 1500, fn, kBadSignedData, process.getErrorMessage().c_str()));
    time_t t = 0;
    process.getSigningTime(i, t);  // no signingTime reads as 0
    const BinStr timeText = localTimeText(t);
    char seconds[24];
    std::snprintf(seconds, sizeof seconds, "%" PRId64, static_cast<int64_t>(t));
    BinStr signature;
    if (process.getSignerInfo_Signature(i, signature) != 0) {
      return failed(failLib(ctx, 1500, fn, kBadSignedData, process.getErrorMessage().c_str()));
    }
    int attrs = 0;
    if (process.getSignerAttributeCount(i, attrs) != 0) {
      return failed(failLib(ctx, 1500, fn, kBadSignedData, process.getErrorMessage().c_str()));
    }
    BinStr token;
    for (int a = 0; a < attrs; ++a) {
      BinStr type, value;
      if (process.getSignerAttributeAt(i, a, type, value) != 0) {
        return failed(failLib(ctx, 1500, fn, kBadSignedData, process.getErrorMessage().c_str()));
      }
      if (type == BinStr(zd::sd::kTimeStampTokenAttr)) {
        token = value;
        break;
      }
    }
    bool added = record.add(cert) == 0 && record.add(timeText) == 0 && record.add(BinStr(seconds)) == 0 &&
                 record.add(signature) == 0 && record.add(token) == 0;
    if (k == 0) {
      BinStr caPubs;
      const int rc = process.getCaPubs(caPubs);
      if (rc != 0 && rc != kNoCaPubs) {
        return failed(failLib(ctx, 1500, fn, kBadSignedData, process.getErrorMessage().c_str()));
      }
      added = added && record.add(rc == 0 ? caPubs : BinStr()) == 0;
      if (pSignerCert) {
        int out = setOut(ctx, fn, "signerCert", cert, pSignerCert);
        if (out != 0) return failed(out);
        outputs.written[1] = pSignerCert;
      }
      if (pszSignTime) {
        // Item 1 is 14 digits or empty: the documented 15 bytes bound it.
        copyCut(pszSignTime, 15, timeText);
        outputs.timeText = pszSignTime;
      }
      if (pSignTime) *pSignTime = t;
    }
    if (!added) return failed(failLib(ctx, 1003, fn, kNoMemory, record.getErrorMessage().c_str()));
    const BinStr recordDer(record.toASN1Object());
    if (record.getStatus() != 0) return failed(failLib(ctx, 1003, fn, kNoMemory, record.getErrorMessage().c_str()));
    if (records.add(recordDer) != 0) {
      return failed(failLib(ctx, 1003, fn, kNoMemory, records.getErrorMessage().c_str()));
    }
  }
  const BinStr list(records.toASN1Object());
  if (records.getStatus() != 0) return failed(failLib(ctx, 1003, fn, kNoMemory, records.getErrorMessage().c_str()));
  if (!ctx->pSignerInfos) {
    ctx->pSignerInfos = new (std::nothrow) BinStr();
    if (!ctx->pSignerInfos) {
      return failed(failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "pApiCtx->pSignerInfos"));
    }
  }
  *ctx->pSignerInfos = list;
  return 0;
}
