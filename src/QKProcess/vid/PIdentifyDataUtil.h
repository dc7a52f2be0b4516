// Identity verification (VID) of the Korean certificate profile: the
// holder's identification number and random value checked against the
// virtual ID a certificate carries in an identifyData otherName of its
// subjectAltName, VID = H(H(DER of HashContent { idn, randomNum })).
//
// Every operation returns 0 or the code of its failing step and leaves the
// status alone; 4097 the VID does not match, 4096 the certificate has no
// identifyData, 4107 the certificate does not decode.  The random value is
// taken by length (a leading 00 counts like any octet); the identification
// number appears in no error text.
#pragma once
#include "src/ASN1/PObject.h"

class PIdentifyDataUtil : public PObject {
 public:
  // The otherName type of identifyData.
  static constexpr const char* kIdentifyDataOid = "1 2 410 200004 10 1 1";

  PIdentifyDataUtil() = default;
  ~PIdentifyDataUtil() override = default;

  // 0 or 4097; 1 no VID; 2 an unusable hash; 3 idn not PrintableString;
  // 4, 5 HashContent; 6 the digest.
  int verifyVID(const BinStr& idn, const BinStr& random, const BinStr& vidDer);
  // The first identifyData of the certificate checked with verifyVID.
  int verifyVIDWithCert(const BinStr& idn, const BinStr& random, const BinStr& certDer);
  // realName := the holder's name in CP949; vidDer := the VID attribute's
  // value.  1 to 7 by failing step (7: the first userInfo element is no
  // VID).
  int parseIdentifyData(const BinStr& identifyDataDer, BinStr& realName, BinStr& vidDer);
};
