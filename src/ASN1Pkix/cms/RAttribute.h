// Attribute ::= SEQUENCE { attrType OBJECT IDENTIFIER,
//                          attrValues SET OF AttributeValue }
// and Attributes, a SET OF Attribute (the signed, unsigned and unprotected
// attributes of CMS, and the attributes of a PKCS#6 extended certificate).
// Values and attributes are held as the DER they were added or met in and
// keep that order: nothing here sorts, so a builder that needs DER SET order
// (signed attributes) adds them already sorted.
#pragma once
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/RList.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/ReceivedDer.h"

class RAttribute : public RObject {
 public:
  int setAttrType(const char* oidText);
  // Appends one value's TLV as it stands; 1 when it is empty or the value
  // table cannot grow.
  int addAttrValue(const BinStr& valueDer);
  BinStr& getAttrType();
  BinStr& getAttrValue(int i);
  int getAttrValueCount() const { return m_attrValues.getComponentCount(); }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_attrType;
  ASN1Set m_attrValues;
};

class RAttributes : public zd::rec::RList<ASN1Set> {
 public:
  RAttributes() : RList("RAttributes", "m_SET") {}
  // add(der) appends one Attribute's DER as it stands (an empty one is
  // refused), add(attribute) its encoding.

  // The list as an untagged SET OF, whatever tagging the record carries: the
  // bytes a signature over signed attributes covers.  A list decoded and not
  // changed since gives back the bytes it was decoded from, so a signature
  // is checked over what the signer sent even where that was not DER.
  const BinStr& getSetEncoding();

  int fromASN1Object(const BinStr& der);

 private:
  BinStr untaggedSet() const;
  ReceivedDer m_received;
};
