// The extension values that constrain what a certificate may do and what
// the certificates below a CA may be (RFC 5280): basicConstraints,
// extKeyUsage, policyConstraints, policyMappings and nameConstraints.
// Decode only; a caller that needs the DER keeps the extension value.
#pragma once
#include "src/ASN1/ASN1Boolean.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1Pkix/names/RGeneralName.h"

// SEQUENCE { cA BOOLEAN DEFAULT FALSE, pathLenConstraint INTEGER OPTIONAL }
class RBasicConstraints : public RObject {
 public:
  enum : uint8_t { kCA = 0x01, kPathLen = 0x02 };
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  // Any non-zero BOOLEAN octet is TRUE, as everywhere in the library.
  bool isCA() const { return m_cA.getBoolean(); }
  // Meaningful while kPathLen is set.
  int getPathLenConstraint() const { return m_pathLenConstraint.getInteger(); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Boolean m_cA;
  ASN1Integer m_pathLenConstraint;
};

// SEQUENCE OF KeyPurposeId
class RExtKeyUsageSyntax : public zd::rec::RList<ASN1Sequence> {
 public:
  RExtKeyUsageSyntax() : RList("RExtKeyUsageSyntax", "m_SEQ") {}
  explicit RExtKeyUsageSyntax(const BinStr& der) : RExtKeyUsageSyntax() { m_nStatus = fromASN1Object(der); }
  // KeyPurposeId i as OID text ("1 3 6 1 5 5 7 3 2"); status 1 out of
  // range, 2 not an OBJECT IDENTIFIER, 3 not renderable.
  BinStr& get(int i);
};

// SEQUENCE { requireExplicitPolicy [0] IMPLICIT INTEGER OPTIONAL,
//            inhibitPolicyMapping [1] IMPLICIT INTEGER OPTIONAL }
class RPolicyConstraints : public RObject {
 public:
  enum : uint8_t { kRequireExplicitPolicy = 0x01, kInhibitPolicyMapping = 0x02 };
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  int getRequireExplicitPolicy() const { return m_requireExplicitPolicy.getInteger(); }
  int getInhibitPolicyMapping() const { return m_inhibitPolicyMapping.getInteger(); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_requireExplicitPolicy;
  ASN1Integer m_inhibitPolicyMapping;
};

// SEQUENCE OF SEQUENCE { issuerDomainPolicy, subjectDomainPolicy }
class RPolicyMappings : public zd::rec::RList<ASN1Sequence> {
 public:
  RPolicyMappings() : RList("RPolicyMappings", "m_SEQ") {}
  // Both OIDs of pair i as text; 0 or codes 1-8 (the status stays).
  int getPolicyMapping(int i, BinStr& issuerDomainPolicy, BinStr& subjectDomainPolicy);
};

// GeneralSubtree ::= SEQUENCE { base GeneralName,
//     minimum [0] IMPLICIT INTEGER DEFAULT 0, maximum [1] IMPLICIT INTEGER OPTIONAL }
class RGeneralSubtree : public RObject {
 public:
  enum : uint8_t { kMinimum = 0x01, kMaximum = 0x02 };
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  RGeneralName& getBase() { return m_base; }
  int getMinimum() const { return m_minimum.getInteger(); }
  // Meaningful while kMaximum is set.
  int getMaximum() const { return m_maximum.getInteger(); }

 private:
  static const zd::rec::RecordLayout& layout();
  RGeneralName m_base;
  ASN1Integer m_minimum;
  ASN1Integer m_maximum;
};

class RGeneralSubtrees : public zd::rec::RList<ASN1Sequence> {
 public:
  RGeneralSubtrees() : RList("RGeneralSubtrees", "m_SEQ") {}
};

// SEQUENCE { permittedSubtrees [0] IMPLICIT GeneralSubtrees OPTIONAL,
//            excludedSubtrees [1] IMPLICIT GeneralSubtrees OPTIONAL }
class RNameConstraints : public RObject {
 public:
  enum : uint8_t { kPermitted = 0x01, kExcluded = 0x02 };
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  RGeneralSubtrees& getPermittedSubtrees() { return m_permittedSubtrees; }
  RGeneralSubtrees& getExcludedSubtrees() { return m_excludedSubtrees; }

 private:
  static const zd::rec::RecordLayout& layout();
  RGeneralSubtrees m_permittedSubtrees;
  RGeneralSubtrees m_excludedSubtrees;
};
