// The authorityInfoAccess extension value as display text: one numbered
// block per access description with its method and location.
#pragma once
#include "src/ASN1/PObject.h"

class PAuthorityInfoAccess : public PObject {
 public:
  PAuthorityInfoAccess() = default;
  ~PAuthorityInfoAccess() override = default;

  // 0; 1 the value does not decode (text left as it was); 2, 3 a
  // description unreadable; 4 its location does not render.
  int parseAuthorityInfoAccess(const BinStr& extnValue, BinStr& text);
};
