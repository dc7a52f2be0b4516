// Every certificate of Debian's CA bundle, the PKITS certificates and
// python3-cryptography-vectors x509/custom read through the inspector and
// compared, field by field, with what `openssl x509 -text -nameopt RFC2253`
// shows of it.  Small adapters turn openssl's words into ours: algorithm
// names into OIDs through openssl's own object table, key-usage names into
// bits, RFC 2253 names into our DN text where both can say the same.
#include "src/QKProcess/cert/PCertUtil.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/pkix/records/record_testutil.h"

namespace {

using namespace zdtest;

// The explicit length keeps whatever follows an embedded NUL; building from the pointer alone
// would stop there.
std::string text(const BinStr& s) { return std::string(s.c_str(), static_cast<size_t>(s.getLength())); }
// The inspector writes OIDs with spaces between the arcs, so "1 2 840" becomes "1.2.840", the form
// oidOfName returns.
std::string dotted(std::string s) {
  for (char& c : s)
    if (c == ' ') c = '.';
  return s;
}

// openssl's name of an object -> its OID, by openssl's own table.
std::string oidOfName(const std::string& name) {
  // Each new name costs one openssl process, and the same few names recur throughout a corpus. A
  // name that gave no OID is kept as "" too.
  static std::map<std::string, std::string> cache;
  // openssl prints an object it has no name for as dotted digits, which already are the answer.
  if (std::regex_match(name, std::regex("[0-9]+(\\.[0-9]+)+"))) return name;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  const std::string der = scratchDir() + "/oid.der";
  std::string out;
  run("openssl asn1parse -genstr " + shellQuote("OID:" + name) + " -noout -out " + shellQuote(der) + " 2>&1", &out);
  Bytes b = readFile(der);
  std::string oid;
  // The contents are taken to start at index 2, after the tag and a one-octet length, so this
  // reads OIDs of up to 127 content octets.
  if (b.size() > 2 && b[0] == 0x06) {
    uint64_t v = 0;
    for (size_t i = 2; i < b.size(); ++i) {
      // Each octet carries seven bits and its high bit says that more follow: 86 48 gives 6 * 128
      // + 72 = 840.
      v = (v << 7) | (b[i] & 0x7F);
      if (b[i] & 0x80) continue;
      if (oid.empty()) {
        // The first number packs two arcs as 40 * a + b. 2A is 42, hence 1.2; from 80 on the first
        // arc is 2 and the second may exceed 39, so 55 is 85, hence 2.5.
        uint64_t first = v < 80 ? v / 40 : 2;
        oid = std::to_string(first) + "." + std::to_string(v - first * 40);
      } else {
        oid += "." + std::to_string(v);
      }
      v = 0;
    }
  }
  return cache[name] = oid;
}

// The text is searched by heading, with the indentation trimmed because it varies with nesting. A
// missing heading gives "" from after and next, which then shows up as a mismatch in the caller.
struct OpensslView {
  std::vector<std::string> lines;
  bool has(const std::string& head) const { return find(head) >= 0; }
  // The last line that starts (trimmed) with head, -1 when none: of an
  // extension met twice the inspector reads the last.
  int find(const std::string& head) const {
    for (size_t i = lines.size(); i-- > 0;)
      if (trimmed(i).compare(0, head.size(), head) == 0) return static_cast<int>(i);
    return -1;
  }
  std::string trimmed(size_t i) const {
    const std::string& l = lines[i];
    size_t a = l.find_first_not_of(' '), b = l.find_last_not_of(' ');
    // A blank line must be answered here, since substr with npos as its start would throw.
    return a == std::string::npos ? "" : l.substr(a, b - a + 1);
  }
  // What follows head is kept with its leading space: "Version: 3 (0x2)" after "Version:" is " 3
  // (0x2)", which the patterns in compare count on.
  std::string after(const std::string& head) const {
    int i = find(head);
    return i < 0 ? "" : trimmed(static_cast<size_t>(i)).substr(head.size());
  }
  // For values that openssl prints on the line below their heading, such as the key usages.
  std::string next(const std::string& head) const {
    int i = find(head);
    return i < 0 || static_cast<size_t>(i) + 1 >= lines.size() ? "" : trimmed(static_cast<size_t>(i) + 1);
  }
};

// A space in the format matches any run of spaces, so a padded day as in "Jan  1" reads too. The
// trailing "GMT" is left unread, and timegm takes the fields as UTC whatever zone the machine is
// in.
time_t opensslTime(const std::string& s) {
  std::tm tm{};
  std::istringstream in(s);
  in >> std::get_time(&tm, "%b %d %H:%M:%S %Y");
  return timegm(&tm);
}

// Two's complement contents -> openssl's signed hexadecimal magnitude.
std::string signedHex(Bytes m) {
  bool negative = !m.empty() && (m[0] & 0x80);
  // Inverting and adding one gives the magnitude: FF 7F turns into 00 80, then 00 81, and is shown
  // as "-81".
  if (negative) {
    for (auto& b : m) b = static_cast<uint8_t>(~b);
    // The carry moves left only while an octet wraps to zero: FF 00 inverts to 00 FF and ends as
    // 01 00.
    for (size_t i = m.size(); i-- > 0;)
      if (++m[i] != 0) break;
  }
  while (m.size() > 1 && m[0] == 0) m.erase(m.begin());
  // Leading zero octets are gone by now except a last one, so the serial zero is "00", as
  // opensslSerial pads it.
  return (negative ? "-" : "") + toHex(m);
}

// A short serial stands on the heading's own line, as in "4660 (0x1234)", a long one as
// colon-separated octets on the next. Both are brought to the form of signedHex: a sign and whole
// octets.
std::string opensslSerial(const OpensslView& v) {
  std::smatch m;
  std::string same = v.after("Serial Number:");
  if (std::regex_search(same, m, std::regex("\\((-?)0x([0-9a-f]+)\\)"))) {
    std::string h = m[2].str();
    // openssl drops the leading zero digit here, so 0x123 must become "0123" to match whole
    // octets.
    if (h.size() % 2) h = "0" + h;
    return m[1].str() + h;
  }
  std::string line = v.next("Serial Number:");
  bool negative = line.compare(0, 10, "(Negative)") == 0;
  // The word has to go before the digits are collected, because its letters e and a would pass as
  // hexadecimal.
  if (negative) line.erase(0, 10);
  std::string h;
  for (char c : line)
    if (isxdigit(static_cast<unsigned char>(c))) h += c;
  while (h.size() > 2 && h.compare(0, 2, "00") == 0) h.erase(0, 2);
  return (negative ? "-" : "") + h;
}

// RFC 2253 text as openssl writes it -> our DN text, or "" when it holds a
// key or a value form ours does not share (then only failure is checked).
std::string ourDn(const std::string& rfc2253, bool& comparable) {
  // A key missing here makes the whole name incomparable, so a new entry widens what the corpus
  // checks.
  static const std::map<std::string, std::string> keys = {
      {"CN", "cn"},         {"O", "o"},
      {"OU", "ou"},         {"C", "c"},
      {"L", "l"},           {"ST", "s"},
      {"emailAddress", "e"}, {"street", "street"},
      {"SN", "sn"},         {"serialNumber", "serialNumber"},
      {"title", "title"},   {"businessCategory", "businessCategory"},
      {"GN", "givenName"},  {"initials", "initials"},
      {"generationQualifier", "generationQualifier"}, {"dnQualifier", "dnQualifier"},
      {"DC", "dc"}};
  comparable = true;
  std::string out;
  size_t i = 0;
  // The scan alternates between collecting a key up to '=' and copying a value up to an unescaped
  // separator: "CN=A,ST=B" becomes "cn=A,s=B".
  bool atKey = true;
  std::string key;
  while (i < rfc2253.size()) {
    char c = rfc2253[i];
    if (atKey) {
      if (c == '=') {
        auto k = keys.find(key);
        if (k == keys.end()) return comparable = false, "";
        out += k->second + "=";
        key.clear();
        atKey = false;
      } else {
        key += c;
      }
      ++i;
      continue;
    }
    if (c == '\\') {
      if (i + 2 < rfc2253.size() && isxdigit(static_cast<unsigned char>(rfc2253[i + 1])) &&
          isxdigit(static_cast<unsigned char>(rfc2253[i + 2])))
        return comparable = false, "";  // an octet escaped: a byte form we do not share
      // The escaped character is copied along with its backslash, so the comma in "\," does not
      // end the value.
      out += rfc2253.substr(i, 2);
      i += 2;
      continue;
    }
    // Right after '=' a '#' starts a value dumped as hexadecimal; further on it is an ordinary
    // character.
    if (c == '#' && out.back() == '=') return comparable = false, "";
    // A '+' joins attributes of one RDN, so a key follows it just as after a comma.
    if (c == ',' || c == '+') atKey = true;
    out += c;
    ++i;
  }
  return out;
}

// Indexed by KeyUsage bit number, bit 0 being the high bit of the first octet. The spelling must
// be openssl's, since the joined names are compared as one string.
const char* const kKeyUsageNames[] = {"Digital Signature", "Non Repudiation", "Key Encipherment",
                                      "Data Encipherment", "Key Agreement",   "Certificate Sign",
                                      "CRL Sign",          "Encipher Only",   "Decipher Only"};

// Checks one certificate and adds to namesCompared each name that could be compared, so that the
// caller can tell when too many were passed over.
void compare(const CorpusCert& c, int& namesCompared) {
  SCOPED_TRACE(c.source + " #" + std::to_string(c.index));
  const std::string file = scratchDir() + "/corpus.der";
  writeFile(file, c.der);
  std::string out;
  if (run("openssl x509 -inform DER -in " + shellQuote(file) + " -noout -text -nameopt RFC2253 2>/dev/null", &out) != 0)
    return;  // openssl refuses it: nothing to compare with
  OpensslView v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) v.lines.push_back(l);

  PCertUtil u;
  int rc = u.parseCertificate(bin(c.der));
  // openssl shows these, and refuses to verify the second (one extension
  // twice); we refuse both as they are read.
  static const std::set<std::string> refused = {"vectors/badasn1time.pem", "vectors/custom/two_basic_constraints.pem"};
  if (refused.count(c.source)) {
    EXPECT_EQ(4107, rc);
    return;
  }
  // A failed ASSERT leaves only this function; the caller's loop goes on with the next
  // certificate.
  ASSERT_EQ(0, rc) << u.getErrorMessage().c_str();

  std::smatch version;
  const std::string versionText = v.after("Version:");
  // A version openssl knows is shown one above its encoding: " 3 (0x2)" stands for an encoded 2.
  if (std::regex_search(versionText, version, std::regex("^ ([0-9]+) \\(0x"))) {
    EXPECT_EQ(std::stoi(version[1].str()), u.getVersion() + 1);
  } else if (std::regex_search(versionText, version, std::regex("^ Unknown \\(([0-9]+)\\)"))) {
    EXPECT_EQ(std::stoi(version[1].str()), u.getVersion());  // the field as encoded
  } else {
    ADD_FAILURE() << "openssl shows the version as" << versionText;
  }
  // The raw form is needed for the sign: 00 80 is 128, but its display form 80 would read here as
  // -128.
  EXPECT_EQ(opensslSerial(v), signedHex(bytesOf(u.getSerialNumber(true))));

  BinStr name;
  // openssl shows this heading inside the signed part and again before the signature; find takes
  // the last.
  EXPECT_EQ(oidOfName(v.after("Signature Algorithm: ")), dotted(text(u.getCertSignatureAlgorithmValue(name))));
  BinStr keyOid;
  u.getSubjectPublicKeyAlgorithm(&keyOid, nullptr);
  EXPECT_EQ(oidOfName(v.after("Public Key Algorithm: ")), dotted(text(keyOid)));
  EXPECT_EQ(opensslTime(v.after("Not Before: ")), u.getNotBefore());
  EXPECT_EQ(opensslTime(v.after("Not After : ")), u.getNotAfter());

  // The names and the key as they stand in the certificate.
  const std::string whole = toHex(c.der);
  EXPECT_NE(std::string::npos, whole.find(hexOf(u.getIssuer())));
  EXPECT_NE(std::string::npos, whole.find(hexOf(u.getSubject())));
  EXPECT_NE(std::string::npos, whole.find(hexOf(u.getSubjectPublicKeyInfo())));
  EXPECT_EQ(0, u.getStatus());

  for (bool subject : {false, true}) {
    bool comparable = false;
    std::string expected = ourDn(v.after(subject ? "Subject: " : "Issuer: "), comparable);
    std::string got = text(subject ? u.getSubjectDN() : u.getIssuerDN());
    if (comparable && !expected.empty()) {
      EXPECT_EQ(expected, got) << (subject ? "subject" : "issuer");
      ++namesCompared;
    }
  }

  // Extensions: present exactly when openssl shows them, with the values.
  struct Presence {
    const char* head;
    // These getters share one signature, so a single loop can call them through member pointers.
    BinStr& (PCertUtil::*getter)();
  } presence[] = {{"X509v3 Authority Key Identifier:", &PCertUtil::getAuthorityKeyIdentifier},
                  {"X509v3 Subject Alternative Name:", &PCertUtil::getSubjectAltNames},
                  {"X509v3 Extended Key Usage:", &PCertUtil::getExtendedKeyUsage},
                  {"X509v3 CRL Distribution Points:", &PCertUtil::getCRLDistributionPoints},
                  {"Authority Information Access:", &PCertUtil::getAuthorityInformationAccess},
                  {"X509v3 Certificate Policies:", &PCertUtil::getCertPolicy}};
  for (const Presence& p : presence) {
    (u.*p.getter)();
    // 4096 is the status for an absent extension. The returned value is not compared here, only
    // its presence.
    EXPECT_EQ(v.has(p.head) ? 0 : 4096, u.getStatus()) << p.head;
  }
  if (v.has("X509v3 Subject Key Identifier:")) {
    std::string ski;
    for (char ch : v.next("X509v3 Subject Key Identifier:"))
      if (isxdigit(static_cast<unsigned char>(ch))) ski += static_cast<char>(tolower(ch));
    EXPECT_EQ(ski, hexOf(u.get_SubjectKeyIdentifier_value()));
  }
  if (v.has("X509v3 Key Usage:")) {
    unsigned int unused = 0;
    Bytes bits = bytesOf(u.get_KeyUsage_value(&unused));
    std::string names;
    // Bit 8 lies in a second octet, which is often left out; a missing octet counts as unset bits.
    // A0 gives "Digital Signature, Key Encipherment".
    for (int b = 0; b < 9; ++b) {
      size_t byte = static_cast<size_t>(b / 8);
      if (byte < bits.size() && (bits[byte] & (0x80 >> (b % 8)))) names += std::string(names.empty() ? "" : ", ") + kKeyUsageNames[b];
    }
    EXPECT_EQ(v.next("X509v3 Key Usage:"), names);
  }
  bool ca = false;
  int pathLen = -1;
  const int caRc = u.getBasicConstraints_cA(&ca);
  if (v.has("X509v3 Basic Constraints:")) {
    const std::string bc = v.next("X509v3 Basic Constraints:");
    EXPECT_EQ(0, caRc);
    EXPECT_EQ(bc.find("CA:TRUE") != std::string::npos, ca) << bc;
    std::smatch m;
    const int lenRc = u.getBasicConstraints_pathLenConstraint(&pathLen);
    if (std::regex_search(bc, m, std::regex("pathlen:([0-9]+)"))) {
      EXPECT_EQ(0, lenRc);
      EXPECT_EQ(std::stoi(m[1].str()), pathLen);
    } else {
      // The extension is there but its path length is not, which is also reported as 4096.
      EXPECT_EQ(4096, lenRc);
    }
  } else {
    EXPECT_EQ(4096, caRc);
  }
  if (v.has("X509v3 Certificate Policies:")) {
    std::vector<std::string> policies;
    for (size_t i = static_cast<size_t>(v.find("X509v3 Certificate Policies:")) + 1; i < v.lines.size(); ++i) {
      std::string t = v.trimmed(i);
      if (t.compare(0, 8, "Policy: ") == 0) policies.push_back(oidOfName(t.substr(8)));
      else if (t.compare(0, 5, "X509v") == 0 || t.find(':') == t.size() - 1) {
        // A qualifier heading such as "User Notice:" ends in a colon too but does not end the
        // list; only the next X509v3 heading or the signature does.
        if (t.compare(0, 5, "X509v") == 0 || t.compare(0, 9, "Signature") == 0) break;
      }
    }
    int count = -1;
    ASSERT_EQ(0, u.getcertPolicyCNT(&count));
    // openssl shows no policies of a value it cannot read (a dump instead).
    if (policies.empty()) return;
    // This has to stop the function, since the loop below indexes policies up to count.
    ASSERT_EQ(static_cast<int>(policies.size()), count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(policies[static_cast<size_t>(i)], dotted(text(u.getPolicyIdentifier(i))));
  }
}

class CertUtilCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(CertUtilCorpus, FieldsAsOpensslShowsThem) {
  std::vector<CorpusCert> certs = corpusCertificates(GetParam());
  // Without certificates the loop would check nothing.
  ASSERT_FALSE(certs.empty());
  int namesCompared = 0;
  for (const CorpusCert& c : certs) compare(c, namesCompared);
  // Most names are plain enough for both texts.
  EXPECT_GT(namesCompared, static_cast<int>(certs.size()));
}

// Each source is a test of its own, so one source cannot make up for too few comparable names in
// another.
INSTANTIATE_TEST_SUITE_P(Sources, CertUtilCorpus, ::testing::Values("bundle", "vectors/PKITS_data", "vectors/custom"));

}  // namespace
