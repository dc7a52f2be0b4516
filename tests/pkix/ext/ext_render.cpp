/*
 * Turns the DER value of one X.509 extension into a line of text, with the decoder chosen by OID.
 * renderExtension empties the output and then renders the extension itself or passes the string to
 * a helper. GeneralName values from different extensions all meet in generalName. Errors travel as
 * non-zero codes: check replaces the text built so far with the name of the failing step, and a
 * caller that collects into a local string copies that name on to its own output. Many pieces end
 * in a space, so a result can carry a trailing one.
 */
#include "tests/pkix/ext/ext_render.h"

#include <cstdio>
#include <vector>

#include "src/ASN1/ASN1String.h"
#include "src/ASN1Pkix/ext/RAuthorityKeyIdentifier.h"
#include "src/ASN1Pkix/ext/RCertificatePolicies.h"
#include "src/ASN1Pkix/ext/RNameConstraints.h"

namespace zdtest {
namespace {

std::string str(const BinStr& s) { return std::string(s.c_str(), static_cast<size_t>(s.getLength())); }
// Turns the spaced OID text of the records into dotted form: "2 5 29 32 0" becomes "2.5.29.32.0".
// Literals compared with its result are therefore dotted, while those in renderExtension are
// spaced.
std::string dotted(std::string oid) {
  for (char& c : oid)
    if (c == ' ') c = '.';
  return oid;
}
std::string colonHex(const BinStr& s) {
  std::string out;
  char b[4];
  for (int i = 0; i < s.getLength(); ++i) {
    std::snprintf(b, sizeof b, "%02X", s.data()[i]);
    out += (i ? ":" : "") + std::string(b);
  }
  return out;
}

// "cn=x,o=y,c=KR" -> the RDNs first to last with upper-case keys.
std::vector<std::string> dnItems(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  // For "cn=x,o=y,c=KR" start goes 0, 5, 9; the third find returns npos, so the rest of the text
  // is taken and the break ends the loop.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t eq = item.find('=');
    std::string key = item.substr(0, eq);
    for (char& c : key) c = static_cast<char>(toupper(c));
    // Inserting at the front reverses the order, so the example ends as C=KR, O=y, CN=x. Each item
    // gets a '=' here, which generalName relies on when it puts spaces around the sign.
    items.insert(items.begin(), key + "=" + item.substr(eq + 1));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

struct Failure {
  int code;
};

// Returns rc unchanged and writes out only when rc is non-zero, so a call with a zero status keeps
// the finished rendering. On failure the assignment drops whatever had been rendered.
int check(int rc, const char* what, std::string& out) {
  if (rc != 0) out = what;
  return rc;
}

// One GeneralName; slashDn: "/C=KR/O=x" (else "C = KR, O = x").
int generalName(const BinStr& der, bool slashDn, std::string& out) {
  RGeneralName gn;
  if (int rc = gn.fromASN1Object(der)) return check(rc, "RGeneralName", out);
  BinStr v;
  // A GeneralName is a CHOICE, so the mask is compared as a whole value, not tested bit by bit as
  // for records with optional fields.
  switch (gn.getBitMask()) {
    case RGeneralName::kOtherName: {
      BinStr typeId;
      BinStr value(gn.getOtherName(typeId));
      if (gn.getStatus() != 0) return check(gn.getStatus(), "getOtherName", out);
      std::string id = dotted(str(typeId));
      ASN1UTF8String upn;
      // Only this type id is shown as a UPN, and only if its value decodes as a UTF8String; the
      // same id with another value type falls to the unsupported form.
      if (id == "1.3.6.1.4.1.311.20.2.3" && upn.fromASN1Object(value) == 0)
        out = "othername: UPN::" + str(upn.getValue());
      else
        out = "othername: " + id + "::<unsupported>";
      return 0;
    }
    case RGeneralName::kRfc822Name: v = gn.getRFC822Name(); out = "email:" + str(v); break;
    case RGeneralName::kDnsName: v = gn.getDNSName(); out = "DNS:" + str(v); break;
    case RGeneralName::kUri: v = gn.getUniformResourceIdentifier(); out = "URI:" + str(v); break;
    case RGeneralName::kRegisteredId: v = gn.getRegisteredID(); out = "Registered ID:" + dotted(str(v)); break;
    case RGeneralName::kIpAddress: {
      v = gn.getIPAddress();
      char b[8];
      out = "IP Address:";
      // The length test sits in the loop condition: four octets are printed here in decimal,
      // sixteen by the next loop, and any other length leaves the bare prefix.
      for (int i = 0; v.getLength() == 4 && i < 4; ++i) {
        std::snprintf(b, sizeof b, "%s%d", i ? "." : "", v.data()[i]);
        out += b;
      }
      for (int i = 0; v.getLength() == 16 && i < 16; i += 2) {
        // Two octets form one group, without leading zeros or shortening of zero runs: 0D B8 gives
        // DB8, and 00 00 gives 0.
        std::snprintf(b, sizeof b, "%s%X", i ? ":" : "", v.data()[i] << 8 | v.data()[i + 1]);
        out += b;
      }
      break;
    }
    case RGeneralName::kDirectoryName: {
      v = gn.getDNformDirectoryName();
      out = "DirName:";
      std::vector<std::string> items = dnItems(str(v));
      for (size_t i = 0; i < items.size(); ++i) {
        std::string item = items[i];
        if (!slashDn) item.replace(item.find('='), 1, " = ");
        out += slashDn ? "/" + item : (i ? ", " : "") + item;
      }
      break;
    }
    default:
      out = "<other>";
      return 0;
  }
  return check(gn.getStatus(), "typed getter", out);
}

// Clears out itself, so a caller may reuse one string for several lists. When generalName fails,
// one holds the name of the failing step and is copied to out. An empty list gives an empty string
// and 0.
int generalNames(RGeneralNames& list, bool slashDn, const char* sep, std::string& out) {
  out.clear();
  for (int i = 0; i < list.getCount(); ++i) {
    std::string one;
    if (int rc = generalName(BinStr(list.get(i)), slashDn, one)) return check(rc, one.c_str(), out);
    out += (i ? sep : "") + one;
  }
  return 0;
}

std::string displayText(RDisplayText& t) {
  switch (t.getBitMask()) {
    case RDisplayText::kIA5String: return str(t.getIA5String());
    case RDisplayText::kVisibleString: return str(t.getVisibleString());
    case RDisplayText::kUTF8String: return str(t.getUTF8String());
    default: return "<bmp>";
  }
}

int policies(const BinStr& value, std::string& out) {
  RCertificatePolicies list;
  if (int rc = list.fromASN1Object(value)) return check(rc, "RCertificatePolicies", out);
  for (int i = 0; i < list.getCount(); ++i) {
    RPolicyInformation info;
    if (int rc = info.fromASN1Object(BinStr(list.getPolicyInformation(i)))) return check(rc, "RPolicyInformation", out);
    std::string id = dotted(str(info.getPolicyIdentifier()));
    out += "Policy: " + (id == "2.5.29.32.0" ? std::string("X509v3 Any Policy") : id) + " ";
    for (int q = 0; q < info.getPolicyQualifierCount(); ++q) {
      RPolicyQualifierInfo qi;
      if (int rc = qi.fromASN1Object(BinStr(info.getPolicyQualifierInfo(q)))) return check(rc, "RPolicyQualifierInfo", out);
      std::string qid = dotted(str(qi.getPolicyQualifierId()));
      // This id marks a CPS pointer, whose qualifier is a bare IA5String. Every other qualifier is
      // decoded as a user notice, so one that does not decode as such is reported as a RUserNotice
      // failure.
      if (qid == "1.3.6.1.5.5.7.2.1") {
        ASN1IA5String cps;
        if (cps.fromASN1Object(qi.getQualifier()) != 0) return check(1, "CPS", out);
        out += "CPS: " + str(cps.getValue()) + " ";
        continue;
      }
      RUserNotice notice;
      if (int rc = notice.fromASN1Object(qi.getQualifier())) return check(rc, "RUserNotice", out);
      out += "User Notice: ";
      if (notice.getBitMask() & RUserNotice::kNoticeRef) {
        RNoticeReference& ref = notice.getNoticeRef();
        out += "Organization: " + displayText(ref.getOrganization()) + " Numbers: ";
        for (int k = 0; k < ref.getNoticeNumberCount(); ++k) {
          int n = 0;
          if (int rc = ref.getNoticeNumber(k, n)) return check(rc, "getNoticeNumber", out);
          out += (k ? ", " : "") + std::to_string(n);
        }
        out += " ";
      }
      if (notice.getBitMask() & RUserNotice::kExplicitText) out += "Explicit Text: " + displayText(notice.getExplicitText()) + " ";
    }
  }
  return 0;
}

int distributionPoints(const BinStr& value, std::string& out) {
  // The index is the bit number in the reason flags, so the order must not change.
  static const char* const kReasons[] = {"Unused", "Key Compromise", "CA Compromise", "Affiliation Changed",
                                         "Superseded", "Cessation Of Operation", "Certificate Hold",
                                         "Privilege Withdrawn", "AA Compromise"};
  RCRLDistPointsSyntax list(value);
  if (list.getStatus() != 0) return check(list.getStatus(), "RCRLDistPointsSyntax", out);
  for (int i = 0; i < list.getCount(); ++i) {
    RDistributionPoint dp(BinStr(list.get(i)));
    if (dp.getStatus() != 0) return check(dp.getStatus(), "RDistributionPoint", out);
    std::string names;
    if (dp.getBitMask() & RDistributionPoint::kDistributionPoint) {
      RDistributionPointName& dpn = dp.getDistributionPoint();
      if (dpn.getBitMask() == RDistributionPointName::kFullName) {
        if (int rc = generalNames(dpn.getFullName(), false, " ", names)) return check(rc, names.c_str(), out);
        out += "Full Name: " + names + " ";
      } else {
        out += "Relative Name: ";
      }
    }
    if (dp.getBitMask() & RDistributionPoint::kReasons) {
      BinStr bits;
      unsigned int unused = 0;
      if (int rc = dp.getReasons(bits, &unused)) return check(rc, "getReasons", out);
      out += "Reasons: ";
      bool first = true;
      // Bit 0 is the top bit of the first octet. An octet 60 sets bits 1 and 2 and gives "Key
      // Compromise, CA Compromise"; bit 8 needs a second octet, and the length test skips it when
      // there is none.
      for (int b = 0; b < 9; ++b) {
        int byte = b / 8;
        if (byte < bits.getLength() && (bits.data()[byte] & (0x80 >> (b % 8)))) {
          out += (first ? "" : ", ") + std::string(kReasons[b]);
          first = false;
        }
      }
      out += " ";
    }
    if (dp.getBitMask() & RDistributionPoint::kCRLIssuer) {
      // names may still hold the full name from above; generalNames clears it first.
      if (int rc = generalNames(dp.getCRLIssuer(), false, " ", names)) return check(rc, names.c_str(), out);
      out += "CRL Issuer: " + names + " ";
    }
  }
  return 0;
}

// Besides rendering, this compares the re-encoded list with the input and returns 99 when they
// differ, a code set here and not by a record. Each location is also encoded again, because
// generalName takes DER.
int accessInfo(const BinStr& value, std::string& out) {
  RAuthorityInfoAccessSyntax list(value);
  if (list.getStatus() != 0) return check(list.getStatus(), "RAuthorityInfoAccessSyntax", out);
  for (int i = 0; i < list.getCount(); ++i) {
    RAccessDescription ad;
    if (int rc = ad.fromASN1Object(BinStr(list.get(i)))) return check(rc, "RAccessDescription", out);
    std::string method = dotted(str(ad.getsetAccessMethod()));
    std::string location;
    if (int rc = generalName(BinStr(ad.getAccessLocation().toASN1Object()), true, location)) return check(rc, location.c_str(), out);
    out += (method == "1.3.6.1.5.5.7.48.1" ? "OCSP" : method == "1.3.6.1.5.5.7.48.2" ? "CA Issuers" : method) + " - " +
           location + " ";
  }
  // The list re-encodes to the bytes it was read from.
  if (BinStr(list.toASN1Object()) != value) return check(99, "re-encoding", out);
  return 0;
}

// Appends each base name followed by a space; the minimum and maximum of a subtree are not shown.
// Since out is not cleared here, the caller must empty it between two lists.
int subtrees(RGeneralSubtrees& list, std::string& out) {
  for (int i = 0; i < list.getCount(); ++i) {
    RGeneralSubtree st;
    if (int rc = st.fromASN1Object(BinStr(list.get(i)))) return check(rc, "RGeneralSubtree", out);
    std::string one;
    if (int rc = generalName(BinStr(st.getBase().toASN1Object()), false, one)) return check(rc, one.c_str(), out);
    out += one + " ";
  }
  return 0;
}

}  // namespace

int renderExtension(const std::string& oid, const BinStr& value, std::string& out) {
  out.clear();
  if (oid == "2 5 29 19") {
    RBasicConstraints bc;
    if (int rc = bc.fromASN1Object(value)) return check(rc, "RBasicConstraints", out);
    out = std::string("CA:") + (bc.isCA() ? "TRUE" : "FALSE");
    // The mask tells an absent limit from a limit of 0, which prints as "pathlen:0".
    if (bc.getBitMask() & RBasicConstraints::kPathLen) out += ", pathlen:" + std::to_string(bc.getPathLenConstraint());
    return 0;
  }
  if (oid == "2 5 29 37") {
    RExtKeyUsageSyntax eku(value);
    if (eku.getStatus() != 0) return check(eku.getStatus(), "RExtKeyUsageSyntax", out);
    for (int i = 0; i < eku.getCount(); ++i) {
      std::string p = dotted(str(eku.get(i)));
      if (eku.getStatus() != 0) return check(eku.getStatus(), "RExtKeyUsageSyntax::get", out);
      if (p == "1.3.6.1.5.5.7.3.1") p = "TLS Web Server Authentication";
      if (p == "1.3.6.1.5.5.7.3.2") p = "TLS Web Client Authentication";
      out += (i ? ", " : "") + p;
    }
    return 0;
  }
  if (oid == "2 5 29 35") {
    RAuthorityKeyIdentifier aki;
    if (int rc = aki.fromASN1Object(value)) return check(rc, "RAuthorityKeyIdentifier", out);
    if (aki.getBitMask() & RAuthorityKeyIdentifier::kKeyIdentifier) out += "keyid:" + colonHex(aki.getKeyIdentifier()) + " ";
    // The issuer bit governs the serial number too: both are printed or neither is.
    if (aki.getBitMask() & RAuthorityKeyIdentifier::kIssuer) {
      std::string names;
      if (int rc = generalNames(aki.getAuthorityCertIssuer(), true, " ", names)) return check(rc, names.c_str(), out);
      out += names + " serial:" + colonHex(aki.getAuthorityCertSerialNumberByteString());
    }
    return 0;
  }
  if (oid == "2 5 29 17") {
    RGeneralNames names;
    if (int rc = names.fromASN1Object(value)) return check(rc, "RGeneralNames", out);
    return generalNames(names, true, ", ", out);
  }
  if (oid == "2 5 29 32") return policies(value, out);
  if (oid == "2 5 29 31") return distributionPoints(value, out);
  if (oid == "1 3 6 1 5 5 7 1 1") return accessInfo(value, out);
  if (oid == "2 5 29 36") {
    RPolicyConstraints pc;
    if (int rc = pc.fromASN1Object(value)) return check(rc, "RPolicyConstraints", out);
    // A limit is printed only if present. Limits 0 and 1 give "Require Explicit Policy:0, Inhibit
    // Policy Mapping:1"; with the second alone, out is still empty and the comma is left out.
    if (pc.getBitMask() & RPolicyConstraints::kRequireExplicitPolicy)
      out += "Require Explicit Policy:" + std::to_string(pc.getRequireExplicitPolicy());
    if (pc.getBitMask() & RPolicyConstraints::kInhibitPolicyMapping)
      out += (out.empty() ? "" : ", ") + std::string("Inhibit Policy Mapping:") +
             std::to_string(pc.getInhibitPolicyMapping());
    return 0;
  }
  if (oid == "2 5 29 33") {
    RPolicyMappings pm;
    if (int rc = pm.fromASN1Object(value)) return check(rc, "RPolicyMappings", out);
    for (int i = 0; i < pm.getCount(); ++i) {
      BinStr a, b;
      if (int rc = pm.getPolicyMapping(i, a, b)) return check(rc, "getPolicyMapping", out);
      out += (i ? ", " : "") + dotted(str(a)) + ":" + dotted(str(b));
    }
    return 0;
  }
  if (oid == "2 5 29 30") {
    RNameConstraints nc;
    if (int rc = nc.fromASN1Object(value)) return check(rc, "RNameConstraints", out);
    std::string part;
    if (nc.getBitMask() & RNameConstraints::kPermitted) {
      if (int rc = subtrees(nc.getPermittedSubtrees(), part)) return check(rc, part.c_str(), out);
      out += "Permitted: " + part;
    }
    // subtrees appends, so without this the permitted names would be repeated under Excluded.
    part.clear();
    if (nc.getBitMask() & RNameConstraints::kExcluded) {
      if (int rc = subtrees(nc.getExcludedSubtrees(), part)) return check(rc, part.c_str(), out);
      out += "Excluded: " + part;
    }
    return 0;
  }
  return -1;
}

}  // namespace zdtest
