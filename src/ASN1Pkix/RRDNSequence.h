// The X.501 Name as records, read from the outside in: RRDNSequence (the
// SEQUENCE OF RDNs) gives the DER of RDN i, which RRelativeDistinguishedName
// (a SET OF attributes) decodes; its get(j) gives the DER of one
// AttributeTypeAndValue.  Names are read and written as received; nothing
// here builds them from text.
#pragma once
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/RList.h"
#include "src/ASN1/RecordCodec.h"

class RRDNSequence : public zd::rec::RList<ASN1Sequence> {
 public:
  RRDNSequence() : RList("RRDNSequence", "m_SEQ") {}
  // The tagging met is not taken over by this constructor.
  explicit RRDNSequence(const BinStr& der) : RRDNSequence() {
    if (m_SEQ.fromASN1Object(der) != 0) {
      ZD_REPORT("RRDNSequence", "RRDNSequence", "m_SEQ", 1, m_SEQ.getErrorMessage());
      m_nStatus = 1;
    }
  }
  bool isEmpty() const { return getCount() == 0; }
  // The SEQUENCE, and every RDN in it as a SET of AttributeTypeAndValue
  // whose value is of a universal type: a name that decides whom a
  // signature is from is read whole.
  int fromASN1Object(const BinStr& der);
};

class RRelativeDistinguishedName : public zd::rec::RList<ASN1Set> {
 public:
  RRelativeDistinguishedName() : RList("RRelativeDistinguishedName", "m_SET") {}
};

// AttributeTypeAndValue ::= SEQUENCE { type OBJECT IDENTIFIER, value ANY }
class RAttributeTypeAndValue : public RObject {
 public:
  // "2 5 4 3" for a common name.
  BinStr& getType();
  // The value's DER, whatever its string type.
  BinStr& getValue();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_type;
  BinStr m_value;
};

// A record holding a flag and one byte string and nothing else; the name
// formatter keeps one as a local.
class RByteStringRecord : public RObject {
 private:
  [[maybe_unused]] uint8_t m_ucFlag = 0;
  BinStr m_bytes;
};
