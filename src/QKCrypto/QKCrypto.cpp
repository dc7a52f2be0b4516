/*
 * Translates the system's numbers into the engine's and keeps the text of the last failure. The
 * translations are static searches of constant tables, with -1 for no entry, and the caller turns
 * that into a report. reportUnknownAlg and reportEngine both end in setErrorInfo, which writes
 * m_errorMsg; none of the three returns a code, so the provider method must return its own.
 */
#include "src/QKCrypto/QKCrypto.h"

#include "base/ErrorTrail.h"
#include "engine/core/zeft.h"
#include "platform/platform.h"

namespace {

struct AlgRow {
  int algId;
  int zeftAlgId;
};

// The whole translation: every other number is unknown (52, RSA-512 with
// MD5, among them: the engine has no such signature).
constexpr AlgRow kAlgIds[] = {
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
// A row added or removed has to change this count too, which keeps the table from changing
// unnoticed.
static_assert(sizeof(kAlgIds) / sizeof(kAlgIds[0]) == 53, "the translation has 53 numbers");

struct Pair {
  int from;
  int to;
};

// The numbers do not carry over: CBC is 4 outside and 3 inside, and the private key mode 1 becomes
// 7.
constexpr Pair kModes[] = {{1, 7}, {2, 6}, {3, 2}, {4, 3}, {5, 4}, {6, 5}};
// 3 and 4 share the engine's 10, so the way back is not unique.
constexpr Pair kPaddings[] = {{0, 0}, {1, 3}, {2, 8}, {3, 10}, {4, 10}};

template <std::size_t N>
int lookup(const Pair (&table)[N], int from) {
  for (const Pair& p : table)
    if (p.from == from) return p.to;
  // No table holds a negative number, so -1 cannot be mistaken for an entry.
  return -1;
}

}  // namespace

bool QKCrypto::sameKey(const BinStr& a, const BinStr& b) {
  // The lengths are compared first, so the octet comparison gets one size that fits both; only a
  // differing length ends early.
  return a.getLength() == b.getLength() && zd::sameSecret(a.data(), b.data(), static_cast<size_t>(a.getLength()));
}

void QKCrypto::setErrorInfo(const char* srcPath, int line, const char* cls, const char* method, const char* var,
                            int code, const char* message) {
  zd::writeErrorReport(m_errorMsg, srcPath, line, cls, method, var, code, message);
}

void QKCrypto::reportUnknownAlg(const char* srcPath, int line, const char* cls, const char* method, int algId,
                                int code) {
  BinStr var = zd::format("The AlgID(%d) does not supported.", algId);
  setErrorInfo(srcPath, line, cls, method, var.c_str(), code, "");
}

void QKCrypto::reportEngine(const char* srcPath, int line, const char* cls, const char* method, const char* function,
                            int code, int engineResult) {
  BinStr text(ZEFT_GetErrorString(engineResult));
  setErrorInfo(srcPath, line, cls, method, function, code, text.c_str());
}

int QKCrypto::toZeftAlgId(int algId) {
  for (const AlgRow& r : kAlgIds)
    if (r.algId == algId) return r.zeftAlgId;
  return -1;
}

int QKCrypto::toZeftMode(int apiMode) { return lookup(kModes, apiMode); }
int QKCrypto::toZeftPadding(int apiPadding) { return lookup(kPaddings, apiPadding); }
// NEAT takes the numbers 0 to 4 as they are, and so keeps 3 and 4 apart where toZeftPadding joins
// them.
int QKCrypto::toNeatPadding(int apiPadding) { return apiPadding >= 0 && apiPadding <= 4 ? apiPadding : -1; }
