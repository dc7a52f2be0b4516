// The one-shot calls reuse one context per thread: interleaved calls of
// different families give the same answers as on their own, and after each
// call (succeeded or failed) nothing of it is left in the context.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "common/kcdsakeys.h"
#include "common/testutil.h"
#include "engine/core/zeft_binding.h"
#include "engine/ec/ec.h"
#include "engine/ec/ecdsa.h"
#include "engine/rsa/rsa.h"

using zdtest::Bytes;
using zdtest::hex;

namespace {

// Runs a list of hash, MAC, signing and verifying calls, two of them made to fail, and inspects
// the calling thread's one-shot context after each. The keys are built first and encoded to the
// blobs the calls take. Signing entries leave their signature and its length in locals that the
// following verification entry reads, so the order of the list matters. The list runs three times,
// then one entry runs on a second thread to show that it starts without a context.
bool threadContextIsZero() {
  const ZeftContext* ctx = ZEFT_ThreadOneShotContext();
  // A thread that has made no one-shot call has no context, which counts as zero.
  if (!ctx) return true;
  // Every octet but the two pointers to the key and curve areas, and every
  // octet of those areas.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(ctx);
  auto zero = [](const unsigned char* from, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (from[i]) return false;
    return true;
  };
  // The skipped span runs from keyArea up to hashState and should hold just the two pointers; a
  // field added between them would go unchecked. The pointers stay set between calls, so the areas
  // behind them are scanned separately.
  return zero(p, offsetof(ZeftContext, keyArea)) &&
         zero(p + offsetof(ZeftContext, hashState), sizeof(ZeftContext) - offsetof(ZeftContext, hashState)) &&
         zero(ctx->keyArea, ZEFT_KEY_AREA) && zero(ctx->curve, ZEFT_CURVE_AREA);
}

TEST(ZeftOneShot, InterleavedCallsLeaveNothingBehind) {
  EcCurve c;
  EC_SetCurveP224(&c);
  EcKey key;
  ASSERT_EQ(EC_GenerateKeyPair(&c, &key), 1);
  // Called with a null output, the encoders return the length needed; the second call writes the
  // blob.
  Bytes priv(static_cast<size_t>(EC_WritePrivateKey(&key.d, nullptr)));
  EC_WritePrivateKey(&key.d, priv.data());
  Bytes pub(static_cast<size_t>(EC_WritePublicKey(&key, nullptr)));
  EC_WritePublicKey(&key, pub.data());
  static RsaKey rsa;
  ASSERT_EQ(RSA_GenerateKey(&rsa, 2048, 65537), 1);
  Bytes rsaPriv(static_cast<size_t>(RSA_EncodePrivateKey(&rsa, nullptr)));
  RSA_EncodePrivateKey(&rsa, rsaPriv.data());
  Bytes rsaPub(static_cast<size_t>(RSA_EncodePublicKey(&rsa, nullptr)));
  RSA_EncodePublicKey(&rsa, rsaPub.data());
  const zdtest::KcdsaBlobs kc = zdtest::kcdsaBlobs(zdtest::kcdsaKey(zdtest::readKcdsaFile("kcdsa2048_key.txt")));
  // A 2048-bit modulus makes an RSA signature of 256 bytes.
  Bytes rsaSig(256), kcSig(256);
  int rsaSigLen = 0, kcSigLen = 0;
  const Bytes abc = zdtest::bytes("abc"), jefe = zdtest::bytes("Jefe"),
              want = zdtest::bytes("what do ya want for nothing?");
  Bytes sig(80);
  int sigLen = 80;

  // run returns the engine's whole result code, and code is the value expected, stage included.
  // The lambdas capture by reference, so they share the signature buffers.
  struct Call {
    const char* what;
    std::function<int()> run;
    int code;
  } calls[] = {
      {"SHA-256 of abc",
       [&] {
         Bytes out(64);
         int len = 64;
         const int r = ZEFT_DigestData(1500, out.data(), &len, abc.data(), 3);
         out.resize(static_cast<size_t>(len));
         EXPECT_EQ(out, hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
         return r;
       },
       0},
      {"HMAC-SHA-256 (RFC 4231 case 2)",
       [&] {
         Bytes out(64);
         int len = 64;
         const int r = ZEFT_GenerateMAC(jefe.data(), 4, 31500, out.data(), &len, want.data(),
                                        static_cast<int>(want.size()));
         out.resize(static_cast<size_t>(len));
         EXPECT_EQ(out, hex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
         return r;
       },
       0},
      {"HMAC verification",
       [&] {
         const Bytes m = hex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
         return ZEFT_VerifyMAC(jefe.data(), 4, 31500, m.data(), 32, want.data(), static_cast<int>(want.size()));
       },
       0},
      {"ECDSA signing",
       [&] {
         // The length is capacity on entry and signature size on return. Without this reset, later
         // rounds would offer only the size of the previous signature.
         sigLen = 80;
         return ZEFT_SignData(priv.data(), static_cast<int>(priv.size()), 171412, sig.data(), &sigLen, abc.data(), 3);
       },
       0},
      {"ECDSA verification",
       [&] { return ZEFT_VerifyData(pub.data(), static_cast<int>(pub.size()), 171412, sig.data(), sigLen, abc.data(), 3); },
       0},
      {"RSA signing",
       [&] {
         rsaSigLen = 256;
         return ZEFT_SignData(rsaPriv.data(), static_cast<int>(rsaPriv.size()), 121502, rsaSig.data(), &rsaSigLen,
                              abc.data(), 3);
       },
       0},
      {"RSA verification",
       [&] {
         return ZEFT_VerifyData(rsaPub.data(), static_cast<int>(rsaPub.size()), 121502, rsaSig.data(), rsaSigLen,
                                abc.data(), 3);
       },
       0},
      {"KCDSA signing",
       [&] {
         kcSigLen = 256;
         return ZEFT_SignData(kc.priv.data(), static_cast<int>(kc.priv.size()), 141402, kcSig.data(), &kcSigLen,
                              abc.data(), 3);
       },
       0},
      {"KCDSA verification",
       [&] {
         return ZEFT_VerifyData(kc.pub.data(), static_cast<int>(kc.pub.size()), 141402, kcSig.data(), kcSigLen,
                                abc.data(), 3);
       },
       0},
      {"an unknown hash", [&] {
         Bytes out(64);
         int len = 64;
         return ZEFT_DigestData(4242, out.data(), &len, abc.data(), 3);
       },
       ZEFT_STAGE_INIT + ZEFT_INVALID_ALGORITHM},
      {"a short MAC buffer", [&] {
         Bytes out(64);
         // 8 is less than the 32 bytes of HMAC-SHA-256. The refusal comes from the Final stage,
         // when key and message have already been taken in, so this entry checks the clearing on a
         // late failure.
         int len = 8;
         return ZEFT_GenerateMAC(jefe.data(), 4, 31500, out.data(), &len, abc.data(), 3);
       },
       ZEFT_STAGE_FINAL + ZEFT_NOT_ENOUGH_BUFFER},
  };
  // Repeating the list puts a successful digest right after the failed MAC that ends it.
  for (int round = 0; round < 3; ++round)
    for (auto& call : calls) {
      SCOPED_TRACE(call.what);
      EXPECT_EQ(call.run(), call.code);
      EXPECT_TRUE(threadContextIsZero());
    }
  // Another thread has a context of its own.
  std::thread other([&] {
    // Must come before any one-shot call on this thread, since such a call creates the context.
    EXPECT_EQ(ZEFT_ThreadOneShotContext(), nullptr);
    // Index 1 is the HMAC entry, which needs nothing from an earlier entry.
    EXPECT_EQ(calls[1].run(), 0);
    EXPECT_TRUE(threadContextIsZero());
  });
  // The thread uses this function's locals by reference, so it has to end before they do.
  other.join();
}

}  // namespace
