// QKSign with ECDSA on the six curves: signatures checked by openssl both
// ways, staged and one-shot, compressed keys, and refused signatures and keys.
#include <gtest/gtest.h>

#include "common/rsakeys.h"
#include "common/binstr.h"
#include "common/testutil.h"
#include "src/QKCrypto/QKSign.h"

using zdtest::Bytes;
using zdtest::bin;
using zdtest::bytesOf;

namespace {


// Runs six ECDSA algorithm numbers through QKSign, with the openssl command line as the
// independent second side. Each case has openssl generate a key, rebuilds the key blobs from its
// text dump, then signs on one side and verifies on the other. The one-shot and the staged calls
// both work from those blobs and one message. The openssl signature, once accepted, is then
// damaged to pin down the refusal codes.
struct EcCase {
  int algId;
  const char* curve;
  const char* digest;
};

const EcCase kCases[] = {
    {72, "sect163k1", "sha1"}, {73, "c2pnb163v1", "sha1"}, {74, "secp160r1", "sha1"},
    {75, "sect233k1", "sha256"}, {76, "sect233r1", "sha256"}, {77, "secp224r1", "sha256"},
};

// The hex block after `label` in `openssl ec -text` output.
Bytes block(const std::string& text, const std::string& label) {
  // The hex starts on the line after the label and runs while lines are indented; the next
  // unindented label ends it.
  size_t at = text.find(label);
  std::string hex;
  for (size_t p = text.find('\n', at) + 1; p < text.size() && text[p] == ' '; p = text.find('\n', p) + 1)
    hex += text.substr(p, text.find('\n', p) - p);
  return zdtest::hex(hex);
}

class QKSignEc : public ::testing::TestWithParam<EcCase> {};

TEST_P(QKSignEc, OpensslBothWays) {
  const EcCase& c = GetParam();
  // Scratch names carry the curve, so no two cases share a key, data or signature file.
  const std::string base = zdtest::scratchDir() + "/" + c.curve;
  zdtest::openssl(std::string("ecparam -name ") + c.curve + " -genkey -noout -out " + base + ".pem");
  zdtest::openssl("ec -in " + base + ".pem -pubout -out " + base + ".pub");
  const std::string text = zdtest::openssl("ec -in " + base + ".pem -text -noout");
  const std::string ctext = zdtest::openssl("ec -in " + base + ".pem -text -noout -conv_form compressed");
  Bytes d = block(text, "priv:");
  Bytes q = block(text, "pub:");
  Bytes qc = block(ctext, "pub:");
  // The private blob is a DER OCTET STRING around the scalar; the public one is a BIT STRING whose
  // first content octet, 0, says no bits are unused.
  Bytes priv = zdtest::tlv(0x04, d);
  Bytes pub = zdtest::tlv(0x03, zdtest::cat({Bytes{0}, q}));
  Bytes pubc = zdtest::tlv(0x03, zdtest::cat({Bytes{0}, qc}));

  Bytes data(1500);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + c.algId);
  const std::string dataPath = zdtest::scratchFile(std::string(c.curve) + ".data", data);

  QKSign s;
  BinStr sig;
  // ECDSA signatures normally differ from run to run with the nonce, so they are verified here,
  // not compared octet by octet.
  ASSERT_EQ(s.SignData(c.algId, bin(priv), bin(data), sig), 0) << s.getErrorMsg().c_str();
  const std::string ours = zdtest::scratchFile(std::string(c.curve) + ".sig", bytesOf(sig));
  EXPECT_NE(zdtest::openssl(std::string("dgst -") + c.digest + " -verify " + base + ".pub -signature " + ours + " " +
                            dataPath)
                .find("Verified OK"),
            std::string::npos);
  EXPECT_EQ(s.VerifyData(c.algId, bin(pub), bin(data), sig), 0) << s.getErrorMsg().c_str();
  EXPECT_EQ(s.VerifyData(c.algId, bin(pubc), bin(data), sig), 0) << s.getErrorMsg().c_str();

  const std::string theirs = base + ".osig";
  zdtest::openssl(std::string("dgst -") + c.digest + " -sign " + base + ".pem -out " + theirs + " " + dataPath);
  Bytes osig = zdtest::readFile(theirs);
  EXPECT_EQ(s.VerifyData(c.algId, bin(pub), bin(data), bin(osig)), 0) << s.getErrorMsg().c_str();

  // staged, in chunks
  QKSign st;
  ASSERT_EQ(st.SignData_Init(c.algId, bin(priv)), 0) << st.getErrorMsg().c_str();
  // 1500 octets make exactly three chunks; a size that isn't a multiple of 500 would make the last
  // one read past the end.
  for (size_t off = 0; off < data.size(); off += 500) ASSERT_EQ(st.SignData_Update(BinStr(data.data() + off, 500)), 0);
  BinStr staged;
  ASSERT_EQ(st.SignData_Final(staged), 0) << st.getErrorMsg().c_str();
  ASSERT_EQ(st.VerifyData_Init(c.algId, bin(pub)), 0);
  ASSERT_EQ(st.VerifyData_Update(bin(data)), 0);
  EXPECT_EQ(st.VerifyData_Final(staged), 0) << st.getErrorMsg().c_str();

  // a changed signature octet, a changed message, a malformed signature
  Bytes bad = osig;
  // The last octet belongs to the integer s, so the DER stays well formed and the refusal is a
  // failed verification (3116), not a malformed signature (3115).
  bad[bad.size() - 1] ^= 1;
  EXPECT_EQ(s.VerifyData(c.algId, bin(pub), bin(data), bin(bad)), 15);
  EXPECT_NE(std::string(s.getErrorMsg().c_str()).find("(3116)"), std::string::npos);
  Bytes data2 = data;
  data2[0] ^= 1;
  EXPECT_EQ(s.VerifyData(c.algId, bin(pub), bin(data2), bin(osig)), 15);
  // The outer DER length now claims one octet more than is present.
  Bytes trunc(osig.begin(), osig.end() - 1);
  EXPECT_EQ(s.VerifyData(c.algId, bin(pub), bin(data), bin(trunc)), 15);
  EXPECT_NE(std::string(s.getErrorMsg().c_str()).find("(3115)"), std::string::npos) << s.getErrorMsg().c_str();
  // a public key off the curve, a truncated key blob
  Bytes off = pub;
  // This alters y while x stays, so the point no longer satisfies the curve equation.
  off.back() ^= 1;
  EXPECT_EQ(s.VerifyData(c.algId, bin(off), bin(data), bin(osig)), 15);
  Bytes shortKey(pub.begin(), pub.end() - 1);
  EXPECT_EQ(s.VerifyData(c.algId, bin(shortKey), bin(data), bin(osig)), 15);
  EXPECT_NE(std::string(s.getErrorMsg().c_str()).find("(1107)"), std::string::npos) << s.getErrorMsg().c_str();
}

// The curve names are purely alphanumeric and distinct, as gtest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(Ecdsa, QKSignEc, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.curve); });

}  // namespace
