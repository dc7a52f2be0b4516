// The two rare alternatives of a GeneralName: the X.400 O/R address
// (x400Address, X.411 as RFC 5280 imports it) and the EDI party name with
// its DirectoryString members.  Decode only; read by the general-name text
// renderer, which lists every field present.
//
// The x400Address alternative is an IMPLICIT [3] ORAddress: a caller
// overwrites its first octet with 30 before RORAddress reads it.
// REDIPartyName takes the [5] alternative as it stands.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/ASN1String.h"
#include "src/ASN1/RList.h"
#include "src/ASN1/RObject.h"

// CHOICE { NumericString, PrintableString }, under an explicit tag or not:
// the base of country, administration-domain and private-domain names.
// choice 1 NumericString, 2 PrintableString.
class RNumericOrPrintable : public RObject {
 public:
  enum : uint8_t { kNumeric = 1, kPrintable = 2 };
  virtual ~RNumericOrPrintable() = default;
  virtual int fromASN1Object(const BinStr& der) = 0;
  const BinStr& toASN1Object() { return m_received; }

 protected:
  struct Names {
    const char* cls;
    const char* numericVar;
    const char* printableVar;
    int numericCode;  // then printable, then unknown
    bool keepsTagging;
  };
  explicit RNumericOrPrintable(const Names& names) : m_names(names) {}
  // Decodes der into whichever of the two members its tag chooses.
  int decodeChoice(const BinStr& der, ASN1NumericString& numeric, ASN1PrintableString& printable);
  BinStr& valueOf(ASN1Object& member, const char* method, const char* var);

 private:
  Names m_names;
  BinStr m_received;
};

// [APPLICATION 1] CHOICE { x121-dcc-code, iso-3166-alpha2-code }
class RCountryName : public RNumericOrPrintable {
 public:
  RCountryName() : RNumericOrPrintable({"RCountryName", "m_x121_dcc_code", "m_iso_3166_alpha2_code", 2, false}) {}
  int fromASN1Object(const BinStr& der) override { return decodeChoice(der, m_x121_dcc_code, m_iso_3166_alpha2_code); }
  BinStr& getX121_dcc_code() { return valueOf(m_x121_dcc_code, "getX121_dcc_code", "m_x121_dcc_code"); }
  BinStr& getIso_3166_alpha2_code() {
    return valueOf(m_iso_3166_alpha2_code, "getIso_3166_alpha2_code", "m_iso_3166_alpha2_code");
  }

 private:
  ASN1NumericString m_x121_dcc_code;
  ASN1PrintableString m_iso_3166_alpha2_code;
};

// The numeric-or-printable choice under the member names "numeric" and
// "printable".
class RNumericOrPrintableName : public RNumericOrPrintable {
 public:
  int fromASN1Object(const BinStr& der) override { return decodeChoice(der, m_numeric, m_printable); }
  BinStr& getNumeric() { return valueOf(m_numeric, "getNumeric", "m_numeric"); }
  BinStr& getPrintable() { return valueOf(m_printable, "getPrintable", "m_printable"); }

 protected:
  using RNumericOrPrintable::RNumericOrPrintable;

 private:
  ASN1NumericString m_numeric;
  ASN1PrintableString m_printable;
};

// [APPLICATION 2] CHOICE { numeric, printable }
class RAdministrationDomainName : public RNumericOrPrintableName {
 public:
  RAdministrationDomainName()
      : RNumericOrPrintableName({"RAdministrationDomainName", "m_numeric", "m_printable", 2, false}) {}
};

// CHOICE { numeric, printable }
class RPrivateDomainName : public RNumericOrPrintableName {
 public:
  RPrivateDomainName() : RNumericOrPrintableName({"RPrivateDomainName", "m_numeric", "m_printable", 4, true}) {}
};

// SET { surname [0], given-name [1] OPTIONAL, initials [2] OPTIONAL,
//       generation-qualifier [3] OPTIONAL }, all PrintableString
class RPersonalName : public RObject {
 public:
  enum : uint8_t { kGivenName = 0x01, kInitials = 0x02, kGenerationQualifier = 0x04 };
  int fromASN1Object(const BinStr& der);
  BinStr& getSurName();
  BinStr& getGiven_name();
  BinStr& getInitials();
  BinStr& getGeneration_qualifier();

 private:
  BinStr& valueOf(ASN1PrintableString& member, const char* method, const char* var);
  ASN1PrintableString m_surname;
  ASN1PrintableString m_given_name;
  ASN1PrintableString m_initials;
  ASN1PrintableString m_generation_qualifier;
};

// SEQUENCE OF PrintableString
class ROrganizationalUnitNames : public zd::rec::RList<ASN1Sequence> {
 public:
  ROrganizationalUnitNames() : RList("ROrganizationalUnitNames", "m_organizationalUnitNames") {}
  // The contents of name i; status 1 out of range, 2 no PrintableString,
  // 3 unreadable.
  BinStr& getOrganizationalUnitName(int i);
};

class RBuiltInStandardAttributes : public RObject {
 public:
  // Presence bits (a 32-bit word: nine fields).
  enum : uint32_t {
    kCountryName = 0x001, kAdministrationDomainName = 0x002, kNetworkAddress = 0x004, kTerminalIdentifier = 0x008,
    kPrivateDomainName = 0x010, kOrganizationName = 0x020, kNumericUserIdentifier = 0x040, kPersonalName = 0x080,
    kOrganizationalUnitNames = 0x100
  };
  int fromASN1Object(const BinStr& der);
  const BinStr& toASN1Object() { return m_received; }
  uint32_t getBitMask() const { return m_presence; }

  RCountryName& getCountry_name() { return m_country_name; }
  RAdministrationDomainName& getAdministration_domain_name() { return m_administration_domain_name; }
  RPrivateDomainName& getPrivate_domain_name() { return m_private_domain_name; }
  RPersonalName& getPersonal_name() { return m_personal_name; }
  ROrganizationalUnitNames& getOrganizational_unit_names() { return m_organizational_unit_names; }
  BinStr& getNetwork_address();
  BinStr& getTerminal_identifier();
  BinStr& getOrganization_name();
  BinStr& getNumeric_user_identifier();

 private:
  BinStr& valueOf(ASN1Object& member, const char* method, const char* var);
  uint32_t m_presence = 0;
  RCountryName m_country_name;
  RAdministrationDomainName m_administration_domain_name;
  ASN1NumericString m_network_address;
  ASN1PrintableString m_terminal_identifier;
  RPrivateDomainName m_private_domain_name;
  ASN1PrintableString m_organization_name;
  ASN1NumericString m_numeric_user_identifier;
  RPersonalName m_personal_name;
  ROrganizationalUnitNames m_organizational_unit_names;
  BinStr m_received;
};

// SEQUENCE { type PrintableString, value PrintableString }
class RBuiltInDomainDefinedAttribute : public RObject {
 public:
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  BinStr& getType();
  BinStr& getValue();

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1PrintableString m_type;
  ASN1PrintableString m_value;
};

// SEQUENCE OF BuiltInDomainDefinedAttribute
class RBuiltInDomainDefinedAttributes : public zd::rec::RList<ASN1Sequence> {
 public:
  RBuiltInDomainDefinedAttributes() : RList("RBuiltInDomainDefinedAttributes", "m_builtInDomainDefinedAttributes") {}
  BinStr& getExtAttr(int i) { return element(i, "getExtAttr"); }
};

// SEQUENCE { extension-attribute-type [0] INTEGER,
//            extension-attribute-value [1] EXPLICIT ANY }
class RExtensionAttribute : public RObject {
 public:
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  // type := the magnitude octets; 1 when negative.
  int getExtensionAttributeType(BinStr& type);
  // The whole [1] TLV as received.
  BinStr& getValue() { return m_value; }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_extension_attribute_type;
  BinStr m_value;
};

// SET OF ExtensionAttribute
class RExtensionAttributes : public zd::rec::RList<ASN1Set> {
 public:
  RExtensionAttributes() : RList("RExtensionAttributes", "m_extensionAttributes") {}
  BinStr& getExtAttr(int i) { return element(i, "getExtAttr"); }
};

// ORAddress ::= SEQUENCE { built-in-standard-attributes,
//     built-in-domain-defined-attributes OPTIONAL, extension-attributes OPTIONAL }
class RORAddress : public RObject {
 public:
  enum : uint8_t { kDomainDefined = 0x01, kExtensionAttributes = 0x02 };
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  RBuiltInStandardAttributes& getBuiltInStandardAttributes() { return m_built_in_standard_attributes; }
  RBuiltInDomainDefinedAttributes& getBuiltInDomainDefinedAttributes() { return m_built_in_domain_defined_attributes; }
  RExtensionAttributes& getExtensionAttributes() { return m_extension_attributes; }

 private:
  static const zd::rec::RecordLayout& layout();
  RBuiltInStandardAttributes m_built_in_standard_attributes;
  RBuiltInDomainDefinedAttributes m_built_in_domain_defined_attributes;
  RExtensionAttributes m_extension_attributes;
};

// DirectoryString ::= CHOICE { teletexString, printableString,
//     universalString, utf8String, bmpString }
class RDirectoryString : public RObject {
 public:
  enum : uint8_t { kTeletex = 1, kPrintable = 2, kUniversal = 4, kUTF8 = 8, kBMP = 16 };
  int fromASN1Object(const BinStr& der);
  const BinStr& toASN1Object() { return m_received; }
  BinStr& getTeletexString();
  BinStr& getPrintableString();
  BinStr& getUniversalString();
  // UCS-2LE (ASCII and Hangul kept, others "?").
  BinStr& getUTF8String();
  // UTF-16BE as received.
  BinStr& getBMPString();

 private:
  BinStr& valueOf(ASN1Object& member, const BinStr& value, const char* method, const char* var);
  ASN1T61String m_teletexString;
  ASN1PrintableString m_printableString;
  ASN1Object m_universalString;
  ASN1UTF8String m_utf8String;
  ASN1BMPString m_bmpString;
  BinStr m_received;
};

// EDIPartyName ::= SEQUENCE { nameAssigner [0] DirectoryString OPTIONAL,
//                             partyName [1] DirectoryString }
class REDIPartyName : public RObject {
 public:
  enum : uint8_t { kNameAssigner = 0x01 };
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  RDirectoryString& getNameAssigner() { return m_nameAssigner; }
  RDirectoryString& getPartyName() { return m_partyName; }

 private:
  static const zd::rec::RecordLayout& layout();
  RDirectoryString m_nameAssigner;
  RDirectoryString m_partyName;
};
