// One GeneralName (RFC 5280) as a label and a value for display: simple
// alternatives as their string, a directory name as DN text, an X.400
// address and an EDI party name as multi-line texts of their fields, an IP
// address as dotted or colon-hexadecimal text.  Every method returns 0 or
// the number of its failing step, with the reason in the error trail.
#pragma once
#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/names/RORAddress.h"

class PGeneralNameUtil : public PObject {
 public:
  PGeneralNameUtil() = default;
  ~PGeneralNameUtil() override = default;

  // choice := the RGeneralName choice (context tag + 1) as soon as the name
  // decodes; label, then value, by the alternative.  An otherName's value
  // is the alternative's DER as received ([0] identifier included).
  // 1 no GeneralName; 2 x400Address, 3 ediPartyName unreadable; 4 unknown
  // choice; 5 a value that does not decode as its type.
  int parseGeneralName(const BinStr& der, unsigned char* choice, BinStr& label, BinStr& value);
  // An ORAddress (under its [3] tag or not).  The standard-attributes block
  // is written to text before the optional blocks are read.
  int parseX400Address(const BinStr& der, BinStr& text);
  // An EDIPartyName (under its [5] tag or not); text written on success.
  int parseEDIPartyName(const BinStr& der, BinStr& text);
  int parseBuiltInStandardAttributes(RBuiltInStandardAttributes& attrs, BinStr& text);
  int parseBuiltInDomainDefinedAttributes(RBuiltInDomainDefinedAttributes& attrs, BinStr& text);
  int parseExtensionAttributes(RExtensionAttributes& attrs, BinStr& text);

 private:
  // work += the DirectoryString as CP949; 0, or 1 for a choice outside the
  // type (2 when a UTF8String does not convert).
  int appendDirectoryString(RDirectoryString& s, BinStr& work);
};
