/*
 * Turns each block cipher's typed functions into a uniform BlockCipher entry, and reads text
 * vector files into records. build calls make once per cipher and key size, and allBlockCiphers
 * keeps the finished table for the life of the program. Each entry owns one key schedule that its
 * setKey fills and its run reads, so setKey has to come before run. readRecords and randomBytes
 * stand apart from the table and keep nothing between calls.
 */
#include "tests/engine/cipher/cipher_table.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include "engine/cipher/aria.h"
#include "engine/cipher/des.h"
#include "engine/cipher/rc2.h"
#include "engine/cipher/seed.h"

namespace cipher_test {

const char* modeName(Mode m) {
  switch (m) {
    case Mode::Ecb: return "ECB";
    case Mode::Cbc: return "CBC";
    case Mode::Cfb: return "CFB";
    case Mode::Ofb: return "OFB";
  }
  return "?";
}

namespace {

// The mode functions of one cipher, as the cipher's header names them.
template <class KS, size_t IvLen>
struct Fns {
  int (*ecbE)(const KS*, uint8_t*, const uint8_t*, size_t);
  int (*ecbD)(const KS*, uint8_t*, const uint8_t*, size_t);
  int (*cbcE)(const KS*, uint8_t*, const uint8_t*, size_t, uint8_t*);
  int (*cbcD)(const KS*, uint8_t*, const uint8_t*, size_t, uint8_t*);
  // The trailing int of the feedback functions is the feedback size. make tests cfbE alone for
  // CFB, so cfbE and cfbD must be set or null together.
  int (*cfbE)(const KS*, uint8_t*, const uint8_t*, size_t, uint8_t*, int);
  int (*cfbD)(const KS*, uint8_t*, const uint8_t*, size_t, uint8_t*, int);
  int (*ofb)(const KS*, uint8_t*, const uint8_t*, size_t, uint8_t*, int);
};

template <class KS, size_t B>
BlockCipher make(std::string name, size_t keyLen, std::function<int(KS*, const uint8_t*)> setKey, Fns<KS, B> f,
                 std::map<Mode, std::string> openssl) {
  // Both lambdas below hold this pointer, so the schedule lives as long as either does. Copying a
  // BlockCipher copies the pointer and not the schedule: setKey on a copy also rekeys the
  // original.
  auto ks = std::make_shared<KS>();
  BlockCipher c;
  c.name = std::move(name);
  c.block = B;
  c.keyLen = keyLen;
  // ECB and CBC are listed without a null check, so their four pointers must be supplied.
  c.modes = {Mode::Ecb, Mode::Cbc};
  if (f.cfbE) c.modes.push_back(Mode::Cfb);
  if (f.ofb) c.modes.push_back(Mode::Ofb);
  c.openssl = std::move(openssl);
  c.setKey = [ks, setKey](const uint8_t* key) { return setKey(ks.get(), key); };
  // A mode missing from c.modes must not be passed, because its function pointer is null. ECB
  // ignores iv and n, and CBC ignores n.
  c.run = [ks, f](Mode m, bool enc, uint8_t* out, const uint8_t* in, size_t len, uint8_t* iv, int n) {
    switch (m) {
      case Mode::Ecb: return (enc ? f.ecbE : f.ecbD)(ks.get(), out, in, len);
      case Mode::Cbc: return (enc ? f.cbcE : f.cbcD)(ks.get(), out, in, len, iv);
      case Mode::Cfb: return (enc ? f.cfbE : f.cfbD)(ks.get(), out, in, len, iv, n);
      // OFB XORs the data with a keystream, so one function serves both directions and enc is not
      // used.
      case Mode::Ofb: return f.ofb(ks.get(), out, in, len, iv, n);
    }
    return 0;
  };
  return c;
}

std::vector<BlockCipher> build() {
  using namespace zd;
  std::vector<BlockCipher> v;
  v.push_back(make<DesKeySchedule, 8>(
      "DES", 8, DES_SetKey,
      {DES_EncryptECB, DES_DecryptECB, DES_EncryptCBC, DES_DecryptCBC, DES_EncryptCFB64, DES_DecryptCFB64,
       DES_CryptOFB},
      {{Mode::Ecb, "des-ecb"}, {Mode::Cbc, "des-cbc"}, {Mode::Cfb, "des-cfb"}, {Mode::Ofb, "des-ofb"}}));
  v.push_back(make<Des3KeySchedule, 8>(
      "DES3", 24, DES3_SetKey,
      {DES3_EncryptECB, DES3_DecryptECB, DES3_EncryptCBC, DES3_DecryptCBC, DES3_EncryptCFB64, DES3_DecryptCFB64,
       nullptr},
      {{Mode::Ecb, "des-ede3"}, {Mode::Cbc, "des-ede3-cbc"}, {Mode::Cfb, "des-ede3-cfb"}}));
  const Fns<Rc2KeySchedule, 8> rc2{RC2_EncryptECB,   RC2_DecryptECB,   RC2_EncryptCBC, RC2_DecryptCBC,
                                   RC2_EncryptCFB64, RC2_DecryptCFB64, nullptr};
  for (int bytes : {5, 8, 16}) {
    // bytes is captured by value because the lambda outlives the loop. The effective key bits
    // equal the full key length: 5 bytes give 40.
    auto setKey = [bytes](Rc2KeySchedule* ks, const uint8_t* key) {
      return RC2_SetKey(ks, key, static_cast<size_t>(bytes), 8 * bytes);
    };
    std::map<Mode, std::string> names;
    // The shorter keys have an openssl name for CBC alone, such as rc2-40-cbc, though modes still
    // lists ECB and CFB. A lookup in openssl must allow for a missing mode.
    if (bytes == 16)
      names = {{Mode::Ecb, "rc2-ecb"}, {Mode::Cbc, "rc2-cbc"}, {Mode::Cfb, "rc2-cfb"}};
    else
      names = {{Mode::Cbc, "rc2-" + std::to_string(8 * bytes) + "-cbc"}};
    v.push_back(make<Rc2KeySchedule, 8>("RC2_" + std::to_string(8 * bytes), static_cast<size_t>(bytes), setKey,
                                        rc2, names));
  }
  v.push_back(make<SeedRoundKeys, 16>(
      "SEED", 16,
      [](SeedRoundKeys* ks, const uint8_t* key) {
        SEED_KeySchedule(ks, key);
        return 1;
      },
      {SEED_EncryptECB, SEED_DecryptECB, SEED_EncryptCBC, SEED_DecryptCBC, SEED_EncryptCFB64, SEED_DecryptCFB64,
       nullptr},
      // openssl's seed-cfb is 128-bit feedback; the 64-bit form is checked on its own.
      {{Mode::Ecb, "seed-ecb"}, {Mode::Cbc, "seed-cbc"}}));
  for (int bits : {128, 192, 256}) {
    auto setKey = [bits](AriaKeySchedule* ks, const uint8_t* key) {
      // A good setup returns the round count, 12, 14 or 16, which becomes the 1 that setKey
      // promises. A refusal such as -4 passes through unchanged.
      int rounds = ARIA_KeySetup(ks, key, bits);
      return rounds > 0 ? 1 : rounds;
    };
    std::string o = "aria-" + std::to_string(bits);
    v.push_back(make<AriaKeySchedule, 16>(
        "ARIA_" + std::to_string(bits), static_cast<size_t>(bits / 8), setKey,
        {ARIA_EncryptECB, ARIA_DecryptECB, ARIA_EncryptCBC, ARIA_DecryptCBC, nullptr, nullptr, nullptr},
        {{Mode::Ecb, o + "-ecb"}, {Mode::Cbc, o + "-cbc"}}));
  }
  return v;
}

}  // namespace

const std::vector<BlockCipher>& allBlockCiphers() {
  // Built on the first call, so no other file's static initialisation order matters. The const
  // reference does not freeze the schedules: setKey still changes them.
  static const std::vector<BlockCipher> v = build();
  return v;
}

std::vector<Record> readRecords(const std::string& path) {
  std::ifstream f(path);
  if (!f) throw std::runtime_error("cannot open " + path);
  std::vector<Record> out;
  Record cur;
  std::string section, line;
  // Skipping an empty record lets several blank lines in a row, or a blank line after a section
  // header, add nothing.
  auto flush = [&] {
    if (!cur.empty()) {
      cur["@section"] = section;
      out.push_back(cur);
      cur.clear();
    }
  };
  while (std::getline(f, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) {
      flush();
      continue;
    }
    if (line[0] == '#') continue;
    if (line[0] == '[') {
      // The pending record is stored before section changes, or the last ENCRYPT record would be
      // labelled DECRYPT.
      flush();
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    auto trim = [](std::string s) {
      // A value of nothing but spaces gives npos for a; substr would throw on it, so it becomes an
      // empty string.
      size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
      return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    std::string k = trim(line.substr(0, eq));
    // A second COUNT starts a new record even where no blank line separates the two. Other
    // repeated names overwrite the earlier value.
    if (k == "COUNT" && cur.count("COUNT")) flush();
    cur[k] = trim(line.substr(eq + 1));
  }
  // Stores the last record when the file ends without a blank line.
  flush();
  return out;
}

Bytes randomBytes(size_t n, uint32_t seed) {
  // The standard fixes the output of mt19937, so a seed gives the same bytes on every platform.
  std::mt19937 g(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(g());
  return b;
}

}  // namespace cipher_test
