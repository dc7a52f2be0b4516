/*
 * Tells a bare SignedData from one wrapped in a ContentInfo, and for the wrapped form checks the
 * content type and takes out the inner DER.
 */
#include "src/ASN1Pkix/signeddata/SignedDataCommon.h"

#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/cms/RContentInfo.h"

namespace zd::sd {

int unwrapSignedData(const BinStr& der, Unwrapped& out) {
  ASN1Sequence asnSeq;
  if (asnSeq.fromASN1Object(der) != 0) {
    out.var = "asnSeq";
    out.text = asnSeq.getErrorMessage();
    return 1;
  }
  // Any count other than two counts as bare and succeeds without a further look, so a 0 here does
  // not mean that der is a well-formed SignedData.
  if (asnSeq.getComponentCount() != 2) {
    out.inner = der;
    out.wrapped = false;
    return 0;
  }
  RContentInfo contentInfo;
  if (contentInfo.fromASN1Object(der) != 0) {
    out.var = "asnSeq";
    out.text = contentInfo.getErrorMessage();
    return 2;
  }
  const BinStr bsContentType = contentInfo.getContentType();
  if (contentInfo.getStatus() != 0) {
    out.var = "contentInfo";
    out.text = contentInfo.getErrorMessage();
    return 3;
  }
  if (bsContentType != kSignedDataOid) {
    out.var = "bsContentType";
    out.text = "It is not signedData.";
    return 4110;
  }
  out.inner = contentInfo.getContent();
  out.wrapped = true;
  return 0;
}

}  // namespace zd::sd
