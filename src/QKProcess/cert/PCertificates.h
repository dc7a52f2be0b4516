// An ordered list of certificate DERs that travels between API calls as
// the DER of a SEQUENCE OF Certificate.  Entries are kept as given: nothing
// here checks that they are certificates.
#pragma once
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/PObject.h"

class PCertificates : public PObject {
 public:
  PCertificates() = default;
  ~PCertificates() override;
  PCertificates(const PCertificates&) = delete;
  PCertificates& operator=(const PCertificates&) = delete;

  // Appends the bytes as the next entry.  0; 1 no memory; 2 the list
  // cannot grow.
  int addCert(const BinStr& certDer);
  // Replaces the list with the components of a SEQUENCE OF.  0; 1 no
  // memory; 2 it does not decode.
  int setCerts(const BinStr& certsDer);
  // 0 when there is no list.
  int getCount() const;
  // out := entry i.  0; 1 no list; 2 i out of range.
  int getCert(int i, BinStr& out);
  // out := the SEQUENCE OF DER.  0; 1 no list; 2 it does not encode.
  int getCerts(BinStr& out);

 private:
  bool ensureList(const char* method);

  ASN1Sequence* m_pCerts = nullptr;
};
