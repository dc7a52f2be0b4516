// Frozen known answers of NES and NEAT (block, NEAT schedule, CBC with each
// padding type), read from tests/vectors/nesneat.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "common/testutil.h"
#include "engine/cipher/neat.h"
#include "engine/cipher/nes.h"

namespace {

using zdtest::Bytes;

// Turns each record of two text files into its own parameterized test. The loader reads name =
// value lines into records that remember their file and line, the file name then picks the NES or
// NEAT routine, and the record's mode field picks block, CBC or, for NEAT, key schedule. Data is
// checked in both directions, encryption against the stored ciphertext and decryption back to the
// plaintext.
struct Record {
    std::string file;
    int line = 0;
    std::map<std::string, std::string> f;
    // at throws when the field is absent, so an incomplete record fails its test instead of using
    // empty data.
    Bytes hex(const char* name) const { return zdtest::hex(f.at(name)); }
};

// Records are "name = value" lines separated by blank lines; # starts a comment.
std::vector<Record> load(const std::string& name) {
    std::vector<Record> out;
    std::ifstream in(zdtest::vectorsDir() + "/nesneat/" + name);
    std::string line;
    Record cur;
    // n counts all lines, comments too, so a reported number can be looked up in the file.
    for (int n = 1; std::getline(in, line); ++n) {
        // A comment line is skipped without ending the record, while any other line lacking " = "
        // ends it.
        if (!line.empty() && line[0] == '#') continue;
        const size_t eq = line.find(" = ");
        if (eq == std::string::npos) {
            if (!cur.f.empty()) out.push_back(cur);
            cur = Record();
            continue;
        }
        if (cur.f.empty()) cur.file = name, cur.line = n;
        cur.f[line.substr(0, eq)] = line.substr(eq + 3);
    }
    // The last record may have no blank line after it.
    if (!cur.f.empty()) out.push_back(cur);
    return out;
}

std::vector<Record> all() {
    std::vector<Record> v = load("nes.txt"), w = load("neat.txt");
    v.insert(v.end(), w.begin(), w.end());
    return v;
}

class Golden : public ::testing::TestWithParam<Record> {};

void nesCase(const Record& r) {
    const Bytes key = r.hex("key");
    const std::string mode = r.f.at("mode");
    if (mode == "block") {
        const Bytes plain = r.hex("plain"), cipher = r.hex("cipher");
        zd::NesRoundKeys rk;
        zd::NesKeySetup(&rk, key.data());
        uint8_t zero[32] = {};
        Bytes out(32), iv(zero, zero + 32);
        // A zero IV turns one CBC block into the plain block cipher.
        zd::NesCBCEncrypt(&rk, out.data(), plain.data(), 32, iv.data());
        EXPECT_EQ(out, cipher);
        // Decryption starts from a zero IV again, whatever the encryption left in the buffer.
        iv.assign(32, 0);
        zd::NesCBCDecrypt(&rk, out.data(), cipher.data(), 32, iv.data());
        EXPECT_EQ(out, plain);
        return;
    }
    ASSERT_EQ(mode, "cbc");
    const Bytes plain = r.hex("plain"), cipher = r.hex("cipher");
    const int pad = std::stoi(r.f.at("pad"));
    // The extra 32 octets leave room for a whole block of padding when the plaintext already fills
    // its blocks.
    Bytes iv = r.hex("iv"), out(plain.size() + 32);
    int len = int(out.size());
    ASSERT_EQ(zd::EncryptNesCBC(key.data(), 32, iv.data(), 32, plain.data(), int(plain.size()),
                                out.data(), &len, pad),
              0);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + len), cipher);
    iv = r.hex("iv");
    // len still holds the ciphertext length here, which is enough room because the plaintext is
    // never longer.
    ASSERT_EQ(zd::DecryptNesCBC(key.data(), 32, iv.data(), 32, cipher.data(), int(cipher.size()),
                                out.data(), &len, pad),
              0);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + len), plain);
}

void neatCase(const Record& r) {
    const Bytes key = r.hex("key");
    const std::string mode = r.f.at("mode");
    zd::NeatSubkeys s;
    zd::QK_NeatKeySchedule(&s, key.data());
    if (mode == "schedule") {
        Bytes b(256);
        // The 128 subkeys of 16 bits are laid out low octet first: 0x1234 becomes 34 12.
        for (int i = 0; i < 128; ++i) b[2 * i] = uint8_t(s.k[i]), b[2 * i + 1] = uint8_t(s.k[i] >> 8);
        EXPECT_EQ(b, r.hex("schedule"));
        return;
    }
    const Bytes plain = r.hex("plain"), cipher = r.hex("cipher");
    if (mode == "block") {
        Bytes b = plain;
        zd::NeatEncryptBlock(b.data(), &s);
        EXPECT_EQ(b, cipher);
        zd::NeatDecryptBlock(b.data(), &s);
        EXPECT_EQ(b, plain);
        return;
    }
    ASSERT_EQ(mode, "cbc");
    const unsigned pad = unsigned(std::stoi(r.f.at("pad")));
    Bytes iv = r.hex("iv"), out(plain.size() + 16);
    int len = int(out.size());
    ASSERT_EQ(zd::QK_EncryptNeatCBC(&s, iv.data(), 16, plain.data(), int(plain.size()), out.data(),
                                    &len, pad),
              0);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + len), cipher);
    iv = r.hex("iv");
    // len was overwritten with the ciphertext length, so it is set back to the full buffer size.
    len = int(out.size());
    ASSERT_EQ(zd::QK_DecryptNeatCBC(&s, iv.data(), 16, cipher.data(), int(cipher.size()), out.data(),
                                    &len, pad),
              0);
    Bytes back(out.begin(), out.begin() + len);
    // With 16-octet blocks a 20-octet plaintext comes back as 32 octets and is cut to 20. nesCase
    // makes no such cut: there the exact length is expected for every padding type.
    if (pad == 1) back.resize(plain.size());  // zero padding stays on decryption
    EXPECT_EQ(back, plain);
}

TEST_P(Golden, Matches) {
    const Record& r = GetParam();
    SCOPED_TRACE(r.file + ":" + std::to_string(r.line));
    if (r.file == "nes.txt")
        nesCase(r);
    else
        neatCase(r);
}

INSTANTIATE_TEST_SUITE_P(NesNeat, Golden, ::testing::ValuesIn(all()),
                         [](const ::testing::TestParamInfo<Record>& i) {
                             return i.param.file.substr(0, i.param.file.find('.')) + "_line" +
                                    std::to_string(i.param.line);
                         });

// load returns an empty list when a file cannot be opened, so a lost or shortened file would
// otherwise just mean fewer tests. The counts must change along with the records.
TEST(GoldenFiles, AreThere) {
    EXPECT_EQ(load("nes.txt").size(), 13u);
    EXPECT_EQ(load("neat.txt").size(), 13u);
}

}  // namespace
