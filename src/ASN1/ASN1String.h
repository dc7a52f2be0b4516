// The ASN.1 character-string types.  Each fixes its universal tag and checks
// it when decoding; NumericString, PrintableString, IA5String and
// VisibleString also check their character set whenever a value is set.
// Decoding never checks the characters: what arrives is kept as it is.
#pragma once
#include "src/ASN1/ASN1CheckedString.h"

// Decoding shared by the string types: the tag check with the class's text.
#define ZD_STRING_DECODER(cls, tag, text) \
  int fromASN1Object(const BinStr& der) override { return ZD_DECODE_AS(der, (tag), #cls, (text)); }

class ASN1UTF8String : public ASN1Object {
 public:
  ASN1UTF8String() { m_ucPrimitiveTag = 12; }
  explicit ASN1UTF8String(const BinStr& der) : ASN1UTF8String() { m_nStatus = ASN1UTF8String::fromASN1Object(der); }
  ZD_STRING_DECODER(ASN1UTF8String, 12, "Tag(%0x2d) is not ASN1_TAG_UTF8STRING")
  // The value as UCS-2LE, keeping ASCII and Hangul syllables; every other
  // byte becomes one "?".  In the encoding member, valid until the next call.
  BinStr& getValueAsUCS2();
};

class ASN1NumericString : public ASN1CheckedString {
 public:
  ASN1NumericString()
      : ASN1CheckedString(18, "ASN1NumericString", zd::charset::numeric, "Value(%x)is not ASN1NumericString") {}
  ZD_STRING_DECODER(ASN1NumericString, 18, "TagType(%d)is not ASN1_TAG_NUMERICSTRING")
};

class ASN1PrintableString : public ASN1CheckedString {
 public:
  ASN1PrintableString()
      : ASN1CheckedString(19, "ASN1PrintableString", zd::charset::printable, "Value(%x)is not ASN1PrintableString") {}
  ZD_STRING_DECODER(ASN1PrintableString, 19, "TagType(%d)is not ASN1_TAG_PRINTABLESTRING")
};

class ASN1T61String : public ASN1CheckedString {
 public:
  ASN1T61String() : ASN1CheckedString(20, "ASN1T61String", zd::charset::any, "") {}
  ZD_STRING_DECODER(ASN1T61String, 20, "TagType(%d) is not ASN1_TAG_T61STRING")
};

class ASN1IA5String : public ASN1CheckedString {
 public:
  ASN1IA5String() : ASN1CheckedString(22, "ASN1IA5String", zd::charset::ia5, "Value(%x)is not ASN1IA5String") {}
  explicit ASN1IA5String(const BinStr& der) : ASN1IA5String() { m_nStatus = ASN1IA5String::fromASN1Object(der); }
  ZD_STRING_DECODER(ASN1IA5String, 22, "TagType(%d)is not ASN1_TAG_IA5STRING")
};

class ASN1VisibleString : public ASN1CheckedString {
 public:
  ASN1VisibleString()
      : ASN1CheckedString(26, "ASN1VisibleString", zd::charset::visible,
                          "Char (%0x2d)does not in ASN1_TAG_VISIBLESTRING") {}
  ZD_STRING_DECODER(ASN1VisibleString, 26, "Tag(%0x2d) is not ASN1_TAG_VISIBLESTRING")
};

class ASN1BMPString : public ASN1Object {
 public:
  ASN1BMPString() { m_ucPrimitiveTag = 30; }
  ZD_STRING_DECODER(ASN1BMPString, 30, "TagType(%d) is not ASN1_TAG_BMPSTRING")
};

#undef ZD_STRING_DECODER
