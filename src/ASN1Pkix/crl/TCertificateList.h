// The X.509 CRL (RFC 5280) as records:
//   CertificateList ::= SEQUENCE { tbsCertList TBSCertList,
//       signatureAlgorithm AlgorithmIdentifier, signatureValue BIT STRING }
//   TBSCertList ::= SEQUENCE { version INTEGER OPTIONAL, signature
//       AlgorithmIdentifier, issuer Name, thisUpdate Time, nextUpdate Time
//       OPTIONAL, revokedCertificates SEQUENCE OF SEQUENCE {...} OPTIONAL,
//       crlExtensions [0] EXPLICIT Extensions OPTIONAL }
//
// The revoked list is never decoded into entry records: a CRL may hold tens
// of thousands of entries, so TTBSCertList keeps the list as the DER it
// received, counts and searches it by walking its TLVs, and writes it back
// unchanged when the TBS is re-encoded for the signature check.
#pragma once
#include <cstdint>
#include <vector>

#include "base/ByteReader.h"
#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/RExtension.h"
#include "src/ASN1Pkix/RRDNSequence.h"
#include "src/ASN1Pkix/RTime.h"

class TTBSCertList : public RObject {
 public:
  // Presence bits.
  enum : uint8_t { kVersion = 0x01, kNextUpdate = 0x02, kRevokedCertificates = 0x04, kCrlExtensions = 0x08 };

  int fromASN1Object(const BinStr& der);
  // Byte for byte the tbsCertList that was signed, for a CRL received in
  // DER whose times carry whole seconds and a Z.
  const BinStr& toASN1Object() { return encodeRecord(layout()); }

  // 0 for a version 1 CRL, 1 for version 2.
  int getVersion() const { return m_version.getInteger(); }
  RAlgorithmIdentifier& getSignature() { return m_signature; }
  RRDNSequence& getIssuer() { return m_issuer; }
  RTime& getThisUpdate() { return m_thisUpdate; }
  // Meaningful when kNextUpdate is set.
  RTime& getNextUpdate() { return m_nextUpdate; }
  // Meaningful when kCrlExtensions is set.
  RExtensions& getCrlExtensions() { return m_crlExtensions; }
  // The revokedCertificates TLV as received; empty when absent.
  const BinStr& getRevokedCertificates() const { return m_revokedCertificates; }

  // 0 and count := the number of entries (0 without a list); 1 to 5 when the
  // list is malformed (count then untouched).
  int getRevokedCertificateCount(int& count);
  // *revoked := whether an entry's userCertificate equals serial; *entry :=
  // that entry's whole TLV.  serial is the certificate's serialNumber, as
  // the contents octets of its INTEGER or as its magnitude without the sign
  // octet: a first octet of 0x80 or more is read as a magnitude and gets
  // its 00 sign octet back.  contentsOctets: serial is all the contents
  // octets as they stand (a negative serial stays negative).  0, or 1 to 5
  // when the list is malformed.  Where several entries carry the serial,
  // the first in list order is the one found.
  int isRevoked(const BinStr& serial, bool* revoked, BinStr* entry, bool contentsOctets = false);

  // The length octets of a TLV at the reader: 0 with the number of length
  // octets and the content length, or 1 for an indefinite length, more than
  // four length octets or length octets past the end.
  static int getAsnLength(zd::ByteReader in, int* lengthOctets, uint64_t* length);

 private:
  // One entry of the list: where its TLV starts in m_revokedCertificates,
  // the length of its contents and of its identifier and length octets.
  struct Entry {
    uint64_t head;  // first 8 contents octets, big-endian, zero-padded
    uint32_t start;
    uint32_t length;
    uint32_t hdr;
  };
  // Walks the list, handing each entry to visit (returning false stops the
  // walk); the list's codes 1 to 5 with the error trail naming method.
  template <class Visit>
  int walk(const char* method, Visit visit);
  // Builds m_index (the entries sorted by their contents) once per list.
  int buildIndex();

  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  RAlgorithmIdentifier m_signature;
  RRDNSequence m_issuer;
  RTime m_thisUpdate;
  RTime m_nextUpdate;
  BinStr m_revokedCertificates;
  RExtensions m_crlExtensions;

  std::vector<Entry> m_index;
  bool m_indexed = false;
};

class TCertificateList : public RObject {
 public:
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

  TTBSCertList& getTBSCertList() { return m_tbsCertList; }
  RAlgorithmIdentifier& getSignatureAlgorithm() { return m_signatureAlgorithm; }
  // The signatureValue octets after the unused-bits octet.
  BinStr& getSignature();

 private:
  static const zd::rec::RecordLayout& layout();
  TTBSCertList m_tbsCertList;
  RAlgorithmIdentifier m_signatureAlgorithm;
  ASN1OctetBits m_signature;
};
