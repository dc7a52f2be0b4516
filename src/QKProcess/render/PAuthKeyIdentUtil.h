// The authorityKeyIdentifier extension value as display text, keeping the
// keyIdentifier octets (the OCSP request builder's issuerKeyHash) and the
// issuer serial number.
#pragma once
#include "src/ASN1/PObject.h"

class PAuthKeyIdentUtil : public PObject {
 public:
  PAuthKeyIdentUtil() = default;
  ~PAuthKeyIdentUtil() override = default;

  // text := "KeyID=", the issuer names and "Certificate SerialNumber=" as
  // present.  0; 1 the value (or a negative serial) does not decode; 2 to 4
  // an issuer name unreadable.
  int parseAuthorityKeyIdentifer(const BinStr& extnValue, BinStr& text);
  // The keyIdentifier octets of the last rendering that had one.
  BinStr& getKeyIdentifier() { return m_bsKeyIdentifier; }
  // The serial number's magnitude octets of the last rendering.
  BinStr& getSerialNumber() { return m_bsSerialNumber; }

 private:
  BinStr m_bsKeyIdentifier;
  BinStr m_bsNameValue;
  BinStr m_bsSerialNumber;
};
