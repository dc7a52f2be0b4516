// The object identifiers SignedData building and reading name, as the OID
// text the records take and give.
#pragma once
#include "base/BinStr.h"

namespace zd::sd {

inline constexpr char kIdData[] = "1 2 840 113549 1 7 1";
inline constexpr char kSignedDataOid[] = "1 2 840 113549 1 7 2";
inline constexpr char kContentTypeAttr[] = "1 2 840 113549 1 9 3";
inline constexpr char kMessageDigestAttr[] = "1 2 840 113549 1 9 4";
inline constexpr char kSigningTimeAttr[] = "1 2 840 113549 1 9 5";
inline constexpr char kCounterSignatureAttr[] = "1 2 840 113549 1 9 6";
inline constexpr char kSigningCertificateAttr[] = "1 2 840 113549 1 9 16 2 12";
inline constexpr char kTimeStampTokenAttr[] = "1 2 840 113549 1 9 16 2 14";
inline constexpr char kRsaPss[] = "1 2 840 113549 1 1 10";

// A message given as DER is a ContentInfo when its outer SEQUENCE has
// exactly two components, else the bare SignedData.
struct Unwrapped {
  BinStr inner;          // the SignedData's DER when it came wrapped
  bool wrapped = false;  // it came in a ContentInfo (else der is the SignedData)
  const char* var = "";  // on failure: the variable to report, with text
  BinStr text;
};
// 0; 1 not a SEQUENCE, 2 a ContentInfo that does not decode, 3 without a
// content type, 4110 a ContentInfo of another type.
int unwrapSignedData(const BinStr& der, Unwrapped& out);
// The SignedData's DER: out.inner or der itself.
inline const BinStr& signedDataOf(const BinStr& der, const Unwrapped& out) { return out.wrapped ? out.inner : der; }

}  // namespace zd::sd
