// Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER,
//                          critical BOOLEAN DEFAULT FALSE,
//                          extnValue OCTET STRING }
// and Extensions, a SEQUENCE OF Extension.  The contents of an extension are
// decoded on demand by the records of that extension.
#pragma once
#include "src/ASN1/ASN1Boolean.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/RList.h"
#include "src/ASN1/RecordCodec.h"

class RExtension : public RObject {
 public:
  RExtension();

  int setExtensionID(const char* oid);
  void setCritical(bool critical) { m_critical.setBoolean(critical); }
  int setExtensionValue(const BinStr& contentDer) { return m_extnValue.setValue(contentDer); }
  BinStr& getExtensionID();
  // Any non-zero BOOLEAN contents octet is TRUE.
  bool isCritical() const { return m_critical.getBoolean(); }
  // The extnValue octets: the DER of the extension's content.
  BinStr& getExtensionValue();

  // critical is written only when TRUE, as FF.
  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der);

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_extnID;
  ASN1Boolean m_critical;
  ASN1OctetString m_extnValue;
};

class RExtensions : public zd::rec::RList<ASN1Sequence> {
 public:
  RExtensions() : RList("RExtensions", "m_SEQ") {}
  // The list as RList reads it, and no extnID twice (RFC 5280 4.2): of two
  // instances a reader would act on one and a checker on the other.  2
  // when one repeats.
  int fromASN1Object(const BinStr& der);
  // Appends an Extension's DER as it stands (an empty one is refused).
  int addDER(const BinStr& der) { return add(der); }
};
