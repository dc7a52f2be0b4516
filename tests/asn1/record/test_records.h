// Small records that use every feature of the record codec, as the
// certificate and message records do.
//
//   TInner  ::= SEQUENCE { a INTEGER, b OCTET STRING OPTIONAL }
//   TList   ::= SEQUENCE OF INTEGER
//   TRecord ::= SEQUENCE {
//     version  [0] EXPLICIT INTEGER DEFAULT 0,
//     serial   INTEGER,
//     critical BOOLEAN DEFAULT FALSE,
//     inner    [1] IMPLICIT TInner OPTIONAL,
//     numbers  [2] IMPLICIT TList OPTIONAL,
//     ext      [3] EXPLICIT TList OPTIONAL,
//     bag      [4] IMPLICIT SET OF ANY OPTIONAL,
//     rest     ANY OPTIONAL }
//   TChoice ::= CHOICE { number INTEGER, inner [0] IMPLICIT TInner, octets [1] EXPLICIT OCTET STRING }
//   TPair   ::= SET { n INTEGER, flag BOOLEAN }
//   TWrapped ::= SEQUENCE { type OBJECT IDENTIFIER, content [0] EXPLICIT ANY OPTIONAL }
//   TSetList ::= SET OF ANY
#pragma once
#include "src/ASN1/ASN1Boolean.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/RList.h"
#include "src/ASN1/RecordCodec.h"

class TInner : public RObject {
 public:
  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  void set(int a, const char* b) {
    m_a.setInteger(a);
    if (b) {
      m_b.setValue(b);
      m_ucBitMask |= 1;
    }
  }
  int a() const { return m_a.getInteger(); }
  BinStr& b() { return ZD_MEMBER_RESULT("TInner", "b", m_b, m_b.getValue()); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_a;
  ASN1OctetString m_b;
};

class TList : public zd::rec::RList<ASN1Sequence> {
 public:
  TList() : RList("TList", "m_SEQ") {}
};

class TRecord : public RObject {
 public:
  enum : uint8_t { kVersion = 1, kCritical = 2, kInner = 4, kNumbers = 8, kExt = 16, kBag = 32, kRest = 64 };

  TRecord() { m_version.setExplicit(0, 0x80); }
  explicit TRecord(const BinStr& der) : TRecord() { m_nStatus = fromASN1Object(der); }
  const BinStr& toASN1Object(bool untagged = false) { return encodeRecord(layout(), untagged); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

  void setVersion(int v) {
    m_version.setInteger(v);
    m_ucBitMask |= kVersion;
  }
  void setSerial(int v) { m_serial.setInteger(v); }
  void setCritical(bool c) { m_critical.setBoolean(c); }
  int setInner(const TInner& in) { return ZD_SET_MEMBER("TRecord", "setInner", in, m_inner, kInner); }
  int setNumbers(const TList& l) { return ZD_SET_MEMBER("TRecord", "setNumbers", l, m_numbers, kNumbers); }
  int setExt(const TList& l) { return ZD_SET_MEMBER("TRecord", "setExt", l, m_ext, kExt); }
  void setBag(const ASN1Set& s) {
    m_bag = s;
    m_ucBitMask |= kBag;
  }
  void setRest(const BinStr& der) {
    m_rest = der;
    m_ucBitMask |= kRest;
  }

  int getVersion() const { return m_version.getInteger(); }
  int getSerial() const { return m_serial.getInteger(); }
  bool isCritical() const { return m_critical.getBoolean(); }
  TInner& getInner() { return m_inner; }
  TList& getNumbers() { return m_numbers; }
  TList& getExt() { return m_ext; }
  ASN1Set& getBag() { return m_bag; }
  BinStr& getRest() { return m_rest; }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  ASN1Integer m_serial;
  ASN1Boolean m_critical;
  TInner m_inner;
  TList m_numbers;
  TList m_ext;
  ASN1Set m_bag;
  BinStr m_rest;
};

class TChoice : public RObject {
 public:
  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  void choose(uint8_t alternative) { m_ucBitMask = alternative; }
  ASN1Integer& number() { return m_number; }
  TInner& inner() { return m_inner; }
  ASN1OctetString& octets() { return m_octets; }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_number;
  TInner m_inner;
  ASN1OctetString m_octets;
};

class TPair : public RObject {
 public:
  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  int n() const { return m_n.getInteger(); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_n;
  ASN1Boolean m_flag;
};

// The example of RecordCodec.h, as written there:
//   TExt ::= SEQUENCE { extnID OBJECT IDENTIFIER, critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }
#include "src/ASN1/ASN1ObjectIdentifier.h"

class TExt : public RObject {
 public:
  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  BinStr& getExtensionID() { return ZD_MEMBER_RESULT("TExt", "getExtensionID", m_extnID, m_extnID.getOID(' ')); }
  bool isCritical() const { return m_critical.getBoolean(); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_extnID;
  ASN1Boolean m_critical;
  ASN1OctetString m_extnValue;
};

class TWrapped : public RObject {
 public:
  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  int setType(const char* oid) { return ZD_SET_OID("TWrapped", "setType", m_type, oid); }
  int setVersion(int v) { return ZD_SET_VERSION("TWrapped", "setVersion", m_version, v); }
  int getVersion() const { return m_version.getInteger(); }
  void setContent(const BinStr& der) {
    m_content = der;
    m_ucBitMask |= 1;
  }
  BinStr& getContent() { return m_content; }
  int setInner(const TInner& in) { return ZD_SET_MEMBER_CODES("TWrapped", "setInner", in, m_inner, 2, 5, 6); }
  TInner& getInner() { return m_inner; }
  BinStr& getNumber(int i) { return ZD_MEMBER_ELEMENT("TWrapped", "getNumber", m_numbers, i); }
  ASN1Sequence& numbers() { return m_numbers; }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_type;
  BinStr m_content;
  ASN1Integer m_version;  // not encoded: the version setter's target
  TInner m_inner;
  ASN1Sequence m_numbers;
};

class TSetList : public zd::rec::RList<ASN1Set> {
 public:
  TSetList() : RList("TSetList", "m_SET") {}
};
