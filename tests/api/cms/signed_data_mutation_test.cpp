// Every octet of a small SignedData made by `openssl cms -sign` (an EC
// signer, the certificate carried, signed attributes) changed in three ways
// (the constructed bit, the class bit 0x80, plus one): TAVO_CMS_ProcessSignedData
// accepts no message `openssl cms -verify -noverify` refuses, and refuses
// one it accepts only where the structure or a rule of ours refuses it on
// purpose (each such place is named below).  openssl's verdicts are
// recorded beside the message (tests/vectors/cms/make_mutation_verdicts.sh
// makes both).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/api_ctx.h"
#include "common/testutil.h"

namespace {

using zdtest::Bytes;

struct Buffer {
  TAVO_BINSTR b{};
  explicit Buffer(const Bytes& d = Bytes()) {
    if (!d.empty()) {
      EXPECT_EQ(TAVO_BINSTR_SetData(d.data(), static_cast<int>(d.size()), &b), 0);
    }
  }
  ~Buffer() { TAVO_BINSTR_Delete(&b); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
};

const Bytes kIdData = zdtest::hex("2a 86 48 86 f7 0d 01 07 01");

// Why we refuse a change openssl takes, or null when nothing does.
const char* ourReason(const Bytes& der, const std::vector<zdtest::DerTlv>& all, size_t at, uint8_t to) {
  // The deepest value whose identifier is at `at`, or whose contents hold it.
  const zdtest::DerTlv* t = nullptr;
  for (const zdtest::DerTlv& v : all) {
    if (v.at == at || (v.at + v.header <= at && at < v.at + v.header + v.length)) t = &v;
  }
  if (!t) return nullptr;
  if (t->at == at) {
    if ((t->id == 0x30 || t->id == 0x31) && to == (t->id ^ 0x20)) return "a primitive SEQUENCE or SET";
    if (t->id == 0xA0 && to == 0x80) return "a SET OF under a primitive tag";
    if (t->id == 0x17 && to == 0x18) return "UTCTime digits read as a GeneralizedTime are no time";
    if (t->id == 0x0C && to == 0x0D) return "universal tag 13 is no type of a name";
    return nullptr;
  }
  if (at < t->at + t->header) return nullptr;
  const Bytes contents(der.begin() + static_cast<long>(t->at + t->header),
                       der.begin() + static_cast<long>(t->at + t->header + t->length));
  // The content type the signed attributes name is the encapsulated one
  // (RFC 5652 11.1).
  if (t->id == 0x06 && contents == kIdData && t->depth == 4) return "eContentType differs from the signed content type";
  // A SignedData's version is 1, 3, 4 or 5 (RFC 5652 5.1); openssl reads
  // any.
  if (t->id == 0x02 && t->depth == 3) return "no version of a SignedData";
  // The SignerInfo's signature algorithm, the last ecdsa-with-SHA256 of the
  // message, names the signer's key and the digest; openssl takes the key
  // alone.
  const Bytes ecdsaSha256 = zdtest::hex("06 08 2a 86 48 ce 3d 04 03 02");
  auto last = std::find_end(der.begin(), der.end(), ecdsaSha256.begin(), ecdsaSha256.end());
  if (t->id == 0x06 && last != der.end() && t->at == static_cast<size_t>(last - der.begin())) {
    return "a signature algorithm that does not fit the signer's key and digest";
  }
  if (t->id == 0x17 || t->id == 0x18) return "a time whose digits are no time";
  if (t->id == 0x0C) return "issuer names are matched by value, not case-folded";
  if (t->id == 0x03 && at == t->at + t->header) return "a key's BIT STRING has no unused bits";
  return nullptr;
}

int process(Ctx& c, const Bytes& msg) {
  Buffer m(msg), content, signer;
  return TAVO_CMS_ProcessSignedData(c.p, &m.b, &content.b, &signer.b, nullptr);
}

TEST(SignedDataMutations, VerdictsAreOpensslsOnEveryOctet) {
  const std::string dir = zdtest::vectorsDir() + "/cms";
  const Bytes der = zdtest::readFile(dir + "/signed_ec.der");
  std::ifstream verdicts(dir + "/mutation_verdicts.txt");
  Ctx c;
  ASSERT_EQ(process(c, der), 0) << c.err();
  const std::vector<zdtest::DerTlv> all = zdtest::derWalk(der);
  std::string line;
  size_t lines = 0;
  int differ = 0, stricter = 0;
  while (std::getline(verdicts, line)) {
    std::istringstream in(line);
    size_t at = 0;
    std::string accepted;
    in >> at >> accepted;
    ASSERT_LT(at, der.size());
    ASSERT_EQ(accepted.size(), 3u);
    const uint8_t changes[3] = {static_cast<uint8_t>(der[at] ^ 0x20), static_cast<uint8_t>(der[at] ^ 0x80),
                                static_cast<uint8_t>(der[at] + 1)};
    for (int k = 0; k < 3; ++k) {
      Bytes bad = der;
      bad[at] = changes[k];
      const bool ours = process(c, bad) == 0;
      const bool theirs = accepted[static_cast<size_t>(k)] == '1';
      if (ours == theirs) continue;
      if (theirs && ourReason(der, all, at, changes[k])) {
        ++stricter;
        continue;
      }
      ++differ;
      ADD_FAILURE() << "octet " << at << " changed to " << zdtest::toHex(&changes[k], 1) << ": openssl "
                    << (ours ? "refuses" : "accepts") << ", we do not";
    }
    ++lines;
  }
  EXPECT_EQ(lines, der.size());
  EXPECT_EQ(differ, 0);
  EXPECT_GT(stricter, 0);
}

// A SignedData under the [0] of a ContentInfo's content field, without the
// ContentInfo: no message.
TEST(SignedDataMutations, ContentFieldAloneIsNoMessage) {
  const Bytes der = zdtest::readFile(zdtest::vectorsDir() + "/cms/signed_ec.der");
  // ContentInfo: 30 L, the OID (11 octets), A0 L SignedData.
  size_t at = (der[1] & 0x80) ? 2 + (der[1] & 0x7f) : 2;
  at += 11;
  ASSERT_EQ(der[at], 0xA0);
  const Bytes contentField(der.begin() + static_cast<long>(at), der.end());
  const size_t inner = at + ((der[at + 1] & 0x80) ? 2 + (der[at + 1] & 0x7f) : 2);
  const Bytes signedData(der.begin() + static_cast<long>(inner), der.end());
  Ctx c;
  EXPECT_NE(process(c, contentField), 0);
  EXPECT_NE(process(c, zdtest::tlv(0xA0, signedData)), 0);
}

}  // namespace
