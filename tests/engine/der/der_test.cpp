// The engine's DER primitives: their exact conventions, openssl's key and
// signature blobs decoded and re-encoded byte for byte, what we write read
// back by `openssl asn1parse`, and malformed input refused within bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

#include "common/testutil.h"
#include "der_walk.h"
#include "engine/bn/modarith.h"

using zdtest::Bytes;
using zdtest::hex;

namespace {

// Builds DER strings by hand, runs the engine's writers and readers over them and compares the
// octets, and does the same with keys and signatures that the openssl command line produced. The
// helpers turn octets into DerStrings and back, while the decoders in der_walk.h walk whole blobs
// through a DerContext. Most checks look at the cursor as well as the result, since a reader or
// writer that leaves it in the wrong place would break whatever follows in a SEQUENCE. Strings are
// freed by hand unless a dertest::Strings holds them.
Bytes dataOf(const DerString* s) { return s->data ? Bytes(s->data, s->data + s->length) : Bytes(); }

// Empty input gives null data with length 0, the form dataOf turns back into an empty vector. The
// octets come from malloc because the string owns them from here on, and DerString_Free is the
// only release its callers make.
DerString* make(int type, const Bytes& b, int flags = 0) {
  DerString* s = DerString_NewType(type);
  s->data = b.empty() ? nullptr : static_cast<uint8_t*>(std::malloc(b.size()));
  if (!b.empty()) std::memcpy(s->data, b.data(), b.size());
  s->length = static_cast<int>(b.size());
  s->flags = flags;
  return s;
}

// Encodes twice: once into the buffer, where the cursor must advance by exactly the returned size,
// and once with a null output, which only measures. The 64-octet buffer limits this helper to
// short values.
std::string writeInteger(int type, const Bytes& b) {
  DerString* s = make(type, b);
  uint8_t out[64];
  uint8_t* p = out;
  int size = DER_WriteInteger(s, &p);
  DerString_Free(s);
  EXPECT_EQ(p - out, size);
  EXPECT_EQ(DER_WriteInteger(s = make(type, b), nullptr), size);
  DerString_Free(s);
  return zdtest::toHex(out, static_cast<size_t>(size));
}

// Returns the type and magnitude as "type:hex", or "refused". A successful read must also consume
// the whole encoding.
std::string readInteger(const Bytes& enc) {
  DerString* s = nullptr;
  const uint8_t* p = enc.data();
  if (DER_ReadInteger(&s, &p, static_cast<int>(enc.size())) != 1) return "refused";
  std::string r = std::to_string(s->type) + ":" + zdtest::toHex(dataOf(s));
  EXPECT_EQ(p, enc.data() + enc.size());
  DerString_Free(s);
  return r;
}

// The string holds a magnitude and its type holds the sign, so the sign has to be set separately
// after the octets are loaded.
BigNum toBn(const DerString* s) {
  BigNum b;
  EXPECT_EQ(BN_FromBytes(&b, s->data, s->length), 1);
  b.sign = s->type == DER_NEG_INTEGER ? 1 : 0;
  return b;
}

std::string dir() { return zdtest::scratchDir(); }

}  // namespace

TEST(DerPrimitives, Conventions) {
  // One tag octet and one length octet carry up to 127 content octets; 128 needs the two-octet
  // length 81 80, hence 131.
  EXPECT_EQ(DER_ObjectSize(0, 127, 2), 129);
  EXPECT_EQ(DER_ObjectSize(0, 128, 2), 131);
  EXPECT_EQ(DER_ObjectSize(0, 20, 3), 23);
  // A first argument of 2 selects the indefinite form: tag, 80 and the two end-of-contents octets
  // make 4 even with no content.
  EXPECT_EQ(DER_ObjectSize(2, 0, 16), 4);
  // 70000 needs three length octets behind a count octet, so 4, plus one for the tag.
  EXPECT_EQ(DER_ObjectSize(0, 70000, 4), 1 + 4 + 70000);

  // Data is a magnitude, the encoding two's complement. Positive 80 gains a leading 00 so that it
  // doesn't read as negative. Negative 80 is -128 and fits in one octet, but negative 81 is -129
  // and needs ff 7f.
  struct { int type; const char* data; const char* der; } writes[] = {
      {DER_INTEGER, "80", "02020080"},     {DER_INTEGER, "", "020100"},        {DER_NEG_INTEGER, "01", "0201ff"},
      {DER_NEG_INTEGER, "80", "020180"},   {DER_NEG_INTEGER, "81", "0202ff7f"}, {DER_NEG_INTEGER, "0100", "0202ff00"},
      {DER_NEG_INTEGER, "8001", "0203ff7fff"}, {DER_INTEGER, "7f", "02017f"},
  };
  for (const auto& w : writes) {
    EXPECT_EQ(writeInteger(w.type, hex(w.data)), w.der) << w.data;
    // Zero is the one value that doesn't come back as it went in: an empty magnitude is written as
    // 020100 and read as a single 00 octet.
    EXPECT_EQ(readInteger(hex(w.der)), std::to_string(w.type == DER_INTEGER && !*w.data ? 2 : w.type) + ":" +
                                           (*w.data ? w.data : "00"))
        << w.der;
  }
  EXPECT_EQ(readInteger(hex("020200 80")), "2:80");

  DerString* bits = make(DER_BIT_STRING, hex("a000"));
  uint8_t out[16] = {0};
  uint8_t* p = out;
  // The trailing zero octet is dropped and a0 (10100000) leaves 5 unused bits, so the encoding
  // takes 4 octets. The writer returns one more than that and doesn't move the cursor; callers
  // must subtract 1 and advance it themselves.
  EXPECT_EQ(DER_WriteBitString(bits, &p), 5);
  EXPECT_EQ(p, out);
  EXPECT_EQ(zdtest::toHex(out, 4), "030205a0");
  DerString_Free(bits);
  Bytes enc = hex("030205a7");
  const uint8_t* q = enc.data();
  DerString* read = DER_ReadBitString(nullptr, &q, 4);
  ASSERT_NE(read, nullptr);
  // a7 is 10100111; clearing the 5 bits declared unused leaves a0. The count is kept in the flags,
  // beside the bit that marks it as present.
  EXPECT_EQ(zdtest::toHex(dataOf(read)), "a0");
  EXPECT_EQ(read->flags, 5 | DER_FLAG_UNUSED_BITS);
  DerString_Free(read);

  Bytes cons = hex("2480 0402 0102 0401 03 0000");
  q = cons.data();
  DerString* os = DER_ReadOctetString(nullptr, &q, static_cast<int>(cons.size()));
  ASSERT_NE(os, nullptr);
  EXPECT_EQ(zdtest::toHex(dataOf(os)), "010203");
  EXPECT_EQ(q, cons.data() + cons.size());
  // The caller's string is reused, and kept when a read fails.
  Bytes bad = hex("0405 0102");
  q = bad.data();
  EXPECT_EQ(DER_ReadOctetString(&os, &q, static_cast<int>(bad.size())), nullptr);
  EXPECT_EQ(zdtest::toHex(dataOf(os)), "010203");
  EXPECT_EQ(q, bad.data());
  DerString_Free(os);

  // The segments alone, after a header that said indefinite or 7 octets.
  for (const char* segs : {"0402 0102 0401 03 0000", "0402 0102 0401 03"}) {
    // The first string has 22 characters and the second 17, so the length tells which one ends in
    // 0000.
    const bool indefinite = std::string(segs).size() > 17;
    Bytes body = hex(segs);
    const uint8_t* at = body.data();
    DerBuffer collected = {0, nullptr, 0};
    ASSERT_EQ(DER_CollectConstructed(&collected, &at, DER_CONSTRUCTED | (indefinite ? DER_INDEFINITE : 0), 7,
                                     static_cast<int>(body.size()), 4, 0),
              1)
        << segs;
    EXPECT_EQ(zdtest::toHex(collected.data, static_cast<size_t>(collected.length)), "010203");
    EXPECT_EQ(at, body.data() + body.size());
    DER_BufferFree(&collected);
    // A definite length beyond what is given is refused.
    at = body.data();
    EXPECT_EQ(DER_CollectConstructed(&collected, &at, DER_CONSTRUCTED, 20, static_cast<int>(body.size()), 4, 0), -1);
    DER_BufferFree(&collected);
  }

  // A SEQUENCE is walked within its real length; a bound that covers only
  // the header is too short for the content.
  Bytes seq = hex("3003 020105");
  // Bound 5 covers the whole SEQUENCE, bound 2 its header alone.
  for (int bound : {5, 2}) {
    const uint8_t* pos = seq.data();
    DerContext c;
    DER_ContextInit(&c, &pos, bound);
    int length = bound;
    ASSERT_EQ(DER_GetSequence(&c, &length), bound == 5 ? 1 : 0) << bound;
    if (bound != 5) continue;
    // c.q marks where the element starts, so that the octets read can be taken off c.slen. Here 3
    // - 3 leaves 0, which DER_Finish requires of a definite SEQUENCE.
    c.q = c.p;
    DerString* i = nullptr;
    ASSERT_EQ(DER_ReadInteger(&i, &c.p, c.slen), 1);
    c.slen -= static_cast<int>(c.p - c.q);
    EXPECT_EQ(DER_Finish(&c), 1);
    DerString_Free(i);
  }

  DerBuffer buf = {0, nullptr, 0};
  EXPECT_EQ(DER_BufferGrow(&buf, 5), 5);
  EXPECT_EQ(buf.capacity, 8);
  EXPECT_EQ(DER_BufferGrow(&buf, 2), 2);
  // Writes past the length of 2 but within the capacity of 8. Growing to 4 exposes that octet
  // again, and it must come back as zero rather than stale.
  buf.data[2] = 0x55;
  EXPECT_EQ(DER_BufferGrow(&buf, 4), 4);
  EXPECT_EQ(buf.data[2], 0);
  DER_BufferFree(&buf);
}

TEST(DerBlobs, OpensslKeysAndSignaturesDecodeAndReencode) {
  std::string d = dir();
  zdtest::openssl("genrsa -out " + d + "/rsa.pem 2048");
  zdtest::openssl("rsa -in " + d + "/rsa.pem -traditional -outform DER -out " + d + "/rsa.der");
  Bytes rsa = zdtest::readFile(d + "/rsa.der");
  dertest::Strings k;
  ASSERT_TRUE(dertest::decodeIntegers(rsa.data(), static_cast<int>(rsa.size()), &k));
  ASSERT_EQ(k.v.size(), 9u);
  EXPECT_EQ(dertest::encodeIntegers(k), rsa);
  // n = p q, and the modulus is the one openssl reports.
  BigNum n = toBn(k.at(1)), p = toBn(k.at(4)), q = toBn(k.at(5)), pq;
  BN_Mul(&pq, &p, &q);
  EXPECT_EQ(BN_Equal(&n, &pq), 1);
  std::string mod = zdtest::openssl("rsa -in " + d + "/rsa.pem -noout -modulus");
  uint8_t nb[256];
  BN_ToBytesFixed(nb, &n, 256);
  std::string upper = zdtest::toHex(nb, 256);
  for (auto& ch : upper) ch = static_cast<char>(toupper(ch));
  EXPECT_NE(mod.find(upper), std::string::npos);

  zdtest::openssl("ecparam -name prime256v1 -genkey -noout -out " + d + "/ec.pem");
  zdtest::openssl("ec -in " + d + "/ec.pem -outform DER -out " + d + "/ec.der");
  zdtest::openssl("ec -in " + d + "/ec.pem -pubout -outform DER -out " + d + "/ecpub.der");
  Bytes ec = zdtest::readFile(d + "/ec.der"), pub = zdtest::readFile(d + "/ecpub.der");
  dertest::Strings e;
  ASSERT_TRUE(dertest::decodeEcPrivateKey(ec.data(), static_cast<int>(ec.size()), &e));
  ASSERT_EQ(e.v.size(), 3u);
  EXPECT_EQ(dataOf(e.at(1)).size(), 32u);
  Bytes point = dataOf(e.at(2));
  // An uncompressed P-256 point is 04 followed by two 32-octet coordinates. The public key blob
  // ends with the same point, so its last 65 octets must match.
  ASSERT_EQ(point.size(), 65u);
  EXPECT_TRUE(std::equal(point.begin(), point.end(), pub.end() - 65));

  zdtest::writeFile(d + "/msg", zdtest::bytes("signed by openssl"));
  for (int i = 0; i < 8; ++i) {  // several, so that r and s of both signs of the top bit appear
    zdtest::openssl("dgst -sha256 -sign " + d + "/ec.pem -out " + d + "/sig.der " + d + "/msg");
    Bytes sig = zdtest::readFile(d + "/sig.der");
    dertest::Strings rs;
    ASSERT_TRUE(dertest::decodeIntegers(sig.data(), static_cast<int>(sig.size()), &rs));
    ASSERT_EQ(rs.v.size(), 2u);
    // An r or s with its top bit set carries a leading 00 that the magnitude lacks; encoding has
    // to put it back to match.
    EXPECT_EQ(dertest::encodeIntegers(rs), sig);
  }
}

TEST(DerBlobs, WhatWeWriteOpensslReads) {
  struct { int type; const char* data; const char* shown; } ints[] = {
      {DER_INTEGER, "", "00"}, {DER_INTEGER, "ff", "FF"}, {DER_NEG_INTEGER, "01", "-01"},
      {DER_NEG_INTEGER, "80", "-80"}, {DER_NEG_INTEGER, "81", "-81"}, {DER_NEG_INTEGER, "0100", "-0100"},
  };
  dertest::Strings all;
  for (const auto& i : ints) all.v.push_back(make(i.type, hex(i.data)));
  Bytes longOctets(300, 0x42), bitData = hex("c0ffee80");
  DerString* os = make(DER_OCTET_STRING, longOctets);
  DerString* bs = make(DER_BIT_STRING, bitData);
  int content = 0;
  for (DerString* s : all.v) content += DER_WriteInteger(s, nullptr);
  // The BIT STRING writer's size is one too high, as is its return value below, hence both
  // subtractions.
  content += DER_WriteOctetString(os, nullptr) + DER_WriteBitString(bs, nullptr) - 1;
  Bytes out(static_cast<size_t>(DER_ObjectSize(1, content, DER_SEQUENCE)));
  uint8_t* p = out.data();
  DER_PutObject(&p, 1, content, DER_SEQUENCE, 0);
  for (DerString* s : all.v) DER_WriteInteger(s, &p);
  // Unlike the INTEGER writer, this one leaves the cursor alone, so the returned size is added
  // here. The check against the end of the buffer would fail if either convention changed.
  p += DER_WriteOctetString(os, &p);
  p += DER_WriteBitString(bs, &p) - 1;
  ASSERT_EQ(p, out.data() + out.size());
  DerString_Free(os);
  DerString_Free(bs);
  zdtest::writeFile(dir() + "/ours.der", out);
  std::string parsed = zdtest::openssl("asn1parse -inform DER -in " + dir() + "/ours.der");
  std::istringstream lines(parsed);
  std::string line;
  std::vector<std::string> shown;
  while (std::getline(lines, line)) {
    // asn1parse prints the value after the last colon of the line; earlier colons belong to the
    // offset and header columns.
    size_t colon = line.rfind(':');
    if (line.find("INTEGER") != std::string::npos) shown.push_back(line.substr(colon + 1));
  }
  ASSERT_EQ(shown.size(), 6u) << parsed;
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(shown[i], ints[i].shown);
  EXPECT_NE(parsed.find("l= 300 prim: OCTET STRING"), std::string::npos) << parsed;
  // Four data octets plus the unused-bits octet make 5.
  EXPECT_NE(parsed.find("l=   5 prim: BIT STRING"), std::string::npos) << parsed;
}

TEST(DerBlobs, MalformedInputIsRefusedWithinBounds) {
  auto decodes = [](const Bytes& b) {
    // Each case sits at the very end of a heap block, so a read past the
    // stated length is caught by the sanitizer build.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[b.size() ? b.size() : 1]);
    if (!b.empty()) std::memcpy(copy.get(), b.data(), b.size());
    dertest::Strings s;
    return dertest::decodeIntegers(copy.get(), static_cast<int>(b.size()), &s);
  };
  // An indefinite SEQUENCE holding a short INTEGER and one in long form: 81 81 announces 129
  // octets, a 00 and 128 of ee.
  Bytes good = hex("3080 020105 0281 81 00" + std::string(256, 'e') + " 0000");
  ASSERT_TRUE(decodes(good));
  // The end-of-contents octets come last, so no proper prefix is complete and each one must fail.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(decodes(Bytes(good.begin(), good.begin() + n))) << n;

  // Well formed apart from its size: one INTEGER two octets longer than BN_MAX_BYTES. The SEQUENCE
  // length is patched in once the total is known, less its own 4 header octets.
  Bytes bigInt = {0x30, 0x82, 0, 0, 0x02, 0x82};
  int content = BN_MAX_BYTES + 2;
  bigInt.push_back(static_cast<uint8_t>(content >> 8));
  bigInt.push_back(static_cast<uint8_t>(content));
  bigInt.insert(bigInt.end(), static_cast<size_t>(content), 0x11);
  int seqLen = static_cast<int>(bigInt.size()) - 4;
  bigInt[2] = static_cast<uint8_t>(seqLen >> 8);
  bigInt[3] = static_cast<uint8_t>(seqLen);
  const char* bad[] = {
      "3085 0000000003 020105",  // five length octets
      "3084 7fffffff 020105",    // a length past the buffer
      "3003 0205 0105",          // an element past its SEQUENCE
      "3004 020105 00",          // octets left in a definite SEQUENCE
      "3080 020105",             // no end-of-contents
      "3003 0280 05",            // an indefinite primitive
      "3002 0200",               // an empty INTEGER
      "3103 020105",             // a SET is not a SEQUENCE
      "3003 1f8180",             // a high tag number cut short
  };
  for (const char* b : bad) EXPECT_FALSE(decodes(hex(b))) << b;
  EXPECT_FALSE(decodes(bigInt));

  // Constructed OCTET STRINGs nest at most 64 deep.
  auto nested = [](int depth) {
    Bytes b = hex("0401aa");
    for (int i = 0; i < depth; ++i) {
      Bytes outer = {0x24, 0x80};
      outer.insert(outer.end(), b.begin(), b.end());
      outer.push_back(0);
      outer.push_back(0);
      b = outer;
    }
    return b;
  };
  // The limit itself must pass and one more must fail; 5000 levels check that deep nesting ends in
  // a refusal rather than unbounded recursion.
  for (int depth : {DER_MAX_DEPTH, DER_MAX_DEPTH + 1, 5000}) {
    Bytes b = nested(depth);
    const uint8_t* q = b.data();
    DerString* s = DER_ReadOctetString(nullptr, &q, static_cast<int>(b.size()));
    EXPECT_EQ(s != nullptr, depth <= DER_MAX_DEPTH) << depth;
    if (s) {
      EXPECT_EQ(zdtest::toHex(dataOf(s)), "aa");
    }
    DerString_Free(s);
  }
}
