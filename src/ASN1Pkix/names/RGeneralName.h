// GeneralName (RFC 5280) held as the DER of its chosen alternative, exactly
// as received, and decoded only when a typed getter asks for it; the list
// GeneralNames; and OtherName, the alternative through which identity data
// reaches the layers above.
//
//   choice (getBitMask)  context tag  alternative          typed getter
//   1                    [0]          otherName            getOtherName
//   2                    [1]          rfc822Name           getRFC822Name
//   3                    [2]          dNSName              getDNSName
//   4                    [3]          x400Address          getRawValue (RORAddress)
//   5                    [4]          directoryName        getDNformDirectoryName
//   6                    [5]          ediPartyName         getRawValue (REDIPartyName)
//   7                    [6]          URI                  getUniformResourceIdentifier
//   8                    [7]          iPAddress            getIPAddress
//   9                    [8]          registeredID         getRegisteredID
//
// No getter tests the choice: a caller reads getBitMask first.
#pragma once
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/RList.h"
#include "src/ASN1/RObject.h"
#include "src/ASN1Pkix/RRDNSequence.h"

class RGeneralName : public RObject {
 public:
  enum : uint8_t {
    kNone = 0, kOtherName, kRfc822Name, kDnsName, kX400Address, kDirectoryName, kEdiPartyName, kUri,
    kIpAddress, kRegisteredId
  };

  RGeneralName() = default;
  ~RGeneralName() override = default;

  // 0; 1 the outer tag of a tagged record does not decode; 2 not a TLV;
  // 3 no context tag 0 to 8.
  int fromASN1Object(const BinStr& der);
  // The alternative, or (tagged through the record base) the alternative
  // inside a constructed [n] of the record's class.
  const BinStr& toASN1Object();
  // Chooses directoryName: [4] EXPLICIT name.
  int setDirectoryName(const RRDNSequence& name);

  // The stored alternative itself.
  BinStr& getRawValue();
  // typeId := the type-id as OID text; result := the [0] value TLV.
  BinStr& getOtherName(BinStr& typeId);
  BinStr& getRFC822Name();
  BinStr& getDNSName();
  BinStr& getUniformResourceIdentifier();
  // The directoryName as DN text; status 1 when it does not decode or the
  // renderer refuses it.
  BinStr& getDNformDirectoryName();
  // 4 octets for IPv4, 16 for IPv6, as received.
  BinStr& getIPAddress();
  BinStr& getRegisteredID();

 private:
  // The contents of the alternative read as the universal type T.
  template <class T>
  BinStr& typedValue(const char* method, const char* var);

  BinStr m_alternative;
};

class RGeneralNames : public zd::rec::RList<ASN1Sequence> {
 public:
  RGeneralNames() : RList("RGeneralNames", "m_SEQ") {}
};

// OtherName ::= SEQUENCE { type-id OBJECT IDENTIFIER, value [0] EXPLICIT ANY }
class RAnotherName : public RObject {
 public:
  int fromASN1Object(const BinStr& der);
  BinStr& getTypeId();
  // The whole [0] TLV, wrapper included.
  BinStr& getValue() { return m_value; }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_typeId;
  BinStr m_value;
};
