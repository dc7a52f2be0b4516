// Operations on distinguished names: a Name rendered as the DN text every
// layer shows, logs and compares ("cn=Hong,ou=Unit,o=Org,c=KR": last RDN
// first, items of one RDN joined by "+"), DN texts compared, Names compared
// and tested for containment, an attribute looked up, and a DN text turned
// into the UTF-8 form directory searches take.  No state: every operation is
// a static function over objects the caller owns; each returns 0 or a code.
//
// Values in DN text are escaped as RFC 4514 says (a backslash before
// , + " \ < > ; a leading # or space and a trailing space; control
// characters as \HH), and text is split only at unescaped separators, so a
// value can never pass for another RDN.
#pragma once
#include "base/BinStr.h"
#include "src/ASN1Pkix/RRDNSequence.h"

class UDNSettings {
 public:
  UDNSettings() = delete;

  // text := DN text of name (cleared first; holds the items made so far
  // when a code stops the rendering).
  static int RDN2Str(const RRDNSequence& name, BinStr& text);
  // 0 when both texts hold the same items (key and value) one to one; 1 when
  // not or a text is empty; 2 an over-long or blank key; 3/4 a key of a/b
  // outside the attribute table.
  static int CompareDNString(const BinStr& a, const BinStr& b);
  // 0 when a and b hold equal RDNs in the same order; 1 counts differ; 16 an
  // RDN differs; 2-15 an RDN or value that cannot be read.  An RDN is a set:
  // two are equal when they hold the same attributes in any order.
  static int CompareByName(const RRDNSequence& a, const RRDNSequence& b);
  // Whether a and b name the same entity: equal by value (CompareByName),
  // or written in other string types with equal DN text that lost no
  // character on the way (a character CP949 lacks shows as '?', and two
  // different names would render alike).
  static bool SameName(const RRDNSequence& a, const RRDNSequence& b);
  // 0 when the RDNs of base are the first RDNs of name, in order (name lies
  // in the subtree of base); 1 name is shorter; 16 an RDN differs; 2-15 as
  // for CompareByName.
  static int IncludeByName(const RRDNSequence& name, const RRDNSequence& base);
  // value := DER of the first attribute of that type, inside multi-valued
  // RDNs too; 0 also when absent (value then unchanged).
  static int IncludeAttribute(const char* typeOid, const RRDNSequence& name, BinStr& value);
  // ldapDN := the items of text, values escaped and in UTF-8.  1 empty text,
  // 2 an over-long key.
  static int DNStr2LdapDN(const BinStr& text, BinStr& ldapDN);

  // Helpers of the operations above.
  // Copies len bytes to dst, a backslash before each RFC 4514 special that
  // is not escaped already; dst needs room for 3 * len (a zero octet is
  // written as \00).  Returns the bytes written.
  static int EscapeDNValue(const char* src, int len, char* dst);
  // Upper-cases value when all its bytes are PrintableString characters.
  static void UpperIfPrintable(BinStr& value);
  // value (DER of a string value) := its comparable form, the decoded
  // octets without loss (PrintableString lower-cased); 1-14 on failure.
  static int GetComparableValue(unsigned char tag, BinStr& value);
  // Collapses runs of blanks to one space and trims; without
  // keepSeparatorBlanks also drops blanks after "=" and before ",".
  static void NormalizeSpaces(bool keepSeparatorBlanks, BinStr& text);
};
