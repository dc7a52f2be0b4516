// A CRL of 50,000 entries: decoding and checking its signature, and 10,000
// lookups in it (half of them listed serials), beside libcrypto
// (d2i_X509_CRL + X509_CRL_verify, X509_CRL_get0_by_serial).  The CRL is
// made here with libcrypto; both sides alternate in short slices and the
// median ratio is reported.
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdio>
#include <random>
#include <vector>

#include "common/benchutil.h"
#include "common/openssl_der.h"
#include "src/ASN1Pkix/crl/TCertListProcess.h"

using zdbench::compare;
using zdbench::toBin;

namespace {

constexpr int kEntries = 50000;
constexpr int kLookups = 10000;

// Needs n of at least 1. The first byte is forced into 0x01 to 0x7f, for example 0x80 becomes 0x01
// and 0xfe becomes 0x7f. The number is thus positive without a padding byte and has no leading
// zero, so the raw bytes handed to our side and the integer built for libcrypto have the same n
// bytes.
std::vector<unsigned char> randomSerial(std::mt19937_64& rng, int n) {
  std::vector<unsigned char> s(n);
  for (auto& b : s) b = static_cast<unsigned char>(rng());
  s[0] = static_cast<unsigned char>((s[0] & 0x7f) | 0x01);
  return s;
}

// The caller owns the result and frees it with ASN1_INTEGER_free.
ASN1_INTEGER* asn1Serial(const std::vector<unsigned char>& s) {
  BIGNUM* bn = BN_bin2bn(s.data(), static_cast<int>(s.size()), nullptr);
  ASN1_INTEGER* i = BN_to_ASN1_INTEGER(bn, nullptr);
  BN_free(bn);
  return i;
}

}  // namespace

int main() {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* ca = X509_new();
  X509_set_version(ca, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(ca), 1);
  // Points into ca and is not freed separately; the CRL's issuer name is copied from it below, so
  // ca must still exist then.
  X509_NAME* name = X509_get_subject_name(ca);
  X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("KR"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Bench CRL CA"), -1, -1, 0);
  X509_set_issuer_name(ca, name);
  X509_gmtime_adj(X509_getm_notBefore(ca), 0);
  X509_gmtime_adj(X509_getm_notAfter(ca), 86400L * 365);
  X509_set_pubkey(ca, key);
  X509_sign(ca, key, EVP_sha256());

  // The fixed seed gives the same serials on every run, though the RSA key and dates change.
  std::mt19937_64 rng(50000);
  std::vector<std::vector<unsigned char>> listed;
  X509_CRL* crl = X509_CRL_new();
  // The encoded value 1 means a version 2 CRL.
  X509_CRL_set_version(crl, 1);
  X509_CRL_set_issuer_name(crl, name);
  ASN1_TIME* now = ASN1_TIME_adj(nullptr, time(nullptr), 0, 0);
  ASN1_TIME* next = ASN1_TIME_adj(nullptr, time(nullptr), 30, 0);
  X509_CRL_set1_lastUpdate(crl, now);
  X509_CRL_set1_nextUpdate(crl, next);
  const int widths[] = {8, 15, 20};
  for (int i = 0; i < kEntries; ++i) {
    // The widths rotate, so serials of 8, 15 and 20 bytes are about equally frequent.
    listed.push_back(randomSerial(rng, widths[i % 3]));
    X509_REVOKED* r = X509_REVOKED_new();
    ASN1_INTEGER* s = asn1Serial(listed.back());
    X509_REVOKED_set_serialNumber(r, s);
    X509_REVOKED_set_revocationDate(r, now);
    // The CRL takes ownership of r, while the serial was copied into r, so s is freed here and r
    // is not.
    X509_CRL_add0_revoked(crl, r);
    ASN1_INTEGER_free(s);
  }
  // Signing comes after the last entry because the signature covers the whole list.
  X509_CRL_sign(crl, key, EVP_sha256());
  const BinStr crlDer = toBin([&](unsigned char** p) { return i2d_X509_CRL(crl, p); }), caDer = toBin([&](unsigned char** p) { return i2d_X509(ca, p); });
  X509_CRL_free(crl);
  std::printf("CRL of %d entries, %d bytes, RSA-2048 with SHA-256\n", kEntries, crlDer.getLength());

  {
    // Parsed once up front because the timed lambdas ignore the return code, and a failure there
    // would be timed as if it were work.
    TCertListProcess check;
    if (check.parseCertList(crlDer, &caDer, nullptr) != 0) {
      std::printf("parseCertList failed: %s\n", check.getErrorMessage().c_str());
      return 1;
    }
  }
  compare(
      "CRL decode + verify",
      [&] {
        // A new object for each call makes every iteration decode and verify from the DER again.
        TCertListProcess p;
        p.parseCertList(crlDer, &caDer, nullptr);
      },
      [&] {
        const unsigned char* q = crlDer.data();
        X509_CRL* c = d2i_X509_CRL(nullptr, &q, crlDer.getLength());
        // libcrypto gets the key already decoded, while our side is handed the CA certificate as
        // DER.
        X509_CRL_verify(c, key);
        X509_CRL_free(c);
      },
      "CRL/s", 1.0);

  // The first lookup pays for the order both sides search in (our index,
  // libcrypto's sort of its entries).
  const std::vector<unsigned char> first = listed[kEntries / 2];
  // Entry 25,000 is from the middle of the list; 25,000 % 3 is 1, so its serial has 15 bytes.
  const BinStr firstOurs(first.data(), static_cast<int>(first.size()));
  ASN1_INTEGER* firstTheirs = asn1Serial(first);
  compare(
      "CRL decode + verify + 1st lookup",
      [&] {
        TCertListProcess p;
        p.parseCertList(crlDer, &caDer, nullptr);
        bool revoked = false;
        p.isRevoked(firstOurs, &revoked, nullptr);
      },
      [&] {
        const unsigned char* q = crlDer.data();
        X509_CRL* c = d2i_X509_CRL(nullptr, &q, crlDer.getLength());
        X509_CRL_verify(c, key);
        X509_REVOKED* r = nullptr;
        // r points into c, so freeing the CRL releases it too.
        X509_CRL_get0_by_serial(c, &r, firstTheirs);
        X509_CRL_free(c);
      },
      "CRL/s", 1.0);
  ASN1_INTEGER_free(firstTheirs);

  // Lookups: half listed, half not, the same serials for both sides.
  std::vector<BinStr> ours;
  std::vector<ASN1_INTEGER*> theirs;
  for (int i = 0; i < kLookups; ++i) {
    // Odd i draws a listed serial, possibly one drawn before; even i makes a new random one, which
    // is almost surely not listed. Even values of i still pass through all three widths: 0, 2 and
    // 4 give 8, 20 and 15 bytes.
    const std::vector<unsigned char> s = i % 2 ? listed[rng() % listed.size()] : randomSerial(rng, widths[i % 3]);
    ours.emplace_back(s.data(), static_cast<int>(s.size()));
    theirs.push_back(asn1Serial(s));
  }
  // Both decoded CRLs stay alive through the lookups below, so decoding is not part of the last
  // row.
  TCertListProcess p;
  p.parseCertList(crlDer, &caDer, nullptr);
  const unsigned char* q = crlDer.data();
  X509_CRL* c = d2i_X509_CRL(nullptr, &q, crlDer.getLength());
  int oursFound = 0, theirsFound = 0;
  // This untimed pass compares the number of hits and also makes the first lookup on each side, so
  // the cost of ordering the entries is paid before timing starts.
  for (int i = 0; i < kLookups; ++i) {
    bool revoked = false;
    p.isRevoked(ours[i], &revoked, nullptr);
    X509_REVOKED* r = nullptr;
    oursFound += revoked ? 1 : 0;
    theirsFound += X509_CRL_get0_by_serial(c, &r, theirs[i]) == 1 ? 1 : 0;
  }
  if (oursFound != theirsFound) std::printf("lookups differ: %d against %d\n", oursFound, theirsFound);
  // One call performs all 10,000 lookups, so the scale turns calls into lookups: 50 calls per
  // second print as 500,000 lookup/s.
  compare(
      "10,000 lookups",
      [&] {
        bool revoked = false;
        for (const BinStr& s : ours) p.isRevoked(s, &revoked, nullptr);
      },
      [&] {
        X509_REVOKED* r = nullptr;
        for (ASN1_INTEGER* s : theirs) X509_CRL_get0_by_serial(c, &r, s);
      },
      "lookup/s", kLookups);

  for (ASN1_INTEGER* s : theirs) ASN1_INTEGER_free(s);
  X509_CRL_free(c);
  ASN1_TIME_free(now);
  ASN1_TIME_free(next);
  X509_free(ca);
  EVP_PKEY_free(key);
  return 0;
}
