// The object identifiers SignedData building and reading name, as the OID
// text the records take and give.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/BinStr.h"
#include "src/ASN1/ASN1Object.h"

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
// 0; 1 not a SEQUENCE (or octets after it), 2 a ContentInfo that does not decode, 3 without a
// content type, 4110 a ContentInfo of another type.
int unwrapSignedData(const BinStr& der, Unwrapped& out);

// The content type a ContentInfo must carry for unwrapContent: its OID text
// and contents octets, and the code and text of a ContentInfo of another type.
struct WrappedType {
  const char* oid;
  const uint8_t* oidDer;
  size_t oidLength;
  int otherTypeCode;
  const char* otherTypeText;
  // Told apart by the first component, an OBJECT IDENTIFIER, instead of by
  // the count alone: for structures that have two components themselves.
  bool oidFirst;
};
// unwrapSignedData for any content type.
int unwrapContent(const BinStr& der, const WrappedType& type, Unwrapped& out);
// The SignedData's DER: out.inner or der itself.
inline const BinStr& signedDataOf(const BinStr& der, const Unwrapped& out) { return out.wrapped ? out.inner : der; }

// ContentInfo{typeOid, taggedDer}, taggedDer being a record's encoding
// under [0] EXPLICIT already.  0; 2 the type, 3 the ContentInfo (err).
int wrapEncoded(BinStr&& taggedDer, const char* typeOid, BinStr& out, BinStr& err);

// A message record's DER, or with wrap a ContentInfo of typeOid around it.
// Wrapped, the record is encoded straight under its [0], so that a large
// content is not copied once more by a second record.  0; 1 the record does
// not encode, 2 the type, 3 the ContentInfo; err holds the trail.
template <class Record>
int encodeContent(Record& record, bool wrap, const char* typeOid, BinStr& out, BinStr& err) {
  if (wrap) record.setExplicit(0, ASN1Object::kContextClass);
  record.toASN1Object();
  if (record.getStatus() != 0) {
    err = record.getErrorMessage();
    return 1;
  }
  if (!wrap) {
    out = record.takeResult();
    return 0;
  }
  return wrapEncoded(record.takeResult(), typeOid, out, err);
}

}  // namespace zd::sd
