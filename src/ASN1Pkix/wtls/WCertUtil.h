// Reads a WTLS certificate (the compact binary certificate of WAP WTLS) and
// hands its public key on, in the WTLS encoding or as an X.509
// SubjectPublicKeyInfo.  The structure alone is checked: neither the
// signature nor the validity period against the clock.
//
// Layout, integers big-endian: version u8 (1), signature algorithm u8 (1
// ecdsa_sha, 2 rsa_sha), issuer {type u8 (1 text), character set u16,
// length u8, name}, not_before u32, not_after u32, subject as issuer, key
// type u8 (2 rsa, 3 ecdh, 4 ecdsa), parameter index u8 (rsa: 0, 3, 5, 7 or
// 255 with a zero u16 parameter length; ec: 3, 5, 7), then rsa {exponent
// u16-length, modulus u16-length} or ec {point u8-length}, and the
// signature u16-length, which ends the certificate.  1 to 1500 bytes.
#pragma once
#include <cstdint>

#include "base/BinStr.h"
#include "src/ASN1/PObject.h"

class WCertUtil : public PObject {
 public:
  enum : int32_t { kRsa = 2, kEcdh = 3, kEcdsa = 4 };

  WCertUtil() = default;
  ~WCertUtil() override = default;

  // 0 or the code of the first field that fails its check.
  int parseWTLSCertificate(const BinStr& cert);
  // The key of the parsed certificate: raw, its WTLS encoding (rsa:
  // 02 FF 00 00, exponent and modulus with u16 lengths; ec: key type,
  // parameter index, u16 point length, point); else the DER of a
  // SubjectPublicKeyInfo.  0 with out unchanged when no key was read.
  int getPublicKeyInfo(BinStr& out, bool raw);

  const BinStr& getIssuer() const { return m_bsIssuer; }
  const BinStr& getSubject() const { return m_bsSubject; }
  uint32_t getNotBefore() const { return m_nBefore; }
  uint32_t getNotAfter() const { return m_nAfter; }
  const BinStr& getSignature() const { return m_bsSignature; }
  // Every byte before the signature length.
  const BinStr& getSignedPart() const { return m_bsSignedPart; }

 private:
  int32_t m_nIndex = 0;
  int32_t m_nCertLen = 0;
  int32_t m_nVersion = 0;
  int32_t m_eSignAlg = 0;
  int32_t m_eIssuer = 0;
  int32_t m_eSubject = 0;
  BinStr m_bsIssuer;
  BinStr m_bsSubject;
  uint32_t m_nBefore = 0;
  uint32_t m_nAfter = 0;
  int32_t m_ePublicType = 0;
  int32_t m_nParameterIndex = 0;
  BinStr m_bsExponentOrPoint;
  BinStr m_bsModulus;
  BinStr m_bsSignature;
  BinStr m_bsSignedPart;
};
