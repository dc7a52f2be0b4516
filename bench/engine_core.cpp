// Digest throughput over 16 KiB and 2048-bit modular exponentiation, ours
// beside libcrypto's.  HAS-160 has no libcrypto counterpart and is shown
// against our SHA-1.
#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cstdio>
#include <vector>

#include "common/benchutil.h"
#include "engine/bn/modarith.h"
#include "engine/bn/montifma.h"
#include "engine/hash/hash.h"
#include "engine/hash/shani.h"

using zdbench::rate;
using zdbench::row;

namespace {

std::vector<uint8_t> buf(16384, 0x3c);
uint8_t out[64];

// Turns calls per second into decimal megabytes: 100000 calls over the 16384-byte buffer give
// 1638.4 MB/s.
double mbps(double callsPerSecond) { return callsPerSecond * static_cast<double>(buf.size()) / 1e6; }

// EVP_Digest sets up, feeds and finishes a context within each call, so that cost is part of the
// figure.
double theirs(const EVP_MD* md) {
  return mbps(rate([md] {
    unsigned int n;
    EVP_Digest(buf.data(), buf.size(), out, &n, md, nullptr);
  }));
}

double md5() {
  return mbps(rate([] {
    Md5Context c;
    MD5_Init(&c);
    MD5_Update(&c, buf.data(), buf.size());
    MD5_Final(&c, out);
  }));
}
double sha1() { return mbps(rate([] { SHA1_Digest(out, buf.data(), buf.size()); })); }
double sha256() { return mbps(rate([] { SHA256_Digest(out, buf.data(), buf.size()); })); }
double has160() { return mbps(rate([] { HAS160_Digest(out, buf.data(), buf.size()); })); }

// Times one full-size exponentiation on both sides with the same modulus, base and exponent. The
// operands come from a fixed seed, so each run of the program measures the same numbers.
void modexp2048() {
  std::vector<uint8_t> m(256), a(256), e(256);
  uint32_t x = 12345;
  for (int i = 0; i < 256; ++i) {
    // Linear congruential step modulo 2^32; the byte is taken from bits 16 to 23 because the low
    // bits of such a generator repeat after short periods. The first step gives x = 3554416254,
    // and so m[0] = 220.
    x = x * 1103515245u + 12345u;
    m[i] = static_cast<uint8_t>(x >> 16);
    x = x * 1103515245u + 12345u;
    a[i] = static_cast<uint8_t>(x >> 16);
    x = x * 1103515245u + 12345u;
    e[i] = static_cast<uint8_t>(x >> 16);
  }
  // The top bit makes the modulus a full 2048 bits and the low bit makes it odd, as Montgomery
  // reduction requires. Clearing the base's top bit keeps it below 2^2047 and therefore below the
  // modulus.
  m[0] |= 0x80;
  m[255] |= 1;
  a[0] &= 0x7f;
  BigNum bm, ba, be, br;
  BN_FromBytes(&bm, m.data(), 256);
  BN_FromBytes(&ba, a.data(), 256);
  BN_FromBytes(&be, e.data(), 256);
  double ours = rate([&] { BN_ModExp(&br, &ba, &be, &bm); }, 1.0);

  BN_CTX* ctx = BN_CTX_new();
  BIGNUM *om = BN_bin2bn(m.data(), 256, nullptr), *oa = BN_bin2bn(a.data(), 256, nullptr),
         *oe = BN_bin2bn(e.data(), 256, nullptr), *orr = BN_new();
  double ssl = rate([&] { BN_mod_exp(orr, oa, oe, om, ctx); }, 1.0);
  uint8_t check[256];
  // Compares the results of the last timed runs. Both are written at the fixed width of 256 bytes,
  // so a result with leading zero bytes still lines up.
  BN_ToBytesFixed(check, &br, 256);
  std::vector<uint8_t> theirsOut(256);
  BN_bn2binpad(orr, theirsOut.data(), 256);
  if (!std::equal(theirsOut.begin(), theirsOut.end(), check)) std::printf("modexp results differ!\n");
  row("modexp 2048-bit (full exponent)", ours, ssl, "op/s");
  // Repeats our side with the IFMA kernel switched off, against the libcrypto rate already
  // measured, then switches it on again. Where the kernel is not in use, the row above already
  // shows the other path and this one is left out.
  if (zd::bn::ifmaKernel()) {
    zd::bn::setIfmaKernel(false);
    row("modexp 2048-bit, 64-bit words", rate([&] { BN_ModExp(&br, &ba, &be, &bm); }, 1.0), ssl, "op/s");
    zd::bn::setIfmaKernel(true);
  }
  BN_free(om);
  BN_free(oa);
  BN_free(oe);
  BN_free(orr);
  BN_CTX_free(ctx);
}

}  // namespace

int main() {
  bool ext = zd::hash::shaExtensions();
  std::printf("digests over 16 KiB (SHA extensions %s)\n", ext ? "in use" : "absent");
  row("MD5", md5(), theirs(EVP_md5()), "MB/s");
  // Kept in a variable because the HAS-160 line at the end divides by it.
  double s1 = sha1();
  row("SHA-1", s1, theirs(EVP_sha1()), "MB/s");
  row("SHA-256", sha256(), theirs(EVP_sha256()), "MB/s");
  // The portable SHA-1 rate serves twice, as its own row and as the yardstick for HAS-160. The
  // extensions must be switched back on afterwards, since the setting outlasts this block.
  if (ext) {
    zd::hash::setShaExtensions(false);
    double p1 = sha1();
    row("SHA-1 portable", p1, theirs(EVP_sha1()), "MB/s");
    row("SHA-256 portable", sha256(), theirs(EVP_sha256()), "MB/s");
    row("HAS-160 beside our portable SHA-1", has160(), p1, "MB/s");
    zd::hash::setShaExtensions(true);
  }
  double h = has160();
  std::printf("%-34s ours %12.1f MB/s  our SHA-1 %9.1f MB/s  ratio %.2f\n", "HAS-160", h, s1, h / s1);
  modexp2048();
  return 0;
}
