// The cRLDistributionPoints extension value as display text, keeping up to
// three distribution-point names (the fullName values in order) that the
// validation service tries as CRL locations; a URL among them is told by
// its "://".
#pragma once
#include "src/ASN1/PObject.h"

class PCRLDistPointsUtil : public PObject {
 public:
  static constexpr int kMaxLocations = 3;

  PCRLDistPointsUtil() = default;
  ~PCRLDistPointsUtil() override = default;

  // text := the points numbered from 1, CR LF between them; the locations
  // are refilled.  0; 1 the value does not decode (text left as it was);
  // 2 a point cannot be had; 3 a point does not render.
  int parseCRLDistributionPoint(const BinStr& extnValue, BinStr& text);
  // text := point number n (from 1).  0; 1 no DistributionPoint; 2, 3 a
  // name unreadable; 4 the reasons unreadable.
  int makeDistributionPointMessage(int n, const BinStr& der, BinStr& text);
  int getDistPointCount() const { return m_nDistPointCount; }
  // Location i for 0 <= i < count; otherwise the emptied result buffer.
  BinStr* getDistPoint(int index);

 private:
  int m_nDistPointCount = 0;
  BinStr m_bsDistPoint[kMaxLocations + 1];
};
