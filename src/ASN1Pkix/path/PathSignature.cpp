// The one signature check of path building and validation, through the
// key operations.
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/ASN1Pkix/path/PRFC3280_PathValidation.h"

int PRFC3280_PathValidation::verifySignedBy(const BinStr& spki, const BinStr& cert, BinStr& err) {
  PPublicKey key;
  const int rc = key.isIssuerCert(spki, cert, true);
  if (rc != 0) err = key.getErrorMessage();
  return rc;
}
