/*
 * Describes the constraint extensions as layout tables and reads the entries of two list
 * extensions, key purposes and policy mappings, as OID text. The tables are used by the inline
 * fromASN1Object of each record, which fills the members and the mask of optional parts. The lists
 * are decoded first as plain sequences; their entries are decoded only when asked for by index, so
 * a malformed entry shows up then.
 */
#include "src/ASN1Pkix/ext/RNameConstraints.h"

#include "src/ASN1/RecordCodec.h"

using zd::rec::Tag;

// An absent cA is set to the DER of BOOLEAN FALSE, so isCA answers false for an empty SEQUENCE.
// The length 3 is given because the literal holds a zero octet. pathLenConstraint has no such
// value, hence its mask bit must be tested.
const zd::rec::RecordLayout& RBasicConstraints::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RBasicConstraints, m_cA).universal(Tag::kBoolean).optional(kCA).resetTo("\x01\x01\x00", 3).decodeCodes(3, 4),
      ZD_FIELD(RBasicConstraints, m_pathLenConstraint).universal(Tag::kInteger).optional(kPathLen).decodeCodes(6, 7),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RBasicConstraints", fields);
  return s;
}

// The status is reset on entry and the result emptied, so each call answers for itself and a
// failure returns an empty string.
BinStr& RExtKeyUsageSyntax::get(int i) {
  m_nStatus = 0;
  m_bsResult.clear();
  BinStr der(m_SEQ.getComponent(i));
  if (m_SEQ.getStatus() != 0) {
    ZD_REPORT("RExtKeyUsageSyntax", "get", "m_SEQ", 1, m_SEQ.getErrorMessage());
    m_nStatus = 1;
    return m_bsResult;
  }
  ASN1ObjectIdentifier asnKeyPurposeId;
  if (asnKeyPurposeId.fromASN1Object(der) != 0) {
    ZD_REPORT("RExtKeyUsageSyntax", "get", "asnKeyPurposeId", 2, asnKeyPurposeId.getErrorMessage());
    m_nStatus = 2;
    return m_bsResult;
  }
  BinStr text(asnKeyPurposeId.getOID(' '));
  // Empty text counts as a failure too, so status 0 comes only with a usable OID.
  if (asnKeyPurposeId.getStatus() != 0 || text.isEmpty()) {
    ZD_REPORT("RExtKeyUsageSyntax", "get", "asnKeyPurposeId", 3, asnKeyPurposeId.getErrorMessage());
    m_nStatus = 3;
    return m_bsResult;
  }
  m_bsResult = text;
  return m_bsResult;
}

// The context tag alone tells the two integers apart. Neither has a default, so the mask bit has
// to be tested before its getter is used.
const zd::rec::RecordLayout& RPolicyConstraints::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RPolicyConstraints, m_requireExplicitPolicy).implicitTag(0).optional(kRequireExplicitPolicy).decodeCodes(2, 3),
      ZD_FIELD(RPolicyConstraints, m_inhibitPolicyMapping).implicitTag(1).optional(kInhibitPolicyMapping).decodeCodes(4, 5),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RPolicyConstraints", fields);
  return s;
}

// Use the outputs only when 0 is returned: the issuer's policy is stored before the subject's is
// examined, so with codes 6 to 8 the first output is already new and the second is untouched.
int RPolicyMappings::getPolicyMapping(int i, BinStr& issuerDomainPolicy, BinStr& subjectDomainPolicy) {
  const char* cls = "RPolicyMappings";
  const char* method = "getPolicyMapping";
  BinStr pair(m_SEQ.getComponent(i));
  if (m_SEQ.getStatus() != 0) {
    return ZD_FAIL(cls, method, "m_SEQ", 1, m_SEQ.getErrorMessage());
  }
  ASN1Sequence asnSeq;
  if (asnSeq.fromASN1Object(pair) != 0) {
    return ZD_FAIL(cls, method, "asnSeq", 2, asnSeq.getErrorMessage());
  }
  // Each policy in turn: the codes of taking it out, decoding it and its tag.
  struct Side {
    BinStr* out;
    const char* var;
    const char* notOid;
    int code;
  };
  const Side sides[] = {
      {&issuerDomainPolicy, "asnIssuerDomainPolicy", "issuerDomainPolicy compoenent is not ASN1_TAG_OID.", 3},
      {&subjectDomainPolicy, "asnSubjectDomainPolicy", "subjectDomainPolicy compoenent is not ASN1_TAG_OID.", 6},
  };
  for (int k = 0; k < 2; ++k) {
    const Side& s = sides[k];
    // The tag is tested before the component is taken out, though its code is the highest of the
    // three: 5 for the issuer, 8 for the subject.
    if (asnSeq.getComponentTag(k) != Tag::kOid) {
      return ZD_FAIL(cls, method, "asnSeq", s.code + 2, s.notOid);
    }
    BinStr der(asnSeq.getComponent(k));
    if (asnSeq.getStatus() != 0) {
      return ZD_FAIL(cls, method, "asnSeq", s.code, asnSeq.getErrorMessage());
    }
    ASN1ObjectIdentifier oid;
    BinStr text;
    if (oid.fromASN1Object(der) == 0) text = oid.getOID(' ');
    // text stays empty when the decoding fails, so this one test covers a failed decode and a
    // failed rendering: 4 for the issuer, 7 for the subject.
    if (oid.getStatus() != 0 || text.isEmpty()) {
      return ZD_FAIL(cls, method, s.var, s.code + 1, oid.getErrorMessage());
    }
    *s.out = text;
  }
  return 0;
}

// The default of minimum is written with the universal INTEGER tag, although the encoded field
// carries [0]. A subtree with a base alone thus has minimum 0 and kMaximum clear.
const zd::rec::RecordLayout& RGeneralSubtree::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RGeneralSubtree, m_base).decodeCodes(3, 4),
      ZD_FIELD(RGeneralSubtree, m_minimum).implicitTag(0).optional(kMinimum).resetTo("\x02\x01\x00", 3).decodeCodes(5, 6),
      ZD_FIELD(RGeneralSubtree, m_maximum).implicitTag(1).optional(kMaximum).decodeCodes(7, 8),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT("RGeneralSubtree", fields).atLeast(1, 2, "At least 1 component is required.");
  return s;
}

// Both lists have the same type, so only the tags [0] and [1] keep permitted and excluded names
// apart; swapping them would invert the constraint.
const zd::rec::RecordLayout& RNameConstraints::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RNameConstraints, m_permittedSubtrees).implicitTag(0).optional(kPermitted).decodeCodes(2, 3),
      ZD_FIELD(RNameConstraints, m_excludedSubtrees).implicitTag(1).optional(kExcluded).decodeCodes(4, 5),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RNameConstraints", fields);
  return s;
}
