/*
 * Keeps a run of TLVs in one buffer and a table of offset, length and tag entry for them, so that
 * a component is found by index without parsing again. Decoding goes through decodeAs, which
 * checks the identifier and then lets ExtractComponentInfo rebuild the table from the contents.
 * Encoding goes through addComponent or setComponents, which write the bytes and the table
 * together. The buffer and the table must change in step, since lookups trust the offsets. The
 * table starts inside the object and moves to the heap beyond 20 entries.
 */
#include "src/ASN1/ASN1Sequence.h"

#include <cstring>
#include <new>
#include <utility>

#include "src/ASN1/BerLength.h"

using zd::ByteReader;
using zd::ber::Length;
using zd::ber::LengthFault;
using zd::ber::LengthForm;

namespace {
const char kNoMemory[] = "The memory allocation is failed.";
}

ASN1Sequence::ASN1Sequence() : ASN1Sequence(static_cast<uint8_t>(16)) {}

ASN1Sequence::ASN1Sequence(uint8_t tag) {
  m_ucPrimitiveTag = tag;
  // The decoding constructor delegates here first, because decoding needs a table to write into.
  m_pComponentInfo = m_inlineInfo;
  m_nCapacity = kTableStep;
}

ASN1Sequence::ASN1Sequence(const BinStr& der) : ASN1Sequence() { m_nStatus = ASN1Sequence::fromASN1Object(der); }

// The table pointer cannot be taken over from other: it may point into other's inline array, or at
// a heap table that both destructors would delete.
ASN1Sequence::ASN1Sequence(const ASN1Sequence& other) : ASN1Object(other) {
  m_pComponentInfo = m_inlineInfo;
  m_nCapacity = kTableStep;
  if (resizeTable(other.m_nCapacity > 0 ? other.m_nCapacity : kTableStep)) {
    m_nCount = other.m_nCount;
    if (m_nCount > 0) std::memcpy(m_pComponentInfo, other.m_pComponentInfo, sizeof(ComponentInfo) * m_nCount);
  }
}

ASN1Sequence& ASN1Sequence::operator=(const ASN1Sequence& other) {
  if (this == &other) return *this;
  ASN1Object::operator=(other);
  // resizeTable carries m_nCount entries over, and the old count may exceed the new capacity, so
  // it is zeroed before the call.
  m_nCount = 0;
  if (resizeTable(other.m_nCapacity > 0 ? other.m_nCapacity : kTableStep)) {
    m_nCount = other.m_nCount;
    if (m_nCount > 0) std::memcpy(m_pComponentInfo, other.m_pComponentInfo, sizeof(ComponentInfo) * m_nCount);
  }
  return *this;
}

ASN1Sequence::~ASN1Sequence() {
  // The inline table is part of the object and must not reach delete[].
  if (m_pComponentInfo != m_inlineInfo) delete[] m_pComponentInfo;
}

// A capacity of 20 or less selects the inline table, anything larger a heap table. The old table
// is released after its entries have been copied, and a failed allocation returns before anything
// changes, so the caller still has its old table and count.
bool ASN1Sequence::resizeTable(int64_t capacity) {
  if (capacity == m_nCapacity && m_pComponentInfo) return true;
  ComponentInfo* table = m_inlineInfo;
  if (capacity > kTableStep) {
    // The limit keeps the table's size in bytes below 2 GB, at 12 bytes an entry.
    table = capacity > 0x7FFFFFF ? nullptr : new (std::nothrow) ComponentInfo[capacity];
    if (!table) return false;
  } else {
    capacity = kTableStep;
  }
  if (table != m_pComponentInfo) {
    if (m_nCount > 0) std::memmove(table, m_pComponentInfo, sizeof(ComponentInfo) * m_nCount);
    if (m_pComponentInfo != m_inlineInfo) delete[] m_pComponentInfo;
  }
  m_pComponentInfo = table;
  m_nCapacity = static_cast<int32_t>(capacity);
  return true;
}

int ASN1Sequence::ReallocCompontntInfo(const char* cls) {
  // Steps of 20 while the table is small, then doubling: a CRL of a
  // hundred thousand entries must not be indexed in quadratic time.
  int64_t step = m_nCapacity > kTableStep ? m_nCapacity : kTableStep;
  // A full table of 20 grows to 40, then 80, then 160.
  if (!resizeTable(static_cast<int64_t>(m_nCapacity) + step)) {
    return ZD_FAIL(cls, "ReallocCompontntInfo", "pComponentInfo", 1, "Memory Allocation Error");
  }
  return 0;
}

int ASN1Sequence::reserveContents(int n) {
  if (n <= m_bsValue.getCapacity()) return 0;
  // The larger buffer is filled aside and moved in at the end, so a failed reserve leaves the
  // contents as they were.
  BinStr grown;
  if (grown.reserve(n) != 0) return 1;
  grown.writeAt(0, m_bsValue.data(), m_bsValue.getLength());
  m_bsValue = std::move(grown);
  return 0;
}

int ASN1Sequence::addComponent(const BinStr& tlv, int tagEntry) {
  const char* cls = m_ucPrimitiveTag == 17 ? "ASN1Set" : "ASN1Sequence";
  if (!m_pComponentInfo) {
    return ZD_FAIL(cls, "addComponent", "m_pComponentInfo", 1, kNoMemory);
  }
  // The table slot is secured before the bytes are written, and the entry is recorded last. A
  // failure on the way therefore leaves no entry without its bytes.
  if (m_nCount >= m_nCapacity && ReallocCompontntInfo(cls) != 0) {
    return ZD_FAIL(cls, "addComponent", "ReallocCompontntInfo", 1, m_bsErrorText);
  }
  // The sum is taken in 64 bits because two int lengths can overflow an int.
  int64_t newLength = static_cast<int64_t>(m_bsValue.getLength()) + tlv.getLength();
  if (newLength > 0x7FFFFFFE) {
    return ZD_FAIL(cls, "addComponent", "m_bsValue", 1, kNoMemory);
  }
  // Exact-fit appending would copy the whole contents for every component;
  // grow the contents geometrically instead.
  if (newLength > m_bsValue.getCapacity()) {
    // With capacity 100 and 90 bytes in use, a TLV of 30 asks for 200. A TLV of 150 needs 240,
    // more than the doubled size, so 240 is asked for. Where doubling would pass the int limit,
    // the exact size is used.
    int64_t want = static_cast<int64_t>(m_bsValue.getCapacity()) * 2;
    if (want < newLength) want = newLength;
    if (want > 0x7FFFFFFE) want = newLength;
    if (reserveContents(static_cast<int>(want)) != 0) {
      return ZD_FAIL(cls, "addComponent", "m_bsValue", 1, kNoMemory);
    }
  }
  // Taken before the write, which makes the contents longer.
  uint32_t offset = static_cast<uint32_t>(m_bsValue.getLength());
  m_bsValue.writeAt(static_cast<int>(offset), tlv.data(), tlv.getLength());
  m_pComponentInfo[m_nCount++] = {offset, static_cast<uint32_t>(tlv.getLength()), tagEntry};
  return 0;
}

int ASN1Sequence::setComponents(const BinStr* const* tlvs, int n) {
  const char* cls = m_ucPrimitiveTag == 17 ? "ASN1Set" : "ASN1Sequence";
  m_bsValue.clear();
  m_nCount = 0;
  int64_t total = 0;
  int large = -1;
  for (int i = 0; i < n; ++i) {
    const int len = tlvs[i]->getLength();
    total += len;
    // The largest TLV of at least kShareMin bytes becomes the base of the contents; the first one
    // wins a tie.
    if (len >= BinStr::kShareMin && (large < 0 || len > tlvs[large]->getLength())) large = i;
  }
  if (large >= 0 && total <= 0x7FFFFFFE) {
    BinStr contents(*tlvs[large]);
    bool inPlace = true;
    // The TLVs in front go in from the nearest outwards, so that the order comes out right. With
    // the large one at index 2 of 4, component 1 is prepended, then 0, and 3 is appended
    // afterwards. A refused prepend or a failed append abandons this attempt, and m_bsValue is
    // still empty for the loop at the end.
    for (int i = large - 1; i >= 0 && inPlace; --i) inPlace = contents.prepend(tlvs[i]->data(), tlvs[i]->getLength());
    for (int i = large + 1; i < n && inPlace; ++i) {
      contents += *tlvs[i];
      inPlace = contents.getStatus() == 0;
    }
    if (inPlace) {
      // m_nCount is 0 here, so growing the table copies no entries.
      while (m_nCapacity < n) {
        if (ReallocCompontntInfo(cls) != 0) {
          return ZD_FAIL(cls, "addComponent", "ReallocCompontntInfo", 1, m_bsErrorText);
        }
      }
      uint32_t offset = 0;
      for (int i = 0; i < n; ++i) {
        // Lengths 5, 4000 and 7 give offsets 0, 5 and 4005. The tag entry is -1, the same value as
        // addComponent's default.
        m_pComponentInfo[i] = {offset, static_cast<uint32_t>(tlvs[i]->getLength()), -1};
        offset += static_cast<uint32_t>(tlvs[i]->getLength());
      }
      m_nCount = n;
      m_bsValue = std::move(contents);
      return 0;
    }
  }
  // Otherwise the contents are sized once and each TLV written into them.
  if (total <= 0x7FFFFFFE) reserveContents(static_cast<int>(total));
  for (int i = 0; i < n; ++i) {
    // addComponent grows the contents itself when needed, so this loop does not depend on the
    // reservation above having succeeded.
    if (addComponent(*tlvs[i], -1) != 0) return 1 + i;
  }
  return 0;
}

zd::ByteReader ASN1Sequence::viewComponent(int i) const {
  if (!m_pComponentInfo || i < 0 || i >= m_nCount) return zd::ByteReader();
  const ComponentInfo& e = m_pComponentInfo[i];
  return zd::ByteReader(m_bsValue).slice(e.offset, e.length);
}

BinStr& ASN1Sequence::getComponent(int i) {
  const char* cls = m_ucPrimitiveTag == 17 ? "ASN1Set" : "ASN1Sequence";
  if (!m_pComponentInfo) {
    ZD_REPORT(cls, "getComponent", "m_pComponentInfo", 1, kNoMemory);
    m_nStatus = 1;
    return m_bsEncoding;
  }
  m_nStatus = 0;
  m_bsEncoding.clear();
  if (i >= 0 && i < m_nCount) {
    const ComponentInfo& e = m_pComponentInfo[i];
    m_bsEncoding = contentsOf(ByteReader(m_bsValue).slice(e.offset, e.length));
    return m_bsEncoding;
  }
  ZD_REPORT(cls, "getComponent", "index", 2, zd::format("Component No(%d) <= index(%d) Error", m_nCount, i));
  m_nStatus = 2;
  return m_bsEncoding;
}

int ASN1Sequence::getComponentTag(int i) const {
  if (!m_pComponentInfo) return -2;
  if (i < 0 || i >= m_nCount) return -1;
  int t = m_pComponentInfo[i].tag;
  // Entry -16 gives 16. An entry of 0 or more is a context tag number and gives -2.
  return (t >= -31 && t <= -1) ? -t : -2;
}

int ASN1Sequence::getComponentOptionTagNo(int i) const {
  if (!m_pComponentInfo) return -2;
  if (i < 0 || i >= m_nCount) return -1;
  return m_pComponentInfo[i].tag;
}

// The table and its capacity are kept, so refilling the sequence needs no new table until it
// outgrows the old one.
void ASN1Sequence::clear() {
  m_bsValue.clear();
  m_ucTaggedType = kUntagged;
  m_nCount = 0;
}

// The walk is the sequence's, for a set too: its reports name ASN1Sequence.
int ASN1Sequence::ExtractComponentInfo() {
  const char* cls = "ASN1Sequence";
  const char* method = "ExtractComponentInfo";
  if (!m_pComponentInfo) {
    return ZD_FAIL(cls, method, "m_pComponentInfo", 1, kNoMemory);
  }
  // The walk rebuilds the table from nothing, so entries of an earlier value cannot mix with the
  // new ones.
  m_nCount = 0;
  ByteReader r(m_bsValue);
  while (!r.empty()) {
    const size_t start = r.offset();
    Identifier id;
    int fault = readIdentifier(r, id);
    if (fault == 1) {
      return ZD_FAIL(cls, method, "checkASN1Member", 1, m_bsErrorText);
    }
    if (m_nCount >= m_nCapacity && ReallocCompontntInfo(cls) != 0) {
      return ZD_FAIL(cls, method, "ReallocCompontntInfo", 2, m_bsErrorText);
    }
    // This fault is reported after the table has been grown, so a lack of memory takes precedence
    // over it.
    if (fault == 2) {
      return ZD_FAIL(cls, method, "GetHighTag", 3, m_bsErrorText);
    }
    // The sign tells the two kinds apart: an untagged SEQUENCE is stored as -16, a component
    // tagged [3] as 3.
    int tagEntry = id.taggedType == kUntagged ? -id.universalTag : id.tagNo;
    Length len;
    LengthFault lengthFault = zd::ber::readLength(r, len);
    bool fits = lengthFault == LengthFault::None;
    if (fits && len.form == LengthForm::Indefinite) {
      uint64_t end = 0;
      if (findIndefiniteLengEnd(r, end) != 0) {
        int code = id.taggedType == kExplicit ? 4 : 5;
        return ZD_FAIL(cls, method, "findIndefiniteLengEnd", code, m_bsErrorText);
      }
      // end counts the bytes before the closing 00 00 pair. The 2 takes the pair in, so the next
      // component starts behind it.
      len.value = end + 2;
    }
    if (fits) fits = r.skip(len.value);
    if (!fits) {
      // A component whose length runs past the contents is an error, never
      // an entry that reaches beyond them.
      return ZD_FAIL(cls, method, "nValueLen", 6,
                     lengthFault == LengthFault::TooManyOctets ? "Length error." : "ASN1 Format(Length) Error");
    }
    // The entry spans identifier, length and contents. Contents 02 01 05 30 03 02 01 07 give {0,
    // 3, -2} and {3, 5, -16}.
    m_pComponentInfo[m_nCount++] = {static_cast<uint32_t>(start), static_cast<uint32_t>(r.offset() - start),
                                    tagEntry};
  }
  return 0;
}

// The one decoding path for SEQUENCE and SET. The caller passes its own tag, class name and line,
// so that reports name the class that was asked to decode.
int ASN1Sequence::decodeAs(const BinStr& der, uint8_t ownTag, const char* cls, const char* tagCheckText, int line) {
  int rc = fromASN1ObjectAs(der, ownTag, __FILE__, line, cls, tagCheckText);
  if (rc != 0) {
    // The table may still describe an earlier value, and its offsets must not be applied to other
    // contents.
    m_nCount = 0;
    return rc;
  }
  // Its contents are values, so the identifier is constructed (X.690
  // 8.9.1): a primitive implicit tag would be written back as an explicit
  // one, and a primitive 10 or 11 as 30 or 31.
  if (m_ucTaggedType == kImplicit || !m_ucConstructed) {
    m_nCount = 0;
    return ZD_FAIL(cls, "fromASN1Object", "m_ucTaggedType", 2,
                   ownTag == 17 ? "A primitive tag cannot hold a SET" : "A primitive tag cannot hold a SEQUENCE");
  }
  if (ExtractComponentInfo() != 0) {
    return ZD_FAIL(cls, "fromASN1Object", "ExtractComponentInfo", 3, m_bsErrorText);
  }
  return 0;
}

int ASN1Sequence::fromASN1Object(const BinStr& der) {
  return decodeAs(der, 16, "ASN1Sequence", "TagType(%d)is not ASN1_TAG_SEQUENCE", __LINE__);
}

ASN1Set::ASN1Set() : ASN1Sequence(static_cast<uint8_t>(17)) {}

ASN1Set::ASN1Set(const BinStr& der) : ASN1Set() { m_nStatus = ASN1Set::fromASN1Object(der); }

int ASN1Set::fromASN1Object(const BinStr& der) {
  return decodeAs(der, 17, "ASN1Set", "TagType(%d)is not ASN1_TAG_SET", __LINE__);
}
