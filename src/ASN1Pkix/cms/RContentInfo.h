// ContentInfo ::= SEQUENCE { contentType OBJECT IDENTIFIER,
//     content [0] EXPLICIT ANY DEFINED BY contentType OPTIONAL }
// EncapsulatedContentInfo ::= SEQUENCE { eContentType OBJECT IDENTIFIER,
//     eContent [0] EXPLICIT OCTET STRING OPTIONAL }
// The content of a ContentInfo is one TLV kept exactly as received (04 ...
// for id-data, 30 ... for a SignedData); its [0] wrapper is written anew.
// Presence bit 1: the content is written (or was met).
#pragma once
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/RecordCodec.h"

class RContentInfo : public RObject {
 public:
  enum : uint8_t { kContent = 1 };

  int setContentType(const BinStr& oidText);
  int setContentType(const char* oidText);
  // contentDer: one complete TLV, stored as it stands.
  void setContent(const BinStr& contentDer);
  BinStr& getContentType();
  // The stored content TLV; empty when there is none.
  BinStr& getContent();

  const BinStr& toASN1Object();
  int fromASN1Object(const BinStr& der);

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_contentType;
  BinStr m_content;
};

class REncapsulatedContentInfo : public RObject {
 public:
  enum : uint8_t { kContent = 1 };

  int setContentType(const BinStr& oidText);
  // The content octets (not a TLV); an empty buffer is content too.
  void setContent(const BinStr& octets);
  // The same with octets taken as they stand: a view of content that
  // outlives this record is not copied.
  void takeContent(BinStr&& octets);
  BinStr& getContentType();
  // The content octets (segments of a constructed OCTET STRING joined);
  // empty when there is none.
  BinStr& getContent();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_eContentType;
  ASN1OctetString m_eContent;
};
