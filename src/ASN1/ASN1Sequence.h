// SEQUENCE (and SEQUENCE OF) values: the components' TLVs laid end to end in
// the contents, with a table indexing them.  Records encode by appending
// member encodings and decode by splitting one into components.
#pragma once
#include <cstdint>

#include "base/ByteReader.h"
#include "src/ASN1/ASN1Object.h"

struct ComponentInfo {
  uint32_t offset;  // where the TLV starts in the contents
  uint32_t length;  // the whole TLV
  int32_t tag;      // context tag number (>= 0), or minus the universal tag
};

class ASN1Sequence : public ASN1Object {
 public:
  static constexpr int kTableStep = 20;

  ASN1Sequence();
  explicit ASN1Sequence(const BinStr& der);
  ASN1Sequence(const ASN1Sequence& other);
  ASN1Sequence& operator=(const ASN1Sequence& other);
  ~ASN1Sequence() override;

  int fromASN1Object(const BinStr& der) override;

  // Appends one TLV as it stands (not checked); 0, or 1 when the table
  // cannot grow.
  int addComponent(const BinStr& tlv, int tagEntry = -1);
  // Replaces the contents by the n TLVs given, end to end (not checked); 0,
  // or 1 + the index of the one that could not be added (no memory).  When
  // one is large and has free room around it (a value encoded with room,
  // or a record's contents written that way), the others are written into
  // that room instead of the large one being copied.
  int setComponents(const BinStr* const* tlvs, int n);
  // Makes room for contents of n bytes in all before components are added,
  // so that adding them moves nothing already written; 0, or 1 without
  // memory (adding then grows as it goes).
  int reserveContents(int n);
  // A copy of component i, valid until the next getComponent or
  // toASN1Object; status 2 and an empty result when i is out of range.
  BinStr& getComponent(int i);
  // Component i's TLV in place, without a copy; empty when out of range.
  // Valid while the sequence is unchanged.
  zd::ByteReader viewComponent(int i) const;
  int getComponentCount() const { return m_nCount; }
  // The universal tag of component i; -2 for a tagged one; -1 out of range.
  int getComponentTag(int i) const;
  // The raw tag entry (context tag number of a tagged component); -1 out of
  // range.
  int getComponentOptionTagNo(int i) const;
  int getComponentCapacity() const { return m_nCapacity; }
  void clear();

 protected:
  explicit ASN1Sequence(uint8_t tag);
  int decodeAs(const BinStr& der, uint8_t ownTag, const char* cls, const char* tagCheckText, int line);
  int ExtractComponentInfo();
  int ReallocCompontntInfo(const char* cls);

  int32_t m_nCount = 0;
  int32_t m_nCapacity = 0;
  ComponentInfo* m_pComponentInfo = nullptr;

 private:
  // The first table lives in the object: most records have fewer
  // components, and decoding one then asks the heap for nothing here.
  ComponentInfo m_inlineInfo[kTableStep];
  // Table of the given capacity (the inline one when it fits), entries
  // kept; false without memory.
  bool resizeTable(int64_t capacity);
};

// SET (and SET OF) values.  Components keep the order they were appended or
// read in; nothing sorts them.
class ASN1Set : public ASN1Sequence {
 public:
  ASN1Set();
  explicit ASN1Set(const BinStr& der);
  int fromASN1Object(const BinStr& der) override;
};
