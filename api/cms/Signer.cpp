#include "api/cms/Signer.h"

#include "src/ASN1Pkix/signeddata/PSignedData.h"

using namespace zd::api;

int apiAddSigner(TAVO_CTX* ctx, const char* fn, PSignedData& sd, const BinStr& cert, const BinStr& priKey) {
  int hashAlg = 0;
  int rc = apiGetSignHashAlg(ctx, fn, cert, &hashAlg);
  if (rc != 0) return rc;
  rc = sd.addSignerCert(cert, priKey, hashAlg);
  if (rc == PSignedData::kKeyUndecodable) return fail(ctx, 1305, fn, "복호화된 개인키가 아닙니다.");
  if (rc != 0) return failLib(ctx, 1200, fn, "잘못된 인증서 입니다.", sd.getErrorMessage().c_str());
  return 0;
}
