#include "src/ASN1Pkix/cmscommon/SignedDataCommon.h"

#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/BerCheck.h"
#include "src/ASN1/BerLength.h"
#include "src/ASN1Pkix/cms/RContentInfo.h"

namespace zd::sd {

namespace {

// The contents octets of the OID 1.2.840.113549.1.7.2.
constexpr uint8_t kSignedDataOidDer[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};

bool sameOctets(const ByteReader& r, const uint8_t* p, size_t n) {
  if (r.remaining() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = 0;
    if (!r.peek(b, i) || b != p[i]) return false;
  }
  return true;
}

// One definite-length TLV with a low tag number: its identifier and its
// contents.  False for anything else (the full decoders judge those).
bool definiteTlv(ByteReader& in, uint8_t& identifier, ByteReader& contents) {
  ber::Length len;
  if (!in.readByte(identifier) || (identifier & 0x1F) == 0x1F) return false;
  if (ber::readLength(in, len) != ber::LengthFault::None || len.form == ber::LengthForm::Indefinite) return false;
  return in.split(len.value, contents);
}

// The components of a definite-length SEQUENCE walked in place: how many
// (counting stops at 3) and the first two.  False when any of it is not
// plain definite-length DER.
bool walkOuter(const BinStr& der, int& count, ByteReader parts[2], uint8_t tags[2]) {
  ByteReader in(der), seq;
  uint8_t identifier = 0;
  if (!definiteTlv(in, identifier, seq) || identifier != 0x30 || !in.empty()) return false;
  count = 0;
  while (!seq.empty() && count < 3) {
    ByteReader contents;
    if (!definiteTlv(seq, identifier, contents)) return false;
    if (count < 2) parts[count] = contents, tags[count] = identifier;
    ++count;
  }
  return true;
}

}  // namespace

int unwrapSignedData(const BinStr& der, Unwrapped& out) {
  static const WrappedType kType = {kSignedDataOid, kSignedDataOidDer, sizeof kSignedDataOidDer, 4110,
                                    "It is not signedData.", false};
  return unwrapContent(der, kType, out);
}

int unwrapContent(const BinStr& der, const WrappedType& type, Unwrapped& out) {
  out.inner.clear();
  out.wrapped = false;
  // A message is one value: octets after it are no part of it.
  if (!ber::nothingAfter(ByteReader(der))) {
    out.var = "der";
    out.text = "Octets follow the message.";
    return 1;
  }
  // The usual forms are walked in place, so that a large message is not
  // copied on its way in: a bare SignedData is not copied at all, a wrapped
  // one once.  Anything else goes through the records.
  int count = 0;
  ByteReader parts[2];
  uint8_t tags[2] = {0, 0};
  if (walkOuter(der, count, parts, tags)) {
    if (count != 2 || (type.oidFirst && tags[0] != 0x06)) return 0;
    if (tags[0] == 0x06 && sameOctets(parts[0], type.oidDer, type.oidLength) && tags[1] == 0xA0 &&
        !parts[1].empty()) {
      out.inner = parts[1].copy();
      out.wrapped = true;
      return 0;
    }
  }

  ASN1Sequence asnSeq;
  if (asnSeq.fromASN1Object(der) != 0) {
    out.var = "asnSeq";
    out.text = asnSeq.getErrorMessage();
    return 1;
  }
  if (asnSeq.getComponentCount() != 2) return 0;
  if (type.oidFirst && asnSeq.getComponentTag(0) != 0x06) return 0;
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
  if (bsContentType != type.oid) {
    out.var = "bsContentType";
    out.text = type.otherTypeText;
    return type.otherTypeCode;
  }
  out.inner = contentInfo.getContent();
  out.wrapped = true;
  return 0;
}

int wrapEncoded(BinStr&& taggedDer, const char* typeOid, BinStr& out, BinStr& err) {
  ASN1ObjectIdentifier contentType;
  if (contentType.setOID(typeOid) != 0) {
    err = contentType.getErrorMessage();
    return 2;
  }
  ASN1Sequence contentInfo;
  // The record's encoding keeps room in front for these headers.
  const BinStr* parts[] = {&contentType.toASN1Object(), &taggedDer};
  if (contentInfo.setComponents(parts, 2) != 0) {
    err = contentInfo.getErrorMessage();
    return 3;
  }
  contentInfo.toASN1Object();
  if (contentInfo.getStatus() != 0) {
    err = contentInfo.getErrorMessage();
    return 3;
  }
  out = contentInfo.takeEncoding();
  return 0;
}

}  // namespace zd::sd
