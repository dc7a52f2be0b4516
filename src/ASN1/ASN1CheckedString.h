// The base of the character-string types whose values are checked against
// a character set when they are set (never when they are decoded).  All
// three setters pass through setValue(bytes), which refuses a whole value at
// its first byte outside the set and keeps the old contents.
#pragma once
#include "src/ASN1/ASN1Object.h"

class ASN1CheckedString : public ASN1Object {
 public:
  // Whether the class's character set holds the byte.
  using CharSet = bool (*)(unsigned char);

  int setValue(const unsigned char* p, int n) override;
  int setValue(const BinStr& value) override { return setValueThroughBytes(value); }
  int setValue(const char* text) override;

 protected:
  // refusal: the message with the refused byte, such as
  // "Value(%x)is not ASN1PrintableString".
  ASN1CheckedString(uint8_t tag, const char* cls, CharSet accepts, const char* refusal);

 private:
  const char* m_cls;
  CharSet m_accepts;
  const char* m_refusal;
};

// The character sets, in the C locale: no byte from 0x80 is a letter.
namespace zd::charset {
bool numeric(unsigned char c);    // digits and blank
bool printable(unsigned char c);  // letters, digits, blank and ' ( ) + , - . / : = ?
bool ia5(unsigned char c);        // 0x20 to 0x7E
bool visible(unsigned char c);    // printable characters but # $ [ ] { } and the backquote
bool any(unsigned char c);
}  // namespace zd::charset
