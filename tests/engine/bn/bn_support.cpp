/*
 * Turns signed hexadecimal text into BigNum values and back, makes random operands, and sends
 * lines through a Python script for reference answers. Text is the common currency: randomText's
 * output can go straight into fromText, and toText drops leading zeros and the sign of zero, so
 * equal values give equal strings. The oracle works through two scratch files, written, processed
 * and read back in that order.
 */
#include "bn_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/testutil.h"

namespace bntest {

BigNum fromText(const std::string& signedHex) {
  std::string h = signedHex;
  bool neg = !h.empty() && h[0] == '-';
  if (neg) h = h.substr(1);
  // Pads to whole bytes: "-abc" loses its sign, then becomes "0abc", two bytes.
  if (h.size() % 2) h = "0" + h;
  zdtest::Bytes b = zdtest::hex(h);
  BigNum a;
  EXPECT_EQ(BN_FromBytes(&a, b.data(), static_cast<int>(b.size())), 1);
  a.sign = neg && !BN_IsZero(&a) ? 1 : 0;
  return a;
}

std::string toText(const BigNum& a) {
  static uint8_t buf[BN_MAX_BYTES];
  int n = BN_ToBytes(buf, &a);
  std::string h = zdtest::toHex(buf, static_cast<size_t>(n));
  size_t nz = h.find_first_not_of('0');
  h = nz == std::string::npos ? "0" : h.substr(nz);
  return (a.sign && h != "0" ? "-" : "") + h;
}

bool normalised(const BigNum& a) {
  // A zero top limb passes only as the sole limb, so zero may have used 0 or 1.
  return a.used >= 0 && a.used <= BN_LIMBS && (a.used == 0 || a.limb[a.used - 1] != 0 || a.used == 1);
}

std::string randomText(std::mt19937_64& rng, int bits) {
  if (bits <= 0) return "0";
  std::string bin(static_cast<size_t>(bits), '0');
  int style = static_cast<int>(rng() % 4);
  for (int i = 0; i < bits; ++i) {
    if (style == 0) {
      bin[static_cast<size_t>(i)] = (rng() & 1) ? '1' : '0';
    } else {  // runs of equal bits
      bool bit = (rng() & 1) != 0;
      int run = 1 + static_cast<int>(rng() % 97);
      for (int k = 0; k < run && i < bits; ++k, ++i) bin[static_cast<size_t>(i)] = bit ? '1' : '0';
      // The inner loop has already moved i past the run, so this cancels the outer loop's own
      // step.
      --i;
    }
  }
  // Fixes the length at exactly `bits`, whatever the style drew.
  bin[0] = '1';
  while (bin.size() % 4) bin = "0" + bin;
  static const char* d = "0123456789abcdef";
  std::string h;
  for (size_t i = 0; i < bin.size(); i += 4) {
    int v = 0;
    for (size_t k = 0; k < 4; ++k) v = v * 2 + (bin[i + k] - '0');
    h += d[v];
  }
  size_t nz = h.find_first_not_of('0');
  return h.substr(nz);
}

std::vector<std::string> oracle(const std::vector<std::string>& lines) {
  std::string in = zdtest::scratchDir() + "/bn_oracle_in.txt";
  std::string out = zdtest::scratchDir() + "/bn_oracle_out.txt";
  {
    // The enclosing block closes the stream, which flushes the lines before the script reads them.
    std::ofstream f(in);
    for (const auto& l : lines) f << l << "\n";
  }
  std::string script = std::string(ZD_SOURCE_DIR) + "/tests/engine/bn/bn_oracle.py";
  int rc = zdtest::run("python3 " + zdtest::shellQuote(script) + " < " + zdtest::shellQuote(in) + " > " +
                       zdtest::shellQuote(out));
  EXPECT_EQ(rc, 0) << "python3 oracle failed";
  std::vector<std::string> res;
  std::ifstream f(out);
  std::string l;
  while (std::getline(f, l)) res.push_back(l);
  return res;
}

}  // namespace bntest
