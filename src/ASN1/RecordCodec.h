// The record codec: each record class describes its members once, in a
// table, and this one codec walks the table to encode (DER) and decode
// (BER).  A record's codes, texts and tag checks all live in its table; a
// row records __FILE__/__LINE__, so an error report names the record's own
// source line of the member that failed.
//
// Example: Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER,
//   critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }
//
//   class RExtension : public RObject {
//    public:
//     const BinStr& toASN1Object() { return encodeRecord(layout()); }
//     int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
//     ...getters and setters...
//    private:
//     static const zd::rec::RecordLayout& layout();
//     ASN1ObjectIdentifier m_extnID;
//     ASN1Boolean m_critical;
//     ASN1OctetString m_extnValue;
//   };
//
//   const zd::rec::RecordLayout& RExtension::layout() {
//     using zd::rec::Tag;
//     static const zd::rec::Field fields[] = {
//         ZD_FIELD(RExtension, m_extnID).universal(Tag::kOid)
//             .check(5, "extnID component is not ASN1_TAG_OID.", "m_extnID").decodeCodes(3, 4).encodeCode(1),
//         ZD_FIELD(RExtension, m_critical).universal(Tag::kBoolean).byCount().byDefault("\x01\x01\x00", 3)
//             .check(8, "critical component is not ASN1_TAG_BOOLEAN.").decodeCodes(6, 7).encodeCode(2),
//         ZD_FIELD(RExtension, m_extnValue).universal(Tag::kOctetString)
//             .check(11, "extnValue component is not ASN1_TAG_OCTETSTRING.").decodeCodes(9, 10).encodeCode(3),
//     };
//     static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RExtension", fields)
//         .between(2, 3, 2, "The number of components is not 2 or 3.", "asnSeq.getComponentCount()")
//         .encodeCode(4);
//     return s;
//   }
//
// What a row can say:
//   universal(t)      the member's universal tag: checked for a mandatory
//                     member (with check()), recognises an optional one.
//   explicitTag(n)    [n] EXPLICIT: recognised by context tag n; the member
//                     is given that tagging before it is written.
//   implicitTag(n)    [n] IMPLICIT.  A constructed member (universal 16/17,
//                     or a record) arrives as A0|n, which reads as EXPLICIT:
//                     its identifier is rewritten to 30/31 on a copy before
//                     decoding, and the member is given [n] IMPLICIT again.
//   optional(bit)     OPTIONAL: taken only when it is at the next unread
//                     component (by its context tag, else by its universal
//                     tag) and components beyond the mandatory ones remain;
//                     bit is set in m_ucBitMask when found, and the member
//                     is written only while bit is set.
//   byCount()         OPTIONAL recognised by the count alone: present when
//                     components beyond the mandatory ones remain; its tag
//                     is then checked like a mandatory one.
//   byDefault(der,n)  DEFAULT: reset to that DER at the start of every
//                     decoding, left out of the encoding while equal to it.
//   resetTo(der,n)    reset at the start of decoding (OPTIONAL members
//                     whose absent value the record defines).
//   check(code, text[, var])  the tag check's code and text (var defaults
//                     to "asnSeq"); without it the tag is not checked.
//   decodeCodes(copy, decode) codes of taking the component out and of
//                     the member's decoding; encodeCode(n) of its encoding.
//   copyNamed(var)    the variable the copy's failure names (default
//                     "asnSeq").
//   explicitAny(n, var)  [n] EXPLICIT ANY (a content, a bag value, ...): the
//                     member, usually a BinStr, holds the one TLV inside the
//                     [n] wrapper.  The wrapper is read as a SEQUENCE on a
//                     copy (var names it; its decoding failure gives the
//                     decode code) that must hold exactly one component
//                     (wrapperCount(code, text)); a wrong tag number is the
//                     tag check's failure.  It is written as A0+n, length,
//                     the TLV.
// Members may be universal-type objects, records, or a BinStr holding an
// open type's DER as it stands.
//
// The layout: ZD_RECORD_LAYOUT(cls, fields) for a SEQUENCE, then .set() for a
// SET; one count rule (exactly / between / atLeast); .taggingAfterCount()
// when the record copies the tagging met only after the count check;
// .encodeCode(n) for the code of the final encoding ("asnSeq");
// .standsAlone() for a record no field ever tags (a certificate, a CRL, a
// message, a key file): decoded by itself, it must carry 30 (or 31), and
// nothing may follow it; .isInput() for the last rule alone (a ContentInfo,
// which a field may tag);
// .readsPrefix() for a table that reads the first members of a larger
// record (components after them are that record's).  Otherwise a component
// no member takes is an error.
//
// CHOICE records: ZD_CHOICE_LAYOUT(cls, fields) with one row per alternative
// (universal(t) or a context tag, the alternative's number as optional(n),
// decodeCodes(0, code) and encodeCode(code)), .unknownCode(n) and
// .notChosenCode(n); the same encodeRecord/decodeRecord serve.  The chosen
// alternative is written alone; m_ucBitMask holds its number.
//
// List records (SEQUENCE OF / SET OF): derive from zd::rec::RList<ASN1Sequence>
// or RList<ASN1Set> (RList.h).
#pragma once
#include <cstdint>
#include <type_traits>

#include "src/ASN1/ASN1Object.h"
#include "src/ASN1/RObject.h"

namespace zd::rec {

// Universal tags by name, for readable rows.
struct Tag {
  enum : int16_t {
    kBoolean = 1, kInteger = 2, kBitString = 3, kOctetString = 4, kNull = 5, kOid = 6, kEnumerated = 10,
    kUtf8String = 12, kSequence = 16, kSet = 17, kNumericString = 18, kPrintableString = 19, kT61String = 20,
    kIa5String = 22, kUtcTime = 23, kGeneralizedTime = 24, kVisibleString = 26, kBmpString = 30
  };
};

enum class Presence : uint8_t { Mandatory, Optional, ByCount };

// How the codec reaches one member of a record, whatever its type.
struct MemberOps {
  // The member's encoding (out) and its status; err := its error text.
  int (*encode)(RObject& rec, const BinStr*& out, const BinStr*& err);
  // Decodes der into the member; its code; err := its error text.
  int (*decode)(RObject& rec, const BinStr& der, const BinStr*& err);
  // Puts a tagging (ASN1Object::kImplicit / kExplicit) on the member.
  void (*tag)(RObject& rec, uint8_t taggedType, int tagNo);
  // The member is a constructed value (a record, a SEQUENCE or a SET).
  bool constructed;
};

template <class>
struct MemberOf;
template <class R, class T>
struct MemberOf<T R::*> {
  using Record = R;
  using Type = T;
};

template <auto M>
struct Access {
  using R = typename MemberOf<decltype(M)>::Record;
  using T = typename MemberOf<decltype(M)>::Type;
  static_assert(std::is_base_of_v<RObject, R>, "rows describe members of records");
  static constexpr bool kIsValue = std::is_base_of_v<ASN1Object, T> || std::is_base_of_v<RObject, T>;
  static_assert(kIsValue || std::is_same_v<T, BinStr>, "a member is an ASN.1 value, a record or a BinStr");

  static T& of(RObject& r) { return static_cast<R&>(r).*M; }

  static int encode(RObject& r, const BinStr*& out, const BinStr*& err) {
    T& m = of(r);
    if constexpr (kIsValue) {
      out = &m.toASN1Object();
      err = &m.getErrorMessage();
      return m.getStatus();
    } else {
      out = &m;
      err = nullptr;
      return 0;
    }
  }
  static int decode(RObject& r, const BinStr& der, const BinStr*& err) {
    T& m = of(r);
    if constexpr (kIsValue) {
      int rc = m.fromASN1Object(der);
      err = &m.getErrorMessage();
      return rc;
    } else {
      m = der;
      err = nullptr;
      return 0;
    }
  }
  static void tag(RObject& r, uint8_t taggedType, int tagNo) {
    if constexpr (kIsValue) {
      T& m = of(r);
      if (taggedType == ASN1Object::kImplicit) m.setImplicit(tagNo, ASN1Object::kContextClass);
      if (taggedType == ASN1Object::kExplicit) m.setExplicit(tagNo, ASN1Object::kContextClass);
    }
  }
  static constexpr MemberOps kOps = {&encode, &decode, &tag, std::is_base_of_v<RObject, T>};
};

// One row of a record's table.
struct Field {
  const char* name;
  const MemberOps* ops;
  const char* file;
  int line;
  int16_t universalTag = -1;
  int16_t contextTag = -1;
  uint8_t tagging = ASN1Object::kUntagged;
  Presence presence = Presence::Mandatory;
  uint8_t bit = 0;
  int tagCode = 0;
  const char* tagText = nullptr;
  const char* tagVar = "asnSeq";
  int copyCode = 0;
  const char* copyVar = "asnSeq";
  int decodeCode = 0;
  int encCode = 0;
  const char* resetDer = nullptr;
  int resetLen = 0;
  bool omitWhenDefault = false;
  const char* anyVar = nullptr;  // set for an [n] EXPLICIT ANY wrapper
  int anyCountCode = 0;
  const char* anyCountText = nullptr;

  template <auto M>
  static constexpr Field of(const char* name, const char* file, int line) {
    return Field{name, &Access<M>::kOps, file, line};
  }

  constexpr Field universal(int t) const { return with([&](Field& f) { f.universalTag = static_cast<int16_t>(t); }); }
  constexpr Field explicitTag(int n) const { return context(n, ASN1Object::kExplicit); }
  constexpr Field implicitTag(int n) const { return context(n, ASN1Object::kImplicit); }
  constexpr Field optional(uint8_t b) const {
    return with([&](Field& f) {
      f.presence = f.presence == Presence::ByCount ? Presence::ByCount : Presence::Optional;
      f.bit = b;
    });
  }
  constexpr Field byCount() const { return with([&](Field& f) { f.presence = Presence::ByCount; }); }
  constexpr Field byDefault(const char* der, int n) const {
    return with([&](Field& f) {
      if (f.presence == Presence::Mandatory) f.presence = Presence::Optional;
      f.resetDer = der;
      f.resetLen = n;
      f.omitWhenDefault = true;
    });
  }
  constexpr Field resetTo(const char* der, int n) const {
    return with([&](Field& f) {
      f.resetDer = der;
      f.resetLen = n;
    });
  }
  constexpr Field check(int code, const char* text, const char* var = "asnSeq") const {
    return with([&](Field& f) {
      f.tagCode = code;
      f.tagText = text;
      f.tagVar = var;
    });
  }
  constexpr Field decodeCodes(int copy, int decode) const {
    return with([&](Field& f) {
      f.copyCode = copy;
      f.decodeCode = decode;
    });
  }
  constexpr Field encodeCode(int code) const { return with([&](Field& f) { f.encCode = code; }); }
  constexpr Field copyNamed(const char* var) const { return with([&](Field& f) { f.copyVar = var; }); }
  constexpr Field explicitAny(int n, const char* wrapperVar) const {
    return context(n, ASN1Object::kExplicit).with([&](Field& f) { f.anyVar = wrapperVar; });
  }
  constexpr Field wrapperCount(int code, const char* text) const {
    return with([&](Field& f) {
      f.anyCountCode = code;
      f.anyCountText = text;
    });
  }

 private:
  template <class F>
  constexpr Field with(F change) const {
    Field f = *this;
    change(f);
    return f;
  }
  constexpr Field context(int n, uint8_t kind) const {
    return with([&](Field& f) {
      f.contextTag = static_cast<int16_t>(n);
      f.tagging = kind;
    });
  }
};

// The record as a whole: its class name, table, count rule and codes.
// Most members one record table may have.
constexpr int kMaxRecordFields = 24;

struct RecordLayout {
  enum class Count : uint8_t { Any, Exactly, Between, AtLeast };

  const char* cls;
  const Field* fields;
  int nFields;
  const char* file;
  int line;
  bool isSet = false;
  bool isChoice = false;
  bool taggingLate = false;
  bool alone = false;  // never a tagged field: only its own identifier stands for it
  bool whole = false;  // read outermost, the record is an input of its own: nothing follows it
  bool extended = false;  // the first members of a larger record: components may follow
  Count count = Count::Any;
  int countMin = 0, countMax = 0, countCode = 0;
  const char* countText = nullptr;
  const char* countVar = "asnSeq";
  int decodeSeqCode = 1;  // the record's own SEQUENCE (or the any-type value of a CHOICE)
  int encodeSeqCode = 0;
  int unknown = 0;    // CHOICE: no alternative has the tag met
  int notChosen = 0;  // CHOICE: m_ucBitMask names no alternative

  template <int N>
  static RecordLayout make(const char* cls, const Field (&fields)[N], const char* file, int line, bool choice) {
    static_assert(N <= kMaxRecordFields, "the encoder holds the members' encodings of a record on its stack");
    RecordLayout s{cls, fields, N, file, line};
    s.isChoice = choice;
    return s;
  }

  RecordLayout set() const { return with([](RecordLayout& s) { s.isSet = true; }); }
  RecordLayout taggingAfterCount() const { return with([](RecordLayout& s) { s.taggingLate = true; }); }
  RecordLayout standsAlone() const { return with([](RecordLayout& s) { s.alone = s.whole = true; }); }
  RecordLayout isInput() const { return with([](RecordLayout& s) { s.whole = true; }); }
  RecordLayout readsPrefix() const { return with([](RecordLayout& s) { s.extended = true; }); }
  RecordLayout exactly(int n, int code, const char* text, const char* var = "asnSeq") const {
    return rule(Count::Exactly, n, n, code, text, var);
  }
  RecordLayout between(int lo, int hi, int code, const char* text, const char* var = "asnSeq") const {
    return rule(Count::Between, lo, hi, code, text, var);
  }
  RecordLayout atLeast(int n, int code, const char* text, const char* var = "nCount") const {
    return rule(Count::AtLeast, n, 0, code, text, var);
  }
  RecordLayout decodeCode(int code) const { return with([&](RecordLayout& s) { s.decodeSeqCode = code; }); }
  RecordLayout encodeCode(int code) const { return with([&](RecordLayout& s) { s.encodeSeqCode = code; }); }
  RecordLayout unknownCode(int code) const { return with([&](RecordLayout& s) { s.unknown = code; }); }
  RecordLayout notChosenCode(int code) const { return with([&](RecordLayout& s) { s.notChosen = code; }); }

 private:
  template <class F>
  RecordLayout with(F change) const {
    RecordLayout s = *this;
    change(s);
    return s;
  }
  RecordLayout rule(Count c, int lo, int hi, int code, const char* text, const char* var) const {
    return with([&](RecordLayout& s) {
      s.count = c;
      s.countMin = lo;
      s.countMax = hi;
      s.countCode = code;
      s.countText = text;
      s.countVar = var;
    });
  }
};

// A record decoding in progress on this thread.  Decoders written by hand
// (not through decodeRecord) open one, so that the records and lists they
// decode from their components are known as members: those take the tag
// their field gives them, and the whole value is checked once, by the
// outermost decoding.
class DecodingScope {
 public:
  DecodingScope();
  ~DecodingScope();
  DecodingScope(const DecodingScope&) = delete;
  DecodingScope& operator=(const DecodingScope&) = delete;
  // A decoding is in progress (before this one's scope opens).
  static bool nested();
};

}  // namespace zd::rec

#define ZD_FIELD(Record, member) ::zd::rec::Field::of<&Record::member>(#member, __FILE__, __LINE__)
#define ZD_RECORD_LAYOUT(cls, fields) ::zd::rec::RecordLayout::make((cls), (fields), __FILE__, __LINE__, false)
#define ZD_CHOICE_LAYOUT(cls, fields) ::zd::rec::RecordLayout::make((cls), (fields), __FILE__, __LINE__, true)
