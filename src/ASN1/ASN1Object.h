// One ASN.1 value: a universal tag, a tagging kind (untagged, IMPLICIT or
// EXPLICIT context tag) and the contents octets.  Reads one BER TLV
// (definite and indefinite lengths, low and high tag numbers) and writes DER.
// Used by itself it holds a value of any type (primitive tag kAnyTag); the
// universal types derive from it and fix their tag.
//
// Deriving a universal type:
//
//   class ASN1Foo : public ASN1Object {
//    public:
//     ASN1Foo() { m_ucPrimitiveTag = 99; }
//     int fromASN1Object(const BinStr& der) override {
//       return ZD_DECODE_AS(der, 99, "ASN1Foo", "TagType(%d)is not ASN1_TAG_FOO");
//     }
//   };
//
// A subclass that adds an overload of fromASN1Object (such as one with a
// check flag) must bring the base's into scope with
// `using ASN1Object::fromASN1Object;`.  Checked character sets override
// setValue(const unsigned char*, int) and route the other two setters
// through it with setValueThroughBytes().
#pragma once
#include <cstdint>
#include <utility>

#include "base/BinStr.h"
#include "base/ByteReader.h"
#include "base/ErrorTrail.h"

class ASN1Object {
 public:
  enum : uint8_t { kAnyTag = 255 };
  enum : uint8_t { kUntagged = 0, kImplicit = 1, kExplicit = 2, kHighTag = 3 };
  enum : uint8_t { kContextClass = 0x80, kConstructed = 0x20 };
  // Deepest nesting of indefinite-length values a decoder follows.
  static constexpr int kMaxDepth = 64;

  // What an identifier octet says, as CheckASN1Member classifies it.
  struct Identifier {
    uint8_t universalTag = kAnyTag;  // written for the universal class only
    uint8_t taggedType = kUntagged;
    int32_t tagNo = -1;
    uint8_t tagClass = 0;  // identifier & 0xE0
  };

  ASN1Object();
  virtual ~ASN1Object();
  ASN1Object(const ASN1Object&) = default;
  ASN1Object& operator=(const ASN1Object&) = default;

  // DER of the value with its tagging; empty (and the code in the status)
  // on failure.  The reference stays valid until the next call.
  virtual const BinStr& toASN1Object();
  // Reads the TLV at the start of ber; octets after it are ignored.
  virtual int fromASN1Object(const BinStr& ber);
  virtual int setValue(const BinStr& value);
  virtual int setValue(const unsigned char* p, int n);
  virtual int setValue(const char* text);
  virtual BinStr& getValue();

  // toASN1Object's result handed over, for an object about to go: a large
  // value is not copied once more on its way out.
  BinStr takeEncoding() { return std::move(m_bsEncoding); }

  // A scratch object of one decoding call (a record's own SEQUENCE while
  // its members are read) views the contents in the bytes it decodes
  // instead of copying them: those bytes must outlive it, unchanged.
  void viewInput(bool on) { m_bViewsInput = on; }

  void setImplicit(int tagNo, unsigned char tagClass);
  void setExplicit(int tagNo, unsigned char tagClass);
  uint8_t getTaggedType() const { return m_ucTaggedType; }
  uint8_t getPrimitiveTag() const { return m_ucPrimitiveTag; }
  void setPrimitiveTag(uint8_t tag) { m_ucPrimitiveTag = tag; }
  int getOptionTagNo() const { return m_nOptionTagNo; }
  uint8_t getTagClass() const { return m_ucTagClass & 0xC0; }
  uint8_t isConstructed() const { return m_ucConstructed; }
  int getStatus() const { return m_nStatus; }
  BinStr& getErrorMessage() { return m_bsErrorText; }

  void setErrorInfo(const char* srcPath, int line, const char* cls, const char* method, const char* var, int code,
                    const char* inner);

  // Classifies one identifier octet; 1 (with a report) for a universal tag
  // that is no member of ASN.1 (13, 14, 15, 29, 31).
  int CheckASN1Member(uint8_t identifier, Identifier& out);
  // Reads a base-128 tag number (or object-identifier subidentifier) of at
  // most 4 octets in all, skipping a first identifier octet when withFirst.
  // Returns the octets read, or 0 after a report.  Sets the status to 0.
  int GetHighTag(const zd::ByteReader& in, int& tagNo, bool withFirst);
  // Finds the end-of-contents octets of indefinite contents; end := their
  // offset.  0 or a code.
  int findIndefiniteLengEnd(const zd::ByteReader& in, uint64_t& end) { return findEnd(in, end, 0); }

  // Length octets as DER writes them (minimal, at most 4 octets after 0x8n).
  static int lengthOctets(uint32_t length, uint8_t out[5]);
  // Base-128 groups, most significant first, 0x80 on all but the last (high
  // tag numbers and object-identifier subidentifiers).
  static int base128(uint32_t v, uint8_t out[5]);
  // An IMPLICIT SEQUENCE or SET arrives constructed and reads as an
  // EXPLICIT tag: gives the copy tlv the universal identifier (0x30, 0x31)
  // to be read by.  A primitive identifier stays, for the SEQUENCE's own
  // decoder to refuse.
  static void readAsUniversal(BinStr& tlv, uint8_t identifier);

 protected:
  // The decoding every universal type shares: base decoding (code 1), then
  // an IMPLICIT value takes this class's tag while an untagged or EXPLICIT
  // one must carry it (tagCheckText formatted with the tag met, code 2).
  int fromASN1ObjectAs(const BinStr& ber, uint8_t ownTag, const char* srcPath, int line, const char* cls,
                       const char* tagCheckText);
  // For classes whose setValue(bytes) checks the value: the other two
  // setters pass through it.
  int setValueThroughBytes(const BinStr& value) { return setValue(value.data(), value.getLength()); }

  uint8_t m_ucPrimitiveTag = kAnyTag;
  uint8_t m_ucTaggedType = kUntagged;
  int32_t m_nOptionTagNo = -1;
  uint8_t m_ucTagClass = 0;
  int32_t m_nStatus = 0;
  BinStr m_bsValue;
  BinStr m_bsEncoding;  // toASN1Object's result; the typed getters use it too
  BinStr m_bsErrorText;
  uint8_t m_ucConstructed = 0;
  bool m_bViewsInput = false;

  // The contents read, copied or (viewInput) viewed.
  BinStr contentsOf(const zd::ByteReader& contents) const { return m_bViewsInput ? contents.view() : contents.copy(); }

  // Classifies and consumes one identifier (with its high tag number, into
  // id.tagNo); 1 when CheckASN1Member refuses it, 2 when the high tag
  // number is unreadable (each reported), else 0.
  int readIdentifier(zd::ByteReader& in, Identifier& id);
  // GetHighTag without touching the status, for use inside decoding.
  int GetHighTagQuiet(const zd::ByteReader& in, int& tagNo, bool withFirst, bool report);

 private:
  int findEnd(const zd::ByteReader& in, uint64_t& end, int depth);
  // Reads the length octets and the contents of one TLV whose identifier
  // is already consumed; codes of the outer step of an EXPLICIT value or of
  // the plain (inner) step.
  int readContentsWith(zd::ByteReader& in, zd::ByteReader& contents, bool outer);
};

#define ZD_DECODE_AS(der, ownTag, cls, tagCheckText) \
  fromASN1ObjectAs((der), (ownTag), __FILE__, __LINE__, (cls), (tagCheckText))
