/*
 * Decodes one GeneralName and dispatches on its choice to produce a label and a display value.
 * Simple alternatives are read straight from the decoded object, while X.400 addresses and EDI
 * party names go to their own parsers, which build multi-line text from nested records. Getters
 * report decoding trouble through the status of the record they belong to, so a value is fetched
 * first and the status checked after. Most block builders collect their lines in a local buffer
 * and assign the output at the end, so a failure does not disturb it.
 */
#include "src/QKProcess/render/PGeneralNameUtil.h"

#include "base/KscConv.h"
#include "src/ASN1Pkix/names/RGeneralName.h"
#include "src/QKProcess/render/DisplayText.h"

using zd::display::appendSafe;

namespace {
constexpr const char* kClass = "PGeneralNameUtil";
}  // namespace

int PGeneralNameUtil::parseGeneralName(const BinStr& der, unsigned char* choice, BinStr& label, BinStr& value) {
  static const char* kMethod = "parseGeneralName";
  RGeneralName generalName;
  if (generalName.fromASN1Object(der) != 0) {
    return ZD_FAIL(kClass, kMethod, "generalName", 1, generalName.getErrorMessage());
  }
  const unsigned char c = generalName.getBitMask();
  // choice may be null when the caller does not need it. It is set before the value is read, so it
  // is valid even when a later step fails.
  if (choice) *choice = c;
  switch (c) {
    case RGeneralName::kOtherName:
      label = "Other Name=";
      // These are raw octets, neither escaped nor converted; callers pass them through shownValue
      // before display.
      value = generalName.getRawValue();
      break;
    case RGeneralName::kRfc822Name:
      label = "RFC822 Name=";
      value = zd::display::safe(generalName.getRFC822Name());
      break;
    case RGeneralName::kDnsName:
      label = "DNS Name=";
      value = zd::display::safe(generalName.getDNSName());
      break;
    case RGeneralName::kX400Address:
      label = "X400 Address=";
      // The parser writes straight into value, so on failure value may already hold the standard
      // attributes.
      if (parseX400Address(generalName.getRawValue(), value) != 0) {
        return ZD_FAIL(kClass, kMethod, "this", 2, BinStr(m_bsErrorText));
      }
      break;
    case RGeneralName::kDirectoryName:
      label = zd::display::ksc("디렉토리 주소:\r\n\t");
      value = generalName.getDNformDirectoryName();
      break;
    case RGeneralName::kEdiPartyName:
      label = "EDIParty Name=";
      if (parseEDIPartyName(generalName.getRawValue(), value) != 0) {
        return ZD_FAIL(kClass, kMethod, "this", 3, BinStr(m_bsErrorText));
      }
      break;
    case RGeneralName::kUri:
      label = "URL=";
      value = zd::display::safe(generalName.getUniformResourceIdentifier());
      break;
    case RGeneralName::kIpAddress:
      label = "IP Address=";
      // The result holds only digits, hexadecimal letters and separators, so it needs no escaping.
      value = zd::display::ipAddressText(generalName.getIPAddress());
      break;
    case RGeneralName::kRegisteredId:
      label = "Registered ID=";
      value = generalName.getRegisteredID();
      break;
    default:
      return ZD_FAIL(kClass, kMethod, "generalName", 4, zd::format("GeneralName Choice(%d) is UNKNOWN", c));
  }
  // One check serves the getters in the switch. It comes after label and value are written, so a
  // caller must not use them when 5 is returned.
  if (generalName.getStatus() > 0) {
    return ZD_FAIL(kClass, kMethod, "generalName", 5, generalName.getErrorMessage());
  }
  return 0;
}

// Builds up to three blocks: standard attributes, then domain-defined and extension attributes
// when the mask has them. A failure in an optional block returns 3 or 4 and leaves the blocks
// before it in text.
int PGeneralNameUtil::parseX400Address(const BinStr& der, BinStr& text) {
  static const char* kMethod = "parseX400Address";
  // The alternative is an IMPLICIT [3] SEQUENCE.
  BinStr seq(der);
  // IMPLICIT tagging replaces only the identifier octet, so changing A3 to 30 restores a plain
  // SEQUENCE with the same length and contents. The change is made on a copy, and the empty test
  // keeps the first byte from being read when there is none.
  if (!seq.isEmpty() && seq.data()[0] == 0xA3) seq.setAt(0, 0x30);
  RORAddress orAddress;
  if (orAddress.fromASN1Object(seq) != 0) {
    return ZD_FAIL(kClass, kMethod, "orAddress", 1, orAddress.getErrorMessage());
  }
  if (parseBuiltInStandardAttributes(orAddress.getBuiltInStandardAttributes(), text) != 0) {
    return ZD_FAIL(kClass, kMethod, "this", 2, BinStr(m_bsErrorText));
  }
  if (orAddress.getBitMask() & RORAddress::kDomainDefined) {
    BinStr block;
    if (parseBuiltInDomainDefinedAttributes(orAddress.getBuiltInDomainDefinedAttributes(), block) != 0) {
      return ZD_FAIL(kClass, kMethod, "this", 3, BinStr(m_bsErrorText));
    }
    // Blocks neither start nor end with a line break, so the joining CR LF is added here, and only
    // once the block has been built.
    text += "\r\n";
    text += block;
  }
  if (orAddress.getBitMask() & RORAddress::kExtensionAttributes) {
    BinStr block;
    if (parseExtensionAttributes(orAddress.getExtensionAttributes(), block) != 0) {
      return ZD_FAIL(kClass, kMethod, "this", 4, BinStr(m_bsErrorText));
    }
    text += "\r\n";
    text += block;
  }
  return 0;
}

// Writes one line for each attribute the mask marks as present. The codes tell which field failed:
// 1 to 3 country, 4 to 6 administration domain, 7 network address, 8 terminal, 9 to 11 private
// domain, 12 organization, 13 numeric user identifier, 14 to 17 personal name, 18 unit names. A
// new field needs a code outside these ranges.
int PGeneralNameUtil::parseBuiltInStandardAttributes(RBuiltInStandardAttributes& attrs, BinStr& text) {
  static const char* kMethod = "parseBuiltInStandardAttributes";
  BinStr work("\tBuilt in standard attributes :");
  const uint32_t bits = attrs.getBitMask();
  // Appends one line; code when the record that gave value reports a failure.
  auto line = [&](const char* label, RObject& from, const BinStr& value, int code, const char* var) {
    // The break goes before the line, so the finished block has no trailing CR LF.
    work += "\r\n";
    work += label;
    appendSafe(work, value);
    // from must be the record whose getter produced value, since that is where a failed read is
    // recorded. The line is already in work by then, but work is dropped on failure.
    if (from.getStatus() > 0) {
      return ZD_FAIL(kClass, kMethod, var, code, from.getErrorMessage());
    }
    return 0;
  };
  // The three numeric-or-printable fields: codes first (numeric), first + 1
  // (printable), first + 2 (another choice).
  auto choiceLine = [&](const char* label, RNumericOrPrintable& field, BinStr& (*numeric)(RNumericOrPrintable&),
                        BinStr& (*printable)(RNumericOrPrintable&), int first, const char* var,
                        const char* unknownFmt) {
    // The field's own mask picks the getter, so only the chosen alternative is read. With first =
    // 4, a numeric value that fails gives 4, a printable one 5, and any other choice 6.
    switch (field.getBitMask()) {
      case RNumericOrPrintable::kNumeric: {
        BinStr v(numeric(field));
        return line(label, field, v, first, var);
      }
      case RNumericOrPrintable::kPrintable: {
        BinStr v(printable(field));
        return line(label, field, v, first + 1, var);
      }
      default:
        return ZD_FAIL(kClass, kMethod, "ucBitMask", first + 2, zd::format(unknownFmt, field.getBitMask()));
    }
  };
  if (bits & RBuiltInStandardAttributes::kCountryName) {
    // The lambdas capture nothing, so they convert to the plain function pointers choiceLine
    // takes. Each casts the shared base back to the type of the field passed beside it; pairing a
    // lambda with another field would make that cast invalid.
    if (int rc = choiceLine(
            "\t\tCountry name=", attrs.getCountry_name(),
            [](RNumericOrPrintable& f) -> BinStr& { return static_cast<RCountryName&>(f).getX121_dcc_code(); },
            [](RNumericOrPrintable& f) -> BinStr& { return static_cast<RCountryName&>(f).getIso_3166_alpha2_code(); },
            1, "pCountryName", "Unknown countryName(%d) chosen."))
      return rc;
  }
  if (bits & RBuiltInStandardAttributes::kAdministrationDomainName) {
    if (int rc = choiceLine(
            "\t\tAdministration domain name=", attrs.getAdministration_domain_name(),
            [](RNumericOrPrintable& f) -> BinStr& { return static_cast<RAdministrationDomainName&>(f).getNumeric(); },
            [](RNumericOrPrintable& f) -> BinStr& { return static_cast<RAdministrationDomainName&>(f).getPrintable(); },
            4, "pAdminDomainName", "Unknown administrationDomainName(%d) chosen."))
      return rc;
  }
  if (bits & RBuiltInStandardAttributes::kNetworkAddress) {
    BinStr v(attrs.getNetwork_address());
    if (int rc = line("\t\tNetwork address=", attrs, v, 7, "pBuiltInStandardAttrs")) return rc;
  }
  if (bits & RBuiltInStandardAttributes::kTerminalIdentifier) {
    BinStr v(attrs.getTerminal_identifier());
    if (int rc = line("\t\tTerminal identifier=", attrs, v, 8, "pBuiltInStandardAttrs")) return rc;
  }
  // This field uses codes 9, 10 and 11, which is why the next one starts at 12.
  if (bits & RBuiltInStandardAttributes::kPrivateDomainName) {
    if (int rc = choiceLine(
            "\t\tPrivate domain name=", attrs.getPrivate_domain_name(),
            [](RNumericOrPrintable& f) -> BinStr& { return static_cast<RPrivateDomainName&>(f).getNumeric(); },
            [](RNumericOrPrintable& f) -> BinStr& { return static_cast<RPrivateDomainName&>(f).getPrintable(); },
            9, "pPrivateDomainName", "Unknown privateDomainName(%d) chosen."))
      return rc;
  }
  if (bits & RBuiltInStandardAttributes::kOrganizationName) {
    BinStr v(attrs.getOrganization_name());
    if (int rc = line("\t\tOrganization name=", attrs, v, 12, "pBuiltInStandardAttrs")) return rc;
  }
  if (bits & RBuiltInStandardAttributes::kNumericUserIdentifier) {
    BinStr v(attrs.getNumeric_user_identifier());
    if (int rc = line("\t\tNumeric user identifier=", attrs, v, 13, "pBuiltInStandardAttrs")) return rc;
  }
  if (bits & RBuiltInStandardAttributes::kPersonalName) {
    // Personal name is a record of its own: its mask decides which parts exist, and its status,
    // not that of attrs, is checked for each part. The surname is read without a mask test because
    // it is the one mandatory part.
    RPersonalName& pn = attrs.getPersonal_name();
    work += "\r\n\t\tPersonal name:";
    BinStr v(pn.getSurName());
    if (int rc = line("\t\t\tSurname=", pn, v, 14, "pPersonalName")) return rc;
    if (pn.getBitMask() & RPersonalName::kGivenName) {
      v = pn.getGiven_name();
      if (int rc = line("\t\t\tGiven name=", pn, v, 15, "pPersonalName")) return rc;
    }
    if (pn.getBitMask() & RPersonalName::kInitials) {
      v = pn.getInitials();
      if (int rc = line("\t\t\tInitials=", pn, v, 16, "pPersonalName")) return rc;
    }
    if (pn.getBitMask() & RPersonalName::kGenerationQualifier) {
      v = pn.getGeneration_qualifier();
      if (int rc = line("\t\t\tGeneration qualifier=", pn, v, 17, "pPersonalName")) return rc;
    }
  }
  if (bits & RBuiltInStandardAttributes::kOrganizationalUnitNames) {
    ROrganizationalUnitNames& units = attrs.getOrganizational_unit_names();
    work += "\r\n\t\tOrganizational unit names:";
    for (int i = 0; i < units.getCount(); ++i) {
      BinStr v(units.getOrganizationalUnitName(i));
      // The label is only indentation, as the heading above names the list. Every unit shares code
      // 18, so the code does not tell which one failed.
      if (int rc = line("\t\t\t", units, v, 18, "pOrgUnitNames")) return rc;
    }
  }
  // Assigned only here, so the caller's text is unchanged by any failure above.
  text = work;
  return 0;
}

// Writes a type line and a value line for each attribute, both numbered with the same index from
// 0. Each element is fetched as DER and decoded separately, and the first one that fails ends the
// method with text unchanged.
int PGeneralNameUtil::parseBuiltInDomainDefinedAttributes(RBuiltInDomainDefinedAttributes& attrs, BinStr& text) {
  static const char* kMethod = "parseBuiltInDomainDefinedAttributes";
  BinStr work("\tBuilt in domain defined attributes:");
  for (int i = 0; i < attrs.getCount(); ++i) {
    BinStr der(attrs.getExtAttr(i));
    if (attrs.getStatus() > 0) {
      return ZD_FAIL(kClass, kMethod, "pBuiltInDomainDefinedAttrs", 1, attrs.getErrorMessage());
    }
    RBuiltInDomainDefinedAttribute attr;
    if (attr.fromASN1Object(der) != 0) {
      return ZD_FAIL(kClass, kMethod, "builtInDomainDefinedAttr", 2, attr.getErrorMessage());
    }
    BinStr label;
    label.format("\r\n\t\tType[%d]=", i);
    work += label;
    appendSafe(work, attr.getType());
    // Checked after the type and again after the value, so that codes 3 and 4 tell the two apart.
    if (attr.getStatus() > 0) {
      return ZD_FAIL(kClass, kMethod, "builtInDomainDefinedAttr", 3, attr.getErrorMessage());
    }
    label.format("\r\n\t\tValue[%d]=", i);
    work += label;
    appendSafe(work, attr.getValue());
    if (attr.getStatus() > 0) {
      return ZD_FAIL(kClass, kMethod, "builtInDomainDefinedAttr", 4, attr.getErrorMessage());
    }
  }
  text = work;
  return 0;
}

// Shows each extension attribute as a type and a value, both in hexadecimal, since the value's
// syntax depends on the type and is not interpreted here. As in the domain-defined block,
// numbering starts at 0 and text is assigned only on success.
int PGeneralNameUtil::parseExtensionAttributes(RExtensionAttributes& attrs, BinStr& text) {
  static const char* kMethod = "parseExtensionAttributes";
  BinStr work("\tExtension attributes:");
  for (int i = 0; i < attrs.getCount(); ++i) {
    BinStr der(attrs.getExtAttr(i));
    if (attrs.getStatus() > 0) {
      return ZD_FAIL(kClass, kMethod, "pExtAttrs", 1, attrs.getErrorMessage());
    }
    RExtensionAttribute extAttr;
    if (extAttr.fromASN1Object(der) != 0) {
      return ZD_FAIL(kClass, kMethod, "extAttr", 2, extAttr.getErrorMessage());
    }
    BinStr label;
    label.format("\r\n\t\tType[%d]=", i);
    work += label;
    BinStr type;
    if (extAttr.getExtensionAttributeType(type) != 0) {
      return ZD_FAIL(kClass, kMethod, "extAttr", 3, extAttr.getErrorMessage());
    }
    work += type.toHex();
    label.format("\r\n\t\tValue[%d]=", i);
    work += label;
    BinStr wrapper(extAttr.getValue());
    if (extAttr.getStatus() > 0) {
      return ZD_FAIL(kClass, kMethod, "extAttr", 4, extAttr.getErrorMessage());
    }
    // The value sits inside a context tag. Writing 30 over it makes the wrapper an ordinary
    // SEQUENCE: A1 03 13 01 41 becomes 30 03 13 01 41, whose contents 13 01 41 are the complete
    // inner element. An empty wrapper has no first byte to change and is left to the decoder.
    if (!wrapper.isEmpty()) wrapper.setAt(0, 0x30);
    ASN1Object asnObj;
    if (asnObj.fromASN1Object(wrapper) != 0) {
      return ZD_FAIL(kClass, kMethod, "asnObj", 5, asnObj.getErrorMessage());
    }
    work += asnObj.getValue().toHex();
  }
  text = work;
  return 0;
}

// Conversion comes before escaping. In the wide forms an ordinary letter holds a zero byte, 00 41
// for A, and escaping the raw octets would break it up.
int PGeneralNameUtil::appendDirectoryString(RDirectoryString& s, BinStr& work) {
  switch (s.getBitMask()) {
    case RDirectoryString::kTeletex: appendSafe(work, s.getTeletexString()); return 0;
    case RDirectoryString::kPrintable: appendSafe(work, s.getPrintableString()); return 0;
    case RDirectoryString::kUniversal: {
      BinStr text;
      // A string that cannot be converted, such as one of 5 octets, is shown as a single ? and
      // does not fail the name. The BMP case does the same.
      if (zd::display::universalToKsc(s.getUniversalString(), text) != 0) text = "?";
      appendSafe(work, text);
      return 0;
    }
    case RDirectoryString::kUTF8: {
      BinStr text;
      // Unlike the two wide forms, a failed conversion here is returned to the caller, and work is
      // left as it was.
      if (Ucs2ToKsc(s.getUTF8String(), text) != 0) return 2;
      appendSafe(work, text);
      return 0;
    }
    case RDirectoryString::kBMP: {
      BinStr text;
      if (zd::display::bmpToKsc(s.getBMPString(), text) != 0) text = "?";
      appendSafe(work, text);
      return 0;
    }
    default:
      return 1;
  }
}

// Both parts are appended to one local buffer, the optional assigner first and then the mandatory
// party name, each on its own line.
int PGeneralNameUtil::parseEDIPartyName(const BinStr& der, BinStr& text) {
  static const char* kMethod = "parseEDIPartyName";
  REDIPartyName ediPartyName;
  if (ediPartyName.fromASN1Object(der) != 0) {
    return ZD_FAIL(kClass, kMethod, "ediPartyName", 1, ediPartyName.getErrorMessage());
  }
  BinStr work;
  auto part = [&](RDirectoryString& s, int code) {
    // Turns the helper's result into this method's codes. A failed conversion gives 2 for either
    // part, while an unknown string choice gives the code passed in: 2 for the assigner, 3 for the
    // party name.
    switch (appendDirectoryString(s, work)) {
      case 0: return 0;
      case 2:
        return ZD_FAIL(kClass, kMethod, "UUniCode::Unicode2KSC", 2, "UUniCode::Unicode2KSC is failed.");
      default:
        return ZD_FAIL(kClass, kMethod, "pDirString", code, "Unknown type chosen.");
    }
  };
  if (ediPartyName.getBitMask() & REDIPartyName::kNameAssigner) {
    work += "\tName Assigner=";
    if (int rc = part(ediPartyName.getNameAssigner(), 2)) return rc;
    // The break belongs to the optional assigner, so a party name that stands alone starts on the
    // first line.
    work += "\r\n";
  }
  work += "\tParty Name=";
  if (int rc = part(ediPartyName.getPartyName(), 3)) return rc;
  text = work;
  return 0;
}
