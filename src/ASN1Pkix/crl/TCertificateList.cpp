#include "src/ASN1Pkix/crl/TCertificateList.h"

#include <algorithm>
#include <cstring>

#include "src/ASN1/BerLength.h"

namespace {

const char* const kTbs = "TTBSCertList";

bool isTime(int tag) { return tag == zd::rec::Tag::kUtcTime || tag == zd::rec::Tag::kGeneralizedTime; }

}  // namespace

// Only the encoder walks this table: the decoder's index arithmetic (a
// version recognised only ahead of three more components, two tags for a
// time, optional fields told apart by their tags) is its own, below.
const zd::rec::RecordLayout& TTBSCertList::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(TTBSCertList, m_version).universal(zd::rec::Tag::kInteger).optional(kVersion).encodeCode(1),
      ZD_FIELD(TTBSCertList, m_signature).encodeCode(2),
      ZD_FIELD(TTBSCertList, m_issuer).encodeCode(3),
      ZD_FIELD(TTBSCertList, m_thisUpdate).encodeCode(4),
      ZD_FIELD(TTBSCertList, m_nextUpdate).optional(kNextUpdate).encodeCode(5),
      ZD_FIELD(TTBSCertList, m_revokedCertificates).optional(kRevokedCertificates).encodeCode(6),
      ZD_FIELD(TTBSCertList, m_crlExtensions).explicitTag(0).optional(kCrlExtensions).encodeCode(7),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kTbs, fields).encodeCode(8);
  return s;
}

int TTBSCertList::fromASN1Object(const BinStr& der) {
  zd::rec::DecodingScope scope;
  const char* method = "fromASN1Object";
  m_ucBitMask = 0;
  m_revokedCertificates.clear();
  m_index.clear();
  m_indexed = false;

  ASN1Sequence asnSeq;
  if (asnSeq.fromASN1Object(der) != 0) {
    return ZD_FAIL(kTbs, method, "asnSeq", 1, asnSeq.getErrorMessage());
  }
  takeTagging(asnSeq);
  const int n = asnSeq.getComponentCount();
  if (n < 3) {
    return ZD_FAIL(kTbs, method, "nCount", 2, "At least 3 components are required.");
  }

  // Takes component i into member: copyCode when it cannot be taken out,
  // decodeCode (naming var) when the member refuses it.
  auto take = [&](int i, auto& member, const char* var, int copyCode, int decodeCode) {
    BinStr component(asnSeq.getComponent(i));
    if (asnSeq.getStatus() != 0) {
      return ZD_FAIL(kTbs, method, "asnSeq", copyCode, asnSeq.getErrorMessage());
    }
    if (member.fromASN1Object(component) != 0) {
      return ZD_FAIL(kTbs, method, var, decodeCode, member.getErrorMessage());
    }
    return 0;
  };

  int i = 0;
  int rc = 0;
  if (n > 3 && asnSeq.getComponentTag(0) == zd::rec::Tag::kInteger) {
    if ((rc = take(0, m_version, "m_version", 3, 4)) != 0) return rc;
    m_ucBitMask |= kVersion;
    i = 1;
  }
  if (asnSeq.getComponentTag(i) != zd::rec::Tag::kSequence) {
    return ZD_FAIL(kTbs, method, "asnSeq", 7, "signature component is not ASN1_TAG_SEQUENCE.");
  }
  if ((rc = take(i, m_signature, "m_signature", 5, 6)) != 0) return rc;
  if (asnSeq.getComponentTag(i + 1) != zd::rec::Tag::kSequence) {
    return ZD_FAIL(kTbs, method, "asnSeq", 10, "issuer component is not ASN1_TAG_SEQUENCE.");
  }
  if ((rc = take(i + 1, m_issuer, "m_issuer", 8, 9)) != 0) return rc;
  if (!isTime(asnSeq.getComponentTag(i + 2))) {
    return ZD_FAIL(kTbs, method, "asnSeq", 13,
                   "thisUpdate component is not ASN1_TAG_UTCTIME or ASN1_TAG_GENERALIZEDTIME.");
  }
  if ((rc = take(i + 2, m_thisUpdate, "m_thisUpdate", 11, 12)) != 0) return rc;

  i += 3;
  int r = n - i;
  if (r > 0 && isTime(asnSeq.getComponentTag(i))) {
    if ((rc = take(i, m_nextUpdate, "m_nextUpdate", 14, 15)) != 0) return rc;
    m_ucBitMask |= kNextUpdate;
    ++i;
    --r;
  }
  if (r > 0 && asnSeq.getComponentTag(i) == zd::rec::Tag::kSequence) {
    m_revokedCertificates = asnSeq.getComponent(i);
    if (asnSeq.getStatus() != 0) {
      return ZD_FAIL(kTbs, method, "asnSeq", 16, asnSeq.getErrorMessage());
    }
    m_ucBitMask |= kRevokedCertificates;
    ++i;
    --r;
  }
  if (r > 0 && asnSeq.getComponentTag(i) == -2 && asnSeq.getComponentOptionTagNo(i) == 0) {
    if ((rc = take(i, m_crlExtensions, "m_crlExtensions", 18, 19)) != 0) return rc;
    m_ucBitMask |= kCrlExtensions;
  }
  return 0;
}

int TTBSCertList::getAsnLength(zd::ByteReader in, int* lengthOctets, uint64_t* length) {
  zd::ber::Length len;
  if (zd::ber::readLength(in, len) != zd::ber::LengthFault::None || len.form == zd::ber::LengthForm::Indefinite) {
    return 1;
  }
  *lengthOctets = static_cast<int>(in.offset());
  *length = len.value;
  return 0;
}

// Every length is bounded by the bytes that remain around it: the list by
// the stored TLV, each entry by the list's contents.  An entry that runs past
// the list is a length error like a list that runs past its TLV, never a
// read beyond it.
template <class Visit>
int TTBSCertList::walk(const char* method, Visit visit) {
  zd::ByteReader all(m_revokedCertificates);
  uint8_t tag = 0;
  if (!all.readByte(tag) || tag != 0x30) {
    return ZD_FAIL(kTbs, method, "this", 1, "The tag is not SEQUENCE(0x30).");
  }
  int lo = 0;
  uint64_t len = 0;
  if (getAsnLength(all.rest(), &lo, &len) != 0) {
    return ZD_FAIL(kTbs, method, "this", 2, "Fail getAsnLength().");
  }
  all.skip(static_cast<uint64_t>(lo));
  const uint64_t base = all.offset();
  zd::ByteReader list;
  if (!all.split(len, list)) {
    return ZD_FAIL(kTbs, method, "nSize", 3, "Length error.");
  }
  while (!list.empty()) {
    const uint64_t start = base + list.offset();
    if (!list.readByte(tag) || tag != 0x30) {
      return ZD_FAIL(kTbs, method, "this", 4, "The tag is not SEQUENCE(0x30).");
    }
    if (getAsnLength(list.rest(), &lo, &len) != 0) {
      return ZD_FAIL(kTbs, method, "this", 5, "Fail getAsnLength().");
    }
    list.skip(static_cast<uint64_t>(lo));
    if (len > list.remaining()) {
      return ZD_FAIL(kTbs, method, "nSize", 3, "Length error.");
    }
    if (!visit(start, static_cast<uint32_t>(1 + lo), len)) return 0;
    list.skip(len);
  }
  return 0;
}

int TTBSCertList::getRevokedCertificateCount(int& count) {
  if (!(m_ucBitMask & kRevokedCertificates)) {
    count = 0;
    return 0;
  }
  int n = 0;
  int rc = walk("getRevokedCertificateCount", [&](uint64_t, uint32_t, uint64_t) {
    ++n;
    return true;
  });
  if (rc == 0) count = n;
  return rc;
}

namespace {

uint64_t headOf(const unsigned char* p, uint64_t n) {
  uint64_t h = 0;
  for (uint64_t k = 0; k < 8; ++k) h = (h << 8) | (k < n ? p[k] : 0);
  return h;
}

}  // namespace

// A sorted index instead of a scan per lookup: the entries ordered by their
// contents octets, which begin with the userCertificate INTEGER TLV, so the
// entries whose contents begin with a key lie side by side.  The head
// (zero-padded first eight octets) orders most pairs without touching the
// list; padding keeps its order that of the octets themselves.
int TTBSCertList::buildIndex() {
  if (m_indexed) return 0;
  m_index.clear();
  int rc = walk("isRevoked", [&](uint64_t start, uint32_t hdr, uint64_t len) {
    const unsigned char* c = m_revokedCertificates.data() + start + hdr;
    m_index.push_back(Entry{headOf(c, len), static_cast<uint32_t>(start), static_cast<uint32_t>(len), hdr});
    return true;
  });
  if (rc != 0) {
    m_index.clear();
    return rc;
  }
  const unsigned char* base = m_revokedCertificates.data();
  std::sort(m_index.begin(), m_index.end(), [base](const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head;
    const int r = std::memcmp(base + a.start + a.hdr, base + b.start + b.hdr, std::min(a.length, b.length));
    if (r != 0) return r < 0;
    if (a.length != b.length) return a.length < b.length;
    return a.start < b.start;
  });
  m_indexed = true;
  return 0;
}

int TTBSCertList::isRevoked(const BinStr& serial, bool* revoked, BinStr* entry, bool contentsOctets) {
  if (revoked) *revoked = false;
  if (!(m_ucBitMask & kRevokedCertificates) || m_revokedCertificates.isEmpty()) return 0;

  // The key is the INTEGER TLV as it stands at the start of an entry's
  // contents: 02, the DER length (long form from 128 octets on), the octets.
  const bool sign = !contentsOctets && !serial.isEmpty() && serial.data()[0] >= 0x80;
  const uint64_t n = static_cast<uint64_t>(serial.getLength()) + (sign ? 1 : 0);
  unsigned char small[64];
  std::vector<unsigned char> large;
  unsigned char* key = small;
  if (n + 6 > sizeof small) {
    large.resize(static_cast<size_t>(n + 6));
    key = large.data();
  }
  uint32_t kn = 0;
  key[kn++] = 0x02;
  if (n < 0x80) {
    key[kn++] = static_cast<unsigned char>(n);
  } else {
    const int bytes = n > 0xFFFFFF ? 4 : n > 0xFFFF ? 3 : n > 0xFF ? 2 : 1;
    key[kn++] = static_cast<unsigned char>(0x80 | bytes);
    for (int k = bytes - 1; k >= 0; --k) key[kn++] = static_cast<unsigned char>(n >> (8 * k));
  }
  if (sign) key[kn++] = 0x00;
  if (!serial.isEmpty()) std::memcpy(key + kn, serial.data(), static_cast<size_t>(serial.getLength()));
  kn += static_cast<uint32_t>(serial.getLength());

  int rc = buildIndex();
  if (rc != 0) return rc;

  // Most steps of the search are decided by the heads alone: the key's head
  // against the entry's, masked to the key's length when the key is short.
  const unsigned char* base = m_revokedCertificates.data();
  const uint64_t keyHead = headOf(key, kn);
  const uint64_t mask = kn >= 8 ? ~uint64_t(0) : ~uint64_t(0) << (8 * (8 - kn));
  // <0 entry orders before the key, 0 its contents begin with the key.
  auto order = [&](const Entry& e) {
    const uint64_t h = e.head & mask;
    if (h != keyHead) return h < keyHead ? -1 : 1;
    if (kn > 8) {
      const uint32_t m = std::min(e.length, kn);
      const int r = m > 8 ? std::memcmp(base + e.start + e.hdr + 8, key + 8, m - 8) : 0;
      if (r != 0) return r;
    }
    return e.length < kn ? -1 : 0;
  };
  auto it = std::partition_point(m_index.begin(), m_index.end(), [&](const Entry& e) { return order(e) < 0; });
  const Entry* found = nullptr;
  for (; it != m_index.end() && order(*it) == 0; ++it) {
    if (!found || it->start < found->start) found = &*it;
  }
  if (!found) return 0;
  if (entry) *entry = BinStr(base + found->start, static_cast<int>(found->hdr + found->length));
  if (revoked) *revoked = true;
  return 0;
}

const zd::rec::RecordLayout& TCertificateList::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(TCertificateList, m_tbsCertList).universal(Tag::kSequence)
          .check(5, "tbsCertList component is not ASN1_TAG_SEQUENCE").decodeCodes(3, 4),
      ZD_FIELD(TCertificateList, m_signatureAlgorithm).universal(Tag::kSequence)
          .check(8, "signatureAlgorithm component is not ASN1_TAG_SEQUENCE").decodeCodes(6, 7),
      ZD_FIELD(TCertificateList, m_signature).universal(Tag::kBitString)
          .check(11, "signature component is not ASN1_TAG_BITSTRING").decodeCodes(9, 10),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("TCertificateList", fields).standsAlone()
      .exactly(3, 2, "The number of components is not 3.").taggingAfterCount();
  return s;
}

BinStr& TCertificateList::getSignature() {
  unsigned int unused = 0;
  return ZD_MEMBER_RESULT("TCertificateList", "getSignature", m_signature, m_signature.getBitString(&unused));
}
