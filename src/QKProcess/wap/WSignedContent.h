// The WAP SignedContent: the compact signed message of WAP signText, bytes
// with big-endian length prefixes instead of DER:
//
//   version u8 (1) | signature algorithm u8 (0 anonymous, 1 RSA, 2 EC)
//   | [signature u16-length, when the algorithm is not 0]
//   | signer infos u16-length { type u8, value }
//   | content type u8 (1 text, 2 data) | content encoding u16 | present u8
//   | [content u16-length, when present is 1]
//   | authenticated attributes u8-length { type u8 (1 time, 2 nonce), value }
//
// Signer-info types: 0 implicit (no value), 1 sha_key_hash (20 octets),
// 2 wtls_certificate (the rest of the block), 3 x509_certificate and
// 4 x968_certificate (u16-length), 5 certificate_url (u8-length).
// Attribute values: the signing time as 12 UTC digits YYMMDDhhmmss, or a
// nonce of 8 octets.
//
// What is signed is not this structure but a fixed DER encoding of three
// PKCS#9 attributes: contentType (id-data), the signing time (or the
// nonce), messageDigest (SHA-1 of the content).  RSA signs it with PKCS#1
// v1.5 and SHA-1, an EC key in the WTLS form (r || s).  Messages of older
// writers carry the attribute values without their SET wrapper; the reader
// tries the current form first and then that one.
#pragma once
#include <cstdint>
#include <ctime>

#include "base/BinStr.h"
#include "base/ByteReader.h"
#include "src/ASN1/PObject.h"

namespace zd::wap {

// The signed bytes: current or older layout, with the 13-character UTCTime
// text (time) or the 8-octet nonce, and the 20-octet SHA-1 of the content.
BinStr signedAttributes(bool current, bool nonce, const BinStr& timeOrNonce, const BinStr& digest);

}  // namespace zd::wap

class WSignedContent : public PObject {
 public:
  enum : uint8_t { kAnonymous = 0, kRsa = 1, kEc = 2 };
  enum : uint8_t { kText = 1, kData = 2 };
  enum : int { kKeyUndecodable = 4108, kUnknownSignatureAlgorithm = 4121 };

  WSignedContent() = default;
  ~WSignedContent() override;

  // A plain PrivateKeyInfo; its algorithm decides the signature algorithm
  // (RSA or EC).  4108 a key that does not decode, 4121 another algorithm.
  int setPrivateKey(const BinStr& privateKeyInfo);
  // X.509 DER; the signer info becomes x509_certificate.
  void setSignerCertificate(const BinStr& certDer);
  // 1 or 2, else 2.
  int setContentType(int type);
  void setContent(const BinStr& content) { m_bsContent = content; }
  // The signing time (0: now); a time set before stays.  1 when the time
  // cannot be written as UTCTime (years 1950 to 2049), 2 when its text
  // cannot be had.
  int setAttributeGmtUtcTime(time_t t);
  // 0; 1 the time attribute; 2 the signature; 3 a field longer than its
  // length prefix allows.
  int makeSignedContent(BinStr& out);

 private:
  int makeSignature(BinStr& out);

  uint8_t m_ucVersion = 1;
  uint8_t m_ucSignatureAlgorithm = kAnonymous;
  BinStr m_bsPrivateKey;
  BinStr m_bsSignerCert;
  uint8_t m_ucSignerInfoFlags = 0;
  uint8_t m_ucContentType = kText;
  uint16_t m_usContentEncoding = 0;
  BinStr m_bsContent;
  BinStr m_bsSigningTime;  // YYMMDDhhmmssZ
};

class WSignedContentProcess : public PObject {
 public:
  enum : int { kImplicit = 0, kShaKeyHash = 1, kWtlsCertificate = 2, kX509Certificate = 3, kX968Certificate = 4,
               kCertificateUrl = 5 };
  enum : int { kTimeAttribute = 1, kNonceAttribute = 2 };

  WSignedContentProcess() = default;
  ~WSignedContentProcess() override;

  // 0; 1 empty input; 2 signature part; 3 signer infos; 4 content info;
  // 5 attributes (the part's trail in the error text).
  int parseSignedContent(const BinStr& in);

  const BinStr& getSignature() const { return m_bsSignature; }
  int getSignerInfoType() const { return m_nSignerInfoType; }
  // The key hash, the certificate or the URL.
  const BinStr& getSignerInfo() const { return m_bsSignerInfo; }
  const BinStr& getContent() const { return m_bsContent; }
  int getContentType() const { return m_nContentType; }
  int getAttributeType() const { return m_nAttributeType; }
  // The 12 time digits or the 8 nonce octets.
  const BinStr& getAttribute() const { return m_bsAttribute; }
  int getSignatureAlgorithm() const { return m_ucSignatureAlgorithm; }

  // The current and the older signed bytes of the parsed message; 0, or 1
  // when the digest fails.
  int getTBSContent(BinStr& out);
  int getTBSContent_Ver05(BinStr& out);
  // 0 when signature verifies over tbs with the certificate's key (RSA
  // PKCS#1 v1.5 with SHA-1, else the WTLS form); 1 the certificate cannot
  // be read, 2 or 3 the RSA or WTLS check fails.
  int verifySignatureWithCert(const BinStr& certDer, const BinStr& tbs, const BinStr& signature);

 private:
  int parseSignature(zd::ByteReader& in);
  int parseSignerInfos(zd::ByteReader& in);
  int parseContentInfo(zd::ByteReader& in);
  int parseAttributes(zd::ByteReader& in);
  int tbs(bool current, BinStr& out, const char* method);

  uint8_t m_ucVersion = 0;
  int32_t m_ucSignatureAlgorithm = 0;
  BinStr m_bsSignature;
  int32_t m_nSignerInfoType = 0;
  BinStr m_bsSignerInfo;
  int32_t m_nContentType = 0;
  uint16_t m_usContentEncoding = 0;
  BinStr m_bsContent;
  int32_t m_nAttributeType = 0;
  BinStr m_bsAttribute;
};
