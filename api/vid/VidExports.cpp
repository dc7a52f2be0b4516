// Identity verification (VID): does a certificate belong to the holder of
// a resident or business registration number (IDN)?  Checked locally from
// the random value R kept with the holder's private key, or asked of the
// validation server, to which the number travels encrypted.  The number
// and R are held only in wiped buffers and appear in no text.
#include <cstring>

#include "api/ApiContext.h"
#include "api/ziz/ZizClient.h"
#include "platform/platform.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/QKProcess/vid/PIdentifyDataUtil.h"

using namespace zd::api;

namespace {

const char* const kIdnText = "주민(사업자)등록번호(IDN)를 지정해 주세요.";
const char* const kNotOwner = "주민(사업자)등록번호에 대한 인증서 소유자가 아닙니다.";

BinStr idnOf(const char* pszIDN) { return BinStr(pszIDN, static_cast<int>(std::strlen(pszIDN))); }

}  // namespace

extern "C" {

ZD_EXPORT int TAVO_VID_GetRandomFromPriKey(TAVO_CTX* ctx, TAVO_BINSTR* pPriKey, TAVO_BINSTR* pRandom) {
  const char* fn = "TAVO_VID_GetRandomFromPriKey";
  TAVO_ENTER(ctx);
  if (isEmpty(pPriKey)) return badArg(ctx, fn, "개인키를 지정해 주세요.");
  if (!pRandom) return nullPointer(ctx, fn, "pRandom");
  BinStr key = fromBin(pPriKey);
  BinStr random;
  PPrivateKey pri;
  const int rc = pri.getRandomNumber(key, random, true);
  if (rc == PPrivateKey::kAbsent) return fail(ctx, 1702, fn, "개인키에 랜덤정보가 없습니다.");
  if (rc == PPrivateKey::kKeyUndecodable) return fail(ctx, 1305, fn, "복호화된 개인키가 아닙니다.");
  if (rc != 0) return failLib(ctx, 1300, fn, "잘못된 개인키 입니다.", pri.getErrorMessage().c_str());
  return setOut(ctx, fn, "priKey", random, pRandom);
}

ZD_EXPORT int TAVO_VID_Verify(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pRandom, const char* pszIDN) {
  const char* fn = "TAVO_VID_Verify";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, "인증서를 지정해 주세요.");
  if (isEmpty(pRandom)) return badArg(ctx, fn, "랜덤값을 지정해 주세요.");
  if (!pszIDN || !*pszIDN) return badArg(ctx, fn, kIdnText);
  PIdentifyDataUtil vid;
  const int rc = vid.verifyVIDWithCert(idnOf(pszIDN), fromBin(pRandom), fromBin(pCert));
  if (rc == 4096) return fail(ctx, 1701, fn, "인증서 안에 본인확인 정보가 없습니다.");
  if (rc == 4097) return fail(ctx, 1700, fn, kNotOwner);
  if (rc == 4107) return fail(ctx, 1245, fn, "인증서가 아닙니다.");
  if (rc != 0) return failLib(ctx, 1200, fn, "잘못된 인증서 입니다.", vid.getErrorMessage().c_str());
  return 0;
}

ZD_EXPORT int TAVO_VID_VerifyByZIZ(TAVO_CTX* ctx, const char* pszConfFilePath, TAVO_BINSTR* pCert,
                                   TAVO_BINSTR* pRandom, const char* pszIDN, TAVO_BINSTR* pMyCert) {
  const char* fn = "TAVO_VID_VerifyByZIZ";
  TAVO_ENTER(ctx);
  if (!pszConfFilePath || !*pszConfFilePath) return badArg(ctx, fn, "환경파일 위치(pszConfFilePath)를 지정하세요.");
  if (!pszIDN || !*pszIDN) return badArg(ctx, fn, kIdnText);
  if (isEmpty(pCert)) return badArg(ctx, fn, "본인확인 할 인증서(pCert)를 지정하세요.");
  if (isEmpty(pMyCert)) return badArg(ctx, fn, "검증 요청자의 인증서(pMyCert)를 지정하세요.");
  const BinStr idn = idnOf(pszIDN);
  const BinStr cert = fromBin(pCert);
  // With R at hand the certificate answers by itself; the server is asked
  // only when R is absent or the certificate carries no identity data.
  if (!isEmpty(pRandom)) {
    PIdentifyDataUtil vid;
    const int rc = vid.verifyVIDWithCert(idn, fromBin(pRandom), cert);
    if (rc == 0) return 0;
    if (rc == 4097) return fail(ctx, 1700, fn, kNotOwner);
    if (rc == 4107) return fail(ctx, 1245, fn, "지정한 본인확인 할 인증서는 인증서가 아닙니다.");
    if (rc != 4096) return failLib(ctx, 1200, fn, "잘못된 본인확인 할 인증서입니다.", vid.getErrorMessage().c_str());
  }
  return zizAsk(ctx, fn, pszConfFilePath, idn, cert, fromBin(pMyCert));
}

}  // extern "C"
