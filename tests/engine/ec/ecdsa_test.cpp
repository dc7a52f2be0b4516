// ECDSA over the six curves: fixed-nonce known answers, the NIST KeyPair,
// PKV and SigVer files, round trips with tampering, range checks and digest
// truncation.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/ec/ec_testutil.h"
#include "engine/ec/ecdsa.h"
#include "engine/ec/scalar_random.h"
#include "engine/hash/hash.h"

using namespace ectest;
using zdtest::Bytes;

namespace {

// NIST names are translated and other names are looked up as they stand. An unknown curve gives
// null, which forNist uses to skip sections; the pointer otherwise refers to the static table.
const NamedCurve* byName(const std::string& name) {
  static const std::map<std::string, std::string> nist = {
      {"P-224", "secp224r1"}, {"K-163", "sect163k1"}, {"K-233", "sect233k1"}, {"B-233", "sect233r1"}};
  auto it = nist.find(name);
  const std::string& n = it == nist.end() ? name : it->second;
  for (auto& c : curves())
    if (n == c.name) return &c;
  return nullptr;
}

// Stands in for the random scalar source: it hands out the number behind arg on each call, so that
// number must outlive the installation.
void fixedNonce(BigNum* r, const BigNum*, void* arg) { BN_Copy(r, static_cast<const BigNum*>(arg)); }

TEST(Ecdsa, FixedNonceKnownAnswers) {
  std::ifstream in(zdtest::vectorsDir() + "/ec/ecdsa_fixed_nonce.txt");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string curve, hash, msg, digest, x, k, r, s;
    f >> curve >> hash >> msg >> digest >> x >> k >> r >> s;
    SCOPED_TRACE(curve + " " + hash + " " + msg);
    const NamedCurve* nc = byName(curve);
    ASSERT_NE(nc, nullptr);
    EcCurve c;
    nc->setup(&c);
    Bytes dg = zdtest::hex(digest);
    BigNum d, kk, wantR, wantS, gotR, gotS;
    bnHex(&d, x);
    bnHex(&kk, k);
    bnHex(&wantR, r);
    bnHex(&wantS, s);
    // The source is installed just for this signature and removed afterwards, so later signatures
    // draw random nonces again.
    RandScalarSetTestSource(fixedNonce, &kk);
    ASSERT_EQ(ECDSA_Sign(&c, &d, &gotR, &gotS, dg.data(), static_cast<int>(dg.size())), 1);
    RandScalarSetTestSource(nullptr, nullptr);
    EXPECT_EQ(bnHexOf(&gotR), bnHexOf(&wantR));
    EXPECT_EQ(bnHexOf(&gotS), bnHexOf(&wantS));
    EcKey key;
    EcPoint g;
    EC_BasePoint(&c, &g);
    c.baseMul(&c, &key.q, &d, &g);
    // Verification works from the encoded key, so the computed point has to be encoded before it
    // is used.
    c.encodePoint(&c, &key.encodedQ, &key.q);
    EXPECT_EQ(ECDSA_Verify(&c, &key, dg.data(), static_cast<int>(dg.size()), &wantR, &wantS), 1);
    ++n;
  }
  // A missing or shortened vector file would otherwise pass with no or too few cases.
  EXPECT_EQ(n, 16);
}

// Runs fn over every record of a NIST .rsp file in a section whose curve is
// one of ours and whose hash (when named) is SHA-1 or SHA-256.
template <class Fn>
int forNist(const std::string& file, Fn fn) {
  std::ifstream in(zdtest::cryptoVectorsDir() + "/asymmetric/ECDSA/" + file);
  EXPECT_TRUE(in.good()) << file;
  // A header such as [P-224] names no hash and means SHA-1, while [P-224,SHA-256] sets both.
  std::string line, curve, hash = "SHA-1";
  std::map<std::string, std::string> rec;
  int count = 0;
  // Hands over the collected record if its section is wanted and clears it in either case, so
  // nothing leaks into the next record. Only records handed over are counted.
  auto flush = [&] {
    if (!rec.empty() && byName(curve) && (hash == "SHA-1" || hash == "SHA-256")) {
      fn(*byName(curve), hash, rec);
      ++count;
    }
    rec.clear();
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Headers starting with "[B." leave the current curve and hash alone; having no " = ", they
    // are then ignored.
    if (line.size() > 2 && line[0] == '[' && line.compare(0, 3, "[B.") != 0) {
      // The pending record belongs to the section before this header, so it must go out before
      // curve and hash change.
      flush();
      std::string h = line.substr(1, line.size() - 2);
      size_t comma = h.find(',');
      curve = h.substr(0, comma);
      hash = comma == std::string::npos ? "SHA-1" : h.substr(comma + 1);
      continue;
    }
    size_t eq = line.find(" = ");
    if (eq == std::string::npos) {
      // A blank line ends a record only once it has a Result, so blank lines between the fields of
      // a record do no harm.
      if (line.empty() && rec.count("Result")) flush();
      continue;
    }
    std::string key = line.substr(0, eq);
    // Key pair records have no Result, so the repeat of a field already held marks the start of
    // the next one: a second d sends off the first d, Qx and Qy.
    if ((key == "Msg" || key == "Qx" || key == "d") && rec.count(key)) flush();
    rec[key] = line.substr(eq + 3);
  }
  // No header or repeated field follows the last record, so it is sent here.
  flush();
  return count;
}

// 04 || Qx || Qy, or empty when a coordinate is longer than the field.
Bytes uncompressed(const EcCurve& c, const std::string& qx, const std::string& qy) {
  const int L = EC_CoordLen(&c);
  BigNum x, y;
  bnHex(&x, qx);
  bnHex(&y, qy);
  Bytes out(static_cast<size_t>(1 + 2 * L));
  out[0] = 4;
  // The fixed-width write fails when a number needs more than L octets; otherwise it pads on the
  // left, keeping Qy at offset 1 + L.
  if (!BN_ToBytesFixed(out.data() + 1, &x, L) || !BN_ToBytesFixed(out.data() + 1 + L, &y, L)) return {};
  return out;
}

TEST(Ecdsa, NistKeyPairsAndPublicKeyValidation) {
  for (const char* f : {"FIPS_186-2/KeyPair.rsp", "FIPS_186-3/KeyPair.rsp"}) {
    int n = forNist(f, [](const NamedCurve& nc, const std::string&, std::map<std::string, std::string>& r) {
      EcCurve c;
      nc.setup(&c);
      BigNum d;
      bnHex(&d, r["d"]);
      EcPoint g, q, q2;
      EC_BasePoint(&c, &g);
      // The secret-scalar routine must reach the file's point and agree with the general
      // multiplication.
      c.baseMul(&c, &q, &d, &g);
      c.pointMul(&c, &q2, &d, &g);
      BigNum enc;
      c.encodePoint(&c, &enc, &q);
      EXPECT_EQ(bnHexOf(&enc), zdtest::toHex(uncompressed(c, r["Qx"], r["Qy"])));
      EXPECT_TRUE(EC_PointEqual(&q, &q2));
    });
    // An exact count shows when the parser drops or splits records.
    EXPECT_EQ(n, 40) << f;
  }
  for (const char* f : {"FIPS_186-2/PKV.rsp", "FIPS_186-3/PKV.rsp"}) {
    int n = forNist(f, [](const NamedCurve& nc, const std::string&, std::map<std::string, std::string>& r) {
      EcCurve c;
      nc.setup(&c);
      Bytes q = uncompressed(c, r["Qx"], r["Qy"]);
      // Coordinates too long to encode never reach the decoder and count as refused.
      int got = 0;
      if (!q.empty()) {
        EcPoint p;
        BigNum in;
        bnFrom(&in, q);
        got = c.decodePoint(&c, &p, &in);
      }
      // Result begins with P for a pass; the rest of the text is a reason and is only printed.
      EXPECT_EQ(got, r["Result"][0] == 'P' ? 1 : 0) << nc.name << " " << r["Qx"] << " " << r["Result"];
    });
    EXPECT_EQ(n, 48) << f;
  }
}

TEST(Ecdsa, NistSignatureVerification) {
  for (const char* f : {"FIPS_186-2/SigVer.rsp", "FIPS_186-3/SigVer.rsp"}) {
    int n = forNist(f, [](const NamedCurve& nc, const std::string& hash, std::map<std::string, std::string>& r) {
      EcCurve c;
      nc.setup(&c);
      Bytes msg = zdtest::hex(r["Msg"]);
      uint8_t dg[32];
      int dlen = hash == "SHA-1" ? 20 : 32;
      if (dlen == 20)
        SHA1_Digest(dg, msg.data(), msg.size());
      else
        SHA256_Digest(dg, msg.data(), msg.size());
      EcKey key;
      // Only the encoded key is filled in, which is all that verification is given here.
      bnFrom(&key.encodedQ, uncompressed(c, r["Qx"], r["Qy"]));
      BigNum rr, ss;
      bnHex(&rr, r["R"]);
      bnHex(&ss, r["S"]);
      // Verification answers 1 for a good signature and -1 for a refused one, so a bare truth test
      // would accept both.
      EXPECT_EQ(ECDSA_Verify(&c, &key, dg, dlen, &rr, &ss), r["Result"][0] == 'P' ? 1 : -1)
          << nc.name << " " << hash << " " << r["Result"];
    });
    EXPECT_GE(n, 60) << f;
  }
}

TEST(Ecdsa, RoundTripTamperingAndRange) {
  for (auto& nc : curves()) {
    SCOPED_TRACE(nc.name);
    EcCurve c;
    nc.setup(&c);
    EcKey key;
    ASSERT_EQ(EC_GenerateKeyPair(&c, &key), 1);
    uint8_t dg[32];
    // The sect233 curves and secp224r1 have ids from 171410 up and get 32 octets; the shorter
    // curves get 20.
    const int dlen = nc.id >= 171410 ? 32 : 20;
    for (int i = 0; i < dlen; ++i) dg[i] = static_cast<uint8_t>(i * 37 + 1);
    BigNum r, s;
    ASSERT_EQ(ECDSA_Sign(&c, &key.d, &r, &s, dg, dlen), 1);
    ASSERT_EQ(ECDSA_Verify(&c, &key, dg, dlen, &r, &s), 1);
    uint8_t bad[32];
    std::memcpy(bad, dg, sizeof bad);
    // Truncation keeps the leftmost bits, so a change in the first octet survives it on every
    // curve.
    bad[0] ^= 1;
    EXPECT_EQ(ECDSA_Verify(&c, &key, bad, dlen, &r, &s), -1);
    BigNum t;
    BN_Copy(&t, &r);
    t.limb[0] ^= 1;
    EXPECT_EQ(ECDSA_Verify(&c, &key, dg, dlen, &t, &s), -1);
    BN_Copy(&t, &s);
    t.limb[0] ^= 4;
    EXPECT_EQ(ECDSA_Verify(&c, &key, dg, dlen, &r, &t), -1);
    BigNum zero;
    BN_SetWord(&zero, 0);
    EXPECT_EQ(ECDSA_Verify(&c, &key, dg, dlen, &zero, &s), -1);
    EXPECT_EQ(ECDSA_Verify(&c, &key, dg, dlen, &r, &zero), -1);
    EXPECT_EQ(ECDSA_Verify(&c, &key, dg, dlen, &c.order, &s), -1);
    EXPECT_EQ(ECDSA_Verify(&c, &key, dg, dlen, &r, &c.order), -1);
    // r + n and s + n describe the same residues but are out of range
    BN_Add(&t, &s, &c.order);
    EXPECT_EQ(ECDSA_Verify(&c, &key, dg, dlen, &r, &t), -1);
    // a public key off the curve, and the point at infinity
    EcKey other = key;
    // The decoded point other.q stays good, so the refusal shows that the encoding is what gets
    // checked.
    other.encodedQ.limb[0] ^= 1;
    EXPECT_EQ(ECDSA_Verify(&c, &other, dg, dlen, &r, &s), -1);
    Bytes inf(static_cast<size_t>(1 + 2 * EC_CoordLen(&c)));
    inf[0] = 4;
    bnFrom(&other.encodedQ, inf);
    EXPECT_EQ(ECDSA_Verify(&c, &other, dg, dlen, &r, &s), -1);
    // the compressed form of the key verifies like the uncompressed one
    g_ecWriteCompressed = true;
    c.encodePoint(&c, &other.encodedQ, &key.q);
    // The flag is global and steers later encodings, so it is put back at once.
    g_ecWriteCompressed = false;
    EXPECT_EQ(ECDSA_Verify(&c, &other, dg, dlen, &r, &s), 1);
  }
}

TEST(Ecdsa, DigestTruncation) {
  Bytes d(32);
  // The octets run from F0 down to D1, all different, so a misplaced octet or a wrong shift shows.
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(0xF0 - i);
  struct Case {
    int nbits, outLen;
  } cases[] = {{233, 30}, {232, 29}, {224, 28}, {161, 20}, {163, 21}, {256, 32}};
  for (auto cs : cases) {
    Bytes out(32);
    int n = 0;
    // For 161 to 163 bits the digest is 20 octets, already shorter than the limit, and must come
    // back whole; the other cases cut a 32-octet digest.
    ECDSA_TruncateDigest(d.data(), cs.nbits >= 161 && cs.nbits <= 163 ? 20 : 32, out.data(), &n, cs.nbits);
    ASSERT_EQ(n, cs.nbits >= 161 && cs.nbits <= 163 ? 20 : cs.outLen) << cs.nbits;
    // the result is the leftmost nbits bits, right-aligned
    BigNum whole, got, want;
    bnFrom(&whole, d);
    bnFrom(&got, Bytes(out.begin(), out.begin() + n));
    if (cs.nbits >= 161 && cs.nbits <= 163) {
      bnFrom(&want, Bytes(d.begin(), d.begin() + 20));
    } else {
      // For 233 bits the 256-bit digest moves right by 23, leaving 30 octets; for 232 it moves by
      // 24, which just drops three octets.
      BN_ShiftRight(&want, &whole, 256 - cs.nbits);
    }
    EXPECT_TRUE(BN_EqualMagnitude(&got, &want)) << cs.nbits;
  }
  // in place, as the signature code may use it
  Bytes in = d;
  int n = 0;
  ECDSA_TruncateDigest(in.data(), 32, in.data(), &n, 233);
  EXPECT_EQ(n, 30);
  // 233 is 29 * 8 + 1, so the first octet holds one bit: F0 >> 7 = 1. Sharing the buffer must not
  // overwrite input that is still needed.
  EXPECT_EQ(in[0], d[0] >> 7);
}

}  // namespace
