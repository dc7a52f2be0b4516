// The parameters of an id-ecPublicKey algorithm identifier (RFC 3279):
//   ECParameters ::= CHOICE { ecParameters ECParameters,
//                             namedCurve OBJECT IDENTIFIER,
//                             implicitlyCA NULL }
#pragma once
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1Pkix/RECParameters.h"

class RecpkParameters : public RObject {
 public:
  enum : uint8_t { kNone = 0, kEcParameters = 1, kNamedCurve = 2, kImplicitlyCA = 3 };

  RecpkParameters() = default;
  explicit RecpkParameters(const BinStr& der);

  int setNamedCurve(const BinStr& oidText);
  // "1 3 132 0 1"; empty when another alternative is held.
  BinStr& getNamedCurve();
  RECParameters& getECParameters() { return m_ecParameters; }

  const BinStr& toASN1Object();
  int fromASN1Object(const BinStr& der);

 private:
  RECParameters m_ecParameters;
  ASN1ObjectIdentifier m_namedCurve;
};
