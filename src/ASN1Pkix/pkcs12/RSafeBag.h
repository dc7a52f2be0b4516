// SafeBag ::= SEQUENCE { bagId OBJECT IDENTIFIER,
//     bagValue [0] EXPLICIT ANY DEFINED BY bagId,
//     bagAttributes SET OF PKCS12Attribute OPTIONAL }
// SafeContents ::= SEQUENCE OF SafeBag   (RFC 7292 4.2)
// The bag value is the TLV inside [0] (a CertBag, a PKCS#8 shrouded key, a
// nested SafeContents ...), kept and written as it stands; the attributes
// (friendlyName, localKeyId) keep the order they were added or met in.
#pragma once
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/RList.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/cms/RAttribute.h"

class RSafeBag : public RObject {
 public:
  enum : uint8_t { kBagAttributes = 1 };

  int setBagId(const char* oidText);
  // tlv: one DER TLV, stored unchecked.
  void setBagValue(const BinStr& tlv) { m_bagValue = tlv; }
  int addBagAttributes(const RAttribute& attribute);
  BinStr& getBagId();
  BinStr& getBagValue() { return m_bagValue; }
  BinStr& getBagAttributes(int i);
  int getBagAttributeCount() const { return m_bagAttributes.getComponentCount(); }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_bagId;
  BinStr m_bagValue;
  ASN1Set m_bagAttributes;
};

class RSafeContents : public zd::rec::RList<ASN1Sequence> {
 public:
  RSafeContents() : RList("RSafeContents", "m_SEQ") {}
  using RList::add;
  // 1 ("data") when the bag does not encode; nothing is appended then.
  int add(const RSafeBag& bag) {
    RSafeBag copy(bag);
    return RList::add(copy);
  }
};
