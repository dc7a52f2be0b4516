// QKEncrypt: every engine cipher, mode and padding against `openssl enc`,
// staged against one-shot over many chunk sizes, NES and NEAT round trips,
// and the provider's codes.
#include <gtest/gtest.h>

#include "common/binstr.h"
#include "common/testutil.h"
#include "src/QKCrypto/QKEncrypt.h"

using zdtest::Bytes;
using zdtest::bin;
using zdtest::bytesOf;

namespace {


// Enciphers repeatable byte patterns through QKEncrypt and checks the result against openssl,
// against a second QKEncrypt path, or by deciphering it again. The cipher table and its mode
// filter drive both the comparison with openssl and the empty-ciphertext test, so a row added
// there widens both. Padding is rebuilt here by hand and openssl runs without its own, which lets
// paddings openssl lacks be compared too. Staged use goes Init, then Update as often as needed,
// then Final; the outputs must be joined in call order, since Update may hold data back. Failing
// calls are judged by return code and by a fragment of the error trail.
Bytes pattern(size_t n, int seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + seed);
  return b;
}

// One row per cipher number, with key and block sizes in octets. The names array is indexed by
// mode - 3, so CBC, mode 4, reads names[1]; an empty name skips the openssl comparison but not the
// round trip.
struct Cipher {
  int algId;
  int keyLen, block;
  // openssl names by API mode 3 (ECB), 4 (CBC), 5 (CFB-64), 6 (OFB); "" = no oracle
  const char* names[4];
};

// Every engine cipher that QKEncrypt offers.  SEED's CFB runs with 64-bit
// feedback, which `openssl enc` does not offer, and RC2 with a 256-bit key
// has no openssl name: those are checked by round trip only.
const Cipher kCiphers[] = {
    {14, 8, 8, {"des-ecb", "des-cbc", "des-cfb", "des-ofb"}},
    {15, 16, 8, {"des-ede", "des-ede-cbc", "des-ede-cfb", ""}},
    {16, 24, 8, {"des-ede3", "des-ede3-cbc", "des-ede3-cfb", ""}},
    {17, 16, 16, {"seed-ecb", "seed-cbc", "", ""}},
    {20, 16, 16, {"aria-128-ecb", "aria-128-cbc", "", ""}},
    {23, 5, 8, {"", "rc2-40-cbc", "", ""}},
    {24, 8, 8, {"", "rc2-64-cbc", "", ""}},
    {25, 16, 8, {"rc2-ecb", "rc2-cbc", "rc2-cfb", ""}},
    {27, 32, 8, {"", "", "", ""}},
};

// Over the nine table rows this leaves 9 ECB, 9 CBC, 8 CFB and 1 OFB pairs, 27 in all. The
// empty-ciphertext test counts on that number, so a change here or in the table must be carried
// there.
bool offers(const Cipher& c, int mode) {
  if (mode == 6) return c.algId == 14;                       // OFB: DES only
  if (mode == 5) return c.algId != 20;                       // no CFB for ARIA
  return true;
}

// The bytes the engine enciphers for an API padding.
Bytes padded(Bytes d, int padding, int block) {
  // The pad length runs from 1 to block, never 0: data that already fills its blocks gains a whole
  // block more. For 37 octets and a block of 8, 37 % 8 is 5 and n is 3, so type 1 adds 00 00 00,
  // type 2 adds 03 03 03, and types 3 and 4 add 02 02 02. Type 0 falls to the default and adds
  // nothing.
  const int n = block - static_cast<int>(d.size()) % block;
  switch (padding) {
    case 1: d.insert(d.end(), n, 0); break;
    case 2: d.insert(d.end(), n, static_cast<uint8_t>(n)); break;
    case 3:
    case 4: d.insert(d.end(), n, static_cast<uint8_t>(n - 1)); break;
    default: break;
  }
  return d;
}

// The input must already be padded to whole blocks for ECB and CBC, because -nopad makes openssl
// refuse a partial one. The running number gives each call its own pair of files, so one call
// cannot read the output of another. The legacy provider is loaded because OpenSSL 3 keeps single
// DES, RC2, RC4 and SEED there.
Bytes opensslEnc(const std::string& name, const Bytes& key, const Bytes& iv, const Bytes& in, bool withIv) {
  static int seq = 0;
  const std::string base = zdtest::scratchDir() + "/enc" + std::to_string(seq++);
  zdtest::writeFile(base + ".in", in);
  zdtest::openssl("enc -" + name + " -e -nopad -K " + zdtest::toHex(key) + (withIv ? " -iv " + zdtest::toHex(iv) : "") +
                  " -in " + base + ".in -out " + base + ".out -provider legacy -provider default");
  return zdtest::readFile(base + ".out");
}

TEST(QKEncryptOpenssl, EveryCipherModeAndPadding) {
  // Counts the comparisons with openssl that really ran. Rows without a name pass on the round
  // trip alone, so without this count a table that lost its names would still pass. The present
  // table gives 12 for ECB, 40 for CBC, 8 for CFB and 2 for OFB, 62 in all.
  int oracles = 0;
  for (const Cipher& c : kCiphers) {
    const Bytes key = pattern(c.keyLen, c.algId), iv = pattern(c.block, 7);
    for (int mode = 3; mode <= 6; ++mode) {
      if (!offers(c, mode)) continue;
      for (int padding = 0; padding <= 4; ++padding) {
        if (mode != 4 && padding != 0 && padding != 2) continue;  // all paddings under CBC
        // Without padding the length must suit both block sizes: 48 is six blocks of 8 or three of
        // 16. With padding, 37 leaves a partial block under either size.
        const Bytes data = pattern(padding == 0 ? 48 : 37, padding);
        QKEncrypt q;
        BinStr ct, pt;
        ASSERT_EQ(q.EncryptData(c.algId, mode, bin(key), bin(iv), bin(data), ct, padding), 0)
            << c.algId << "/" << mode << "/" << padding << " " << q.getErrorMsg().c_str();
        const std::string name = c.names[mode - 3];
        if (!name.empty()) {
          // ECB takes no IV, so none is given to openssl in mode 3, although QKEncrypt is handed
          // one in every mode.
          EXPECT_EQ(bytesOf(ct), opensslEnc(name, key, iv, padded(data, padding, c.block), mode != 3))
              << name << " padding " << padding;
          ++oracles;
        }
        ASSERT_EQ(q.DecryptData(c.algId, mode, bin(key), bin(iv), ct, pt, padding), 0) << q.getErrorMsg().c_str();
        // Zero padding stays in the plaintext.
        EXPECT_EQ(bytesOf(pt), padding == 1 ? padded(data, 1, c.block) : data) << c.algId << "/" << mode;
      }
    }
  }
  EXPECT_GT(oracles, 30);
}

TEST(QKEncryptOpenssl, Rc4IgnoresPadding) {
  const Bytes key = pattern(16, 3), data = pattern(1000, 5);
  QKEncrypt q;
  BinStr ct, pt;
  // Padding 9 is outside the known types 0 to 4, so success shows that the padding argument is not
  // checked for RC4. The same number must be accepted on the way back.
  ASSERT_EQ(q.EncryptData(28, 3, bin(key), BinStr(), bin(data), ct, 9), 0) << q.getErrorMsg().c_str();
  EXPECT_EQ(bytesOf(ct), opensslEnc("rc4", key, {}, data, false));
  ASSERT_EQ(q.DecryptData(28, 3, bin(key), BinStr(), ct, pt, 9), 0);
  EXPECT_EQ(bytesOf(pt), data);
  // RC4 runs under mode 3; modes 1 and 2, which select the key for RSA, are refused with 27.
  EXPECT_EQ(q.EncryptData(28, 1, bin(key), BinStr(), bin(data), ct, 0), 27);
  EXPECT_EQ(q.EncryptData(28, 2, bin(key), BinStr(), bin(data), ct, 0), 27);
}

struct Staged {
  int algId, mode, keyLen, ivLen, padding;
};

// Staged Init/Update/Final over many chunk sizes equals one-shot, both ways.
TEST(QKEncryptStaged, EqualsOneShotForEveryChunkSize) {
  // The rows without padding are DES in OFB and RC4, and 5000 octets are 625 whole DES blocks. The
  // other rows are padded, so their length is free. Cipher 18 appears twice to show that the mode
  // given to Init does not alter its staged result.
  const Staged cases[] = {
      {14, 4, 8, 8, 2},   {15, 4, 16, 8, 2}, {16, 5, 24, 8, 2}, {17, 4, 16, 16, 2}, {17, 5, 16, 16, 3},
      {20, 4, 16, 16, 1}, {20, 3, 16, 0, 2}, {25, 4, 16, 8, 4}, {28, 3, 16, 0, 0},  {14, 6, 8, 8, 0},
      {18, 4, 16, 16, 2}, {18, 3, 16, 16, 3},
  };
  const Bytes data = pattern(5000, 9);
  for (const Staged& s : cases) {
    const Bytes key = pattern(s.keyLen, s.algId), iv = pattern(s.ivLen, 2);
    QKEncrypt one;
    BinStr expected;
    // NEAT's staged path runs CBC whatever mode it is given.
    const int oneShotMode = s.algId == 18 ? 4 : s.mode;
    ASSERT_EQ(one.EncryptData(s.algId, oneShotMode, bin(key), bin(iv), bin(data), expected, s.padding), 0)
        << s.algId << " " << one.getErrorMsg().c_str();
    // The sizes sit on and just beside 16, the larger block size, and 1024, where an error in
    // carrying octets from one call to the next would show. A chunk of 1 makes 5000 Update calls.
    for (int chunk : {1, 15, 16, 17, 1000, 1023, 1024, 1025, 4096}) {
      for (bool decrypting : {false, true}) {
        const Bytes& input = decrypting ? bytesOf(expected) : data;
        QKEncrypt q;
        ASSERT_EQ(q.Init(s.algId, s.mode, bin(key), bin(iv)), 0);
        Bytes got;
        for (size_t off = 0; off < input.size(); off += chunk) {
          const size_t n = std::min(input.size() - off, static_cast<size_t>(chunk));
          BinStr out;
          const BinStr in(input.data() + off, static_cast<int>(n));
          const int r = decrypting ? q.DecryptData_Update(in, &out) : q.EncryptData_Update(in, &out);
          ASSERT_EQ(r, 0) << s.algId << " chunk " << chunk << " " << q.getErrorMsg().c_str();
          // An Update may return fewer octets than it was given, or none, so single outputs are
          // not compared; only the joined result has to match.
          const Bytes o = bytesOf(out);
          got.insert(got.end(), o.begin(), o.end());
        }
        BinStr out;
        const int r = decrypting ? q.DecryptData_Final(&out, s.padding) : q.EncryptData_Final(&out, s.padding);
        ASSERT_EQ(r, 0) << s.algId << " chunk " << chunk << " " << q.getErrorMsg().c_str();
        const Bytes o = bytesOf(out);
        got.insert(got.end(), o.begin(), o.end());
        // The fixed 16 fits because the one row with padding 1 is cipher 20, whose block is 16.
        // Its 5000 octets leave 8 over, so deciphering gives 5008 with the eight zero octets still
        // in place.
        const Bytes want = decrypting ? (s.padding == 1 ? padded(data, 1, 16) : data) : bytesOf(expected);
        EXPECT_EQ(got, want) << s.algId << "/" << s.mode << " chunk " << chunk << (decrypting ? " decrypt" : "");
      }
    }
  }
}

TEST(QKEncryptStaged, SeedChunksOfAThousand) {
  const Bytes key = pattern(16, 1), iv = pattern(16, 2), data = pattern(3000, 3);
  QKEncrypt q;
  ASSERT_EQ(q.Init(17, 4, bin(key), bin(iv)), 0);
  // The first thousand octets are held entirely. After the second, 1968 of 2000 come out and 32
  // stay; after the third, 992 of 1032 come out and 40 stay. Final pads those 40 to 48, and 0 +
  // 1968 + 992 + 48 is 3008, the padded length of 3000. A change in buffering breaks these numbers
  // even when the ciphertext is right.
  const int expected[] = {0, 1968, 992};
  Bytes got;
  for (int i = 0; i < 3; ++i) {
    BinStr out;
    ASSERT_EQ(q.EncryptData_Update(BinStr(data.data() + 1000 * i, 1000), &out), 0);
    EXPECT_EQ(out.getLength(), expected[i]);
    got.insert(got.end(), out.data(), out.data() + out.getLength());
  }
  BinStr out;
  ASSERT_EQ(q.EncryptData_Final(&out, 2), 0);
  EXPECT_EQ(out.getLength(), 48);
  got.insert(got.end(), out.data(), out.data() + out.getLength());
  BinStr one;
  ASSERT_EQ(q.EncryptData(17, 4, bin(key), bin(iv), bin(data), one, 2), 0);
  EXPECT_EQ(got, bytesOf(one));

  // Init then Final: the key is scheduled and one block of padding comes out.
  QKEncrypt e;
  ASSERT_EQ(e.Init(17, 4, bin(key), bin(iv)), 0);
  ASSERT_EQ(e.EncryptData_Final(&out, 2), 0);
  EXPECT_EQ(out.getLength(), 16);
}

TEST(QKEncryptNesNeat, RoundTripWithTheirPaddings) {
  // Lengths 64 and 32 fill whole blocks and lengths 37 and 1 do not. The padded rows with whole
  // blocks, such as 32 octets under type 3, need an entire block of padding that must be removed
  // again.
  struct Case {
    int algId, keyLen, ivLen, padding, length;
  } cases[] = {{18, 16, 16, 0, 64}, {18, 16, 16, 1, 37}, {18, 16, 16, 2, 37}, {18, 16, 16, 3, 32},
               {18, 16, 16, 4, 1},  {19, 32, 32, 2, 37}, {19, 32, 32, 3, 64}};
  for (const Case& c : cases) {
    const Bytes key = pattern(c.keyLen, 4), iv = pattern(c.ivLen, 5), data = pattern(c.length, 6);
    QKEncrypt q;
    BinStr ct, pt;
    ASSERT_EQ(q.EncryptData(c.algId, 4, bin(key), bin(iv), bin(data), ct, c.padding), 0) << q.getErrorMsg().c_str();
    // A round trip alone would also pass if both directions copied their input, so the ciphertext
    // must differ from the data.
    EXPECT_NE(bytesOf(ct), data);
    ASSERT_EQ(q.DecryptData(c.algId, 4, bin(key), bin(iv), ct, pt, c.padding), 0) << q.getErrorMsg().c_str();
    const int block = c.algId == 18 ? 16 : 32;
    EXPECT_EQ(bytesOf(pt), c.padding == 1 ? padded(data, 1, block) : data) << c.algId << "/" << c.padding;
  }
}

// The fragment in inTrail has to occur somewhere in the error trail. The code alone does not
// identify a failure, as 27 and 25 are each shared by several rows.
struct ErrorCase {
  const char* what;
  int algId, mode;
  Bytes key, iv, data;
  int padding;
  bool decrypt;
  int code;
  const char* inTrail;
};

TEST(QKEncryptErrors, CodesOfTheOneShotMethods) {
  const Bytes k8 = pattern(8, 1), k16 = pattern(16, 1), k32 = pattern(32, 1), iv8 = pattern(8, 2),
              iv16 = pattern(16, 2), iv32 = pattern(32, 2), d16 = pattern(16, 3);
  const ErrorCase cases[] = {
      {"unknown algorithm", 52, 4, k8, iv8, d16, 2, false, 1, "The AlgID(52) does not supported.(1)"},
      {"unknown mode", 14, 7, k8, iv8, d16, 2, false, 2, "The Mode(7) does not supported.(2)"},
      {"unknown padding", 14, 4, k8, iv8, d16, 5, false, 3, "The PaddingType(5) does not supported.(3)"},
      {"partial block without padding", 14, 4, k8, iv8, pattern(13, 1), 0, false, 27,
       "nAlgID = 11001, nEncMode = 3, nPaddintType = 0(27),Final stage; Staged operation failed.(3110)"},
      {"NEAT outside CBC", 18, 3, k16, iv16, d16, 2, false, 18, "The NEAT algorithm only support CBC mode."},
      {"NES outside CBC", 19, 5, k32, iv32, d16, 2, false, 18, "The NES algorithm only support CBC mode."},
      {"NES with padding 4", 19, 4, k32, iv32, d16, 4, false, 23, "only PKCS5 and SSL padding supported."},
      {"NEAT with a short key", 18, 4, k8, iv16, d16, 2, false, 6, "NEAT(6)"},
      {"NEAT with a short IV", 18, 4, k16, iv8, d16, 2, false, 6, "Failed QK_EncryptNeatCBC : ErrCode = 101."},
      {"IV longer than the work area", 14, 4, k8, pattern(33, 1), d16, 2, false, 27, "Initial vector required."},
      {"two-key triple DES with 8 octets", 15, 4, k8, iv8, d16, 2, false, 25, "ZEFT_GenerateKey error(25)"},
      {"weak DES key", 14, 4, Bytes(8, 0x01), iv8, d16, 2, false, 25, " Invalid key value.(107)"},
      {"DES ciphertext of 12 octets", 14, 4, k8, iv8, pattern(12, 1), 2, true, 27, "Update stage; Invalid encrypted data.(2114)"},
      {"RSA with no key", 37, 2, {}, {}, d16, 0, false, 16, "[ZEFT_EncryptData] nAlgID = 12001"},
      {"RSA decryption with no key", 37, 1, {}, {}, d16, 0, true, 9, "[ZEFT_DecryptData] nAlgID = 12001"},
  };
  for (const ErrorCase& c : cases) {
    QKEncrypt q;
    BinStr out("unchanged");
    const int r = c.decrypt ? q.DecryptData(c.algId, c.mode, bin(c.key), bin(c.iv), bin(c.data), out, c.padding)
                            : q.EncryptData(c.algId, c.mode, bin(c.key), bin(c.iv), bin(c.data), out, c.padding);
    EXPECT_EQ(r, c.code) << c.what;
    EXPECT_NE(std::string(q.getErrorMsg().c_str()).find(c.inTrail), std::string::npos)
        << c.what << ": " << q.getErrorMsg().c_str();
    // The output must survive even late failures: the 13 octets without padding fail in the Final
    // stage, after the engine has begun its work.
    EXPECT_TRUE(out == "unchanged") << c.what;
  }

  // DES-CBC with PKCS#5 over 16 octets gives 24.
  QKEncrypt q;
  BinStr out, ede2, ede3;
  ASSERT_EQ(q.EncryptData(14, 4, bin(k8), bin(iv8), bin(d16), out, 2), 0);
  EXPECT_EQ(out.getLength(), 24);
  // Two-key triple DES is three-key triple DES with K1 K2 K1.
  Bytes k121 = k16;
  k121.insert(k121.end(), k16.begin(), k16.begin() + 8);
  ASSERT_EQ(q.EncryptData(15, 4, bin(k16), bin(iv8), bin(d16), ede2, 2), 0);
  ASSERT_EQ(q.EncryptData(16, 4, bin(k121), bin(iv8), bin(d16), ede3, 2), 0);
  EXPECT_TRUE(ede2 == ede3);
}

// A padded ciphertext is never empty, so an empty one is refused with the
// padding failure in every cipher and mode, one-shot and staged; without
// padding an empty input stays an empty output.
TEST(QKEncryptErrors, EmptyCiphertextUnderPadding) {
  int refused = 0;
  for (const Cipher& c : kCiphers) {
    const Bytes key = pattern(c.keyLen, c.algId), iv = pattern(c.block, 7);
    for (int mode = 3; mode <= 6; ++mode) {
      if (!offers(c, mode)) continue;
      for (int padding : {0, 2, 3}) {
        const std::string what = std::to_string(c.algId) + "/" + std::to_string(mode) + "/" + std::to_string(padding);
        QKEncrypt q;
        BinStr pt("unchanged");
        // The same fault has two codes: 27 from the one-shot call and 2 from the staged Final.
        // Callers that switch between the two paths cannot share their checks.
        const int r = q.DecryptData(c.algId, mode, bin(key), bin(iv), BinStr(), pt, padding);
        QKEncrypt s;
        ASSERT_EQ(s.Init(c.algId, mode, bin(key), bin(iv)), 0);
        BinStr out;
        ASSERT_EQ(s.DecryptData_Update(BinStr(), &out), 0) << what;
        const int staged = s.DecryptData_Final(&out, padding);
        if (padding == 0) {
          EXPECT_EQ(r, 0) << what << " " << q.getErrorMsg().c_str();
          EXPECT_EQ(pt.getLength(), 0) << what;
          EXPECT_EQ(staged, 0) << what;
          continue;
        }
        EXPECT_EQ(r, 27) << what;
        EXPECT_NE(std::string(q.getErrorMsg().c_str()).find("Invalid encrypted data.(3114)"), std::string::npos)
            << what << " " << q.getErrorMsg().c_str();
        EXPECT_TRUE(pt == "unchanged") << what;
        EXPECT_EQ(staged, 2) << what;
        ++refused;
      }
    }
  }
  EXPECT_EQ(refused, 2 * 27);  // 27 cipher and mode pairs
}

TEST(QKEncryptErrors, CodesOfTheStagedMethods) {
  const Bytes k8 = pattern(8, 1), iv8 = pattern(8, 2);
  QKEncrypt q;
  ASSERT_EQ(q.Init(14, 4, bin(k8), bin(iv8)), 0);
  // The 100 octets are held back, so a null output does no harm. The next call brings the total to
  // 1100, output falls due, and the null pointer is refused with 2.
  EXPECT_EQ(q.EncryptData_Update(bin(pattern(100, 1)), nullptr), 0);  // nothing due yet
  EXPECT_EQ(q.EncryptData_Update(bin(pattern(1000, 1)), nullptr), 2);
  EXPECT_NE(std::string(q.getErrorMsg().c_str()).find("pOutput is NULL(2)"), std::string::npos);

  // Init accepts the weak DES key and returns 0, because the key is not scheduled until data
  // arrives; the refusal comes from the first Update.
  ASSERT_EQ(q.Init(14, 4, Bytes(8, 0x01).empty() ? BinStr() : bin(Bytes(8, 0x01)), bin(iv8)), 0);
  BinStr out;
  EXPECT_EQ(q.EncryptData_Update(bin(pattern(10, 1)), &out), 1);
  // The trail keeps the inner report beneath the outer one.
  const std::string trail = q.getErrorMsg().c_str();
  EXPECT_NE(trail.find("QKEncrypt::EncryptData_Update-this(1),"), std::string::npos) << trail;
  EXPECT_NE(trail.find("QKEncrypt::GenerateKey-ZEFT_GenerateKey(3)"), std::string::npos) << trail;

  // NES has no staged path: its number reaches the engine, which refuses it.
  ASSERT_EQ(q.Init(19, 4, bin(pattern(32, 1)), bin(pattern(32, 2))), 0);
  EXPECT_EQ(q.EncryptData_Update(bin(pattern(10, 1)), &out), 1);

  // A NoGenKey schedule longer than any engine schedule is refused.
  BinStr sched(pattern(1201, 1).data(), 1201), iv(iv8.data(), 8);
  EXPECT_EQ(q.EncryptData_NoGenKey(14, 4, sched, iv, bin(pattern(16, 1)), out, 2), 3);
  EXPECT_NE(std::string(q.getErrorMsg().c_str()).find("The key(1201) is longer than GENKEY_MAX_LEN(1200)."),
            std::string::npos);
  // ... and so is a NEAT schedule that is not 256 octets.
  BinStr shortSched(pattern(200, 1).data(), 200), iv16(pattern(16, 2).data(), 16);
  EXPECT_EQ(q.EncryptData_NoGenKey(18, 4, shortSched, iv16, bin(pattern(16, 1)), out, 2), 3);
}

}  // namespace
