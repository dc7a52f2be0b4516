// Known-answer vectors, one parameterised test over the vector files.  Each
// runner feeds its file's records through the cipher functions both ways,
// and where a record spans several blocks also in two calls that carry the
// chaining value through the caller's IV.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/cipher/cipher_table.h"
#include "engine/cipher/aria.h"
#include "engine/cipher/des.h"
#include "engine/cipher/des_mac.h"
#include "engine/cipher/modes.h"
#include "engine/cipher/rc2.h"
#include "engine/cipher/rc4.h"
#include "engine/cipher/seed.h"

using namespace cipher_test;
using zdtest::hex;
using zdtest::toHex;

namespace {

const std::string kNist = zdtest::cryptoVectorsDir() + "/ciphers/";
const std::string kOurs = zdtest::vectorsDir() + "/cipher/";

// A mode function curried over its key schedule: (out, in, len, iv) -> result.
using Crypt = std::function<int(uint8_t*, const uint8_t*, size_t, uint8_t*)>;

// Runs fn over in, once whole and once as first block + rest, and checks both
// against want.  step is the unit a split must respect (block or feedback).
void checkCrypt(const Crypt& fn, const Bytes& in, const Bytes& iv, const Bytes& want, size_t step,
                const std::string& what) {
  // The 0xee fill makes a byte that fn failed to write show up as a mismatch, unless 0xee was
  // expected there. v is a copy because fn updates the IV in place.
  Bytes out(in.size() + 16, 0xee), v = iv;
  // Widens an 8-byte or absent IV to 16 bytes with zeros, so fn gets a real buffer in ECB too.
  v.resize(16);
  // A failed ASSERT leaves checkCrypt alone; the calling runner still goes on to its next record.
  ASSERT_EQ(fn(out.data(), in.data(), in.size(), v.data()), 1) << what;
  EXPECT_EQ(toHex(out.data(), in.size()), toHex(want)) << what;
  // Input of one step or less has no second part to run. Records without an IV, as in ECB, have no
  // chaining value to carry, so they are skipped as well.
  if (in.size() > step && !iv.empty()) {
    Bytes split(in.size() + 16, 0xee), w = iv;
    w.resize(16);
    // w is deliberately not reset between the two calls: the second must continue from the
    // chaining value the first left there. With 24 bytes and step 8 the calls cover 8 and 16
    // bytes.
    fn(split.data(), in.data(), step, w.data());
    fn(split.data() + step, in.data() + step, in.size() - step, w.data());
    EXPECT_EQ(toHex(split.data(), in.size()), toHex(want)) << what << " (two calls)";
    // Catches a function whose data is right but whose stored IV would break the next call.
    EXPECT_EQ(toHex(w), toHex(v)) << what << " (IV after two calls)";
  }
}

// Triple DES has no OFB function of its own; the NIST OFB files still prove
// the shared OFB code over the triple-DES block.
struct Des3Block {
  using Schedule = zd::Des3KeySchedule;
  static constexpr size_t kBlock = 8;
  // The bytes pass through a local word array because in and out need not be aligned for uint32_t.
  // It also lets in and out be the same buffer.
  static void run(const Schedule* ks, const uint8_t* in, uint8_t* out) {
    uint32_t w[2];
    std::memcpy(w, in, 8);
    zd::DES3_EncryptBlock(ks, w);
    std::memcpy(out, w, 8);
  }
  static void encrypt(const Schedule* ks, const uint8_t* in, uint8_t* out) { run(ks, in, out); }
  // OFB needs the forward cipher in both directions, so decrypt encrypts as well. That makes this
  // type unfit for ECB or CBC.
  static void decrypt(const Schedule* ks, const uint8_t* in, uint8_t* out) { run(ks, in, out); }
};

// NIST TDES response files: the known-answer tables (KEYs, single DES) and
// the multi-block message files (KEY1..KEY3, two- and three-key triple DES).
void runNistTdes(const std::string& path) {
  std::string file = path.substr(path.rfind('/') + 1);
  // rfind with position 0 is a starts-with test, so TCBCMMT2.rsp selects CBC. Any unmatched name
  // falls through to OFB, which is why vectorFiles filters the names first.
  Mode mode = file.rfind("TECB", 0) == 0 ? Mode::Ecb : file.rfind("TCBC", 0) == 0 ? Mode::Cbc
            : file.rfind("TCFB64", 0) == 0 ? Mode::Cfb : Mode::Ofb;
  auto recs = readRecords(path);
  // Without this a file that parses to no records would pass with nothing checked.
  ASSERT_FALSE(recs.empty());
  for (const auto& r : recs) {
    // Each record is run in the direction its section names; any section but ENCRYPT counts as
    // decryption. A missing field makes at() throw.
    bool enc = r.at("@section") == "ENCRYPT";
    Bytes pt = hex(r.at("PLAINTEXT")), ct = hex(r.at("CIPHERTEXT"));
    Bytes iv = r.count("IV") ? hex(r.at("IV")) : Bytes();
    std::string what = file + " COUNT " + r.at("COUNT") + (enc ? " enc" : " dec");
    Crypt fn;
    // fn captures these pointers by value, so the schedules may be filled before fn is assigned
    // and stay alive with it. One of the two is used per record.
    auto ds = std::make_shared<zd::DesKeySchedule>();
    auto ts = std::make_shared<zd::Des3KeySchedule>();
    // KEYs gives one value for all three keys, which reduces triple DES to single DES, so the DES
    // functions can be checked here. DES_SetKey would return -2 for a weak key, hence the
    // unchecked schedule call.
    if (r.count("KEYs")) {
      zd::DES_ScheduleKey(ds.get(), hex(r.at("KEYs")).data());  // the tables use the weak key 01..01
      fn = [=](uint8_t* o, const uint8_t* i, size_t n, uint8_t* v) {
        switch (mode) {
          case Mode::Ecb: return (enc ? zd::DES_EncryptECB : zd::DES_DecryptECB)(ds.get(), o, i, n);
          case Mode::Cbc: return (enc ? zd::DES_EncryptCBC : zd::DES_DecryptCBC)(ds.get(), o, i, n, v);
          case Mode::Cfb: return (enc ? zd::DES_EncryptCFB64 : zd::DES_DecryptCFB64)(ds.get(), o, i, n, v, 8);
          case Mode::Ofb: return zd::DES_CryptOFB(ds.get(), o, i, n, v, 8);
        }
        return 0;
      };
    } else {
      // Three keys of 16 hex digits join into the 24 bytes DES3_SetKey reads, in the order K1, K2,
      // K3.
      Bytes key = hex(r.at("KEY1") + r.at("KEY2") + r.at("KEY3"));
      ASSERT_EQ(zd::DES3_SetKey(ts.get(), key.data()), 1) << what;
      fn = [=](uint8_t* o, const uint8_t* i, size_t n, uint8_t* v) {
        switch (mode) {
          case Mode::Ecb: return (enc ? zd::DES3_EncryptECB : zd::DES3_DecryptECB)(ts.get(), o, i, n);
          case Mode::Cbc: return (enc ? zd::DES3_EncryptCBC : zd::DES3_DecryptCBC)(ts.get(), o, i, n, v);
          case Mode::Cfb: return (enc ? zd::DES3_EncryptCFB64 : zd::DES3_DecryptCFB64)(ts.get(), o, i, n, v, 8);
          // The shared template is called directly with Des3Block; the 8 is feedback of a whole
          // block, as in the CFB case above.
          case Mode::Ofb: return zd::modes::feedback<Des3Block, zd::modes::Feedback::Ofb>(ts.get(), o, i, n, v, 8);
        }
        return 0;
      };
    }
    checkCrypt(fn, enc ? pt : ct, iv, enc ? ct : pt, 8, what);
  }
}

void runDesFips81(const std::string& path) {
  for (const auto& r : readRecords(path)) {
    zd::DesKeySchedule ks;
    ASSERT_EQ(zd::DES_SetKey(&ks, hex(r.at("KEY")).data()), 1);
    Bytes pt = hex(r.at("PLAINTEXT")), ct = hex(r.at("CIPHERTEXT"));
    Bytes iv = r.count("IV") ? hex(r.at("IV")) : Bytes();
    const std::string& m = r.at("MODE");
    // Without a FEEDBACK field the feedback is the whole 8-byte block.
    int n = r.count("FEEDBACK") ? std::stoi(r.at("FEEDBACK")) : 8;
    for (bool enc : {true, false}) {
      // Capturing by reference is enough, since fn is called before ks, m and n go out of scope.
      Crypt fn = [&](uint8_t* o, const uint8_t* i, size_t len, uint8_t* v) {
        if (m == "ECB") return (enc ? zd::DES_EncryptECB : zd::DES_DecryptECB)(&ks, o, i, len);
        if (m == "CBC") return (enc ? zd::DES_EncryptCBC : zd::DES_DecryptCBC)(&ks, o, i, len, v);
        if (m == "CFB") return (enc ? zd::DES_EncryptCFB64 : zd::DES_DecryptCFB64)(&ks, o, i, len, v, n);
        return zd::DES_CryptOFB(&ks, o, i, len, v, n);
      };
      // Unlike the NIST runner, each record is checked both ways. The split stays at 8 bytes
      // whatever n is, so with n of 1 the first call spans eight feedback units.
      checkCrypt(fn, enc ? pt : ct, iv, enc ? ct : pt, 8, m + (enc ? " enc" : " dec"));
    }
  }
}

void runRc2(const std::string& path) {
  for (const auto& r : readRecords(path)) {
    Bytes key = hex(r.at("KEY")), pt = hex(r.at("PLAINTEXT"));
    zd::Rc2KeySchedule ks;
    // The effective bits come from the file, apart from the key length, because RC2 can reduce a
    // long key to fewer bits.
    ASSERT_EQ(zd::RC2_SetKey(&ks, key.data(), key.size(), std::stoi(r.at("EFFBITS"))), 1);
    uint32_t b[2];
    std::memcpy(b, pt.data(), 8);
    zd::RC2_EncryptBlock(&ks, b);
    // Compared as text, so CIPHERTEXT in the file must be written the way toHex prints it, in
    // lower case.
    EXPECT_EQ(toHex(reinterpret_cast<uint8_t*>(b), 8), r.at("CIPHERTEXT")) << r.at("KEY");
    // b still holds the ciphertext, so decrypting it in place must bring the plaintext back.
    zd::RC2_DecryptBlock(&ks, b);
    EXPECT_EQ(toHex(reinterpret_cast<uint8_t*>(b), 8), toHex(pt));
  }
}

// RC4 files give keystream at an OFFSET; the bytes before it are run in
// uneven pieces so that the state carried between calls is proven too.
void runRc4(const std::string& path) {
  for (const auto& r : readRecords(path)) {
    Bytes key = hex(r.at("KEY")), pt = hex(r.at("PLAINTEXT")), want = hex(r.at("CIPHERTEXT"));
    zd::Rc4State st;
    ASSERT_EQ(zd::RC4_SetKey(&st, key.data(), key.size()), 1);
    size_t skip = std::stoul(r.at("OFFSET"));
    Bytes junk(skip);
    // Pieces grow as 1, 4, 13, 40. For an offset of 16 the calls take 1, 4 and 11 bytes: min cuts
    // the 13 to what is left, done then steps to 18 and the loop ends. An offset of 0 makes no
    // call.
    for (size_t done = 0, piece = 1; done < skip; done += piece, piece = piece * 3 + 1)
      zd::RC4_Crypt(&st, junk.data() + done, junk.data() + done, std::min(piece, skip - done));
    Bytes out(pt.size());
    // Uses the same st, so the output starts at keystream byte skip. A reset here would test
    // offset 0 instead.
    zd::RC4_Crypt(&st, out.data(), pt.data(), pt.size());
    EXPECT_EQ(toHex(out), toHex(want)) << r.at("KEY") << " @" << skip;
  }
}

// SEED: the RFC 4269 blocks (ECB), RFC 4196 (CBC) and the CFB file, whose
// 128-bit feedback is the CFB function with feedbackBytes 16.
void runSeed(const std::string& path) {
  // The RFC number in the path picks the mode, and any other name means CFB. A new SEED file must
  // fit this rule.
  Mode mode = path.find("4269") != std::string::npos ? Mode::Ecb
            : path.find("4196") != std::string::npos ? Mode::Cbc : Mode::Cfb;
  for (const auto& r : readRecords(path)) {
    zd::SeedRoundKeys rk;
    zd::SEED_KeySchedule(&rk, hex(r.at("KEY")).data());
    Bytes pt = hex(r.at("PLAINTEXT")), ct = hex(r.at("CIPHERTEXT"));
    Bytes iv = r.count("IV") ? hex(r.at("IV")) : Bytes();
    for (bool enc : {true, false}) {
      Crypt fn = [&](uint8_t* o, const uint8_t* i, size_t n, uint8_t* v) {
        if (mode == Mode::Ecb) return (enc ? zd::SEED_EncryptECB : zd::SEED_DecryptECB)(&rk, o, i, n);
        if (mode == Mode::Cbc) return (enc ? zd::SEED_EncryptCBC : zd::SEED_DecryptCBC)(&rk, o, i, n, v);
        return (enc ? zd::SEED_EncryptCFB64 : zd::SEED_DecryptCFB64)(&rk, o, i, n, v, 16);
      };
      // 16 is both the SEED block and the feedback size used here, so one split point suits all
      // three modes.
      checkCrypt(fn, enc ? pt : ct, iv, enc ? ct : pt, 16, r.at("KEY"));
    }
  }
}

void runAriaRfc(const std::string& path) {
  for (const auto& r : readRecords(path)) {
    Bytes key = hex(r.at("KEY")), pt = hex(r.at("PLAINTEXT")), ct = hex(r.at("CIPHERTEXT"));
    zd::AriaKeySchedule ks;
    // The expected round count is (bits + 256) / 32: 128 gives 384 / 32 = 12, 192 gives 14 and 256
    // gives 16.
    EXPECT_EQ(zd::ARIA_KeySetup(&ks, key.data(), static_cast<int>(8 * key.size())),
              static_cast<int>(8 * key.size() + 256) / 32);
    uint8_t out[16];
    // The block functions take the input first and the output second, the reverse of the mode
    // functions.
    zd::ARIA_EncryptBlock(&ks, pt.data(), out);
    EXPECT_EQ(toHex(out, 16), toHex(ct));
    // Input and output are the same buffer, so decryption in place is checked too.
    zd::ARIA_DecryptBlock(&ks, out, out);
    EXPECT_EQ(toHex(out, 16), toHex(pt));
  }
}

// Wycheproof ARIA-CBC with PKCS#5 padding: the padding is added and checked
// here, around the cipher's unpadded CBC.
void runAriaWycheproof(const std::string& path) {
  auto j = zdtest::Json::parseFile(path);
  int valid = 0;
  for (const auto& g : j["testGroups"].arr)
    for (const auto& t : g["tests"].arr) {
      Bytes key = hex(t["key"].s()), iv = hex(t["iv"].s()), msg = hex(t["msg"].s()), ct = hex(t["ct"].s());
      std::string what = "tcId " + std::to_string(t["tcId"].i());
      zd::AriaKeySchedule ks;
      ASSERT_GT(zd::ARIA_KeySetup(&ks, key.data(), static_cast<int>(8 * key.size())), 0) << what;
      // v is a scratch copy because the CBC call updates its IV; iv itself is needed again for the
      // encryption below.
      Bytes out(ct.size() + 16), v = iv;
      int rc = zd::ARIA_DecryptCBC(&ks, out.data(), ct.data(), ct.size(), v.data());
      bool padOk = false;
      // Any result but 1 counts as a rejected ciphertext. The empty check keeps ct.size() - 1 from
      // wrapping round.
      if (rc == 1 && !ct.empty()) {
        uint8_t p = out[ct.size() - 1];
        // The range is checked before p is used as a count, since a stray byte could be as high as
        // 255 and send the loop below before the start of out.
        padOk = p >= 1 && p <= 16;
        // All p last bytes must equal p: an ending of 03 03 03 passes with p = 3, while 02 03 03
        // fails at the third byte from the end.
        for (size_t k = 0; padOk && k < p; ++k) padOk = out[ct.size() - 1 - k] == p;
        // Removes the spare 16 bytes as well as the padding: a 16-byte ciphertext with p = 3
        // leaves 13.
        if (padOk) out.resize(ct.size() - p);
      }
      if (t["result"].s() == "valid") {
        ++valid;
        ASSERT_TRUE(padOk) << what;
        EXPECT_EQ(toHex(out), toHex(msg)) << what;
        Bytes padded = msg;
        // Padding is never empty: 13 bytes get three bytes of 03, and a 16-byte message gets a
        // whole block of 16s.
        padded.insert(padded.end(), 16 - msg.size() % 16, static_cast<uint8_t>(16 - msg.size() % 16));
        Bytes enc(padded.size());
        // Restores the starting IV, which the decryption overwrote.
        v = iv;
        zd::ARIA_EncryptCBC(&ks, enc.data(), padded.data(), padded.size(), v.data());
        EXPECT_EQ(toHex(enc), toHex(ct)) << what;
      } else {
        // Cases not marked valid must be turned away, either by the cipher's return code or by the
        // padding check.
        EXPECT_FALSE(padOk) << what;
      }
    }
  // Guards against a file, or a change in its result labels, that leaves no valid case to compare.
  EXPECT_GT(valid, 0);
}

void runDesMac(const std::string& path) {
  for (const auto& r : readRecords(path)) {
    Bytes data = hex(r.at("DATA"));
    zd::DesMacContext ctx;
    ASSERT_EQ(zd::DESMAC_Init(&ctx, hex(r.at("KEY")).data()), 1);
    // All data goes in with one Update; splitting it is the subject of the SplitsGiveOneMac test.
    zd::DESMAC_Update(&ctx, data.data(), data.size());
    uint8_t mac[8];
    zd::DESMAC_Final(&ctx, mac);
    EXPECT_EQ(toHex(mac, 8), r.at("MAC"));
  }
}

struct VectorFile {
  std::string path;
  void (*run)(const std::string&);
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// VectorFile. Without it a failure would print the struct as raw bytes.
void PrintTo(const VectorFile& v, std::ostream* os) { *os << v.path; }

std::vector<VectorFile> vectorFiles() {
  std::vector<VectorFile> v = {
      {kOurs + "des_fips81.txt", runDesFips81},
      {kOurs + "rc2_rfc2268.txt", runRc2},
      {kOurs + "aria_rfc5794.txt", runAriaRfc},
      {kOurs + "desmac_fips113.txt", runDesMac},
      {zdtest::vectorsDir() + "/wycheproof/aria_cbc_pkcs5_test.json", runAriaWycheproof},
      {kNist + "SEED/rfc-4269.txt", runSeed},
      {kNist + "SEED/rfc-4196.txt", runSeed},
      {kNist + "SEED/seed-cfb.txt", runSeed},
      {kNist + "ARC4/arc4.txt", runRc4},
  };
  // One file per key length in bits, all handled by the same runner because the key size comes
  // from the KEY field.
  for (const char* bits : {"40", "56", "64", "80", "128", "192", "256"})
    v.push_back({kNist + "ARC4/rfc-6229-" + std::string(bits) + ".txt", runRc4});
  // Every ECB, CBC, CFB-64 and OFB file; the "I" (interleaved) and "P"
  // (pipelined) variants are other modes.
  for (const char* dir : {"ECB", "CBC", "CFB", "OFB"})
    for (const auto& f : zdtest::listFiles(kNist + "3DES/" + dir, ".rsp")) {
      std::string name = f.substr(f.rfind('/') + 1);
      bool ours = name.rfind("TECB", 0) == 0 || (name.rfind("TCBC", 0) == 0 && name[4] != 'I') ||
                  name.rfind("TCFB64", 0) == 0 || (name.rfind("TOFB", 0) == 0 && name[4] != 'I');
      if (ours) v.push_back({f, runNistTdes});
    }
  return v;
}

class KnownAnswer : public ::testing::TestWithParam<VectorFile> {};

// Each file is a test of its own, so an exception or a failed ASSERT in one does not stop the
// others.
TEST_P(KnownAnswer, File) {
  ASSERT_TRUE(zdtest::fileExists(GetParam().path)) << GetParam().path;
  GetParam().run(GetParam().path);
}

// "3DES/ECB/TECBMMT2.rsp" -> "ECB_TECBMMT2_rsp".
std::string fileTestName(const ::testing::TestParamInfo<VectorFile>& info) {
  const std::string& p = info.param.path;
  // Searching back from s - 1 finds the slash before the directory name. Keeping that directory
  // tells apart files of the same name in different directories, as googletest needs unique names.
  size_t s = p.rfind('/'), d = p.rfind('/', s - 1);
  std::string n;
  // Test names may hold just letters, digits and underscores. The cast matters because isalnum is
  // undefined for negative char values.
  for (char c : p.substr(d + 1)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
}

// The generated names can be used in a filter, as in Ciphers/KnownAnswer.File/ECB_TECBMMT2_rsp.
INSTANTIATE_TEST_SUITE_P(Ciphers, KnownAnswer, ::testing::ValuesIn(vectorFiles()), fileTestName);

}  // namespace
