// The one signature check of path building and validation, through the
// key operations, over a certificate the path already decoded.
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/ASN1Pkix/path/PRFC3280_PathValidation.h"
#include "src/ASN1Pkix/path/PathMemo.h"
#include "src/QKCrypto/QKSign.h"

namespace {

const char* const kCls = "PRFC3280_PathValidation";

// The steps of the check that depend on cert alone: the tbsCertificate is
// verified exactly as it stands in der, the bytes cert was decoded from
// whole, and the algorithm outside the signed part must be the one inside
// it (RFC 5280 4.1.1.2): otherwise the unsigned one could be changed at
// will.
int readSigned(RCertificate& cert, const BinStr& der, PathSigned& parts, BinStr& err) {
  PObject report;
  auto failed = [&](int code, const char* var, const BinStr& inner) {
    report.setErrorInfo(__FILE__, __LINE__, kCls, "verifySignedBy", var, code, ::zd::errorInner(inner));
    err = report.getErrorMessage();
    return code;
  };
  ASN1Sequence seq;
  if (seq.fromASN1Object(der) != 0) return failed(1, "cert", seq.getErrorMessage());
  if (seq.getComponentCount() != 3) return failed(2, "cert", "The TBVCert is wrong certifcate.");
  if (BinStr(cert.getSignatureAlgorithm().toASN1Object()) !=
      cert.getTBSCertificate().getSignature().toASN1Object()) {
    return failed(3, "cert", "The signatureAlgorithm differs from the signature in tbsCertificate.");
  }
  PAlgorithmUtil algUtil;
  int hashAlg = 0;
  if (algUtil.getHashAlgFromSignAlg(cert.getSignatureAlgorithm(), hashAlg) != 0) {
    return failed(4, "algUtil", algUtil.getErrorMessage());
  }
  const BinStr signature(cert.getSignature());
  if (cert.getStatus() != 0) return failed(6, "cert", cert.getErrorMessage());
  parts.tbs = seq.viewComponent(0).copy();
  parts.signature = signature;
  parts.hashAlg = hashAlg;
  parts.signedRead = true;
  return 0;
}

}  // namespace

bool PRFC3280_PathValidation::workingKey(RCertificate& cert, PathSigned& parts) {
  if (parts.keyRead) return true;
  RSubjectPublicKeyInfo& spki = cert.getTBSCertificate().getSubjectPublicKeyInfo();
  parts.spki = spki.toASN1Object();
  parts.keyRead = spki.getStatus() == 0;
  return parts.keyRead;
}

int PRFC3280_PathValidation::verifySignedBy(PathMemo* memo, const BinStr& spki, RCertificate& cert, const BinStr& der,
                                            PathSigned& parts, BinStr& err) {
  if (!parts.signedRead) {
    if (const int rc = readSigned(cert, der, parts, err)) return rc;
  }
  PObject report;
  auto failed = [&](int code, const char* var, const BinStr& inner) {
    report.setErrorInfo(__FILE__, __LINE__, kCls, "verifySignedBy", var, code, ::zd::errorInner(inner));
    err = report.getErrorMessage();
    return code;
  };
  const int hashAlg = parts.hashAlg;
  const BinStr& tbs = parts.tbs;
  const BinStr& signature = parts.signature;
  PPublicKey key;
  // Without a hash the key operations choose one: that key is not kept.
  if (!memo || hashAlg == 0) {
    if (key.verifySignature(spki, tbs, signature, hashAlg) != 0) return failed(7, "key", key.getErrorMessage());
    return 0;
  }
  if (signature.isEmpty()) return failed(7, "key", "signature length error.");
  const PathMemo::VerifyKey* kept = memo->verifyKey(spki, hashAlg);
  PathMemo::VerifyKey read;
  if (!kept) {
    BinStr oid;
    if (key.GetPublicKeyAlgorithm(spki, read.alg, read.blob, oid, hashAlg, 0) != 0) {
      return failed(7, "key", key.getErrorMessage());
    }
    read.spki = spki;
    read.hashAlg = hashAlg;
    // Decoded by the engine once, with its Montgomery constants; a key it
    // does not take so goes the plain way, which reports its failure.
    read.key = std::make_shared<QKKey>();
    if (read.key->Load(read.alg, read.blob, false) != 0) read.key.reset();
    kept = &read;
  }
  QKSign sign;
  const int rc = kept->key ? sign.VerifyWithKey(*kept->key, tbs, signature)
                           : sign.VerifyData(kept->alg, kept->blob, tbs, signature);
  if (rc != 0) return failed(7, "sign", sign.getErrorMsg());
  // A key that verified a signature is kept for the next check by it.
  if (kept == &read) memo->keepVerifyKey(std::move(read));
  return 0;
}
