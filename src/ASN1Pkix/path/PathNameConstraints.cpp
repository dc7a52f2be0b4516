// Name constraints of the path validator (RFC 5280 4.2.1.10 and 6.1.4 (g)).
//
// Per name form the validator keeps the permitted names (a union of
// subtrees, or "any name" while no CA constrained the form) and the excluded
// names (a union).  A CA's permitted subtrees intersect what was permitted
// before: two subtrees that do not nest leave nothing of that form
// permitted.  Matching is by whole labels (dNSName, the host of a URI and
// the domain of a mail address), under the mask (iPAddress, same address
// family only) and by leading RDNs (directoryName).
#include <cctype>

#include "src/ASN1/ASN1String.h"
#include "src/ASN1Pkix/ext/RNameConstraints.h"
#include "src/ASN1Pkix/names/UDNSettings.h"
#include "src/ASN1Pkix/path/PRFC3280_PathValidation.h"
#include "src/ASN1Pkix/path/PathMemo.h"
#include "src/ASN1Pkix/path/PathTexts.h"

namespace {

const char* const kCls = "PRFC3280_PathValidation";
enum { kURI = 0, kRFC822, kDNS, kDN, kIP };

std::string lower(const BinStr& s) {
  std::string out(s.c_str(), static_cast<size_t>(s.getLength()));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A host name within a domain constraint: the name itself or one of its
// subdomains; a constraint starting with "." takes the subdomains only.
bool hostMatches(const std::string& constraint, const std::string& host) {
  if (constraint.empty()) return true;
  if (host.empty()) return false;
  if (constraint[0] == '.') return host.size() > constraint.size() && endsWith(host, constraint);
  return host == constraint || endsWith(host, "." + constraint);
}

// The host of a URI ("scheme://[userinfo@]host[:port][/...]"), lower case;
// empty when the URI names none.
std::string uriHost(const std::string& uri) {
  const size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return std::string();
  size_t start = scheme + 3;
  size_t end = uri.find_first_of("/?#", start);
  std::string authority = uri.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    return close == std::string::npos ? std::string() : authority.substr(1, close - 1);
  }
  const size_t colon = authority.find(':');
  return authority.substr(0, colon);
}

bool mailMatches(const std::string& constraint, const std::string& mail) {
  if (constraint.find('@') != std::string::npos) return mail == constraint;
  const size_t at = mail.rfind('@');
  const std::string domain = at == std::string::npos ? mail : mail.substr(at + 1);
  if (constraint.empty()) return true;
  if (constraint[0] == '.') return endsWith(domain, constraint) && domain.size() > constraint.size();
  return domain == constraint;
}

// An address inside a subnet (address followed by mask); families differ:
// no match.
bool ipMatches(const BinStr& subnet, const BinStr& addr) {
  const int n = addr.getLength();
  if ((n != 4 && n != 16) || subnet.getLength() != 2 * n) return false;
  const unsigned char* s = subnet.data();
  const unsigned char* a = addr.data();
  for (int i = 0; i < n; ++i)
    if ((a[i] & s[n + i]) != (s[i] & s[n + i])) return false;
  return true;
}

bool dnMatches(const BinStr& baseDer, const BinStr& nameDer) {
  RRDNSequence base, name;
  if (base.fromASN1Object(baseDer) != 0 || name.fromASN1Object(nameDer) != 0) return false;
  return UDNSettings::IncludeByName(name, base) == 0;
}

// Whether name (a value of the form) lies in the subtree of constraint.
bool matches(int form, const BinStr& constraint, const BinStr& name) {
  switch (form) {
    case kDNS:
      return hostMatches(lower(constraint), lower(name));
    case kRFC822:
      return mailMatches(lower(constraint), lower(name));
    case kURI: {
      const std::string c = lower(constraint), host = uriHost(lower(name));
      if (host.empty()) return false;
      return c.empty() || (c[0] == '.' ? endsWith(host, c) && host.size() > c.size() : host == c);
    }
    case kDN:
      return dnMatches(constraint, name);
    case kIP:
      return ipMatches(constraint, name);
  }
  return false;
}

// Whether subtree v lies inside subtree o (both constraints of the form).
bool within(int form, const BinStr& v, const BinStr& o) {
  if (form == kDN) return dnMatches(o, v);
  if (form == kIP) {
    const int n = v.getLength() / 2;
    if (o.getLength() != v.getLength() || (n != 4 && n != 16)) return false;
    for (int i = 0; i < n; ++i) {
      const unsigned char om = o.data()[n + i], vm = v.data()[n + i];
      if ((om & ~vm) != 0) return false;
      if ((v.data()[i] & om) != (o.data()[i] & om)) return false;
    }
    return true;
  }
  const std::string vs = lower(v), os = lower(o);
  if (vs == os || os.empty()) return true;
  switch (form) {
    case kDNS:
      return hostMatches(os, vs[0] == '.' ? vs.substr(1) : vs) && !(os[0] == '.' && vs == os.substr(1));
    case kRFC822:
      return mailMatches(os, vs[0] == '.' ? vs.substr(1) : vs) && !(os[0] == '.' && vs == os.substr(1));
    case kURI:
      return os[0] == '.' && endsWith(vs, os);
  }
  return false;
}

// The constraint value of a subtree's base in the form's slot: 0, or the
// choice number of a form that cannot be constrained.
int subtreeValue(RGeneralName& base, int& form, BinStr& value) {
  switch (base.getBitMask()) {
    case RGeneralName::kRfc822Name:
      form = kRFC822;
      value = base.getRFC822Name();
      return 0;
    case RGeneralName::kDnsName:
      form = kDNS;
      value = base.getDNSName();
      return 0;
    case RGeneralName::kUri:
      form = kURI;
      value = base.getUniformResourceIdentifier();
      return 0;
    case RGeneralName::kDirectoryName:
      form = kDN;
      value = base.getRawValue();
      return 0;
    case RGeneralName::kIpAddress:
      form = kIP;
      value = base.getIPAddress();
      return 0;
  }
  return base.getBitMask() ? base.getBitMask() : -1;
}

BinStr dnText(const BinStr& der) {
  RRDNSequence name;
  BinStr text;
  if (name.fromASN1Object(der) == 0) UDNSettings::RDN2Str(name, text);
  return text;
}

}  // namespace

// The subtrees' bases by name form: 0, 1 a subtree that does not decode, 2 a
// form that cannot be constrained.
int PRFC3280_PathValidation::readSubtrees(RGeneralSubtrees& subtrees, const char* method,
                                          std::vector<BinStr> (&byForm)[kForms]) {
  for (int i = 0; i < subtrees.getCount(); ++i) {
    RGeneralSubtree subtree;
    if (subtree.fromASN1Object(subtrees.get(i)) != 0) {
      return ZD_FAIL(kCls, method, "generalSubtree", 1, subtree.getErrorMessage());
    }
    int form = 0;
    BinStr value;
    const int choice = subtreeValue(subtree.getBase(), form, value);
    if (choice != 0) {
      return ZD_FAIL(kCls, method, "generalName", 2, zd::format("The generalName type (%d) is not supported.", choice));
    }
    byForm[form].push_back(value);
  }
  return 0;
}

int PRFC3280_PathValidation::modifyPermittedSubtrees(RGeneralSubtrees& subtrees) {
  std::vector<BinStr> added[kForms];
  const int rc = readSubtrees(subtrees, "modifyPermittedSubtrees", added);
  if (rc != 0) return rc;
  for (int f = 0; f < kForms; ++f) {
    if (added[f].empty()) continue;
    NameSet& set = m_Permitted[f];
    if (!set.constrained) {
      set.constrained = true;
      set.values = added[f];
      continue;
    }
    std::vector<BinStr> meet;
    for (const BinStr& o : set.values)
      for (const BinStr& v : added[f]) {
        if (within(f, v, o))
          meet.push_back(v);
        else if (within(f, o, v))
          meet.push_back(o);
      }
    set.values.swap(meet);
  }
  return 0;
}

int PRFC3280_PathValidation::modifyExcludedSubtrees(RGeneralSubtrees& subtrees) {
  std::vector<BinStr> added[kForms];
  const int rc = readSubtrees(subtrees, "modifyExcludedSubtrees", added);
  if (rc != 0) return rc;
  for (int f = 0; f < kForms; ++f)
    for (const BinStr& v : added[f]) {
      bool covered = false;
      for (const BinStr& e : m_Excluded[f].values) covered = covered || within(f, v, e);
      if (!covered) m_Excluded[f].values.push_back(v);
    }
  return 0;
}

// 0 when value of form passes both sets; otherwise the text and the code for
// outside-permitted or inside-excluded.
int PRFC3280_PathValidation::checkName(int form, const BinStr& value, int outsideCode, int insideCode,
                                       int outsideText, int insideText, const char* what) {
  const bool last = isLastPosition();
  // The value as shown in a failure's text, made only for one.
  auto shown = [&] { return form == kDN ? dnText(value) : value; };
  const NameSet& permitted = m_Permitted[form];
  if (permitted.constrained) {
    bool inside = false;
    for (const BinStr& p : permitted.values) inside = inside || matches(form, p, value);
    if (!inside) {
      fail(kNameConstraints, outsideText + (last ? 0 : 1));
      const BinStr first = permitted.values.empty() ? BinStr("no name of its form")
                           : form == kDN            ? dnText(permitted.values[0])
                                                    : permitted.values[0];
      return ZD_FAIL(kCls, "validateSubjectName", "PermittedSubtree", outsideCode,
                     zd::format("The %s(%s) does not contain %s", what, shown().c_str(), first.c_str()));
    }
  }
  for (const BinStr& e : m_Excluded[form].values) {
    if (!matches(form, e, value)) continue;
    fail(kNameConstraints, insideText + (last ? 0 : 1));
    const BinStr ex = form == kDN ? dnText(e) : e;
    return ZD_FAIL(kCls, "validateSubjectName", "ExcludedSubtree", insideCode,
                   zd::format("The %s(%s) contain %s", what, shown().c_str(), ex.c_str()));
  }
  return 0;
}

int PRFC3280_PathValidation::validateSubjectMail(RRDNSequence& subject) {
  // The attribute depends on the name's bytes alone: read once per memo.
  const BinStr key = m_pMemo ? PathMemo::nameKey("M", subject) : BinStr();
  const BinStr* kept = m_pMemo ? m_pMemo->nameFinding(key) : nullptr;
  BinStr mail;
  if (kept) {
    mail = *kept;
  } else if (UDNSettings::IncludeAttribute("1 2 840 113549 1 9 1", subject, mail) != 0) {
    return ZD_FAIL(kCls, "GetAttributeValue", "UDNSettings::IncludeAttribute", 3, "The SubjectDN is wrong format.");
  } else if (m_pMemo) {
    m_pMemo->keepNameFinding(key, mail);
  }
  if (mail.isEmpty()) return 0;
  ASN1IA5String ia5;
  BinStr text;
  if (ia5.fromASN1Object(mail) == 0) text = ia5.getValue();
  if (text.isEmpty()) return 0;
  return checkName(kRFC822, text, 4, 4, zd::path::kSubjectOutsideLast, zd::path::kSubjectInsideLast, "Subject");
}

int PRFC3280_PathValidation::validateSubjectName(RRDNSequence& subject) {
  if (!subject.isEmpty()) {
    // The subject's DER is written only where a DN constraint reads it.
    if (m_Permitted[kDN].constrained || !m_Excluded[kDN].values.empty()) {
      const BinStr subjectDer(subject.toASN1Object());
      const int rc =
          checkName(kDN, subjectDer, 2, 4, zd::path::kSubjectOutsideLast, zd::path::kSubjectInsideLast, "Subject");
      if (rc != 0) return rc;
    }
    // The e-mail address attribute is read only where a mail constraint
    // needs it: a subject it cannot be read from fails nothing else.
    if (m_Permitted[kRFC822].constrained || !m_Excluded[kRFC822].values.empty()) {
      const int rc = validateSubjectMail(subject);
      if (rc != 0) return rc;
    }
  }
  const BinStr& san = current().m_bsSubjectAltName;
  if (san.isEmpty()) return 0;
  RGeneralNames names;
  if (names.fromASN1Object(san) != 0) {
    return ZD_FAIL(kCls, "validateSubjectName", "subjectAltName", 5, names.getErrorMessage());
  }
  for (int i = 0; i < names.getCount(); ++i) {
    RGeneralName gn;
    if (gn.fromASN1Object(names.get(i)) != 0) {
      return ZD_FAIL(kCls, "validateSubjectName", "generalName", 6, gn.getErrorMessage());
    }
    int form = 0;
    BinStr value;
    if (subtreeValue(gn, form, value) != 0) continue;
    if (gn.getStatus() != 0) {
      static const int kGetterCode[kForms] = {10, 7, 8, 9, 11};
      return ZD_FAIL(kCls, "validateSubjectName", "generalName", kGetterCode[form], gn.getErrorMessage());
    }
    if (value.isEmpty()) continue;
    const int rc = checkName(form, value, form == kDN ? 14 : 15, form == kDN ? 18 : 19, zd::path::kAltNameOutsideLast,
                             zd::path::kAltNameInsideLast, "SubjectAltName");
    if (rc != 0) return rc;
  }
  return 0;
}
