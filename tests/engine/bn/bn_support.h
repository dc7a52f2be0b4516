// Conversions between BigNum and signed hexadecimal text for the tests.
#pragma once
#include <random>
#include <string>

#include "engine/bn/bignum.h"

namespace bntest {

BigNum fromText(const std::string& signedHex);
std::string toText(const BigNum& a);
bool normalised(const BigNum& a);

// Random operand text of exactly `bits` bits (0 gives "0"), with runs of
// ones and zeros now and then, which carries and borrows like to meet.
std::string randomText(std::mt19937_64& rng, int bits);

// Runs tests/engine/bn/bn_oracle.py over the lines and returns its answers.
std::vector<std::string> oracle(const std::vector<std::string>& lines);

}  // namespace bntest
