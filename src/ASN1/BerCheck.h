// Whether octets are valid BER as such: the checks every value must pass
// whatever structure reads it.  Identifiers in their shortest form and of
// a universal type ASN.1 has; lengths within what holds them, indefinite
// only for constructed values; constructed contents made of whole values;
// the universal types in the forms X.690 allows (BOOLEAN, INTEGER,
// ENUMERATED, NULL, OBJECT IDENTIFIER and BIT STRING primitive, SEQUENCE
// and SET constructed, a constructed string made of segments of its own
// type) with their contents rules (BOOLEAN of one octet, NULL empty,
// object identifiers of whole subidentifiers in their shortest form, BIT
// STRING unused bits 0-7 and none without content, UTF8String valid
// UTF-8).
//
// The decoders of signed records run it once over what they were given,
// so that no octet a verdict rests on is passed over unread.
#pragma once
#include <cstddef>

#include "base/ByteReader.h"

namespace zd::ber {

// One value at the start of `in`; its whole length := size.  False when it
// is not valid BER (nesting deeper than 64 included).
bool wellFormedValue(const ByteReader& in, size_t& size);
// `in` is exactly one valid BER value.
bool wellFormed(const ByteReader& in);
// An input that holds one record holds nothing after it: false when
// octets follow the first value of `in`.  A value whose extent cannot be
// read is its decoder's to refuse, and passes here.
bool nothingAfter(const ByteReader& in);

// Contents rules of the universal types the codec's own classes decode.
bool validOidContents(const ByteReader& contents);
bool validBitStringContents(const ByteReader& contents);

}  // namespace zd::ber
