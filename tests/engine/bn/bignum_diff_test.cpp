// Differential test of the big-number and modular operations against
// Python's integers, over random operands of 1 to 8192 bits and the edges.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "bn_support.h"
#include "engine/bn/modarith.h"

using namespace bntest;

namespace {

struct Op {
  const char* name;
  int arity;
  // Our answer in the oracle's format; "" when the call reported failure.
  std::function<std::string(std::vector<BigNum>&)> run;
};

// Fails the test for a record that is not normalised even where its value is right, which a
// comparison of texts could miss.
std::string checked(const BigNum& r) {
  EXPECT_TRUE(normalised(r)) << toText(r);
  return toText(r);
}

// r = f(a, b), once into a record of its own and once into each operand.
std::string withAliases(void (*f)(BigNum*, const BigNum*, const BigNum*), std::vector<BigNum>& v) {
  BigNum r, a = v[0], b = v[1];
  // r comes from untouched operands and is the reference; a and b are copies, so overwriting them
  // leaves v whole.
  f(&r, &v[0], &v[1]);
  f(&a, &a, &v[1]);
  f(&b, &v[0], &b);
  EXPECT_EQ(toText(a), toText(r));
  EXPECT_EQ(toText(b), toText(r));
  return checked(r);
}

// Every operation also runs with the result aliasing an input where the
// interface allows it; both answers must agree.
const std::vector<Op>& ops() {
  static const std::vector<Op> table = {
      {"add", 2, [](std::vector<BigNum>& v) { return withAliases(BN_Add, v); }},
      {"sub", 2, [](std::vector<BigNum>& v) { return withAliases(BN_Sub, v); }},
      {"mul", 2, [](std::vector<BigNum>& v) {
         BigNum r;
         if (!BN_Mul(&r, &v[0], &v[1])) return std::string();
         return checked(r);
       }},
      {"sqr", 1, [](std::vector<BigNum>& v) {
         BigNum r, m;
         if (!BN_Square(&r, &v[0])) return std::string();
         BN_Mul(&m, &v[0], &v[0]);
         m.sign = 0;
         EXPECT_EQ(toText(m), toText(r));
         return checked(r);
       }},
      {"div", 2, [](std::vector<BigNum>& v) {
         BigNum q, r, qa = v[0], ra = v[0];
         if (!BN_Div(&q, &r, &v[0], &v[1])) return std::string();
         // Quotient and remainder are each computed over a copy of the dividend, with null for the
         // output not wanted, and must match the first call.
         BN_Div(&qa, nullptr, &qa, &v[1]);
         BN_Div(nullptr, &ra, &ra, &v[1]);
         EXPECT_EQ(toText(qa), toText(q));
         EXPECT_EQ(toText(ra), toText(r));
         return checked(q) + " " + checked(r);
       }},
      {"xor", 2, [](std::vector<BigNum>& v) {
         BigNum r;
         BN_Xor(&r, &v[0], &v[1]);
         return checked(r);
       }},
      {"gcd", 2, [](std::vector<BigNum>& v) {
         BigNum r;
         BN_Gcd(&r, &v[0], &v[1]);
         return checked(r);
       }},
      {"lcm", 2, [](std::vector<BigNum>& v) {
         BigNum r;
         if (!BN_Lcm(&r, &v[0], &v[1])) return std::string();
         return checked(r);
       }},
      {"mod", 2, [](std::vector<BigNum>& v) {
         BigNum r = v[0];
         if (!BN_Mod(&r, &r, &v[1])) return std::string();
         return checked(r);
       }},
      {"modsub", 3, [](std::vector<BigNum>& v) {
         BigNum r;
         if (!BN_ModSub(&r, &v[0], &v[1], &v[2])) return std::string();
         return checked(r);
       }},
      {"modmul", 3, [](std::vector<BigNum>& v) {
         BigNum r;
         if (!BN_ModMul(&r, &v[0], &v[1], &v[2])) return std::string();
         return checked(r);
       }},
      {"inv", 2, [](std::vector<BigNum>& v) {
         BigNum r;
         int res = BN_ModInverse(&r, &v[0], &v[1]);
         // A missing inverse is an answer of its own: r must be zero, and the oracle has to say
         // none as well.
         if (res != 1) {
           EXPECT_TRUE(BN_IsZero(&r));
           return std::string("none");
         }
         return checked(r);
       }},
      {"exp", 3, [](std::vector<BigNum>& v) {
         BigNum r, plain;
         if (!BN_ModExp(&r, &v[0], &v[1], &v[2])) return std::string();
         // Both methods must agree wherever the Montgomery one applies.
         EXPECT_EQ(BN_ModExpPlain(&plain, &v[0], &v[1], &v[2]), 1);
         EXPECT_EQ(toText(plain), toText(r));
         return checked(r);
       }},
  };
  return table;
}

// One question to the oracle. op points into the static table of ops(), which does not change once
// built; ours is filled in when the operation has run.
struct Line {
  const Op* op;
  std::vector<std::string> args;
  std::string ours;
};

std::string lineText(const Line& l) {
  std::string s = l.op->name;
  for (const auto& a : l.args) s += " " + a;
  return s;
}

std::string neg(const std::string& t) { return t == "0" ? t : (t[0] == '-' ? t.substr(1) : "-" + t); }

}  // namespace

namespace {

// 2^k or 2^k - 1 in hex, written without the code under test. The top digit holds the k % 4 bits
// left over: k = 33 gives 2 and eight zeros, or 1 and eight f's. When k is a multiple of 4, 2^k -
// 1 needs no such digit, and k = 0 gives "0".
std::string pow2(int k, bool minusOne) {
  static const char* d = "0123456789abcdef";
  std::string h;
  if (minusOne) {
    if (k % 4) h += d[(1 << (k % 4)) - 1];
    h += std::string(static_cast<size_t>(k / 4), 'f');
    return h.empty() ? "0" : h;
  }
  h += d[1 << (k % 4)];
  return h + std::string(static_cast<size_t>(k / 4), '0');
}

// Null for an unknown name, which the test would dereference, so its add() calls must use names
// from the table.
const Op* find(const std::string& name) {
  for (const auto& o : ops())
    if (name == o.name) return &o;
  return nullptr;
}

}  // namespace

TEST(BigNumDifferential, AgreesWithPythonIntegers) {
  // A fixed seed repeats the same operands in each run. An extra draw anywhere shifts the ones
  // that follow.
  std::mt19937_64 rng(0x5eed2026);
  auto rnd = [&](int maxBits) {
    return randomText(rng, 1 + static_cast<int>(rng() % static_cast<uint64_t>(maxBits)));
  };
  std::vector<std::string> edges = {"0", "1", "2", "ffffffff", "100000000", "ffffffffffffffff"};
  for (int k : {31, 33, 64, 95, 1024, 4096, 8191}) {
    edges.push_back(pow2(k, false));
    edges.push_back(pow2(k, true));
  }
  std::vector<Line> lines;
  auto add = [&](const char* op, std::vector<std::string> args) { lines.push_back({find(op), args, ""}); };

  // Plain arithmetic: the edges against each other, then random pairs of
  // every size, equal operands and all four sign combinations.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& a : edges)
    for (const auto& b : edges) pairs.push_back({a, b});
  for (int i = 0; i < 120; ++i) {
    // 60 pairs of up to 8192 bits, then 60 of up to 300; each tenth pair, 12 in all, has equal
    // operands.
    std::string a = rnd(i < 60 ? 8192 : 300), b = (i % 10 == 0) ? a : rnd(i < 60 ? 8192 : 300);
    pairs.push_back({a, b});
  }
  for (const auto& p : pairs) {
    for (const char* op : {"mul", "xor", "gcd", "lcm"}) add(op, {p.first, p.second});
    // Bit 0 of s negates the first operand, bit 1 the second. With a non-zero second operand a
    // pair yields 20 lines: 4 unsigned, 8 of add and sub, 1 mul of the negated operands, 4 div, 1
    // sqr and 2 mod.
    for (int s = 0; s < 4; ++s) {
      std::string a = (s & 1) ? neg(p.first) : p.first, b = (s & 2) ? neg(p.second) : p.second;
      add("add", {a, b});
      add("sub", {a, b});
      if (s == 3) add("mul", {a, b});
      if (p.second != "0") add("div", {a, b});
    }
    add("sqr", {p.first});
    if (p.second != "0") add("mod", {neg(p.first), p.second}), add("mod", {p.first, p.second});
  }

  // Modular operations on random moduli, odd and even.
  for (int i = 0; i < 80; ++i) {
    std::string m = rnd(i < 40 ? 4096 : 160);
    if (m == "1") m = "3";
    std::string a = rnd(4096), b = rnd(4096);
    add("modsub", {(i & 1) ? neg(a) : a, b, m});
    add("modmul", {a, b, m});
    add("inv", {rnd(600), m});
  }
  // 2^64 is even, yet 3 has the inverse aaaaaaaaaaaaaaab there: three times that is 2 x 2^64 + 1.
  for (const char* m : {"7", "ffffffffffffffc5", "10000000000000000", "1"}) add("inv", {"3", m});

  // Exponentiation: both methods, window widths at their boundaries,
  // exponents 0 and 1, moduli up to 4096 bits.
  std::vector<int> modBits = {1, 2, 17, 32, 33, 64, 100, 160, 256, 512, 521, 1024, 2048, 4096};
  for (int mb : modBits) {
    // Three rounds for the 12 sizes below 2048 bits and one for the two large ones, 38 lines in
    // all. The first round has an exponent as long as the modulus, the others one of under 300
    // bits.
    for (int k = 0; k < (mb >= 2048 ? 1 : 3); ++k) {
      std::string m = randomText(rng, mb);
      if (k == 1) {  // force an odd modulus
        const std::string digits = "0123456789abcdef";
        // Setting the lowest bit of the last digit makes the number odd: a becomes b, and b stays.
        m.back() = digits[digits.find(m.back()) | 1];
      }
      int eb = (k == 0) ? mb : static_cast<int>(rng() % 300);
      add("exp", {rnd(mb + 32), randomText(rng, eb), m});
    }
  }
  // The modulus 2^512 - 1 is odd. BN_WindowBits changes its width between 17 and 18, 127 and 128,
  // and 255 and 256 bits.
  for (int eb : {0, 1, 17, 18, 127, 128, 255, 256}) add("exp", {rnd(512), randomText(rng, eb), pow2(512, true)});

  std::vector<std::string> in;
  for (auto& l : lines) {
    std::vector<BigNum> v;
    for (const auto& a : l.args) v.push_back(fromText(a));
    l.ours = l.op->run(v);
    in.push_back(lineText(l));
  }
  // The questions go out in one call, so answers are matched by position and their count is
  // checked before want is indexed. An empty answer of ours, a refused call, passes only if the
  // oracle's is empty too.
  std::vector<std::string> want = oracle(in);
  ASSERT_EQ(want.size(), lines.size());
  int failures = 0;
  for (size_t i = 0; i < lines.size() && failures < 10; ++i) {
    if (lines[i].ours != want[i]) {
      ++failures;
      ADD_FAILURE() << lineText(lines[i]) << "\n ours: " << lines[i].ours << "\n want: " << want[i];
    }
  }
}
