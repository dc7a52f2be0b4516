// Secret-sharing combination: QKShare::Decode of 64 shares (and of 3) of a
// 32-octet secret.  libcrypto has no secret sharing; the row sets beside it
// the same combination by whole-polynomial interpolation per octet, the
// cubic way, so that the gain of the coefficients reused per share set shows.
// Splitting: QKShare::Encode of a 100 KB secret into 64 shares, beside one
// draw from the engine's pool of as many octets as the split took (the
// pool's own speed is what bounds it).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "common/benchutil.h"
#include "engine/rand/rand.h"
#include "engine/share/shamir.h"
#include "src/QKCrypto/QKShare.h"

using zdbench::rate;

namespace {

// The secret from the shares by interpolating every octet's polynomial.
void interpolateAll(const BinStr* shares, int count, std::vector<uint8_t>& out) {
  const int octets = shares[0].getLength() / 2;
  out.assign(static_cast<size_t>(octets), 0);
  for (int i = 0; i < octets; ++i) {
    SharePointList list;
    POINTS_Init(&list);
    for (int k = 0; k < count; ++k) POINTS_Append(&list, shares[k].data()[2 * i], shares[k].data()[2 * i + 1]);
    Gf256Poly f;
    POLY_Interpolate(&f, &list);
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(POLY_Eval(&f, 0));
  }
}

void combine(int n, int t) {
  std::vector<uint8_t> key(32);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 37 + 11);
  const BinStr secret(key.data(), static_cast<int>(key.size()));
  std::vector<BinStr> shares(static_cast<size_t>(n));
  QKShare q;
  if (q.Encode(secret, shares.data(), n, t) != 0) {
    std::printf("QKShare::Encode failed\n");
    return;
  }
  BinStr back;
  std::vector<uint8_t> reference;
  interpolateAll(shares.data(), t, reference);
  if (q.Decode(shares.data(), t, back) != 0 || !(back == secret) || reference != key) {
    std::printf("combination failed\n");
    return;
  }
  // Both sides in short alternating slices; the median ratio.
  std::vector<double> ours, cubic, ratios;
  for (int slice = 0; slice < 7; ++slice) {
    ours.push_back(rate([&] { q.Decode(shares.data(), t, back); }, 0.1));
    cubic.push_back(rate([&] { interpolateAll(shares.data(), t, reference); }, 0.1));
    ratios.push_back(ours.back() / cubic.back());
  }
  for (auto* v : {&ours, &cubic, &ratios}) std::sort(v->begin(), v->end());
  char what[64];
  std::snprintf(what, sizeof what, "QKShare combine %d of %d, 32 B", t, n);
  std::printf("%-34s ours %12.1f op/s   interpolation %12.1f op/s   median ratio %.2f\n", what, ours[3], cubic[3],
              ratios[3]);
}

double seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void splitLarge(int octets, int n, int t) {
  std::vector<uint8_t> key(static_cast<size_t>(octets));
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 37 + 11);
  const BinStr secret(key.data(), static_cast<int>(key.size()));
  std::vector<BinStr> shares(static_cast<size_t>(n));
  QKShare q;
  int rc = 0;
  const double split = seconds([&] { rc = q.Encode(secret, shares.data(), n, t); });
  BinStr back;
  if (rc != 0 || q.Decode(shares.data(), t, back) != 0 || !(back == secret)) {
    std::printf("split of %d octets failed\n", octets);
    return;
  }
  // About t - 1 coefficients and 42 octets of the x shuffle per octet.
  std::vector<unsigned char> pool(static_cast<size_t>(octets) * static_cast<size_t>(t - 1 + 43));
  const double draw = seconds([&] { RandBytes(pool.data(), static_cast<int>(pool.size())); });
  char what[64];
  std::snprintf(what, sizeof what, "QKShare split %d of %d, %d KB", t, n, octets / 1000);
  std::printf("%-34s ours %8.3f s   one pool draw of %.1f MB %8.3f s\n", what, split,
              static_cast<double>(pool.size()) / 1e6, draw);
}

}  // namespace

int main() {
  combine(64, 64);
  combine(5, 3);
  splitLarge(100000, 64, 3);
  splitLarge(100000, 64, 64);
  splitLarge(4096, 64, 64);
  return 0;
}
