#include "src/ASN1/ASN1Object.h"

#include <cstring>

#include "src/ASN1/BerLength.h"

using zd::ByteReader;
using zd::ber::Length;
using zd::ber::LengthFault;
using zd::ber::LengthForm;

namespace {

const char kCls[] = "ASN1Object";
const char kFormatError[] = "ASN1 Format Error";
const char kLengthError[] = "ASN1 Format(Length) Error";
const char kWrongLength[] = "Wrong length.";

// The codes of one length-and-contents step: the outer one of an EXPLICIT
// value and the one of a plain (or inner) TLV report the same faults under
// different numbers.
struct LengthCodes {
  int missing, octetsRunPast, longBeyond, endNotFound, indefiniteBeyond, shortBeyond;
};
constexpr LengthCodes kOuterCodes = {5, 4, 5, 5, 6, 7};
constexpr LengthCodes kInnerCodes = {7, 4, 9, 10, 11, 12};

// The room kept around a large value's encoding: in front for the headers
// of the records above it (a few levels of at most 11 octets each, with
// the small members they write first), behind for the members that follow
// it (certificates, signer infos).
constexpr int kHeadRoom = 512;
constexpr int kTailRoomMin = 16 * 1024;
constexpr int kTailRoomMax = 256 * 1024;

bool isUniversalMember(int tag) { return (tag >= 0 && tag <= 12) || (tag >= 16 && tag <= 28) || tag == 30; }

}  // namespace

ASN1Object::ASN1Object() = default;
ASN1Object::~ASN1Object() = default;

int ASN1Object::base128(uint32_t v, uint8_t out[5]) {
  uint8_t tmp[5];
  int n = 0;
  do {
    tmp[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v != 0);
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(tmp[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
  return n;
}

void ASN1Object::readAsUniversal(BinStr& tlv, uint8_t identifier) {
  unsigned char first = 0;
  if (tlv.getAt(0, &first) == 0 && (first & kConstructed)) tlv.setAt(0, identifier);
}

void ASN1Object::setErrorInfo(const char* srcPath, int line, const char* cls, const char* method, const char* var,
                              int code, const char* inner) {
  zd::writeErrorReport(m_bsErrorText, srcPath, line, cls, method, var, code, inner);
}

int ASN1Object::setValue(const BinStr& value) {
  m_bsValue = value;
  return 0;
}

int ASN1Object::setValue(const unsigned char* p, int n) {
  m_bsValue.setData(p, n);
  return 0;
}

int ASN1Object::setValue(const char* text) {
  m_bsValue.setData(text, text ? static_cast<int>(std::strlen(text)) : 0);
  return 0;
}

BinStr& ASN1Object::getValue() { return m_bsValue; }

void ASN1Object::setImplicit(int tagNo, unsigned char tagClass) {
  m_ucTaggedType = kImplicit;
  m_nOptionTagNo = tagNo;
  m_ucTagClass = tagClass;
}

void ASN1Object::setExplicit(int tagNo, unsigned char tagClass) {
  m_ucTaggedType = kExplicit;
  m_nOptionTagNo = tagNo;
  m_ucTagClass = static_cast<uint8_t>(tagClass | kConstructed);
}

int ASN1Object::lengthOctets(uint32_t length, uint8_t out[5]) {
  if (length < 0x80) {
    out[0] = static_cast<uint8_t>(length);
    return 1;
  }
  int n = length > 0xFFFFFF ? 4 : length > 0xFFFF ? 3 : length > 0xFF ? 2 : 1;
  out[0] = static_cast<uint8_t>(0x80 | n);
  for (int i = 0; i < n; ++i) out[1 + i] = static_cast<uint8_t>(length >> (8 * (n - 1 - i)));
  return n + 1;
}

const BinStr& ASN1Object::toASN1Object() {
  m_nStatus = 0;
  m_bsEncoding.clear();
  const uint32_t valueLen = static_cast<uint32_t>(m_bsValue.getLength());

  uint8_t inner[6];
  int innerLen = 0;
  if (m_ucPrimitiveTag == kAnyTag) {
    // An any-type value can only be written as it was read: a complete TLV
    // wrapped in an explicit tag.
    if (m_ucTaggedType != kExplicit || m_nOptionTagNo < 0) {
      ZD_REPORT(kCls, "toASN1Object", "m_ucTaggedType", 1, kFormatError);
      m_nStatus = 1;
      return m_bsEncoding;
    }
  } else if (m_ucTaggedType == kImplicit) {
    innerLen = lengthOctets(valueLen, inner);
  } else {
    bool constructed = m_ucPrimitiveTag == 16 || m_ucPrimitiveTag == 17 || m_ucConstructed == kConstructed;
    inner[0] = static_cast<uint8_t>(m_ucPrimitiveTag | (constructed ? kConstructed : 0));
    innerLen = 1 + lengthOctets(valueLen, inner + 1);
  }

  uint8_t outer[11];
  int outerLen = 0;
  if (m_ucTaggedType == kImplicit || m_ucTaggedType == kExplicit) {
    if (m_nOptionTagNo < 0) {
      ZD_REPORT(kCls, "toASN1Object", "m_nOptionTagNo", 2, kFormatError);
      m_nStatus = 2;
      return m_bsEncoding;
    }
    // SEQUENCE and SET are constructed under an implicit tag in either form.
    const bool constructed = m_ucTaggedType == kImplicit && (m_ucPrimitiveTag == 16 || m_ucPrimitiveTag == 17);
    if (m_nOptionTagNo >= 31) {
      outer[0] = static_cast<uint8_t>(m_ucTagClass | 0x1F | (constructed ? kConstructed : 0));
      outerLen = 1 + base128(static_cast<uint32_t>(m_nOptionTagNo), outer + 1);
    } else {
      outer[0] = static_cast<uint8_t>(m_ucTagClass | m_nOptionTagNo | (constructed ? kConstructed : 0));
      outerLen = 1;
    }
    if (m_ucTaggedType == kExplicit) {
      outerLen += lengthOctets(static_cast<uint32_t>(innerLen) + valueLen, outer + outerLen);
    }
  }

  uint64_t total = static_cast<uint64_t>(outerLen) + static_cast<uint64_t>(innerLen) + valueLen;
  if (total > 0x7FFFFFFEu) {
    ZD_REPORT(kCls, "toASN1Object", "m_bsEncoding", 3, "The memory allocation is failed.");
    m_nStatus = 3;
    return m_bsEncoding;
  }
  uint8_t header[sizeof outer + sizeof inner];
  std::memcpy(header, outer, static_cast<size_t>(outerLen));
  std::memcpy(header + outerLen, inner, static_cast<size_t>(innerLen));
  const int headerLen = outerLen + innerLen;
  if (valueLen >= static_cast<uint32_t>(BinStr::kShareMin) && !m_bsValue.isForeignView()) {
    // Contents already in a block with free room in front (a record's
    // contents written around a member's encoding) take the header there.
    m_bsEncoding = m_bsValue;
    if (m_bsEncoding.prepend(header, headerLen)) return m_bsEncoding;
    m_bsEncoding.clear();
  }
  // A large value is written into a block with room around it, so that
  // the records above it write their headers and their other members
  // around it instead of copying it once per level.
  const bool large = total >= static_cast<uint64_t>(BinStr::kShareMin);
  const int tail = !large ? 0 : total / 32 < kTailRoomMin ? kTailRoomMin : total / 32 > kTailRoomMax ? kTailRoomMax : static_cast<int>(total / 32);
  if (m_bsEncoding.reserveWithRoom(static_cast<int>(total), large ? kHeadRoom : 0, tail) != 0) {
    ZD_REPORT(kCls, "toASN1Object", "m_bsEncoding", 3, "The memory allocation is failed.");
    m_nStatus = 3;
    return m_bsEncoding;
  }
  m_bsEncoding.writeAt(0, header, headerLen);
  m_bsEncoding.writeAt(headerLen, m_bsValue.data(), static_cast<int>(valueLen));
  return m_bsEncoding;
}

int ASN1Object::CheckASN1Member(uint8_t identifier, Identifier& out) {
  out = Identifier();
  out.tagClass = static_cast<uint8_t>(identifier & 0xE0);
  if ((identifier & 0xC0) == 0) {
    int tag = identifier & 0x1F;
    if (!isUniversalMember(tag)) {
      return ZD_FAIL(kCls, "CheckASN1Member", "tag", 1, zd::format("Tag(%d) is not  ASN1 Member", tag));
    }
    out.taggedType = kUntagged;
    out.universalTag = static_cast<uint8_t>(tag);
    return 0;
  }
  if ((identifier & 0x1F) == 0x1F) {
    out.taggedType = kHighTag;
  } else {
    out.taggedType = (identifier & kConstructed) ? kExplicit : kImplicit;
    out.tagNo = identifier & 0x1F;
  }
  return 0;
}

int ASN1Object::GetHighTag(const ByteReader& in, int& tagNo, bool withFirst) {
  m_nStatus = 0;
  return GetHighTagQuiet(in, tagNo, withFirst, true);
}

int ASN1Object::GetHighTagQuiet(const ByteReader& in, int& tagNo, bool withFirst, bool report) {
  ByteReader r = in.rest();
  const int maxGroups = withFirst ? 3 : 4;
  uint8_t b = 0;
  if (withFirst && !r.readByte(b)) {
    if (report) ZD_REPORT(kCls, "GetHighTag", "nRemainLen", 0, "Length error.");
    return 0;
  }
  uint32_t value = 0;
  for (int groups = 1;; ++groups) {
    if (!r.readByte(b)) {
      if (report) ZD_REPORT(kCls, "GetHighTag", "nRemainLen", 0, "Length error.");
      return 0;
    }
    // A tag number starts with a group that is not zero (X.690 8.1.2.4.2).
    if (withFirst && groups == 1 && b == 0x80) {
      if (report) ZD_REPORT(kCls, "GetHighTag", "nTagValue", 0, "Tag number begins with 0x80");
      return 0;
    }
    value = (value << 7) | (b & 0x7Fu);
    if (!(b & 0x80)) break;
    if (groups == maxGroups) {
      if (report) ZD_REPORT(kCls, "GetHighTag", "nTagValue", 0, "Too Long(>4)");
      return 0;
    }
  }
  // Numbers below 31 have the one-octet form only (X.690 8.1.2.4): read in
  // this form they would be written back in the other.
  if (withFirst && value < 31) {
    if (report) ZD_REPORT(kCls, "GetHighTag", "nTagValue", 0, zd::format("Tag(%d) is written in one octet", static_cast<int>(value)));
    return 0;
  }
  tagNo = static_cast<int>(value);
  return static_cast<int>(r.offset());
}

int ASN1Object::readIdentifier(ByteReader& in, Identifier& id) {
  uint8_t first = 0;
  if (!in.peek(first) || CheckASN1Member(first, id) != 0) return 1;
  if (id.taggedType != kHighTag) {
    in.skip(1);
    return 0;
  }
  int n = GetHighTagQuiet(in, id.tagNo, true, true);
  if (n == 0) return 2;
  in.skip(static_cast<uint64_t>(n));
  return 0;
}

int ASN1Object::findEnd(const ByteReader& in, uint64_t& end, int depth) {
  const char* method = "findIndefiniteLengEnd";
  if (depth >= kMaxDepth) {
    return ZD_FAIL(kCls, method, "nDepth", 6, "Nesting too deep(>64)");
  }
  ByteReader r = in.rest();
  for (;;) {
    uint8_t b0 = 0, b1 = 0;
    if (!r.peek(b0) || !r.peek(b1, 1)) {
      return ZD_FAIL(kCls, method, "Value Length", 5, "Error at finding Indefinitive Length End(0x00 0x00)");
    }
    if (b0 == 0 && b1 == 0) {
      end = r.offset();
      return 0;
    }
    Identifier id;
    int fault = readIdentifier(r, id);
    if (fault != 0) {
      return ZD_FAIL(kCls, method, fault == 1 ? "checkASN1Member" : "GetHighTag", fault, m_bsErrorText);
    }
    Length len;
    if (zd::ber::readLength(r, len) != LengthFault::None) {
      return ZD_FAIL(kCls, method, "Value Length", 5, "Error at finding Indefinitive Length End(0x00 0x00)");
    }
    uint64_t skip = len.value;
    if (len.form == LengthForm::Indefinite) {
      uint64_t innerEnd = 0;
      int rc = findEnd(r, innerEnd, depth + 1);
      if (rc != 0) {
        int code = (id.tagClass & 0xC0) != 0 && (id.tagClass & kConstructed) ? 3 : 4;
        return ZD_FAIL(kCls, method, "Value Length", code, m_bsErrorText);
      }
      skip = innerEnd + 2;
    }
    if (!r.skip(skip)) {
      return ZD_FAIL(kCls, method, "Value Length", 5, "Error at finding Indefinitive Length End(0x00 0x00)");
    }
  }
}

// After an identifier: the length octets and the contents they give, which
// must lie within `in`.  contents := those octets (for the indefinite form,
// the octets before the end-of-contents pair); `in` moves past the TLV.
int ASN1Object::readContentsWith(ByteReader& in, ByteReader& contents, bool outer) {
  const LengthCodes& c = outer ? kOuterCodes : kInnerCodes;
  const char* method = "fromASN1Object";
  Length len;
  switch (zd::ber::readLength(in, len)) {
    case LengthFault::None:
      break;
    case LengthFault::Missing:
      return ZD_FAIL(kCls, method, "nRemainLen", c.missing, kWrongLength);
    case LengthFault::OctetsRunPast:
      return ZD_FAIL(kCls, method, "pRemainLen", c.octetsRunPast, kWrongLength);
    case LengthFault::TooManyOctets:
      return ZD_FAIL(kCls, method, "pRemainLen", c.octetsRunPast, "Length error.");
  }
  if (len.form == LengthForm::Indefinite) {
    uint64_t end = 0;
    if (findEnd(in, end, 0) != 0) {
      return ZD_FAIL(kCls, method, "Value Length", c.endNotFound, m_bsErrorText);
    }
    if (!in.split(end, contents) || !in.skip(2)) {
      return ZD_FAIL(kCls, method, "nValueLen", c.indefiniteBeyond, kLengthError);
    }
    return 0;
  }
  if (!in.split(len.value, contents)) {
    int code = len.form == LengthForm::Long ? c.longBeyond : c.shortBeyond;
    return ZD_FAIL(kCls, method, "nValueLen", code, kLengthError);
  }
  return 0;
}

int ASN1Object::fromASN1Object(const BinStr& ber) {
  const char* method = "fromASN1Object";
  ByteReader in(ber);
  if (in.remaining() < 2) {
    return ZD_FAIL(kCls, method, "nRemainLen", 1, kLengthError);
  }
  uint8_t first = 0;
  in.peek(first);
  Identifier id;
  int fault = readIdentifier(in, id);
  if (fault == 1) {
    return ZD_FAIL(kCls, method, "checkASN1Member", 2, m_bsErrorText);
  }
  if (fault == 2) {
    return ZD_FAIL(kCls, method, "GetHighTag", 3, m_bsErrorText);
  }
  const bool highTag = id.taggedType == kHighTag;
  // The constructed bit tells EXPLICIT from IMPLICIT, whatever the form of
  // the tag number: that is how the encoder writes them.
  m_ucTaggedType = highTag ? static_cast<uint8_t>((first & kConstructed) ? kExplicit : kImplicit) : id.taggedType;
  m_nOptionTagNo = id.tagNo;
  m_ucTagClass = id.tagClass;
  if (id.taggedType == kUntagged) m_ucPrimitiveTag = id.universalTag;

  if (m_ucTaggedType == kExplicit) {
    ByteReader outer;
    int rc = readContentsWith(in, outer, true);
    if (rc != 0) return rc;
    // An explicit tag holds exactly one value; written back, an empty one
    // would gain the inner header of whatever type reads it.
    if (outer.empty()) {
      return ZD_FAIL(kCls, method, "nValueLen", 8, "No value inside the explicit tag");
    }
    uint8_t innerFirst = 0;
    outer.peek(innerFirst);
    Identifier innerId;
    if (CheckASN1Member(innerFirst, innerId) != 0) {
      return ZD_FAIL(kCls, method, "checkASN1Member", 8, m_bsErrorText);
    }
    if (innerId.taggedType != kUntagged) {
      // A tag inside a tag: kept as it stands, to be read by whoever knows
      // what it is.  The contents are a value, as in a constructed one.
      m_ucConstructed = kConstructed;
      m_bsValue = contentsOf(outer);
      return 0;
    }
    m_ucPrimitiveTag = innerId.universalTag;
    m_ucConstructed = static_cast<uint8_t>(innerFirst & kConstructed);
    outer.skip(1);
    ByteReader contents;
    rc = readContentsWith(outer, contents, false);
    if (rc != 0) return rc;
    m_bsValue = contentsOf(contents);
    return 0;
  }

  if (!highTag) {
    m_ucConstructed = static_cast<uint8_t>(first & kConstructed);
    if (m_ucTaggedType != kImplicit && m_ucPrimitiveTag == kAnyTag) m_ucPrimitiveTag = first & 0x1F;
  }
  ByteReader contents;
  int rc = readContentsWith(in, contents, false);
  if (rc != 0) return rc;
  m_bsValue = contentsOf(contents);
  return 0;
}

int ASN1Object::fromASN1ObjectAs(const BinStr& ber, uint8_t ownTag, const char* srcPath, int line, const char* cls,
                                 const char* tagCheckText) {
  if (ASN1Object::fromASN1Object(ber) != 0) {
    setErrorInfo(srcPath, line, cls, "fromASN1Object", "ASN1Object::fromASN1Object", 1, m_bsErrorText.c_str());
    return 1;
  }
  if (m_ucTaggedType == kImplicit) {
    m_ucPrimitiveTag = ownTag;
  } else if (m_ucPrimitiveTag != ownTag) {
    setErrorInfo(srcPath, line, cls, "fromASN1Object", "m_ucPrimitiveTag", 2,
                 zd::format(tagCheckText, m_ucPrimitiveTag).c_str());
    return 2;
  }
  // These types have the primitive form only (X.690 8.2, 8.3, 8.4, 8.6,
  // 8.8, 8.19); their contents would otherwise be read as values.
  const bool primitiveOnly = ownTag == 1 || ownTag == 2 || ownTag == 3 || ownTag == 5 || ownTag == 6 || ownTag == 10;
  if (primitiveOnly && m_ucConstructed) {
    setErrorInfo(srcPath, line, cls, "fromASN1Object", "m_ucConstructed", 2,
                 zd::format("TagType(%d) is constructed", static_cast<int>(ownTag)).c_str());
    return 2;
  }
  return 0;
}
