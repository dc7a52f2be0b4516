// Signed messages made by the openssl command line, read through the
// records: every message decodes, re-encodes to the bytes openssl wrote
// (DER inputs), and shows the fields `openssl cms -cmsout -print` shows.
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/cms/RExtendedCertificate.h"
#include "src/ASN1Pkix/cms/RSignedData.h"
#include "src/ASN1Pkix/ess/RSigningCertificate.h"
#include "tests/common/binstr.h"
#include "tests/common/testutil.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

namespace {

using zdtest::bin;
using zdtest::Bytes;
using zdtest::hexOf;
using zdtest::openssl;
using zdtest::shellQuote;

// Object identifiers are written with blanks between the arcs, the form the records hand out and
// take. readMessage requires this one as the outer content type, and the tests that build a
// ContentInfo themselves set it.
const char* const kSignedDataOid = "1 2 840 113549 1 7 2";

// Fixture whose keys, certificates and CRL are made once and then shared by all its tests through
// files in one directory. Each test writes its messages under file names of its own, so a new test
// must pick names that do not overwrite these.
class CmsMessages : public ::testing::Test {
 protected:
  // Static because the suite set-up, which runs before any fixture object exists, fills it in.
  // path() and q() give wrong names until then.
  static std::string dir;

  static std::string path(const std::string& name) { return dir + "/" + name; }
  // For command lines only. File helpers and the time-stamp configuration take the unquoted
  // path().
  static std::string q(const std::string& name) { return shellQuote(path(name)); }

  // Googletest calls this once, before the first test of the suite. Key generation is slow, which
  // a per-test SetUp would repeat.
  static void SetUpTestSuite() {
    dir = zdtest::scratchDir() + "/cms_messages";
    zdtest::run("mkdir -p " + shellQuote(dir));
    // The tests compare the recovered content with this exact text, final newline included.
    // cmsSign passes -binary so that openssl does not turn the newline into CR LF before signing.
    zdtest::writeFile(path("data.txt"), zdtest::bytes("signed content\n"));
    // Writes name.key and name.crt, the two names signer() later puts together. With -nodes the
    // key is stored without a passphrase, so no command stops to ask for one. Being self-signed,
    // each certificate can serve as its own -CAfile when a message is verified.
    auto selfSigned = [](const std::string& name, const std::string& keyOpts, const std::string& subject) {
      openssl("req -x509 -newkey " + keyOpts + " -nodes -keyout " + q(name + ".key") + " -out " + q(name + ".crt") +
              " -subj " + shellQuote(subject) + " -days 30");
    };
    selfSigned("rsa", "rsa:2048", "/CN=RSA signer/O=Records");
    selfSigned("ec", "ec -pkeyopt ec_paramgen_curve:P-256", "/CN=EC signer/O=Records");
    // Only its certificate is used, as an additional member of the certificates field; no message
    // is signed with it.
    selfSigned("extra", "rsa:2048", "/CN=Extra certificate");
    openssl("crl -in " +
            shellQuote(zdtest::cryptoVectorsDir() + "/x509/custom/crl_all_reasons.pem") + " -out " + q("crl.pem"));
    // The DER form is the expected value in CrlsSetIntoASignedMessage, where the CRL read back
    // must match it octet for octet. The PEM form is what crl2pkcs7 reads.
    openssl("crl -in " + q("crl.pem") + " -outform DER -out " + q("crl.der"));
  }

  // Signs data.txt with the given options into name.der.
  static Bytes make(const std::string& name, const std::string& cmd) {
    // The output option is added here, so cmd must not carry an -out of its own. The file stays on
    // disk because later openssl calls print or verify it by name.
    openssl(cmd + " -out " + q(name + ".der"));
    return zdtest::readFile(path(name + ".der"));
  }
  static std::string cmsSign(const std::string& opts) {
    // Without -nodetach among the options openssl leaves the content out of the message, which is
    // how the detached case is made.
    return "cms -sign -binary -outform DER -in " + q("data.txt") + " " + opts;
  }
  static std::string signer(const std::string& name) {
    return "-signer " + q(name + ".crt") + " -inkey " + q(name + ".key");
  }
};
std::string CmsMessages::dir;

// Turns the records' "1 2 840" into the "1.2.840" that openssl prints, so both fact lists use one
// spelling.
std::string dotted(const std::string& blanks) {
  std::string s = blanks;
  for (char& c : s) c = c == ' ' ? '.' : c;
  return s;
}

std::string stripZeros(std::string hex) {
  // Stops one digit before the end, so "00" becomes "0" and not an empty string; "0080" becomes
  // "80", and empty input stays empty. Needed because the record gives whole octets while openssl
  // may print a serial number without the leading zero.
  size_t i = 0;
  while (i + 1 < hex.size() && hex[i] == '0') ++i;
  return hex.substr(i);
}

std::string upper(std::string s) {
  // The cast matters: toupper is undefined for a negative value, which a plain char can hold.
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// The facts of the signer-info part of a print: versions, serial numbers
// or "ski=" key identifiers, every object identifier in parentheses, and the
// signature octets.
std::vector<std::string> printedSignerFacts(const std::string& print) {
  // Facts are kept in the order they are printed, with no sorting, so the comparison with
  // recordSignerFacts also checks the order of signers, attributes and algorithms.
  std::vector<std::string> facts;
  // Reading starts at this label, otherwise the versions, serial numbers and algorithms of the
  // certificates printed earlier would be counted as facts of the signers.
  size_t at = print.find("signerInfos:");
  EXPECT_NE(at, std::string::npos) << print;
  std::istringstream in(print.substr(at));
  std::string line;
  static const std::regex version(R"(^\s*version: (\d+)\s*$)");
  // The optional 0x stays outside the capture group, so only the digits are compared.
  static const std::regex serial(R"(^\s*serialNumber: (?:0x)?([0-9A-Fa-f]+)\s*$)");
  // At least one dot is required, so a plain number in parentheses is not taken for an object
  // identifier.
  static const std::regex oid(R"(\(([0-9]+(?:\.[0-9]+)+)\))");
  // A hex dump line: four offset digits, " - ", then the octets and a text column.
  static const std::regex dump(R"(^\s*[0-9a-f]{4} - (.*)$)");
  // Points at the fact that the following dump lines extend, or is null. It points into the
  // vector, so it must not be used after a further push_back, which may move the elements.
  std::string* collecting = nullptr;
  while (std::getline(in, line)) {
    std::smatch m;
    if (collecting && std::regex_match(line, m, dump)) {
      std::string hex = m[1].str();
      // Cuts off the text column, which two blanks separate from the octets. Without this, letters
      // such as "a" or "F" in that column would be collected as hex digits. If there are no two
      // blanks, find gives npos and the whole rest is kept.
      hex = hex.substr(0, hex.find("  "));
      // Skips the blanks and hyphens between the octets; upper case matches what recordSignerFacts
      // builds.
      for (char c : hex)
        if (isxdigit(static_cast<unsigned char>(c))) *collecting += static_cast<char>(toupper(c));
      continue;
    }
    // The first line that is no dump line ends the run. Clearing the pointer here, before the
    // pushes below, also keeps it from dangling.
    collecting = nullptr;
    if (std::regex_match(line, m, version)) facts.push_back("v=" + m[1].str());
    if (std::regex_match(line, m, serial)) facts.push_back("sn=" + stripZeros(upper(m[1].str())));
    if (line.find("d.subjectKeyIdentifier:") != std::string::npos) {
      facts.push_back("ski=");
      collecting = &facts.back();
    }
    // One line can hold several identifiers, so all matches are walked; group 1 leaves out the
    // parentheses.
    for (auto it = std::sregex_iterator(line.begin(), line.end(), oid); it != std::sregex_iterator(); ++it)
      facts.push_back((*it)[1].str());
    // The label must stand alone on its line, which keeps "signatureAlgorithm:" from opening a
    // dump.
    if (std::regex_search(line, std::regex(R"(^\s*signature:\s*$)"))) {
      facts.push_back("sig=");
      collecting = &facts.back();
    }
  }
  return facts;
}

// The same facts read through the records.
void attributeFacts(RAttributes& attrs, std::vector<std::string>& facts) {
  // The facts come back through a reference because the ASSERT macros return without a value and
  // so compile only in a void function. A failed one leaves this helper, not the calling test.
  for (int i = 0; i < attrs.getCount(); ++i) {
    RAttribute attr;
    ASSERT_EQ(0, attr.fromASN1Object(BinStr(attrs.get(i)))) << attr.getErrorMessage().c_str();
    facts.push_back(dotted(attr.getAttrType().c_str()));
    for (int j = 0; j < attr.getAttrValueCount(); ++j) {
      ASN1ObjectIdentifier value;
      // Only values that decode as an object identifier add a fact, as with the content-type
      // attribute. Others, such as a digest or a time, are passed over, since the print shows no
      // identifier in parentheses for them.
      if (value.fromASN1Object(BinStr(attr.getAttrValue(j))) == 0) facts.push_back(dotted(value.getOID(' ').c_str()));
    }
  }
}

// Walks each signer in the order of the encoding: version, identifier, digest algorithm, signed
// attributes, signature algorithm, signature, unsigned attributes. The print has the same order,
// and changing it here breaks the comparison.
std::vector<std::string> recordSignerFacts(RSignedData& sd) {
  std::vector<std::string> facts;
  RSignerInfos& infos = sd.getSignerInfos();
  for (int i = 0; i < infos.getCount(); ++i) {
    RSignerInfo si(BinStr(infos.getSignerInfo(i)));
    // EXPECT and not ASSERT, as this function returns a value. The facts that follow a failed
    // decode then show up as a difference in the comparison.
    EXPECT_EQ(0, si.getStatus()) << si.getErrorMessage().c_str();
    facts.push_back("v=" + std::to_string(si.getVersion()));
    RSignerIdentifier& sid = si.getSid();
    if (sid.getBitMask() == RSignerIdentifier::kIssuerAndSerialNumber) {
      // The octets are hex digits in pairs, so a leading zero is stripped to agree with the
      // printed number.
      facts.push_back("sn=" + stripZeros(upper(hexOf(sid.getIssuerAndSerialNumber().getSerialNumber()))));
    } else {
      EXPECT_EQ(RSignerIdentifier::kSubjectKeyIdentifier, sid.getBitMask());
      facts.push_back("ski=" + upper(hexOf(sid.getSubjectKeyIdentifier())));
    }
    facts.push_back(dotted(si.getDigestAlgorithm().getAlgorithm().c_str()));
    // The bit mask tells whether the optional field was present; the attributes are read only
    // then.
    if (si.getBitMask() & RSignerInfo::kSignedAttrs) attributeFacts(si.getSignedAttrs(), facts);
    facts.push_back(dotted(si.getSignatureAlgorithm().getAlgorithm().c_str()));
    facts.push_back("sig=" + upper(hexOf(si.getSignature())));
    if (si.getBitMask() & RSignerInfo::kUnsignedAttrs) attributeFacts(si.getUnsignedAttrs(), facts);
  }
  return facts;
}

// Reads a message through the records: ContentInfo, SignedData, signer
// infos; their re-encodings must give the message back.
struct Read {
  RContentInfo ci;
  // Decoded from the content of ci, so it is meaningful only after readMessage has read both.
  RSignedData sd;
};

// An ASSERT that fails in here ends only this function, so callers test HasFatalFailure() before
// they use r. Pass false for reencodesExactly when the input is BER, because the records write
// definite lengths and cannot give those bytes back.
void readMessage(const Bytes& der, Read& r, bool reencodesExactly = true) {
  ASSERT_EQ(0, r.ci.fromASN1Object(bin(der))) << r.ci.getErrorMessage().c_str();
  ASSERT_STREQ(kSignedDataOid, r.ci.getContentType().c_str());
  ASSERT_EQ(0, r.sd.fromASN1Object(BinStr(r.ci.getContent()))) << r.sd.getErrorMessage().c_str();
  if (!reencodesExactly) return;
  // Compared at three levels, the whole message, the SignedData and each signer info, so that a
  // difference shows at the innermost record that causes it.
  EXPECT_EQ(zdtest::toHex(der), hexOf(r.ci.toASN1Object()));
  EXPECT_EQ(hexOf(r.ci.getContent()), hexOf(r.sd.toASN1Object()));
  for (int i = 0; i < r.sd.getSignerInfos().getCount(); ++i) {
    BinStr element(r.sd.getSignerInfos().getSignerInfo(i));
    RSignerInfo si(element);
    EXPECT_EQ(hexOf(element), hexOf(si.toASN1Object()));
  }
}

// Runs a table of openssl commands through readMessage, then compares counts, flags, content,
// certificates and signer facts with what the command must have produced.
TEST_F(CmsMessages, OpensslMessagesReadAndWriteBack) {
  const std::string rsa = signer("rsa"), ec = signer("ec");
  struct Case {
    const char* name;
    std::string cmd;
    int signers, certificates, crls;
    uint8_t kind;
    // True where the message carries no content, which includes the degenerate messages that hold
    // only certificates or CRLs.
    bool detached;
  };
  // The order matters: "resigned" takes rsa_attrs.der as input, the file written by the first
  // case. It adds the EC signer to it, hence two signers and two certificates.
  const Case cases[] = {
      {"rsa_attrs", cmsSign("-nodetach " + rsa), 1, 1, 0, RSignedData::kCms, false},
      {"rsa_noattr", cmsSign("-nodetach -noattr " + rsa), 1, 1, 0, RSignedData::kCms, false},
      {"ec_keyid", cmsSign("-nodetach -keyid " + ec), 1, 1, 0, RSignedData::kCms, false},
      {"ec_detached", cmsSign(ec), 1, 1, 0, RSignedData::kCms, true},
      {"resigned", "cms -resign -binary -inform DER -outform DER -in " + q("rsa_attrs.der") + " " + ec, 2, 2, 0,
       RSignedData::kCms, false},
      {"extra_certs", cmsSign("-nodetach " + rsa + " -certfile " + q("extra.crt")), 1, 2, 0, RSignedData::kCms,
       false},
      {"smime_pkcs7", "smime -sign -binary -nodetach -outform DER -in " + q("data.txt") + " " + rsa, 1, 1, 0,
       RSignedData::kCms, false},
      {"certs_only", "crl2pkcs7 -nocrl -outform DER -certfile " + q("rsa.crt") + " -certfile " + q("ec.crt"), 0, 2,
       0, RSignedData::kCms, true},
      {"certs_crls", "crl2pkcs7 -outform DER -in " + q("crl.pem") + " -certfile " + q("extra.crt"), 0, 1, 1,
       RSignedData::kCms, true},
      {"crls_only", "crl2pkcs7 -outform DER -in " + q("crl.pem"), 0, 0, 1, RSignedData::kCms, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes der = make(c.name, c.cmd);
    Read r;
    readMessage(der, r);
    if (HasFatalFailure()) return;
    RSignedData& sd = r.sd;
    EXPECT_EQ(c.kind, sd.getBitMask());
    EXPECT_EQ(c.signers, sd.getSignerInfos().getCount());
    // The flag and the count are checked separately: the flag says that the optional field is
    // present, the count what it holds. For an absent field the flag is clear and the list is
    // empty.
    EXPECT_EQ(c.certificates > 0, (sd.getOptionalFlags() & RSignedData::kCertificates) != 0);
    EXPECT_EQ(c.crls > 0, (sd.getOptionalFlags() & RSignedData::kCrls) != 0);
    EXPECT_EQ(c.certificates, sd.getCertificates().getCount());
    EXPECT_EQ(c.crls, sd.getCrls().getCount());
    EXPECT_EQ(c.detached, !(sd.getEncapContentInfo().getBitMask() & REncapsulatedContentInfo::kContent));
    EXPECT_STREQ("1 2 840 113549 1 7 1", sd.getEncapContentInfo().getContentType().c_str());
    if (!c.detached) {
      // Reading through c_str() is enough here because the content is text with no zero octet.
      EXPECT_EQ("signed content\n", std::string(sd.getEncapContentInfo().getContent().c_str()));
    }

    // Every certificate is an X.509 certificate openssl also lists.
    for (int i = 0; i < sd.getCertificates().getCount(); ++i) {
      // Each element is first read as a choice; the constructor decodes and leaves its result in
      // getStatus().
      RCertificateChoices choice(BinStr(sd.getCertificates().getCertificateChoices(i)));
      ASSERT_EQ(0, choice.getStatus());
      EXPECT_EQ(RCertificateChoices::kCertificate, choice.getBitMask());
      RCertificate cert(choice.getCertificate());
      EXPECT_EQ(0, cert.getStatus()) << cert.getErrorMessage().c_str();
    }
    // With no signer there are no signer facts to compare, so the degenerate messages stop here.
    if (c.signers == 0) continue;
    std::string print = openssl("cms -cmsout -print -inform DER -in " + q(std::string(c.name) + ".der"));
    EXPECT_EQ(printedSignerFacts(print), recordSignerFacts(sd));
    // The version of the SignedData itself stands before the signerInfos label where
    // printedSignerFacts begins, so it is picked out separately: the number on the line right
    // after "d.signedData:".
    std::regex topVersion(R"(d\.signedData:\s*\n\s*version: (\d+))");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(print, m, topVersion));
    EXPECT_EQ(std::stoi(m[1].str()), sd.getVersion());
  }
}

// A stream-signed message is indefinite-length BER with the content in
// segments; its DER re-encoding is still a message openssl reads and
// verifies.
TEST_F(CmsMessages, StreamedBerMessageRewrittenAsVerifiableDer) {
  for (const char* name : {"rsa", "ec"}) {
    SCOPED_TRACE(name);
    std::string file = std::string("stream_") + name;
    Bytes ber = make(file, cmsSign("-nodetach -stream " + signer(name)));
    ASSERT_EQ(0x80, ber[1]);  // indefinite length
    Read r;
    // No exact re-encoding is asked for, since the input has indefinite lengths.
    readMessage(ber, r, false);
    if (HasFatalFailure()) return;
    // The segments have been joined: the caller sees the content as one string.
    EXPECT_EQ("signed content\n", std::string(r.sd.getEncapContentInfo().getContent().c_str()));
    EXPECT_EQ(printedSignerFacts(openssl("cms -cmsout -print -inform DER -in " + q(file + ".der"))),
              recordSignerFacts(r.sd));

    RContentInfo out;
    ASSERT_EQ(0, out.setContentType(kSignedDataOid));
    out.setContent(r.sd.toASN1Object());
    // The status is read after toASN1Object(), because an encoding error shows up only once the
    // record has been written.
    ASSERT_EQ(0, r.sd.getStatus());
    const BinStr& der = out.toASN1Object();
    ASSERT_EQ(0, out.getStatus());
    zdtest::writeFile(path(file + "_der.der"), zdtest::bytesOf(der));
    // DER: openssl's own DER output of it is the same bytes.
    openssl("cms -cmsout -inform DER -outform DER -in " + q(file + "_der.der") + " -out " + q(file + "_re.der"));
    EXPECT_EQ(hexOf(der), zdtest::toHex(zdtest::readFile(path(file + "_re.der"))));
    // The self-signed signer certificate is named as the trusted CA, so the chain ends at once.
    // Verification covers the rewritten file, which shows that the change from BER to DER left the
    // signed parts intact.
    std::string verify = openssl("cms -verify -inform DER -in " + q(file + "_der.der") + " -CAfile " +
                                 q(std::string(name) + ".crt") + " -out " + q(file + "_content.txt"));
    EXPECT_NE(std::string::npos, verify.find("Verification successful")) << verify;
    Bytes content = zdtest::readFile(path(file + "_content.txt"));
    EXPECT_EQ("signed content\n", std::string(content.begin(), content.end()));
  }
}

// Signed attributes are what the signature covers: the SET the signer
// hashed, got back as it was received.
TEST_F(CmsMessages, SignedAttributesGiveTheBytesTheSignatureCovers) {
  Bytes der = make("attrs_cover", cmsSign("-nodetach " + signer("rsa")));
  Read r;
  readMessage(der, r);
  if (HasFatalFailure()) return;
  RSignerInfo si(BinStr(r.sd.getSignerInfos().getSignerInfo(0)));
  ASSERT_EQ(0, si.getStatus());
  // The signature covers the attributes under the SET tag, not under the [0] tag they have inside
  // the message, so the plain encoding of the field would not verify.
  BinStr covered(si.getSignedAttrs().getSetEncoding());
  ASSERT_FALSE(covered.isEmpty());
  EXPECT_EQ(0x31, covered.data()[0]);
  // The [0] the message carries, re-tagged as a SET.
  std::string element = hexOf(BinStr(r.sd.getSignerInfos().getSignerInfo(0)));
  // The first two hex digits are the tag octet. Changing "31" to "a0" restores the field as sent,
  // and the length and contents must then be found unchanged in the signer info.
  std::string asSent = hexOf(covered);
  asSent[0] = 'a';
  asSent[1] = '0';
  EXPECT_NE(std::string::npos, element.find(asSent));

  // openssl's own verification of the signature over those bytes.
  zdtest::writeFile(path("covered.bin"), zdtest::bytesOf(covered));
  zdtest::writeFile(path("sig.bin"), zdtest::bytesOf(si.getSignature()));
  openssl("x509 -in " + q("rsa.crt") + " -pubkey -noout -out " + q("rsa.pub"));
  // The digest has to be the one the message was signed with; cmsSign names none, so openssl's
  // default for an RSA key, SHA-256, applies.
  std::string out = openssl("dgst -sha256 -verify " + q("rsa.pub") + " -signature " + q("sig.bin") + " " + q("covered.bin"));
  EXPECT_NE(std::string::npos, out.find("Verified OK")) << out;
}

// The signing-certificate attribute of time-stamp tokens, with one
// ESSCertID and with the whole chain.
TEST_F(CmsMessages, TimeStampTokenSigningCertificate) {
  // Written once, outside the loop, because openssl reads the number from this file and stores the
  // next one there with every reply.
  zdtest::writeFile(path("tsaserial"), zdtest::bytes("01\n"));
  // The pass without the chain must come first: it creates the TSA key and certificate that the
  // second pass uses again.
  for (bool chain : {false, true}) {
    SCOPED_TRACE(chain ? "chain" : "signer only");
    // The two passes differ only in ess_cert_id_chain. Asking for SHA-1 identifiers makes openssl
    // write the older signing-certificate attribute, the one RSigningCertificate reads below.
    std::string cnf = "[ tsa ]\ndefault_tsa = tsa1\n[ tsa1 ]\nserial = " + path("tsaserial") +
                      "\nsigner_cert = " + path("tsa.crt") + "\ncerts = " + path("rsa.crt") +
                      "\nsigner_key = " + path("tsa.key") +
                      "\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\ndigests = sha256\n"
                      "ess_cert_id_alg = sha1\ness_cert_id_chain = " + (chain ? "yes" : "no") +
                      "\ncrypto_device = builtin\nother_policies = 1.2.3.4.2\n[ v3_tsa ]\n"
                      "extendedKeyUsage = critical,timeStamping\n";
    zdtest::writeFile(path("tsa.cnf"), zdtest::bytes(cnf));
    // The configuration file has to exist already, since the certificate takes its timeStamping
    // usage from the v3_tsa section in it. The RSA signer of the fixture acts as the CA.
    if (!chain) {
      openssl("req -new -newkey rsa:2048 -nodes -keyout " + q("tsa.key") + " -out " + q("tsa.csr") + " -subj /CN=TSA");
      openssl("x509 -req -in " + q("tsa.csr") + " -CA " + q("rsa.crt") + " -CAkey " + q("rsa.key") +
              " -set_serial 7 -out " + q("tsa.crt") + " -days 30 -extfile " + q("tsa.cnf") + " -extensions v3_tsa");
    }
    openssl("ts -query -data " + q("data.txt") + " -sha256 -cert -out " + q("q.tsq"));
    // With -token_out the bare token is written instead of the whole time-stamp response, so the
    // file is a ContentInfo that readMessage can decode.
    openssl("ts -reply -config " + q("tsa.cnf") + " -queryfile " + q("q.tsq") + " -token_out -out " + q("tok.der"));
    Bytes tok = zdtest::readFile(path("tok.der"));
    Read r;
    readMessage(tok, r);
    if (HasFatalFailure()) return;
    EXPECT_STREQ("1 2 840 113549 1 9 16 1 4", r.sd.getEncapContentInfo().getContentType().c_str());
    RSignerInfo si(BinStr(r.sd.getSignerInfos().getSignerInfo(0)));
    ASSERT_EQ(0, si.getStatus());
    RAttributes& attrs = si.getSignedAttrs();
    // Stays empty if no attribute has the wanted type, which the assertion after the loop reports.
    BinStr value;
    for (int i = 0; i < attrs.getCount(); ++i) {
      RAttribute attr;
      ASSERT_EQ(0, attr.fromASN1Object(BinStr(attrs.get(i))));
      if (std::string(attr.getAttrType().c_str()) == "1 2 840 113549 1 9 16 2 12") value = attr.getAttrValue(0);
    }
    ASSERT_FALSE(value.isEmpty());
    RSigningCertificate sc;
    ASSERT_EQ(0, sc.fromASN1Object(value)) << sc.getErrorMessage().c_str();
    EXPECT_EQ(hexOf(value), hexOf(sc.toASN1Object()));
    // With the chain there are two identifiers, the TSA certificate and then its issuer; otherwise
    // only the first.
    ASSERT_EQ(chain ? 2 : 1, sc.getCertsCount());
    // ESSCertID 0 holds the SHA-1 of the TSA certificate, 1 that of its CA.
    const char* certs[] = {"tsa.crt", "rsa.crt"};
    for (int i = 0; i < sc.getCertsCount(); ++i) {
      RESSCertID id;
      ASSERT_EQ(0, id.fromASN1Object(BinStr(sc.getCerts(i)))) << id.getErrorMessage().c_str();
      // openssl names the issuer and serial of the chain's certificates only.
      EXPECT_EQ(i == 0 ? 0 : RESSCertID::kIssuerSerial, id.getBitMask());
      // The output reads like "sha1 Fingerprint=AB:CD". The part up to "=" must go first, since
      // its label also has letters that count as hex digits; the filter below then drops the
      // colons.
      std::string fp = openssl("x509 -in " + q(certs[i]) + " -noout -fingerprint -sha1");
      std::string hex;
      for (char c : fp.substr(fp.find('=') + 1))
        if (isxdigit(static_cast<unsigned char>(c))) hex += static_cast<char>(tolower(c));
      EXPECT_EQ(hex, hexOf(id.getCertHash()));
      EXPECT_EQ(hexOf(BinStr(sc.getCerts(i))), hexOf(id.toASN1Object()));
    }
  }
}

// PKCS#6 extended certificates made by openssl's generator, in the form the
// signed-and-enveloped records read (a tag around the whole SEQUENCE) and in
// the [0] IMPLICIT form of RFC 2315; both read, both written in the first.
TEST_F(CmsMessages, ExtendedCertificatesInBothTaggedForms) {
  // Sections for openssl's ASN.1 generator. Each name after SEQUENCE: or SET: refers to the
  // section that lists its members. The line choosing the outer form is put in front, ahead of the
  // first section header, because the generator looks it up in the default section.
  const std::string body =
      "[extcert]\ninfo=SEQUENCE:info\nalg=SEQUENCE:rsaalg\nsig=FORMAT:HEX,BITSTRING:AABB\n"
      "[info]\nversion=INTEGER:0\ncert=SEQUENCE:cert\nattrs=SET:attrset\n"
      "[attrset]\na1=SEQUENCE:attr\n[attr]\ntype=OID:contentType\nvals=SET:vals\n[vals]\nv=OID:pkcs7-data\n"
      "[cert]\ntbs=SEQUENCE:tbs\nalg=SEQUENCE:rsaalg\nsig=FORMAT:HEX,BITSTRING:00\n"
      "[tbs]\nver=EXPLICIT:0,INTEGER:2\nserial=INTEGER:1\nalg=SEQUENCE:rsaalg\nissuer=SEQUENCE:name\n"
      "validity=SEQUENCE:validity\nsubject=SEQUENCE:name\nspki=SEQUENCE:spki\n"
      "[rsaalg]\noid=OID:rsaEncryption\np=NULL\n[name]\nrdn=SET:rdn\n[rdn]\ncn=SEQUENCE:cn\n"
      "[cn]\nt=OID:commonName\nv=UTF8:Test\n[validity]\nnb=UTCTIME:260101000000Z\nna=UTCTIME:270101000000Z\n"
      "[spki]\nalg=SEQUENCE:rsaalg\nkey=FORMAT:HEX,BITSTRING:3006020101020103\n";
  std::map<std::string, Bytes> made;
  for (const char* form : {"SEQUENCE", "EXPLICIT:0,SEQUENCE", "IMPLICIT:0,SEQUENCE"}) {
    zdtest::writeFile(path("ext.cnf"), zdtest::bytes(std::string("asn1=") + form + ":extcert\n" + body));
    openssl("asn1parse -genconf " + q("ext.cnf") + " -noout -out " + q("ext.der"));
    made[form] = zdtest::readFile(path("ext.der"));
  }
  const Bytes& plain = made["SEQUENCE"];
  const Bytes& around = made["EXPLICIT:0,SEQUENCE"];
  const Bytes& implicitForm = made["IMPLICIT:0,SEQUENCE"];
  ASSERT_EQ(0xA0, implicitForm[0]);
  // Index 3 works because the contents are 195 octets long: tag A0, length 81 C3, then the first
  // inner tag. A body shorter than 128 octets would move it to index 2.
  ASSERT_EQ(0x30, implicitForm[3]);  // the ExtendedCertificateInfo right inside the tag
  for (const auto& [form, der] : made) {
    SCOPED_TRACE(form);
    RExtendedCertificate ec;
    ASSERT_EQ(0, ec.fromASN1Object(bin(der))) << ec.getErrorMessage().c_str();
    // The plain input is written back as it was, while both tagged inputs come out in the form
    // with the tag around the whole SEQUENCE.
    EXPECT_EQ(zdtest::toHex(der == plain ? plain : around), hexOf(ec.toASN1Object()));
    // Without the outer tag nothing marks it as an extended certificate, so the choice test
    // applies to the tagged forms only.
    if (der == plain) continue;
    // As a certificate choice of a SignedData: kept as received, handed out
    // as the plain SEQUENCE.
    RCertificateChoices choice(bin(der));
    ASSERT_EQ(0, choice.getStatus());
    EXPECT_EQ(RCertificateChoices::kExtendedCertificate, choice.getBitMask());
    EXPECT_EQ(zdtest::toHex(der), hexOf(choice.toASN1Object()));
    EXPECT_EQ(zdtest::toHex(plain), hexOf(choice.getExtendedCertificate()));
  }
}

// Every prefix of every record of a real message fails to decode, and a
// component given a wrong tag fails at the step that reads it.
TEST_F(CmsMessages, TruncationsAndWrongTagsAtEveryLevel) {
  Bytes der = make("levels", cmsSign("-nodetach " + signer("rsa")));
  Read r;
  readMessage(der, r);
  if (HasFatalFailure()) return;
  const Bytes signedData = zdtest::bytesOf(r.ci.getContent());
  const Bytes signerInfo = zdtest::bytesOf(BinStr(r.sd.getSignerInfos().getSignerInfo(0)));
  RSignerInfo si(bin(signerInfo));
  const Bytes attribute = zdtest::bytesOf(BinStr(si.getSignedAttrs().get(0)));
  const Bytes encap = zdtest::bytesOf(BinStr(r.sd.getEncapContentInfo().toASN1Object()));
  // Maps a level name to the record that decodes it and returns that record's code. A name not
  // listed falls through to RAttribute.
  auto decodeWith = [](const std::string& level, const Bytes& in) -> int {
    const BinStr b = bin(in);
    if (level == "ContentInfo") return RContentInfo().fromASN1Object(b);
    if (level == "SignedData") return RSignedData().fromASN1Object(b);
    if (level == "EncapsulatedContentInfo") return REncapsulatedContentInfo().fromASN1Object(b);
    if (level == "SignerInfo") return RSignerInfo().fromASN1Object(b);
    return RAttribute().fromASN1Object(b);
  };
  const std::pair<std::string, Bytes> levels[] = {{"ContentInfo", der},
                                                  {"SignedData", signedData},
                                                  {"EncapsulatedContentInfo", encap},
                                                  {"SignerInfo", signerInfo},
                                                  {"Attribute", attribute}};
  for (const auto& [level, full] : levels) {
    SCOPED_TRACE(level);
    // The complete input must decode, otherwise the failures of its prefixes would prove nothing.
    ASSERT_EQ(0, decodeWith(level, full));
    for (size_t n = 0; n < full.size(); ++n) {
      EXPECT_NE(0, decodeWith(level, Bytes(full.begin(), full.begin() + n))) << n << " octets";
    }
  }

  // The components of each level, in order, with the code a NULL of the same
  // length in that place gives.
  struct Level {
    const char* level;
    Bytes der;
    // One code for each leading component. Where an optional field is spoiled, the record takes it
    // for the next required one: a NULL in place of the certificates gives 18, the code for wrong
    // signerInfos, so 18 appears twice.
    std::vector<int> codes;
  } wrongTags[] = {
      {"ContentInfo", der, {5, 10}},
      {"SignedData", signedData, {5, 8, 11, 18, 18}},  // version, digests, content, certificates, signers
      {"SignerInfo", signerInfo, {5, 7, 10, 15, 15, 18}},
      {"Attribute", attribute, {5, 7}},
  };
  for (const Level& l : wrongTags) {
    SCOPED_TRACE(l.level);
    // Length of the outer header, so that at points to the first component. For 30 82 xx xx it is
    // 2 + 2 = 4; with a short length it is 2.
    size_t header = l.der[1] & 0x80 ? 2 + (l.der[1] & 0x7F) : 2;
    size_t at = header;
    for (size_t k = 0; k < l.codes.size(); ++k) {
      ASSERT_LT(at, l.der.size());
      Bytes changed = l.der;
      // Only the tag octet changes. The length stays, so every other component keeps its place and
      // the failure comes from the tag alone.
      changed[at] = 0x05;
      EXPECT_EQ(l.codes[k], decodeWith(l.level, changed)) << "component " << k;
      // Works out the component's size from the untouched bytes. For a length of 82 05 DC, n is 2,
      // len becomes 0x05DC = 1500 and hl 4, so the next component starts 1504 octets further on.
      size_t len = l.der[at + 1], hl = 2;
      if (len & 0x80) {
        size_t n = len & 0x7F;
        len = 0;
        for (size_t i = 0; i < n; ++i) len = (len << 8) | l.der[at + 2 + i];
        hl += n;
      }
      at += hl + len;
    }
  }
}

// openssl 3.0 signs without CRLs, so the CRLs of a degenerate message are
// put into a signed one through the setters: openssl then lists them, and
// the signature, which does not cover them, still verifies.
TEST_F(CmsMessages, CrlsSetIntoASignedMessage) {
  // Both messages are read before the single HasFatalFailure() check, which covers either call.
  Read crlsOnly, signedMsg;
  readMessage(make("crl_source", "crl2pkcs7 -outform DER -in " + q("crl.pem")), crlsOnly);
  readMessage(make("crl_target", cmsSign("-nodetach " + signer("ec") + " -certfile " + q("extra.crt"))), signedMsg);
  if (HasFatalFailure()) return;
  ASSERT_EQ(0, signedMsg.sd.setCrls(crlsOnly.sd.getCrls()));
  // The certificates bit was set by decoding; adding the CRLs must leave it in place.
  EXPECT_EQ(RSignedData::kCertificates | RSignedData::kCrls, signedMsg.sd.getOptionalFlags());
  RContentInfo out;
  ASSERT_EQ(0, out.setContentType(kSignedDataOid));
  out.setContent(signedMsg.sd.toASN1Object());
  zdtest::writeFile(path("with_crls.der"), zdtest::bytesOf(out.toASN1Object()));
  ASSERT_EQ(0, out.getStatus());

  // The written file is read again with the exact re-encoding check, so the new field is tested in
  // both directions.
  Read back;
  readMessage(zdtest::readFile(path("with_crls.der")), back);
  if (HasFatalFailure()) return;
  ASSERT_EQ(1, back.sd.getCrls().getCount());
  // The signer's certificate and the extra one are still there after the CRLs were added.
  EXPECT_EQ(2, back.sd.getCertificates().getCount());
  Bytes crl = zdtest::readFile(path("crl.der"));
  EXPECT_EQ(zdtest::toHex(crl), hexOf(back.sd.getCrls().getCertificateRevocationList(0)));
  std::string print = openssl("cms -cmsout -print -inform DER -in " + q("with_crls.der"));
  // The print marks a missing field with <ABSENT> under its label, so this text must not follow
  // "crls:".
  EXPECT_EQ(std::string::npos, print.find("crls:\n      <ABSENT>")) << print;
  EXPECT_NE(std::string::npos, print.find("d.crl:")) << print;
  std::string verify = openssl("cms -verify -inform DER -in " + q("with_crls.der") + " -CAfile " + q("ec.crt") +
                               " -out " + q("with_crls.txt"));
  EXPECT_NE(std::string::npos, verify.find("Verification successful")) << verify;
}

}  // namespace
