// Base64 and PEM armour.  Oracles: the RFC 4648 vectors, the base64
// command line, and openssl, which must read what we write and whose PEM
// files we must read.
#include "base/Base64.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "common/testutil.h"

using zdtest::Bytes;
using zdtest::shellQuote;

namespace {

// The length is passed explicitly, so zero bytes inside the input survive; a plain C string would
// end at the first one.
BinStr binOf(const std::string& s) { return BinStr(s.data(), static_cast<int>(s.size())); }
BinStr binOf(const Bytes& b) { return BinStr(b.data(), static_cast<int>(b.size())); }
std::string strOf(const BinStr& s) { return std::string(s.c_str(), static_cast<size_t>(s.getLength())); }

}  // namespace

// Each vector is checked in both directions from one line of the file holding the plain text and
// its base64, separated by white space. Blank lines and lines starting with # are skipped.
TEST(Base64, Rfc4648Vectors) {
  std::ifstream f(zdtest::vectorsDir() + "/base64/rfc4648.txt");
  ASSERT_TRUE(f.good());
  std::string line;
  int count = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string in, b64;
    fields >> in >> b64;
    // The stream operator cannot read an empty field, so the file writes a lone dash for an empty
    // value.
    if (in == "-") in.clear();
    if (b64 == "-") b64.clear();
    // Both outputs start with old contents, so the empty vector shows that a successful call
    // replaces what was there.
    BinStr enc("old"), dec("old");
    EXPECT_EQ(base64Encode(binOf(in), enc), 0);
    EXPECT_EQ(strOf(enc), b64);
    EXPECT_EQ(base64Decode(binOf(b64), dec), 0);
    EXPECT_EQ(strOf(dec), in);
    ++count;
  }
  // Without this count, a file with no usable lines would pass with nothing checked.
  EXPECT_EQ(count, 7);
}

// The seed is fixed, so a failing length fails again with the same bytes. The lengths cover each
// remainder modulo 3, which decides the padding, and sit around 48 and 57 bytes, which encode to
// lines of 64 and 76 characters.
TEST(Base64, RandomDataAsTheBase64Command) {
  std::mt19937 rng(4648);
  const std::string file = zdtest::scratchDir() + "/b64.bin";
  for (size_t len : {1, 2, 3, 4, 5, 47, 48, 49, 57, 58, 255, 1000, 4096, 65537}) {
    Bytes data(len);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    zdtest::writeFile(file, data);
    std::string want;
    // The option -w0 turns off the command's line wrapping, so its output can be compared byte for
    // byte.
    ASSERT_EQ(zdtest::run("base64 -w0 " + shellQuote(file), &want), 0);
    BinStr enc, dec;
    ASSERT_EQ(base64Encode(binOf(data), enc), 0);
    EXPECT_EQ(strOf(enc), want) << len;
    ASSERT_EQ(base64Decode(enc, dec), 0);
    EXPECT_TRUE(dec == binOf(data)) << len;
  }
}

// The texts break one rule or another: a length that is no multiple of four (YWJ), data after
// padding (YW=j), too few symbols to make a byte (Y===), or a character outside the alphabet, line
// breaks included. PEM bodies may contain line breaks, but this decoder takes none.
TEST(Base64, MalformedTextIsRefusedAndOutputKept) {
  for (const char* bad : {"YWJ", "YW=j", "Y===", "====", "YW I", "YWI=\r\n", "YW\x80=", "YWJj\n"}) {
    BinStr out("kept");
    EXPECT_EQ(base64Decode(BinStr(bad), out), 1) << bad;
    EXPECT_TRUE(out == "kept");
  }
  BinStr out("kept");
  EXPECT_EQ(base64Decode(BinStr("YWI="), out), 0);
  EXPECT_TRUE(out == "ab");
  EXPECT_EQ(base64Decode(BinStr("YWJ="), out), 0);  // unused low bits are not checked
  EXPECT_TRUE(out == "ab");
}

TEST(Pem, EncodesLinesOf64WithCrLfAndNoFinalBreak) {
  // 48 bytes encode to exactly 64 characters, one full line. The 49th byte spills onto a second
  // line: 0xAB splits into 101010 and 110000, which are q and w, followed by two padding signs.
  const Bytes der48(48, 0xAB), der49(49, 0xAB);
  BinStr b64;
  base64Encode(binOf(der48), b64);
  const std::string line = strOf(b64);
  BinStr out;
  ASSERT_EQ(pemEncode(PEM_CERTIFICATE, binOf(der48), out), 0);
  EXPECT_EQ(strOf(out), "-----BEGIN CERTIFICATE-----\r\n" + line + "\r\n-----END CERTIFICATE-----");
  ASSERT_EQ(pemEncode(PEM_CERTIFICATE, binOf(der49), out), 0);
  EXPECT_EQ(strOf(out), "-----BEGIN CERTIFICATE-----\r\n" + line + "\r\nqw==\r\n-----END CERTIFICATE-----");
  // An empty body still gets its own line, so two line breaks stand between the markers.
  ASSERT_EQ(pemEncode(PEM_X509_CRL, BinStr(), out), 0);
  EXPECT_EQ(strOf(out), "-----BEGIN X509 CRL-----\r\n\r\n-----END X509 CRL-----");
  ASSERT_EQ(pemEncode(0, binOf(der49), out), 0);  // no label: bare lines
  EXPECT_EQ(strOf(out).substr(64), "\r\nqw==");
  BinStr empty("kept");
  EXPECT_EQ(pemDecode(BinStr(""), empty), 0);  // no markers: an empty bare body
  EXPECT_TRUE(empty.isEmpty());
  // An empty text is acceptable to the untyped decoder, but the typed one needs a BEGIN line with
  // its label and answers 3.
  EXPECT_EQ(pemDecodeTyped(PEM_CERTIFICATE, BinStr(""), empty), 3);
  // Each labelled type must come back through both decoders, the typed one asking for the label
  // just written.
  for (int type = 1; type <= 9; ++type) {
    BinStr back;
    ASSERT_EQ(pemEncode(type, binOf(der49), out), 0);
    ASSERT_EQ(pemDecodeTyped(type, out, back), 0) << type;
    EXPECT_TRUE(back == binOf(der49));
    ASSERT_EQ(pemDecode(out, back), 0) << type;
    EXPECT_TRUE(back == binOf(der49));
  }
}

// One PEM text, the typed decoder's type, and the expected codes.
struct PemCase {
  const char* name;
  // Type 0 asks the typed decoder for bare base64 without markers, as in the bare_base64 row.
  int type;
  std::string text;
  // In the rows below, 2 means a body that does not decode, 3 no suitable BEGIN line and 4 no END
  // line after it.
  int typedRc, anyRc;
};

// GoogleTest finds this overload by argument type and prints the row's name in place of its raw
// bytes.
void PrintTo(const PemCase& c, std::ostream* os) { *os << c.name; }

class PemDecoding : public ::testing::TestWithParam<PemCase> {};

// One text goes through both decoders. Each row that succeeds carries YWJj, so success always
// means "abc", while a refusal must leave the output as it was.
TEST_P(PemDecoding, Decodes) {
  const PemCase& c = GetParam();
  for (bool typed : {true, false}) {
    BinStr der("kept");
    int rc = typed ? pemDecodeTyped(c.type, binOf(c.text), der) : pemDecode(binOf(c.text), der);
    EXPECT_EQ(rc, typed ? c.typedRc : c.anyRc) << (typed ? "typed" : "any");
    EXPECT_TRUE(rc == 0 ? der == "abc" : der == "kept");
  }
}

// Rows with a zero byte give their length, because a string built from the bare literal would stop
// there. In bare base64 that byte is a bad character (2); between markers it ends the text before
// the END line is seen (4).
INSTANTIATE_TEST_SUITE_P(
    Pem, PemDecoding,
    ::testing::Values(
        PemCase{"crlf", 1, "-----BEGIN CERTIFICATE-----\r\nYWJj\r\n-----END CERTIFICATE-----", 0, 0},
        PemCase{"lf_text_around", 1, "junk\n-----BEGIN CERTIFICATE-----\nYW\n Jj\n-----END CERTIFICATE-----\nmore", 0, 0},
        PemCase{"new_request", 8, "-----BEGIN NEW CERTIFICATE REQUEST-----\nYWJj\n-----END NEW CERTIFICATE REQUEST-----", 0, 0},
        PemCase{"request", 8, "-----BEGIN CERTIFICATE REQUEST-----\nYWJj\n-----END CERTIFICATE REQUEST-----", 0, 0},
        PemCase{"pkcs7_as_9", 9, "-----BEGIN PKCS7-----\nYWJj\n-----END PKCS7-----\n", 0, 0},
        PemCase{"tab_in_body", 1, "-----BEGIN CERTIFICATE-----\n\tYWJj\n-----END CERTIFICATE-----", 2, 2},
        PemCase{"bad_body", 1, "-----BEGIN CERTIFICATE-----\nYWJ\n-----END CERTIFICATE-----", 2, 2},
        PemCase{"other_label", 1, "-----BEGIN X509 CRL-----\nYWJj\n-----END X509 CRL-----", 3, 0},
        PemCase{"no_end", 1, "-----BEGIN CERTIFICATE-----\nYWJj\n", 4, 4},
        PemCase{"half_begin", 1, "-----BEGIN CERTIFICATE\nYWJj\n", 3, 3},
        // An END line before the BEGIN line frames nothing: no END follows.
        PemCase{"end_before_begin", 1, "-----END X-----\nYWJj\n-----BEGIN X-----", 3, 4},
        PemCase{"markers_without_begin", 1, "-----FOO X-----\nYWJj\n-----END X-----", 3, 3},
        PemCase{"bare_base64", 0, "YW\r\nJj", 0, 0},
        PemCase{"bare_base64_typed", 1, "YWJj", 3, 0},
        PemCase{"bare_with_zero_byte", 0, std::string("YWJj\0YWJj", 9), 2, 2},
        PemCase{"zero_byte_ends_text", 1, std::string("-----BEGIN CERTIFICATE-----\nYWJj\n\0-----END CERTIFICATE-----", 60), 4, 4}),
    [](const ::testing::TestParamInfo<PemCase>& i) { return std::string(i.param.name); });

// Files openssl writes under each label, how to read them back with openssl,
// and the round trip both ways.
class PemOpenssl : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. The commands depend on their order: rsa.pem feeds the
  // key and request commands, and the PKCS7 file needs both crl.pem and cert.pem.
  static void SetUpTestSuite() {
    dir = zdtest::scratchDir() + "/pem";
    zdtest::run("mkdir -p " + shellQuote(dir));
    const std::string crl = zdtest::cryptoVectorsDir() + "/x509/PKITS_data/crls/TrustAnchorRootCRL.crl";
    const char* cmds[] = {
        "genrsa -traditional -out rsa.pem 1024",
        "pkcs8 -topk8 -nocrypt -in rsa.pem -out p8.pem",
        "pkcs8 -topk8 -in rsa.pem -passout pass:pw -out ep8.pem",
        "req -new -key rsa.pem -subj /CN=pem -out req.pem",
        "req -new -newhdr -key rsa.pem -subj /CN=pem -out newreq.pem",
        "req -x509 -key rsa.pem -subj /CN=pem -days 1 -out cert.pem",
    };
    std::vector<std::string> all(std::begin(cmds), std::end(cmds));
    all.push_back("crl -inform DER -in " + shellQuote(crl) + " -out crl.pem");
    all.push_back("crl2pkcs7 -in crl.pem -certfile cert.pem -out p7.pem");
    for (const std::string& c : all)
      ASSERT_EQ(zdtest::run("cd " + shellQuote(dir) + " && openssl " + c + " 2>&1"), 0) << c;
  }
  // Static because the suite's setup is static and runs before a fixture object exists.
  static std::string dir;
};
std::string PemOpenssl::dir;

TEST_F(PemOpenssl, EveryLabelBothWays) {
  struct Row {
    int type;
    // A file can serve two types, as p7.pem does, and one type can read two labels, as the two
    // request files show.
    const char* file;
    const char* reader;  // an openssl command that must accept our PEM
  } rows[] = {
      {PEM_CERTIFICATE, "cert.pem", "x509 -noout"},
      {PEM_RSA_PRIVATE_KEY, "rsa.pem", "rsa -noout"},
      {PEM_PRIVATE_KEY, "p8.pem", "pkey -noout"},
      {PEM_ENCRYPTED_PRIVATE_KEY, "ep8.pem", "pkey -passin pass:pw -noout"},
      {PEM_X509_CRL, "crl.pem", "crl -noout"},
      {PEM_PKCS7, "p7.pem", "pkcs7 -noout"},
      {PEM_PKCS7_SIGNED, "p7.pem", "pkcs7 -noout"},
      {PEM_CERTIFICATE_REQUEST, "req.pem", "req -noout"},
      {PEM_CERTIFICATE_REQUEST, "newreq.pem", "req -noout"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    const std::string in = dir + "/" + r.file, der = in + ".der", ours = in + ".ours";
    // asn1parse writes out the DER inside the PEM, which gives the expected bytes without using
    // the decoder under test.
    zdtest::openssl("asn1parse -noout -in " + shellQuote(in) + " -out " + shellQuote(der));
    Bytes pemText = zdtest::readFile(in), want = zdtest::readFile(der);
    BinStr got;
    ASSERT_EQ(pemDecodeTyped(r.type, binOf(pemText), got), 0);
    EXPECT_TRUE(got == binOf(want));
    ASSERT_EQ(pemDecode(binOf(pemText), got), 0);
    EXPECT_TRUE(got == binOf(want));

    BinStr pem;
    ASSERT_EQ(pemEncode(r.type, binOf(want), pem), 0);
    zdtest::writeFile(ours, Bytes(pem.data(), pem.data() + pem.getLength()));
    // Matching bytes are not enough: openssl must also accept the label and the framing we wrote.
    zdtest::openssl(std::string(r.reader) + " -in " + shellQuote(ours));
    // Apart from the line ends, ours is openssl's own text.
    std::string lf;
    // Dropping the carriage returns leaves one difference, the final line break that pemEncode
    // omits, so it is added before comparing.
    for (char c : strOf(pem))
      if (c != '\r') lf += c;
    if (std::string(r.file) != "req.pem") {  // we write the NEW form
      EXPECT_EQ(lf + "\n", std::string(pemText.begin(), pemText.end()));
    }
  }
}
