/*
 * Decodes X.400 addresses and EDI party names into typed members. Regular SEQUENCEs are described
 * by layout tables; the CHOICEs, the SET of name parts and the standard attributes have
 * hand-written decoders, because there the tag decides which member is filled. A decoder must
 * succeed before its getters are used. The presence or choice bits then say which members belong
 * to the current input, since the hand-written decoders reset those bits but do not clear the
 * members. String getters copy into the record's shared result, which the next getter overwrites.
 */
#include "src/ASN1Pkix/names/RORAddress.h"

#include "src/ASN1/RecordCodec.h"

using zd::rec::Tag;

namespace {
// The application class as it stands in the top two bits of an identifier octet: [APPLICATION 1]
// constructed is 61, and 61 & C0 is 40.
constexpr uint8_t kApplicationClass = 0x40;

// The contents of a string member, or an error report (code 1) naming it.
template <class R>
BinStr& stringValue(R& rec, BinStr& result, ASN1Object& member, const BinStr& value, const char* cls,
                    const char* method, const char* var, int32_t& status) {
  // Clearing first means a failed read returns an empty string, not the value of an earlier
  // getter.
  result.clear();
  if (member.getStatus() != 0) {
    rec.setErrorInfo(__FILE__, __LINE__, cls, method, var, 1, member.getErrorMessage().c_str());
    status = 1;
    return result;
  }
  result = value;
  return result;
}
}  // namespace

int RNumericOrPrintable::decodeChoice(const BinStr& der, ASN1NumericString& numeric, ASN1PrintableString& printable) {
  zd::rec::DecodingScope scope;
  m_ucBitMask = 0;
  // Kept before anything is checked, so toASN1Object returns the input octets even when decoding
  // fails.
  m_received = der;
  ASN1Object asnObj;
  if (asnObj.fromASN1Object(der) != 0) {
    return ZD_FAIL(m_names.cls, "fromASN1Object", "asnObj", 1, asnObj.getErrorMessage());
  }
  if (m_names.keepsTagging) takeTagging(asnObj);
  const int tag = asnObj.getPrimitiveTag();
  if (tag == Tag::kNumericString) {
    // The choice is recorded before the contents are decoded and stays set if they fail, so the
    // return code has to be tested before the choice is used.
    m_ucBitMask = kNumeric;
    // The member gets all of der, including an outer tag where there is one.
    if (numeric.fromASN1Object(der) != 0) {
      return ZD_FAIL(m_names.cls, "fromASN1Object", m_names.numericVar, m_names.numericCode, numeric.getErrorMessage());
    }
    return 0;
  }
  if (tag == Tag::kPrintableString) {
    m_ucBitMask = kPrintable;
    if (printable.fromASN1Object(der) != 0) {
      // The codes follow from numericCode: with 2, a bad numeric string is 2, a bad printable
      // string 3 and an unknown tag 4; RPrivateDomainName starts at 4 and so reports 4, 5 and 6.
      return ZD_FAIL(m_names.cls, "fromASN1Object", m_names.printableVar, m_names.numericCode + 1,
                     printable.getErrorMessage());
    }
    return 0;
  }
  return ZD_FAIL(m_names.cls, "fromASN1Object", "tag", m_names.numericCode + 2,
                 zd::format("Unknown string(%d) chosen.", tag));
}

BinStr& RNumericOrPrintable::valueOf(ASN1Object& member, const char* method, const char* var) {
  // getValue runs while the arguments are evaluated, before stringValue looks at the member's
  // status, so an error raised by the read itself is also caught.
  return stringValue(*this, m_bsResult, member, member.getValue(), m_names.cls, method, var, m_nStatus);
}

// Walks the components in whatever order they arrive, as suits a SET, and lets each context tag
// pick its member. A repeated tag is decoded into the same member again.
int RPersonalName::fromASN1Object(const BinStr& der) {
  zd::rec::DecodingScope scope;
  const char* cls = "RPersonalName";
  const char* method = "fromASN1Object";
  m_ucBitMask = 0;
  ASN1Set asnSet;
  if (asnSet.fromASN1Object(der) != 0) {
    return ZD_FAIL(cls, method, "asnSet", 1, asnSet.getErrorMessage());
  }
  takeTagging(asnSet);
  if (asnSet.getComponentCount() < 1) {
    return ZD_FAIL(cls, method, "asnSet", 2, "At least 1 component is required.");
  }
  struct Member {
    ASN1PrintableString* value;
    const char* var;
    uint8_t bit;  // 0 for the surname
  };
  // Indexed by context tag number, so the rows must stay in the order [0] to [3].
  const Member members[] = {{&m_surname, "m_surname", 0},
                            {&m_given_name, "m_given_name", kGivenName},
                            {&m_initials, "m_initials", kInitials},
                            {&m_generation_qualifier, "m_generation_qualifier", kGenerationQualifier}};
  bool surname = false;
  for (int i = 0; i < asnSet.getComponentCount(); ++i) {
    // The raw tag entry: a tagged component's number, or minus the
    // universal tag; the report names the tag number either way.
    const int entry = asnSet.getComponentOptionTagNo(i);
    // A component tag of -2 marks a component with an option tag; for others n becomes -1 and the
    // range test below rejects them.
    const int n = asnSet.getComponentTag(i) == -2 ? entry : -1;
    if (n < 0 || n > 3) {
      return ZD_FAIL(cls, method, "asnSet", 11, zd::format("Unknown optionNumber(%d).", entry >= 0 ? entry : -entry));
    }
    const Member& m = members[n];
    BinStr component(asnSet.getComponent(i));
    if (asnSet.getStatus() != 0) {
      // Each member has two codes, 3 + 2n for reading and 4 + 2n for decoding: initials, n = 2,
      // gives 7 and 8. The four members use 3 to 10, which is why the other errors here are 11 and
      // 12.
      return ZD_FAIL(cls, method, "asnSet", 3 + 2 * n, asnSet.getErrorMessage());
    }
    if (m.value->fromASN1Object(component) != 0) {
      return ZD_FAIL(cls, method, m.var, 4 + 2 * n, m.value->getErrorMessage());
    }
    // The surname is mandatory and has no presence bit, so a local flag records it.
    if (n == 0) surname = true;
    m_ucBitMask |= m.bit;
  }
  // Tested after the loop because the surname may be the last component.
  if (!surname) {
    return ZD_FAIL(cls, method, "m_surname", 12, "surname component does not exist.");
  }
  return 0;
}

BinStr& RPersonalName::valueOf(ASN1PrintableString& member, const char* method, const char* var) {
  return stringValue(*this, m_bsResult, member, member.getValue(), "RPersonalName", method, var, m_nStatus);
}
BinStr& RPersonalName::getSurName() { return valueOf(m_surname, "getSurName", "m_surname"); }
BinStr& RPersonalName::getGiven_name() { return valueOf(m_given_name, "getGiven_name", "m_given_name"); }
BinStr& RPersonalName::getInitials() { return valueOf(m_initials, "getInitials", "m_initials"); }
BinStr& RPersonalName::getGeneration_qualifier() {
  return valueOf(m_generation_qualifier, "getGeneration_qualifier", "m_generation_qualifier");
}

BinStr& ROrganizationalUnitNames::getOrganizationalUnitName(int i) {
  const char* cls = "ROrganizationalUnitNames";
  m_nStatus = 0;
  m_bsResult.clear();
  // An index out of range shows up in the status of m_SEQ, which is tested before der is used.
  BinStr der(m_SEQ.getComponent(i));
  if (m_SEQ.getStatus() != 0) {
    ZD_REPORT(cls, "getOrganizationalUnitName", "m_organizationalUnitNames", 1, m_SEQ.getErrorMessage());
    m_nStatus = 1;
    return m_bsResult;
  }
  ASN1PrintableString asnPriString;
  if (asnPriString.fromASN1Object(der) != 0) {
    ZD_REPORT(cls, "getOrganizationalUnitName", "asnPriString", 2, asnPriString.getErrorMessage());
    m_nStatus = 2;
    return m_bsResult;
  }
  m_bsResult = asnPriString.getValue();
  if (asnPriString.getStatus() != 0) {
    ZD_REPORT(cls, "getOrganizationalUnitName", "asnPriString", 3, asnPriString.getErrorMessage());
    m_nStatus = 3;
    m_bsResult.clear();
  }
  return m_bsResult;
}

// Moves a cursor i over the components while the known fields are tried in their fixed order. i
// advances when a field matches, so an absent field costs nothing and the same component is
// offered to the next one. A component that arrives after its field has been passed over is not
// taken. Running out of components at any point is success, so an empty SEQUENCE gives an empty
// mask.
int RBuiltInStandardAttributes::fromASN1Object(const BinStr& der) {
  zd::rec::DecodingScope scope;
  const char* cls = "RBuiltInStandardAttributes";
  const char* method = "fromASN1Object";
  m_presence = 0;
  m_received = der;
  ASN1Sequence asnSeq;
  if (asnSeq.fromASN1Object(der) != 0) {
    return ZD_FAIL(cls, method, "asnSeq", 1, asnSeq.getErrorMessage());
  }
  takeTagging(asnSeq);
  const int count = asnSeq.getComponentCount();
  int i = 0;

  // country-name and administration-domain-name: [APPLICATION 1] and [2].
  struct Applied {
    int tagNo;
    RNumericOrPrintable* member;
    const char* var;
    uint32_t bit;
    int readCode;  // then the plain decoding, then (+ 3) the member's
  };
  // The last number starts each row's codes: country-name uses 3, 4 and 6,
  // administration-domain-name 7, 8 and 10.
  const Applied applied[] = {{1, &m_country_name, "m_country_name", kCountryName, 3},
                             {2, &m_administration_domain_name, "m_administration_domain_name",
                              kAdministrationDomainName, 7}};
  for (const Applied& a : applied) {
    if (i >= count) return 0;
    BinStr component(asnSeq.getComponent(i));
    if (asnSeq.getStatus() != 0) {
      return ZD_FAIL(cls, method, "asnSeq", a.readCode, asnSeq.getErrorMessage());
    }
    ASN1Object asnObj;
    if (asnObj.fromASN1Object(component) != 0) {
      return ZD_FAIL(cls, method, "asnObj", a.readCode + 1, asnObj.getErrorMessage());
    }
    // The class must be compared as well as the number: [1] in the context class is
    // terminal-identifier, and on its number alone it would pass for country-name. On a mismatch i
    // stays, and the next row reads the same component.
    if (asnObj.getTagClass() != kApplicationClass || asnObj.getOptionTagNo() != a.tagNo) continue;
    if (a.member->fromASN1Object(component) != 0) {
      return ZD_FAIL(cls, method, a.var, a.readCode + 3, a.member->getErrorMessage());
    }
    m_presence |= a.bit;
    ++i;
  }

  // The context-tagged fields, each at the next component only.
  struct Tagged {
    ASN1Object* value;  // a universal-type member, or
    RObject* record;    // a record member (decoded through decode below)
    const char* var;
    uint8_t rewrite;  // identifier to put first, 0 for none
  };
  // Row n is context tag [n], and the presence bits follow the same order, so a row cannot be
  // moved by itself. The two rows with a rewrite octet are implicitly tagged constructed types
  // whose decoders expect the universal identifier, 31 for a SET and 30 for a SEQUENCE.
  const Tagged tagged[] = {
      {&m_network_address, nullptr, "m_network_address", 0},
      {&m_terminal_identifier, nullptr, "m_terminal_identifier", 0},
      {nullptr, &m_private_domain_name, "m_private_domain_name", 0},
      {&m_organization_name, nullptr, "m_organization_name", 0},
      {&m_numeric_user_identifier, nullptr, "m_numeric_user_identifier", 0},
      {nullptr, &m_personal_name, "m_personal_name", 0x31},
      {nullptr, &m_organizational_unit_names, "m_organizational_unit_names", 0x30},
  };
  // n advances on every pass, i on a match. With components [0] and [3], n = 0 takes the first, n
  // = 1 and 2 skip, and n = 3 takes the second, giving the mask 0x004 | 0x020 = 0x024.
  for (int n = 0; n < 7 && i < count; ++n) {
    if (asnSeq.getComponentTag(i) != -2 || asnSeq.getComponentOptionTagNo(i) != n) continue;
    const Tagged& t = tagged[n];
    // Reading and decoding codes alternate from 11: organization-name, n = 3, reports 17 or 18.
    const int readCode = 11 + 2 * n;
    BinStr component(asnSeq.getComponent(i));
    if (asnSeq.getStatus() != 0) {
      return ZD_FAIL(cls, method, "asnSeq", readCode, asnSeq.getErrorMessage());
    }
    // The rewrite touches the local copy; m_received keeps the context tag.
    if (t.rewrite) ASN1Object::readAsUniversal(component, t.rewrite);
    int rc = 0;
    const BinStr* err = nullptr;
    if (t.value) {
      rc = t.value->fromASN1Object(component);
      err = &t.value->getErrorMessage();
    } else if (t.record == &m_private_domain_name) {
      rc = m_private_domain_name.fromASN1Object(component);
      err = &m_private_domain_name.getErrorMessage();
    } else if (t.record == &m_personal_name) {
      rc = m_personal_name.fromASN1Object(component);
      err = &m_personal_name.getErrorMessage();
    } else {
      rc = m_organizational_unit_names.fromASN1Object(component);
      err = &m_organizational_unit_names.getErrorMessage();
    }
    if (rc != 0) {
      return ZD_FAIL(cls, method, t.var, readCode + 1, *err);
    }
    // The bit is derived from the tag number: personal-name, n = 5, gives 0x004 << 5 = 0x080.
    m_presence |= kNetworkAddress << n;
    ++i;
  }
  return 0;
}

BinStr& RBuiltInStandardAttributes::valueOf(ASN1Object& member, const char* method, const char* var) {
  // As in the other valueOf methods, the member is read before its status is tested.
  return stringValue(*this, m_bsResult, member, member.getValue(), "RBuiltInStandardAttributes", method, var,
                     m_nStatus);
}
BinStr& RBuiltInStandardAttributes::getNetwork_address() {
  return valueOf(m_network_address, "getNetwork_address", "m_network_address");
}
BinStr& RBuiltInStandardAttributes::getTerminal_identifier() {
  return valueOf(m_terminal_identifier, "getTerminal_identifier", "m_terminal_identifier");
}
BinStr& RBuiltInStandardAttributes::getOrganization_name() {
  return valueOf(m_organization_name, "getOrganization_name", "m_organization_name");
}
BinStr& RBuiltInStandardAttributes::getNumeric_user_identifier() {
  return valueOf(m_numeric_user_identifier, "getNumeric_user_identifier", "m_numeric_user_identifier");
}

// Both components are mandatory PrintableStrings in a fixed order. Each has its own code for a
// wrong tag, 5 for the type and 8 for the value, apart from the codes for reading and decoding it;
// a count other than 2 is reported as 2.
const zd::rec::RecordLayout& RBuiltInDomainDefinedAttribute::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RBuiltInDomainDefinedAttribute, m_type)
          .universal(Tag::kPrintableString)
          .check(5, "type component is not ASN1_TAG_PRINTIBLESTRING.")
          .decodeCodes(3, 4),
      ZD_FIELD(RBuiltInDomainDefinedAttribute, m_value)
          .universal(Tag::kPrintableString)
          .check(8, "m_value component is not ASN1_TAG_PRINTIBLESTRING.")
          .decodeCodes(6, 7),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT("RBuiltInDomainDefinedAttribute", fields).exactly(2, 2, "The number of components is not 2.");
  return s;
}

BinStr& RBuiltInDomainDefinedAttribute::getType() {
  m_nStatus = 0;
  m_bsResult = m_type.getValue();
  return m_bsResult;
}
BinStr& RBuiltInDomainDefinedAttribute::getValue() {
  m_nStatus = 0;
  m_bsResult = m_value.getValue();
  return m_bsResult;
}

// The type is an INTEGER under an implicit tag and is decoded at once. The value can be any type,
// so it is stored as its raw TLV and has no decoding code, hence the 0.
const zd::rec::RecordLayout& RExtensionAttribute::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RExtensionAttribute, m_extension_attribute_type)
          .implicitTag(0)
          .check(5, "extension_attribute_type component's option number is not 0.")
          .decodeCodes(3, 4),
      ZD_FIELD(RExtensionAttribute, m_value)
          .explicitTag(1)
          .check(7, "extension_attribute_value component's option number is not 1.")
          .decodeCodes(6, 0),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT("RExtensionAttribute", fields).exactly(2, 2, "The number of components is not 2.");
  return s;
}

int RExtensionAttribute::getExtensionAttributeType(BinStr& type) {
  // A negative return is the failure signal here and becomes code 1; zero and positive returns all
  // count as success.
  if (m_extension_attribute_type.getBigInteger(type, false) < 0) {
    return ZD_FAIL("RExtensionAttribute", "getExtensionAttributeType", "m_extension_attribute_type", 1,
                   m_extension_attribute_type.getErrorMessage());
  }
  return 0;
}

// The two optional parts are told apart by tag, SEQUENCE against SET, so either can be absent: an
// address holding just the standard attributes and a SET sets kExtensionAttributes alone. The
// first part is mandatory, hence the minimum of one component.
const zd::rec::RecordLayout& RORAddress::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RORAddress, m_built_in_standard_attributes)
          .universal(Tag::kSequence)
          .check(5, "built_in_standard_attributes component's tab is not ASN1_TAG_SEQUENCE.")
          .decodeCodes(3, 4),
      ZD_FIELD(RORAddress, m_built_in_domain_defined_attributes)
          .universal(Tag::kSequence)
          .optional(kDomainDefined)
          .decodeCodes(6, 7),
      ZD_FIELD(RORAddress, m_extension_attributes).universal(Tag::kSet).optional(kExtensionAttributes).decodeCodes(8, 9),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT("RORAddress", fields).atLeast(1, 2, "At least 1 component is required.", "asnSeq");
  return s;
}

// Finds the row whose tag matches and decodes the input into that row's member; the others keep
// what they held, so the choice must be read before a getter is called.
int RDirectoryString::fromASN1Object(const BinStr& der) {
  zd::rec::DecodingScope scope;
  m_ucBitMask = 0;
  m_received = der;
  ASN1Object asnObj;
  if (asnObj.fromASN1Object(der) != 0) {
    return ZD_FAIL("RDirectoryString", "fromASN1Object", "asnObj", 1, asnObj.getErrorMessage());
  }
  takeTagging(asnObj);
  struct Alternative {
    int tag;
    uint8_t choice;
    ASN1Object* member;
    const char* var;
  };
  // Row order fixes the error codes, since a failure in row k reports k + 2: teletexString is 2
  // and bmpString 6, with 7 left for an unknown tag. The choice values are separate bits and do
  // not depend on the order. Tag 28 is UniversalString, held in a plain ASN1Object.
  const Alternative alternatives[] = {
      {Tag::kT61String, kTeletex, &m_teletexString, "m_teletexString"},
      {Tag::kPrintableString, kPrintable, &m_printableString, "m_printableString"},
      {28, kUniversal, &m_universalString, "m_universalString"},
      {Tag::kUtf8String, kUTF8, &m_utf8String, "m_utf8String"},
      {Tag::kBmpString, kBMP, &m_bmpString, "m_bmpString"},
  };
  for (int k = 0; k < 5; ++k) {
    const Alternative& a = alternatives[k];
    if (asnObj.getPrimitiveTag() != a.tag) continue;
    m_ucBitMask = a.choice;
    // The complete input is passed on, including an explicit [0] or [1] when the string is part of
    // an EDI party name.
    if (a.member->fromASN1Object(der) != 0) {
      return ZD_FAIL("RDirectoryString", "fromASN1Object", a.var, k + 2, a.member->getErrorMessage());
    }
    return 0;
  }
  return ZD_FAIL("RDirectoryString", "fromASN1Object", "ucTag", 7, "Unknown component is chosen.");
}

// The value is passed separately from the member because the UTF-8 getter supplies converted text
// where the others supply the contents as stored.
BinStr& RDirectoryString::valueOf(ASN1Object& member, const BinStr& value, const char* method, const char* var) {
  return stringValue(*this, m_bsResult, member, value, "RDirectoryString", method, var, m_nStatus);
}
BinStr& RDirectoryString::getTeletexString() {
  return valueOf(m_teletexString, m_teletexString.getValue(), "getTeletexString", "m_teletexString");
}
BinStr& RDirectoryString::getPrintableString() {
  return valueOf(m_printableString, m_printableString.getValue(), "getPrintableString", "m_printableString");
}
BinStr& RDirectoryString::getUniversalString() {
  return valueOf(m_universalString, m_universalString.getValue(), "getUniversalString", "m_universalString");
}
BinStr& RDirectoryString::getUTF8String() {
  // The conversion runs before valueOf tests the member's status, so an error status it leaves
  // there is reported too.
  return valueOf(m_utf8String, m_utf8String.getValueAsUCS2(), "getUTF8String", "m_utf8String");
}
BinStr& RDirectoryString::getBMPString() {
  return valueOf(m_bmpString, m_bmpString.getValue(), "getBMPString", "m_bmpString");
}

// Both tags are explicit because DirectoryString is a CHOICE: an implicit tag would replace the
// very tag that tells its alternatives apart. A lone [1] component is enough, and kNameAssigner
// then stays clear.
const zd::rec::RecordLayout& REDIPartyName::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(REDIPartyName, m_nameAssigner).explicitTag(0).optional(kNameAssigner).decodeCodes(3, 4),
      ZD_FIELD(REDIPartyName, m_partyName)
          .explicitTag(1)
          .check(7, "partyName component's option number is not 1.")
          .decodeCodes(5, 6),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("REDIPartyName", fields).atLeast(1, 2, "At least 1 component is required.");
  return s;
}
