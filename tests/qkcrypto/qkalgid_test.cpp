// The translation of the system's algorithm, mode and padding numbers.
#include <gtest/gtest.h>

#include <type_traits>

#include "src/QKCrypto/QKCrypto.h"
#include "src/QKCrypto/QKSign.h"

namespace {

// The two numberings have names of their own in the signatures.
static_assert(std::is_same_v<decltype(&QKCrypto::toZeftAlgId), ZeftAlgId (*)(QKAlgID)>);
static_assert(std::is_same_v<decltype(&QKCrypto::algId_SHA256), QKAlgID (*)()>);
static_assert(std::is_same_v<decltype(&QKSign::SignData), int (QKSign::*)(QKAlgID, const BinStr&, const BinStr&, BinStr&)>);

TEST(QKAlgId, EveryNumberAndItsEngineNumber) {
  const std::pair<int, int> known[] = {
      {3, 1200},      {5, 1400},      {6, 1500},      {9, 1800},      {11, 3400},     {12, 3420},
      {13, 3420},     {14, 11001},    {15, 11002},    {16, 11003},    {17, 11110},    {18, 118},
      {19, 120},      {20, 11828},    {23, 11240},    {24, 11264},    {25, 11228},    {26, 11292},
      {27, 11256},    {28, 11400},    {36, 12000},    {37, 12001},    {38, 12002},    {40, 13101},
      {41, 13102},    {42, 31001},    {44, 31400},    {45, 31500},    {49, 42001},    {50, 42004},
      {51, 42002},    {53, 121201},   {54, 121202},   {55, 121400},   {56, 121401},   {57, 121402},
      {58, 121501},   {59, 121502},   {60, 115},      {61, 116},      {62, 117},      {63, 140000},
      {65, 141401},   {66, 141402},   {68, 141502},   {70, 141801},   {71, 141802},   {72, 171401},
      {73, 171404},   {74, 171402},   {75, 171410},   {76, 171411},   {77, 171412},
  };
  int count = 0;
  for (int id = -5; id < 200; ++id) {
    int expected = -1;
    for (const auto& k : known)
      if (k.first == id) expected = k.second;
    EXPECT_EQ(QKCrypto::toZeftAlgId(id), expected) << id;
    count += expected != -1;
  }
  EXPECT_EQ(count, 53);
  for (int id : {52, 1, 43, 64, 67, 69, 78}) EXPECT_EQ(QKCrypto::toZeftAlgId(id), -1) << id;
}

TEST(QKAlgId, ModesAndPaddings) {
  const int modes[][2] = {{0, -1}, {1, 7}, {2, 6}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, -1}};
  for (const auto& m : modes) EXPECT_EQ(QKCrypto::toZeftMode(m[0]), m[1]) << m[0];
  const int paddings[][2] = {{-1, -1}, {0, 0}, {1, 3}, {2, 8}, {3, 10}, {4, 10}, {5, -1}};
  for (const auto& p : paddings) EXPECT_EQ(QKCrypto::toZeftPadding(p[0]), p[1]) << p[0];
  for (int p = -1; p <= 5; ++p) EXPECT_EQ(QKCrypto::toNeatPadding(p), p >= 0 && p <= 4 ? p : -1) << p;
}

// Callers use the getters instead of literals, so a getter must name the
// number (and through it the engine number) its algorithm has.
TEST(QKAlgId, GettersNameTheirNumbers) {
  struct Getter {
    int (*get)();
    int algId;
    int zeftAlgId;
  };
  const Getter getters[] = {
      {QKCrypto::algId_MD5, 3, 1200},
      {QKCrypto::algId_SHA1, 5, 1400},
      {QKCrypto::algId_SHA256, 6, 1500},
      {QKCrypto::algId_HAS160, 9, 1800},
      {QKCrypto::algId_RANDOM, 13, 3420},
      {QKCrypto::algId_DES, 14, 11001},
      {QKCrypto::algId_DES_EDE2, 15, 11002},
      {QKCrypto::algId_3DES, 16, 11003},
      {QKCrypto::algId_SEED, 17, 11110},
      {QKCrypto::algId_NEAT, 18, 118},
      {QKCrypto::algId_NES, 19, 120},
      {QKCrypto::algId_ARIA, 20, 11828},
      {QKCrypto::algId_RC2_40, 23, 11240},
      {QKCrypto::algId_RC2_64, 24, 11264},
      {QKCrypto::algId_RC2_128, 25, 11228},
      {QKCrypto::algId_RC2_256, 27, 11256},
      {QKCrypto::algId_RC4, 28, 11400},
      {QKCrypto::algId_RSA512, 36, 12000},
      {QKCrypto::algId_RSA1024, 37, 12001},
      {QKCrypto::algId_RSA2048, 38, 12002},
      {QKCrypto::algId_RSAOAEP1024, 40, 13101},
      {QKCrypto::algId_RSAOAEP2048, 41, 13102},
      {QKCrypto::algId_HMAC_SHA1, 44, 31400},
      {QKCrypto::algId_HMAC_SHA256, 45, 31500},
      {QKCrypto::algId_KCDSA1024_SHA1, 65, 141401},
      {QKCrypto::algId_KCDSA2048_SHA1, 66, 141402},
      {QKCrypto::algId_KCDSA2048_SHA256, 68, 141502},
      {QKCrypto::algId_KCDSA1024_HAS160, 70, 141801},
      {QKCrypto::algId_KCDSA2048_HAS160, 71, 141802},
      {QKCrypto::algId_ECDSA_K163_SHA1, 72, 171401},
      {QKCrypto::algId_ECDSA_C2PNB163V1_SHA1, 73, 171404},
      {QKCrypto::algId_ECDSA_SECP160R1_SHA1, 74, 171402},
      {QKCrypto::algId_ECDSA_K233_SHA256, 75, 171410},
      {QKCrypto::algId_ECDSA_B233_SHA256, 76, 171411},
      {QKCrypto::algId_ECDSA_P224_SHA256, 77, 171412},
  };
  static_assert(sizeof(getters) / sizeof(getters[0]) == 35, "one row per getter");
  for (const Getter& g : getters) {
    EXPECT_EQ(g.get(), g.algId);
    EXPECT_EQ(QKCrypto::toZeftAlgId(g.get()), g.zeftAlgId) << g.algId;
  }
}

}  // namespace
