// Test-side view of the block ciphers: every cipher and its mode functions
// behind one interface, so that the mode rules and the openssl comparison
// run as tables over all ciphers instead of one copy per cipher.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/testutil.h"

namespace cipher_test {

using zdtest::Bytes;

enum class Mode { Ecb, Cbc, Cfb, Ofb };
const char* modeName(Mode m);

struct BlockCipher {
  std::string name;
  size_t block = 0;
  size_t keyLen = 0;
  std::vector<Mode> modes;  // the modes that have functions
  // openssl enc cipher name per mode ("" when openssl has no such form).
  std::map<Mode, std::string> openssl;
  // Makes the schedule from a key of keyLen bytes; 1 or the key setup's refusal.
  std::function<int(const uint8_t* key)> setKey;
  // Runs one mode function on the current schedule; n is the feedback size.
  std::function<int(Mode, bool encrypt, uint8_t* out, const uint8_t* in, size_t len, uint8_t* iv, int n)> run;
};

// DES, triple DES, RC2 (40, 64 and 128-bit keys), SEED and ARIA (128, 192, 256).
const std::vector<BlockCipher>& allBlockCiphers();

// Records of a NIST-style response file ("[ENCRYPT]" sections, "NAME = value"
// lines, blank-line separated).  Section names are kept under "@section".
using Record = std::map<std::string, std::string>;
std::vector<Record> readRecords(const std::string& path);

// Deterministic pseudo-random bytes for the randomised comparisons.
Bytes randomBytes(size_t n, uint32_t seed);

}  // namespace cipher_test
