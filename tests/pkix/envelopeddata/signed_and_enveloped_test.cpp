// The SignedAndEnvelopedData builder and processor below the exports:
// several signers and their digest algorithms, the builder's refusals, and
// the processor's: a message it is not addressed to, one without
// certificates (whose decrypted content is never handed out), signer
// indexes past the count.
#include <gtest/gtest.h>

#include "common/binstr.h"
#include "pkix/keys/key_material.h"
#include "src/ASN1Pkix/cms/RSignedAndEnvelopedData.h"
#include "src/ASN1Pkix/signedandenveloped/PSignedAndEnvelopedData.h"
#include "src/ASN1Pkix/signedandenveloped/PSignedAndEnvelopedDataProcess.h"

namespace {

using zdtest::bin;
using zdtest::Bytes;
using zdtest::KeyMaterial;
using zdtest::opensslKey;

// The tests build one message from this content, read it back as its recipient, and then take the
// parsed parts to make a second message that lacks only the certificates.
const Bytes kContent = zdtest::bytes("Signed and enveloped content.");

// A match at position 0 counts as found; only a negative result means that the text is missing.
bool has(BinStr& trail, const char* text) { return trail.find(text) >= 0; }

TEST(SignedAndEnvelopedData, SignersDigestsAndRefusals) {
  const KeyMaterial& signer = opensslKey("rsa:2048");
  const KeyMaterial& recipient = opensslKey("rsa:2048:3");
  PSignedAndEnvelopedData sae;
  sae.setSymmetricAlgorithm(16, 4);
  sae.setContent(bin(kContent));
  ASSERT_EQ(sae.addRecipient(bin(recipient.cert)), 0);
  // The same key and certificate sign three times with different digest numbers, so the message
  // has three signatures but needs only one certificate.
  ASSERT_EQ(sae.addSigner(bin(signer.pkcs8), bin(signer.cert), 0), 0);
  ASSERT_EQ(sae.addSigner(bin(signer.pkcs8), bin(signer.cert), 6), 0);
  ASSERT_EQ(sae.addSigner(bin(signer.pkcs8), bin(signer.cert), 5), 0);
  const BinStr msg = sae.makeSignedAndEnvelopedData();
  ASSERT_EQ(sae.getStatus(), 0) << sae.getErrorMessage().c_str();
  RSignedAndEnvelopedData rec;
  ASSERT_EQ(rec.fromASN1Object(msg), 0);
  EXPECT_EQ(rec.getVersion(), 1);
  EXPECT_EQ(rec.getDigestAlgorithms().getCount(), 2);  // SHA-1 (0 and 5) and SHA-256, once each
  EXPECT_FALSE(rec.getBitMask() & RSignedAndEnvelopedData::kCrls);

  PSignedAndEnvelopedDataProcess p;
  ASSERT_EQ(p.setReceiverInfo(bin(recipient.cert), bin(recipient.pkcs8)), 0);
  ASSERT_EQ(p.parseSignedAndEnvelopedData(msg), 0) << p.getErrorMessage().c_str();
  BinStr type, content, cert;
  p.getContent(type, content);
  EXPECT_EQ(type, BinStr("1 2 840 113549 1 7 1"));
  EXPECT_EQ(content, bin(kContent));
  // The carried certificate verified the signers; it counts once.
  EXPECT_EQ(p.getSignerCount(), 1);
  ASSERT_EQ(p.getSignerCert(0, cert), 0);
  EXPECT_EQ(cert, bin(signer.cert));
  // Indexes start at 0, so with a count of 1 the index 1 is already the first one refused.
  EXPECT_EQ(p.getSignerCert(1, cert), 3);
  EXPECT_TRUE(has(p.getErrorMessage(), "nIndex(1) is exceed the SignerCnt(1).")) << p.getErrorMessage().c_str();

  // Not addressed to the signer's certificate.
  PSignedAndEnvelopedDataProcess other;
  // The signer's certificate and key are a valid pair and are accepted here. Only the parse can
  // find that no RecipientInfo names them.
  ASSERT_EQ(other.setReceiverInfo(bin(signer.cert), bin(signer.pkcs8)), 0);
  EXPECT_EQ(other.parseSignedAndEnvelopedData(msg), 16);
  // Octets that are no certificate are refused at once, before any message is involved.
  EXPECT_EQ(other.setReceiverInfo(bin(zdtest::bytes("no certificate")), bin(signer.pkcs8)), 4107);

  // Without certificates: refused after decryption, and the content stays
  // inside.
  RSignedAndEnvelopedData bare;
  ASSERT_EQ(bare.setVersion(1), 0);
  ASSERT_EQ(bare.setRecipientInfos(rec.getRecipientInfos()), 0);
  ASSERT_EQ(bare.setDigestAlgorithms(rec.getDigestAlgorithms()), 0);
  ASSERT_EQ(bare.setEncryptContentInfo(rec.getEncryptedContentInfo()), 0);
  ASSERT_EQ(bare.setSignerInfos(rec.getSignerInfos()), 0);
  PSignedAndEnvelopedDataProcess q;
  ASSERT_EQ(q.setReceiverInfo(bin(recipient.cert), bin(recipient.pkcs8)), 0);
  EXPECT_EQ(q.parseSignedAndEnvelopedData(bare.toASN1Object()), 6);
  EXPECT_TRUE(has(q.getErrorMessage(), "Signer Certificate does not exist.")) << q.getErrorMessage().c_str();
  // Both variables still hold the values read from the first processor, so an empty content here
  // also shows that the call overwrites what was in it.
  q.getContent(type, content);
  EXPECT_TRUE(content.isEmpty());
  EXPECT_EQ(q.getSignerCount(), 0);

  // The builder's refusals.
  const struct {
    const char* what;
    bool recipient, signer;
    int alg;
    int status;
    const char* text;
  } kCases[] = {
      {"no recipient", false, true, 17, 4105, "Add Recipient!"},
      {"no signer", true, false, 17, 1, "Add Signer!"},
      {"an unknown cipher", true, true, 21, 5, "Unknown symmetric algoritm."},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.what);
    PSignedAndEnvelopedData b;
    b.setSymmetricAlgorithm(k.alg, 4);
    b.setContent(bin(kContent));
    // The results of the two add calls are left unchecked, because a cipher unknown to the builder
    // may be refused before the last step. What counts is the state after
    // makeSignedAndEnvelopedData: an empty result, the status and the text.
    if (k.recipient) b.addRecipient(bin(recipient.cert));
    if (k.signer) b.addSigner(bin(signer.pkcs8), bin(signer.cert), 6);
    EXPECT_TRUE(b.makeSignedAndEnvelopedData().isEmpty());
    EXPECT_EQ(b.getStatus(), k.status);
    EXPECT_TRUE(has(b.getErrorMessage(), k.text)) << b.getErrorMessage().c_str();
  }
}

}  // namespace
