// An ordered list of byte strings that crosses the C interface as one
// buffer, the DER of a SEQUENCE OF OCTET STRING: directory values, the CA
// certificates of a path, the signer records of a verified message.  Items
// are carried unchanged; numbers travel as their decimal text.
#pragma once
#include <memory>

#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/RPlainText.h"

class PPlainText : public PObject {
 public:
  PPlainText();
  ~PPlainText() override;

  // 0, or 1 when the list cannot be made.
  int add(const BinStr& item);
  int add(int value);
  // Item i in the result; status 1 (and an empty result) when there is no
  // such item or it is no OCTET STRING.
  BinStr& get(int i);
  // Item i read as decimal text (blanks, a sign, digits); 0 when none.
  int getInt(int i);
  int getCount() const;
  // The DER of the list; status 1 when it does not encode.
  BinStr& toASN1Object();
  // 0; 1 no memory; 2 not a SEQUENCE.  Items are checked only by get.
  int fromASN1Object(const BinStr& der);

 private:
  bool ensureList(const char* method);

  std::unique_ptr<RPlainText> m_pText;
};
