// The KCDSA key blobs the engine takes: SEQUENCE { p, q, g, y } to verify
// (RDSAPublicKey) and SEQUENCE { p, q, g, x, y } to sign (RDSAPrivateKey).
// Their key setters take DER INTEGERs, the form in which y and x sit in key
// infos and PKCS#8 keys.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/RecordCodec.h"

// The domain parameters p, q and g both blobs start with.
class RKCDSADomain : public RObject {
 protected:
  // Reads p, q and g from der by the given table.  They feed a key blob:
  // this is no decoding of the record, so its status, tagging and presence
  // bits stay (a scratch record does the reading).
  int readDomain(const zd::rec::RecordLayout& layout, const BinStr& der);

  ASN1Integer m_p;
  ASN1Integer m_q;
  ASN1Integer m_g;
};

class RDSAPublicKey : public RKCDSADomain {
 public:
  // der: SEQUENCE of exactly p, q, g.
  int setParam(const BinStr& der) { return readDomain(paramLayout(), der); }
  int setKey(const BinStr& yDer);
  BinStr& getParam_p();
  BinStr& getParam_q();
  BinStr& getParam_g();
  // SEQUENCE { p, q, g }, untagged: the parameters a KCDSA algorithm
  // identifier carries.
  BinStr& getParam();
  // The DER of the INTEGER y.
  BinStr& getKey();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  static const zd::rec::RecordLayout& paramLayout();
  BinStr& magnitude(ASN1Integer& v, const char* method, const char* var, const char* negative);
  ASN1Integer m_y;
};
