// What the extension renderers share: their Korean labels turned into the
// CP949 of the library's output, outside text made safe to show, and the
// text forms of values that have no string of their own.
//
// Display texts are CP949 with CR LF line ends and TAB indentation.  Text
// taken from a certificate (names, notices, URIs) never carries a control
// character into them: each one (below 0x20, and 0x7F) is written as \xHH,
// so no certificate can add a line or a field to what a user is shown.
#pragma once
#include "base/BinStr.h"

namespace zd::display {

// The CP949 form of a label written in UTF-8 in the source (ASCII and
// Hangul syllables).
BinStr ksc(const char* utf8);

// out += value with its control characters escaped.
void appendSafe(BinStr& out, const BinStr& value);
// value with its control characters escaped.
BinStr safe(const BinStr& value);

// An iPAddress as text: 4 octets dotted, 16 as eight colon-separated
// groups of hexadecimal, 8 and 32 (an address and its mask, as name
// constraints hold them) as address/mask; any other length in hexadecimal.
BinStr ipAddressText(const BinStr& octets);

// A general-name value as the renderers show it: an otherName (choice 1),
// which PGeneralNameUtil hands over raw, in hexadecimal; others as given.
BinStr shownValue(unsigned char choice, const BinStr& value);

// Big-endian UTF-16 (BMPString) or UCS-4 (UniversalString) to CP949;
// characters CP949 does not hold become "?".  1 for a length that is no
// multiple of the unit (out untouched).
int bmpToKsc(const BinStr& utf16be, BinStr& out);
int universalToKsc(const BinStr& ucs4be, BinStr& out);

}  // namespace zd::display
