/*
 * Adds a signer and, on request, its CA certificates to a PSignedData the caller passes in, and
 * reads the signing-time argument. The hash is settled first because addSignerCert signs with it.
 */
#include "api/cms/Signer.h"

#include "api/trust/CaCertificates.h"
#include "src/ASN1Pkix/signeddata/PSignedData.h"

using namespace zd::api;

int apiAddSigner(TAVO_CTX* ctx, const char* fn, PSignedData& sd, const BinStr& cert, const BinStr& priKey) {
  int hashAlg = 0;
  int rc = apiGetSignHashAlg(ctx, fn, cert, &hashAlg);
  if (rc != 0) return rc;
  // The key decoded once per context, as the signing exports of the
  // crypto interface keep it.
  sd.setKeyMemo(apiKeyMemo(ctx));
  rc = sd.addSignerCert(cert, priKey, hashAlg);
  // Only an undecodable key gets a code of its own; other failures share 1200 and carry sd's own
  // message.
  if (rc == PSignedData::kKeyUndecodable) return fail(ctx, 1305, fn, "복호화된 개인키가 아닙니다.");
  if (rc != 0) return failLib(ctx, 1200, fn, "잘못된 인증서 입니다.", sd.getErrorMessage().c_str());
  return 0;
}

int apiSigningTime(TAVO_CTX* ctx, const char* fn, const char* text, time_t* t) {
  *t = 0;
  if (!text || !*text) return 0;
  return ConvertStrToTime(ctx, fn, text, t, false, true);
}

int apiAddSignerCaCerts(TAVO_CTX* ctx, const char* fn, PSignedData& sd, const BinStr& cert) {
  // Without the option bit no lookup runs and sd stays as it was.
  if (!(ctx->nOptions & TAVO_OPT_WITH_CA_CERTS)) return 0;
  BinStr caPubs;
  const int rc = GetCaPubsForCert(ctx, fn, 1, cert, false, caPubs, nullptr);
  if (rc != 0) return rc;
  if (sd.addCaPubs(caPubs) != 0) {
    return failLib(ctx, 1501, fn, "서명 메시지(SignedData)를 구성하는데 실패하였습니다.", sd.getErrorMessage().c_str());
  }
  return 0;
}
