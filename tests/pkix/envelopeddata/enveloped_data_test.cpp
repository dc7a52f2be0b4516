// The EnvelopedData builder and processor and the EncryptedData classes
// below the exports: the message shapes each setting writes (checked by
// `openssl cms -decrypt`), the setups refused, one content key for every
// recipient, the message without content, KEK recipients (the RFC 3217 wrap
// undone by `openssl enc` as a second path), recipient kinds passed over,
// the NEAT and NES vectors, and the ciphertext written and read in place.
#include <gtest/gtest.h>

#include "common/binstr.h"
#include "common/testutil.h"
#include "engine/cipher/nes.h"
#include "engine/cipher/neat.h"
#include "pkix/keys/key_material.h"
#include "src/ASN1Pkix/cms/REnvelopedData.h"
#include "src/ASN1Pkix/encrypteddata/PEncryptedData.h"
#include "src/ASN1Pkix/envelopeddata/LastValue.h"
#include "src/ASN1Pkix/envelopeddata/PEnvelopedData.h"
#include "src/ASN1Pkix/envelopeddata/PEnvelopedDataProcess.h"

namespace {

using zdtest::bin;
using zdtest::Bytes;
using zdtest::KeyMaterial;
using zdtest::opensslKey;
using zdtest::shellQuote;

// The text is 55 octets, so padding to 8-octet blocks adds one octet (56), and to 16-octet blocks
// nine (64). The OFB case in ShapesOpensslOpens relies on that single padding octet, so a change
// of length here changes the tail expected there.
const Bytes kContent = zdtest::bytes("Content for the builder and processor, in three blocks.");

// Copies by length, not up to a terminator, so zero octets inside DER, keys and IVs survive the
// comparison.
Bytes bytesOf(const BinStr& s) { return Bytes(s.data(), s.data() + s.getLength()); }

// The tables fill this by position: identifier kind, option, cipher, mode. A row that stops after
// the cipher gets mode 4, and one that stops earlier gets cipher 17 as well, so reordering the
// members would silently change the rows.
struct Settings {
  int rid = PEnvelopedData::kIssuerAndSerialNumber;
  uint8_t option = 0;
  int alg = 17;
  int mode = 4;
};

// The cipher and identifier kind are set before the recipients, because adding a recipient already
// draws the content key and uses both. The caller passes the builder in, so a key set beforehand
// is used and the error text and key can be read afterwards. A failed recipient gives 100 plus its
// code, so 101 means addRecipientByCert returned 1, while a plain 5 came from makeEnvelopedData.
int build(const std::vector<const KeyMaterial*>& to, const Settings& s, BinStr& out, PEnvelopedData& ed) {
  ed.choiceRecipientIdentifier(s.rid);
  ed.setSymmetricAlgorithm(s.alg, s.mode);
  ed.setOption(s.option);
  ed.setContent(bin(kContent));
  for (const KeyMaterial* k : to) {
    const int rc = ed.addRecipientByCert(bin(k->cert));
    if (rc != 0) return 100 + rc;
  }
  return ed.makeEnvelopedData(out);
}

// Returns 100 when the certificate and key are not accepted, otherwise the processor's own code,
// so a caller can compare the result with kNotRecipient directly. The content is only asked for
// once the parse has succeeded.
int open(const KeyMaterial& me, const BinStr& msg, BinStr& content, PEnvelopedDataProcess& p) {
  if (p.setRecipientIdentifier(bin(me.cert), bin(me.pkcs8)) != 0) return 100;
  const int rc = p.parseEnvelopedData(msg);
  if (rc != 0) return rc;
  return p.getContent(content);
}

// Puts a bare message under the ContentInfo that names it EnvelopedData: a SEQUENCE of the type
// identifier and the message in an explicit [0]. The builder writes this layer only with
// kContentInfo, but openssl cms expects it. SettingsAndRefusals also uses it to give an
// EncryptedData the wrong type.
Bytes wrap(const Bytes& der) {
  return zdtest::tlv(0x30, zdtest::cat({zdtest::hex("06092a864886f70d010703"), zdtest::tlv(0xa0, der)}));
}

// Takes the bare message and returns whatever openssl wrote, unchanged, so that octets left over
// after the content stay visible to the caller.
std::string opensslDecrypt(const Bytes& msg, const KeyMaterial& me) {
  const std::string in = zdtest::scratchPath("env.der", wrap(msg));
  const std::string out = in + ".out";
  // Without -binary openssl may treat the content as text and translate line ends. The legacy
  // provider holds single DES and RC2; once one provider is named the default one is no longer
  // loaded by itself, so it has to be named too.
  zdtest::openssl("cms -decrypt -binary -inform DER -in " + shellQuote(in) + " -recip " + shellQuote(me.certPem) +
                  " -inkey " + shellQuote(me.keyPem) + " -out " + shellQuote(out) +
                  " -provider legacy -provider default");
  const Bytes b = zdtest::readFile(out);
  return std::string(b.begin(), b.end());
}

// What each setting writes: versions, the recipient identifier, the key
// transport, the content cipher; openssl opens every one (a recipient named
// by key identifier is found by the certificate's subjectKeyIdentifier,
// which openssl made as the SHA-1 of the key bits).
TEST(EnvelopedDataBuilder, ShapesOpensslOpens) {
  const KeyMaterial& r = opensslKey("rsa:2048");
  // The version follows the identifier kind: issuer and serial number give 0 for both the message
  // and its RecipientInfo, a subject key identifier gives 2 for both. The parameters follow the
  // key transport: an encoded NULL (0500) for plain RSA, an empty SEQUENCE (3000) for OAEP with
  // its defaults.
  const struct {
    Settings s;
    int version;
    int ktriVersion;
    const char* keyAlg;
    Bytes keyParams;
    // Appended to the content only for the comparison with openssl. The processor removes the
    // padding in OFB as well, so its result is compared with the content alone.
    const char* opensslTail = "";
  } kCases[] = {
      {{PEnvelopedData::kIssuerAndSerialNumber, 0, 14}, 0, 0, "1 2 840 113549 1 1 1", zdtest::hex("0500")},
      {{PEnvelopedData::kSubjectKeyIdentifier, 0, 17}, 2, 2, "1 2 840 113549 1 1 1", zdtest::hex("0500")},
      {{PEnvelopedData::kIssuerAndSerialNumber, PEnvelopedData::kOaep, 16}, 0, 0, "1 2 840 113549 1 1 7",
       zdtest::hex("3000")},
      {{PEnvelopedData::kSubjectKeyIdentifier, PEnvelopedData::kOaep, 16}, 2, 2, "1 2 840 113549 1 1 7",
       zdtest::hex("3000")},
      {{PEnvelopedData::kIssuerAndSerialNumber, 0, 23}, 0, 0, "1 2 840 113549 1 1 1", zdtest::hex("0500")},
      {{PEnvelopedData::kIssuerAndSerialNumber, 0, 24}, 0, 0, "1 2 840 113549 1 1 1", zdtest::hex("0500")},
      {{PEnvelopedData::kIssuerAndSerialNumber, 0, 25}, 0, 0, "1 2 840 113549 1 1 1", zdtest::hex("0500")},
      // DES in OFB, which the builder offers and so the processor reads.
      // The content is padded as in every mode of this system; openssl,
      // reading OFB as a stream, leaves the padding octet on the content.
      {{PEnvelopedData::kIssuerAndSerialNumber, 0, 14, 6}, 0, 0, "1 2 840 113549 1 1 1", zdtest::hex("0500"), "\x01"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::to_string(k.s.alg) + "/" + std::to_string(k.s.rid) + "/" + std::to_string(k.s.option));
    PEnvelopedData ed;
    BinStr msg;
    ASSERT_EQ(build({&r}, k.s, msg, ed), 0) << ed.getErrorMessage().c_str();
    REnvelopedData rec;
    // No case sets kContentInfo, so the output is the EnvelopedData itself and the record can read
    // it without removing an outer layer.
    ASSERT_EQ(rec.fromASN1Object(msg), 0);
    EXPECT_EQ(rec.getVersion(), k.version);
    RKeyTransRecipientInfo ktri(BinStr(rec.getRecipientInfos().getRecipientInfo(0)));
    EXPECT_EQ(ktri.getVersion(), k.ktriVersion);
    EXPECT_EQ(ktri.getKeyEncryptionAlgorithm().getAlgorithm(), BinStr(k.keyAlg));
    EXPECT_EQ(bytesOf(ktri.getKeyEncryptionAlgorithm().getParameters()), k.keyParams);
    // openssl reads the message independently of the processor. The processor check further down
    // could not show an error that builder and processor share, since the two would still agree
    // with each other.
    EXPECT_EQ(opensslDecrypt(bytesOf(msg), r), std::string(kContent.begin(), kContent.end()) + k.opensslTail);
    PEnvelopedDataProcess p;
    BinStr content;
    ASSERT_EQ(open(r, msg, content, p), 0) << p.getErrorMessage().c_str();
    EXPECT_EQ(bytesOf(content), kContent);
  }
}

// Setups that cannot make a message, each with its step and text.
TEST(EnvelopedDataBuilder, RefusedSetups) {
  const KeyMaterial& r = opensslKey("rsa:2048");
  const KeyMaterial& ec = opensslKey("ec:secp160r1");
  // find returns a position, so 0 is a match too and only a negative value means the text is
  // absent. Text around the match is left open.
  auto has = [](PEnvelopedData& ed, const char* text) { return ed.getErrorMessage().find(text) >= 0; };
  {
    PEnvelopedData ed;
    BinStr out;
    // Both refusals in this block return 1, from two different methods, so only the text tells
    // which rule was broken.
    EXPECT_EQ(ed.makeEnvelopedData(out), 1);
    EXPECT_TRUE(has(ed, "First, use addRecipient or addRecipientByCert"));
    EXPECT_EQ(ed.choiceRecipientIdentifier(3), 1);
    EXPECT_TRUE(has(ed, "input error(input ISSUERANDSERIALNUMBER or SUBJECT_KEY_IDENTIFIER)"));
  }
  // The code shows the step that refused. RC4 (28) gets past the recipient and fails with 5 when
  // the message is made; RC2 with 256-bit keys (27) already fails at the recipient, where the key
  // would be drawn, which build reports as 100 + 1 = 101.
  const struct {
    const char* what;
    Settings s;
    const KeyMaterial* to;
    int code;
    const char* text;
  } kCases[] = {
      {"two-key triple DES has no identifier", {1, 0, 15}, &r, 5, "unknown algorithm code"},
      {"RC4 has no identifier", {1, 0, 28}, &r, 5, "unknown algorithm code"},
      {"RC2 with 256-bit keys is not drawn", {1, 0, 27}, &r, 101, "Unknown symmetric algoritm."},
      {"triple DES has no ECB identifier", {1, 0, 16, 3}, &r, 5, "does not supported"},
      {"NEAT only in CBC", {1, 0, 18, 3}, &r, 5, "does not supported"},
      {"an EC key transports nothing", {1, 0, 17}, &ec, 101, "recipientInfoIsKTRI-pubKey(17)"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.what);
    PEnvelopedData ed;
    BinStr out;
    EXPECT_EQ(build({k.to}, k.s, out, ed), k.code);
    EXPECT_TRUE(has(ed, k.text)) << ed.getErrorMessage().c_str();
    // Holds for both kinds of refusal: with 101 makeEnvelopedData was not reached, with 5 it ran
    // and must have left the output empty.
    EXPECT_TRUE(out.isEmpty());
  }
  // RC2 with 256-bit keys works with a key set by the caller.
  PEnvelopedData ed;
  // Must come before build, which adds the recipient: with a key present nothing has to be drawn,
  // so cipher 27, refused with 101 in the table, now works. The 32 octets are the 256-bit key, and
  // the IV is one 8-octet block.
  ed.setKeyAndIV(bin(Bytes(32, 0x5a)), bin(Bytes(8, 0x01)));
  BinStr msg, content;
  ASSERT_EQ(build({&r}, {1, 0, 27}, msg, ed), 0) << ed.getErrorMessage().c_str();
  PEnvelopedDataProcess p;
  ASSERT_EQ(open(r, msg, content, p), 0) << p.getErrorMessage().c_str();
  EXPECT_EQ(bytesOf(content), kContent);
}

// A second recipient added after the cipher changed gets the key drawn for
// the first; the message uses the cipher set last; each opens it.
TEST(EnvelopedDataBuilder, OneContentKeyForEveryRecipient) {
  const KeyMaterial& a = opensslKey("rsa:2048");
  const KeyMaterial& b = opensslKey("rsa:2048:3");
  PEnvelopedData ed;
  ed.choiceRecipientIdentifier(PEnvelopedData::kSubjectKeyIdentifier);
  ed.setSymmetricAlgorithm(17, 4);
  ed.setContent(bin(kContent));
  ASSERT_EQ(ed.addRecipientByCert(bin(a.cert)), 0);
  // Only the cipher changes here, after the key for 17 was drawn and encrypted to the first
  // recipient. A new key at this point would leave that recipient with one that does not open the
  // content. The switch works because the 16-octet key fits cipher 20 too.
  ed.setSymmetricAlgorithm(20, 4);
  ASSERT_EQ(ed.addRecipientByCert(bin(b.cert)), 0);
  BinStr msg, key, iv;
  ASSERT_EQ(ed.makeEnvelopedData(msg), 0) << ed.getErrorMessage().c_str();
  ed.getKeyAndIV(key, iv);
  // Still the length drawn for cipher 17; adding the second recipient under cipher 20 did not
  // replace the key.
  EXPECT_EQ(key.getLength(), 16);
  for (const KeyMaterial* k : {&a, &b}) {
    PEnvelopedDataProcess p;
    BinStr content, cek, piv;
    ASSERT_EQ(open(*k, msg, content, p), 0) << p.getErrorMessage().c_str();
    EXPECT_EQ(bytesOf(content), kContent);
    int alg = 0, mode = 0;
    // The cipher reported is the one written in the message, hence 20 and not the 17 in force when
    // the first recipient was added. Comparing the key with the builder's for both readers proves
    // that each RecipientInfo carries the same one.
    p.getContentEncryptionKey(alg, mode, cek, piv);
    EXPECT_EQ(alg, 20);
    EXPECT_EQ(cek, key);
  }
}

// Without content (the file-streamed form): contentType and algorithm
// only; the key and IV still come out, and the message parses.
TEST(EnvelopedDataBuilder, WithoutContent) {
  const KeyMaterial& r = opensslKey("rsa:2048");
  PEnvelopedData ed;
  BinStr msg;
  // build still hands over the content, so it is kNoContent that keeps it out of the message, not
  // a missing setContent.
  ASSERT_EQ(build({&r}, {1, PEnvelopedData::kNoContent | PEnvelopedData::kContentInfo, 17}, msg, ed), 0);
  REnvelopedData rec;
  ASSERT_EQ(rec.fromASN1Object(BinStr(bytesOf(msg).data() + 15, msg.getLength() - 15)), 0);
  // The bit tells an absent encryptedContent from one that is present but empty.
  EXPECT_FALSE(rec.getEncryptedContentInfo().getBitMask() & REncryptedContentInfo::kEncryptedContent);
  BinStr key, iv;
  // The caller needs both values to encipher the content itself. The checks below compare them
  // with what a recipient recovers from the message.
  ed.getKeyAndIV(key, iv);
  PEnvelopedDataProcess p;
  ASSERT_EQ(p.setRecipientIdentifier(bin(r.cert), bin(r.pkcs8)), 0);
  // The whole ContentInfo goes in here, while other tests pass the bare EnvelopedData; the
  // processor takes either form. Missing content is no parse error, because the key can still be
  // recovered for content kept elsewhere.
  ASSERT_EQ(p.parseEnvelopedData(msg), 0) << p.getErrorMessage().c_str();
  int alg = 0, mode = 0;
  BinStr cek, piv, content;
  p.getContentEncryptionKey(alg, mode, cek, piv);
  EXPECT_EQ(cek, key);
  EXPECT_EQ(piv, iv);
  // With no ciphertext in the message there is nothing to return, and the call must say so with a
  // code rather than succeed with an empty result.
  EXPECT_NE(p.getContent(content), 0);
}

// KEK recipients: triple-DES and RC2 wraps open with the KEK and its
// identifier; another identifier, an empty one or an empty KEK finds no
// RecipientInfo, a wrong KEK fails the unwrap.  The triple-DES wrap is
// undone by `openssl enc` too (RFC 3217: decrypt under the fixed IV,
// reverse, decrypt under the IV found; the CEK with odd parity and the
// first 8 octets of its SHA-1).
TEST(EnvelopedDataBuilder, KekRecipients) {
  // 24 octets, the three 8-octet keys of triple DES. The same octets serve as the KEK for the RC2
  // pass.
  const Bytes kek = zdtest::hex("0123456789abcdeffedcba98765432100011223344556677");
  const Bytes kekId = zdtest::hex("6b6579206964");
  for (int alg : {16, 25}) {
    SCOPED_TRACE(alg);
    PEnvelopedData ed;
    // Has to precede addRecipient, whose arguments are then a key identifier and the KEK instead
    // of a certificate.
    ed.setRecipientType(PEnvelopedData::kKEK);
    ed.setSymmetricAlgorithm(alg, 4);
    ed.setContent(bin(kContent));
    // addRecipient takes the KEK by pointer, so it needs a named object whose address can be
    // taken.
    const BinStr kekBin = bin(kek);
    ASSERT_EQ(ed.addRecipient(bin(kekId), &kekBin), 0) << ed.getErrorMessage().c_str();
    BinStr msg, key, iv;
    ASSERT_EQ(ed.makeEnvelopedData(msg), 0) << ed.getErrorMessage().c_str();
    ed.getKeyAndIV(key, iv);
    REnvelopedData rec;
    ASSERT_EQ(rec.fromASN1Object(msg), 0);
    // A KEK RecipientInfo does not have version 0, which raises the message to version 2 as a
    // subject key identifier does.
    EXPECT_EQ(rec.getVersion(), 2);
    // The second identifier is the first three octets of the right one, so a match on a prefix
    // would be noticed. The wrong KEK starts with 11 instead of 01, a change in a bit that DES
    // uses; 00 instead of 01 would differ only in the parity bit and still open the triple-DES
    // wrap. It gives 5 and not 4099 because the identifier matches and the failure comes later, in
    // the unwrap.
    const struct {
      Bytes id, key;
      int code;
    } kReaders[] = {
        {kekId, kek, 0},
        {zdtest::hex("6b6579"), kek, 4099},
        {{}, kek, 4099},
        {kekId, {}, 4099},
        {kekId, zdtest::hex("1123456789abcdeffedcba98765432100011223344556677"), 5},
    };
    for (const auto& k : kReaders) {
      PEnvelopedDataProcess p;
      p.setKEK(bin(k.id), bin(k.key));
      EXPECT_EQ(p.parseEnvelopedData(msg), k.code) << p.getErrorMessage().c_str();
      if (k.code != 0) continue;
      BinStr content;
      ASSERT_EQ(p.getContent(content), 0) << p.getErrorMessage().c_str();
      EXPECT_EQ(bytesOf(content), kContent);
    }
    // The steps below undo the triple-DES wrap only; the RC2 message has been checked through the
    // processor alone.
    if (alg != 16) continue;
    RKEKRecipientInfo kekri;
    ASSERT_EQ(kekri.fromASN1Object(BinStr(rec.getRecipientInfos().getRecipientInfo(0))), 0);
    const Bytes wrapped = bytesOf(kekri.getencryptedKey());
    // 40 octets are the 8-octet IV, the 24-octet content key and the 8-octet checksum. The wrap
    // adds no padding, and the offsets used below depend on this size.
    ASSERT_EQ(wrapped.size(), 40u);
    const std::string dir = zdtest::scratchDir();
    // -nopad is needed because the wrap carries no block padding; without it openssl would check
    // and strip the last octets. Each call overwrites the same two files, so the result is read
    // back before returning.
    auto des3 = [&](const Bytes& in, const Bytes& ivBytes) {
      zdtest::writeFile(dir + "/kek.in", in);
      zdtest::openssl("enc -d -des-ede3-cbc -nopad -K " + zdtest::toHex(kek) + " -iv " + zdtest::toHex(ivBytes) +
                      " -in " + dir + "/kek.in -out " + dir + "/kek.out");
      return zdtest::readFile(dir + "/kek.out");
    };
    Bytes temp3 = des3(wrapped, zdtest::hex("4adda22c79e82105"));
    // All 40 octets are reversed at once. After that the first 8 are the IV for the second
    // decryption, and the other 32 are its ciphertext, which opens to 24 octets of key and 8 of
    // checksum.
    const Bytes temp2(temp3.rbegin(), temp3.rend());
    const Bytes cekIcv = des3(Bytes(temp2.begin() + 8, temp2.end()), Bytes(temp2.begin(), temp2.begin() + 8));
    const Bytes cek(cekIcv.begin(), cekIcv.begin() + 24);
    // The lowest bit of each octet is masked because the wrap sets it for odd parity while the
    // builder's key may not have it so. A key octet 11 has two bits set and is wrapped as 10;
    // masked with fe, both are 10.
    for (size_t i = 0; i < 24; ++i) EXPECT_EQ(cek[i] & 0xfe, key.data()[i] & 0xfe) << i;
    zdtest::writeFile(dir + "/cek.bin", cek);
    const std::string sha1 = zdtest::openssl("dgst -sha1 -r " + dir + "/cek.bin");
    // With -r the digest comes first on the line, so 16 hex digits are its first 8 octets. The
    // hash is taken over the key as unwrapped, parity bits included, since the checksum covers
    // that form.
    EXPECT_EQ(zdtest::toHex(Bytes(cekIcv.begin() + 24, cekIcv.end())), sha1.substr(0, 16));
  }
}

// RecipientInfos the processor does not handle are passed over: a key
// agreement one before the own one, and the own one named second.
TEST(EnvelopedDataProcessor, OwnRecipientInfoAfterOthers) {
  const KeyMaterial& a = opensslKey("rsa:2048");
  const KeyMaterial& b = opensslKey("rsa:2048:3");
  PEnvelopedData ed;
  BinStr msg;
  ASSERT_EQ(build({&a, &b}, {1, 0, 17}, msg, ed), 0);
  REnvelopedData rec;
  ASSERT_EQ(rec.fromASN1Object(msg), 0);
  const Bytes alg = zdtest::tlv(0x30, zdtest::hex("06052b0e03021a"));
  // The tag A1 marks a key agreement RecipientInfo. It has version 3, an originator given by
  // public key, an algorithm and an empty list of recipient keys. It only has to be well formed
  // enough to be added and skipped, since nobody can open it.
  const Bytes kari = zdtest::tlv(
      0xA1, zdtest::tlv(0x30, zdtest::cat({zdtest::hex("020103"),
                                           zdtest::tlv(0xA0, zdtest::tlv(0xA1, zdtest::tlv(0x30, zdtest::cat({alg, zdtest::hex("030200ff")})))),
                                           alg, zdtest::tlv(0x30, {})})));
  RRecipientInfos infos;
  ASSERT_EQ(infos.add(bin(kari)), 0);
  // The original entries follow in their old order, so a finds its own in second place and b in
  // third, after the key agreement one and the one for a.
  for (int i = 0; i < rec.getRecipientInfos().getCount(); ++i) {
    ASSERT_EQ(infos.add(BinStr(rec.getRecipientInfos().getRecipientInfo(i))), 0);
  }
  // Only the list of recipients is replaced. The encrypted keys and the content are carried over
  // untouched, so both recipients must still open the result.
  ASSERT_EQ(rec.setRecipientInfos(infos), 0);
  const BinStr edited = rec.toASN1Object();
  for (const KeyMaterial* k : {&a, &b}) {
    PEnvelopedDataProcess p;
    BinStr content;
    ASSERT_EQ(open(*k, edited, content, p), 0) << p.getErrorMessage().c_str();
    EXPECT_EQ(bytesOf(content), kContent);
  }
  // Someone else: 4099.
  PEnvelopedDataProcess p;
  BinStr content;
  // The processor has to go through all three entries without a match. It must answer with this
  // code rather than try to decrypt a key meant for someone else.
  EXPECT_EQ(open(opensslKey("rsa:3072"), edited, content, p), PEnvelopedDataProcess::kNotRecipient);
}

// The frozen NEAT and NES messages: the content key recovered by openssl
// pkeyutl, the content deciphered by the engine's CBC functions called
// directly, and both agree with the processor.
TEST(EnvelopedDataProcessor, NeatAndNesVectors) {
  const std::string dir = zdtest::vectorsDir() + "/pkix/enveloped";
  const auto v = zdtest::readNameValues(dir + "/neat_nes.txt");
  const std::string scratch = zdtest::scratchDir();
  zdtest::openssl("x509 -in " + dir + "/recipient.pem -outform DER -out " + scratch + "/frozen.der");
  // The processor takes a DER certificate and a PKCS#8 key, but the vectors are kept as PEM.
  // -nocrypt leaves the key unencrypted, as no password is given later.
  zdtest::openssl("pkcs8 -topk8 -nocrypt -in " + dir + "/recipient.key -outform DER -out " + scratch + "/frozen.p8");
  const Bytes cert = zdtest::readFile(scratch + "/frozen.der");
  const Bytes key = zdtest::readFile(scratch + "/frozen.p8");
  const Bytes content = zdtest::bytes(v.at("content"));
  for (const char* name : {"neat", "nes"}) {
    SCOPED_TRACE(name);
    const Bytes msg = zdtest::hex(v.at(name));
    REnvelopedData rec;
    ASSERT_EQ(rec.fromASN1Object(bin(msg)), 0);
    RKeyTransRecipientInfo ktri(BinStr(rec.getRecipientInfos().getRecipientInfo(0)));
    zdtest::writeFile(scratch + "/cek.enc", bytesOf(ktri.getEncryptedKey()));
    // Without padding options pkeyutl undoes PKCS #1 v1.5 for an RSA key, which is the key
    // transport of these messages.
    zdtest::openssl("pkeyutl -decrypt -inkey " + dir + "/recipient.key -in " + scratch + "/cek.enc -out " + scratch +
                    "/cek.bin");
    const Bytes cek = zdtest::readFile(scratch + "/cek.bin");
    REncryptedContentInfo& eci = rec.getEncryptedContentInfo();
    // The parameters of the content cipher are an OCTET STRING holding the IV, so that layer is
    // removed before the octets are used.
    ASN1OctetString ivOctets;
    ASSERT_EQ(ivOctets.fromASN1Object(eci.getContentEncryptionAlgorithm().getParameters()), 0);
    Bytes iv = bytesOf(ivOctets.getValue());
    const Bytes ct = bytesOf(eci.getEncryptedContent());
    Bytes plain(ct.size() + 32);
    // Goes in as the size of the buffer and comes back as the number of octets written. The 32
    // spare octets leave room beyond the ciphertext length.
    int n = static_cast<int>(plain.size());
    if (std::string(name) == "neat") {
      ASSERT_EQ(cek.size(), 16u);
      EXPECT_EQ(iv, Bytes(16, 0));
      zd::NeatSubkeys schedule;
      // NEAT needs its subkeys expanded before decryption, while the NES call takes the key
      // itself. The key size is asserted first because only a pointer is passed here.
      zd::QK_NeatKeySchedule(&schedule, cek.data());
      ASSERT_EQ(zd::QK_DecryptNeatCBC(&schedule, iv.data(), 16, ct.data(), static_cast<int>(ct.size()), plain.data(),
                                      &n, 2),
                0);
    } else {
      // Both sizes are asserted before the call, which is told 32 for each and would otherwise
      // read past a shorter buffer.
      ASSERT_EQ(cek.size(), 32u);
      ASSERT_EQ(iv.size(), 32u);
      ASSERT_EQ(zd::DecryptNesCBC(cek.data(), 32, iv.data(), 32, ct.data(), static_cast<int>(ct.size()), plain.data(),
                                  &n, 0),
                0);
    }
    // Cuts off the spare room, leaving just the octets the cipher reported, so the vectors compare
    // by length as well as by value.
    plain.resize(static_cast<size_t>(n));
    EXPECT_EQ(plain, content);
    PEnvelopedDataProcess p;
    ASSERT_EQ(p.setRecipientIdentifier(bin(cert), bin(key)), 0);
    ASSERT_EQ(p.parseEnvelopedData(bin(msg)), 0) << p.getErrorMessage().c_str();
    BinStr out;
    ASSERT_EQ(p.getContent(out), 0);
    EXPECT_EQ(bytesOf(out), content);
  }
}

// The ciphertext written after the rest of a message and split off again,
// across the length forms of every enclosing level.
TEST(LastValue, AppendAndSplitAcrossLengthForms) {
  // The sizes lie on both sides of the limits where a DER length needs another octet. With prefix
  // 120 the inner SEQUENCE holds 5 + 122 = 127 octets under a 2-octet header. Appending a 1-octet
  // value adds 3, making 130, so its header grows to 30 81 82 and the outer length must count that
  // extra octet too.
  for (size_t prefix : {0u, 5u, 120u, 200u, 300u, 20000u}) {
    for (size_t value : {1u, 100u, 127u, 128u, 255u, 256u, 30000u}) {
      SCOPED_TRACE(std::to_string(prefix) + "/" + std::to_string(value));
      const Bytes inner = zdtest::tlv(0x30, zdtest::cat({zdtest::hex("0603550403"), zdtest::tlv(0x04, Bytes(prefix, 7))}));
      const Bytes head = zdtest::tlv(0x30, zdtest::cat({zdtest::hex("020100"), inner}));
      const Bytes v(value, 0x42);
      BinStr out;
      // The 1 is the number of levels to go down through the last element: from the outer SEQUENCE
      // into the inner one, where a new element with tag 80 is put at the end.
      ASSERT_TRUE(zd::env::appendToLast(bin(head), 1, 0x80, bin(v), out));
      const Bytes want = zdtest::tlv(
          0x30, zdtest::cat({zdtest::hex("020100"),
                             zdtest::tlv(0x30, zdtest::cat({zdtest::hex("0603550403"), zdtest::tlv(0x04, Bytes(prefix, 7)),
                                                            zdtest::tlv(0x80, v)}))}));
      ASSERT_EQ(bytesOf(out), want);
      BinStr back;
      zd::ByteReader view;
      // Splitting has to shorten the lengths at both levels again, header size included, so that
      // the rest equals the message before the append, octet for octet.
      ASSERT_TRUE(zd::env::splitLast(out, 1, 0x80, back, view));
      EXPECT_EQ(bytesOf(back), head);
      EXPECT_EQ(bytesOf(view.copy()), v);
      // The last element is there but has tag 80, so asking for 81 must fail rather than return
      // it.
      EXPECT_FALSE(zd::env::splitLast(out, 1, 0x81, back, view));
    }
  }
  BinStr out;
  zd::ByteReader view;
  // An OCTET STRING at the top is no place to append an element.
  EXPECT_FALSE(zd::env::appendToLast(bin(zdtest::hex("0401ff")), 0, 0x80, bin(Bytes(3, 1)), out));
  // Here the last element is an INTEGER, so there is no inner level to go down to.
  EXPECT_FALSE(zd::env::splitLast(bin(zdtest::hex("3003020100")), 1, 0x80, out, view));
  // The last element would match tag 02, but the outer length is the indefinite form 80, which is
  // refused.
  EXPECT_FALSE(zd::env::splitLast(bin(zdtest::hex("3080020100")), 0, 0x02, out, view));
}

// EncryptedData: the settings the builder needs, NEAT's zero IV, and what
// the processor refuses.
TEST(EncryptedData, SettingsAndRefusals) {
  const BinStr key = bin(zdtest::hex("00112233445566778899aabbccddeeff"));
  const BinStr iv = bin(zdtest::hex("0f0e0d0c0b0a09080706050403020100"));
  // In the first three rows one setting is missing, and the status names it. Cipher 17 needs an IV
  // in mode 4 but not in mode 3, and cipher 20 has no identifier in mode 3, though mode 4 works
  // with it in the EnvelopedData test.
  const struct {
    int alg, mode;
    bool withKey, withIv;
    int status;
    const char* text;
  } kMakes[] = {
      {17, 4, false, true, 1, "Set Key."},
      {17, 0, true, true, 2, "Set SymmetricAlg and Encryption Mode."},
      {17, 4, true, false, 3, "Set IV."},
      {17, 3, true, false, 0, nullptr},
      {18, 4, true, true, 0, nullptr},
      {20, 3, true, true, 5, "does not supported"},
  };
  for (const auto& k : kMakes) {
    SCOPED_TRACE(std::to_string(k.alg) + "/" + std::to_string(k.mode));
    PEncryptedData ed;
    ed.setSymmetricAlgorithm(k.alg, k.mode);
    // An empty BinStr counts as not set, so a row can leave out the key or the IV without skipping
    // the call.
    ed.setKeyAndIV(k.withKey ? key : BinStr(), k.withIv ? iv : BinStr());
    ed.setContent(bin(kContent));
    const BinStr der = ed.makeEncryptedData();
    EXPECT_EQ(ed.getStatus(), k.status);
    if (k.text) {
      EXPECT_GE(ed.getErrorMessage().find(k.text), 0) << ed.getErrorMessage().c_str();
    }
    // The builder returns the message itself and reports failure only through its status, so the
    // result must not be used before this check.
    if (k.status != 0) continue;
    if (k.alg == 18) {
      // 0410 is the header of a 16-octet OCTET STRING. The IV passed in is not zero, so finding
      // this one shows that NEAT ignores the caller's.
      const Bytes zeroIv = zdtest::cat({zdtest::hex("0410"), Bytes(16, 0)});
      EXPECT_GE(der.find(zeroIv.data(), static_cast<int>(zeroIv.size())), 0);
    }
    PEncryptedDataProcess p;
    // Only the key is given; cipher, mode and IV are read from the message.
    p.setKey(key);
    ASSERT_EQ(p.parseEncryptedData(der), 0) << p.getErrorMessage().c_str();
    EXPECT_EQ(bytesOf(p.getContent()), kContent);
  }
  // What the processor refuses.
  PEncryptedData ed;
  ed.setSymmetricAlgorithm(17, 4);
  ed.setKeyAndIV(key, iv);
  ed.setContent(bin(kContent));
  const Bytes good = bytesOf(ed.makeEncryptedData());
  REncryptedData rec;
  ASSERT_EQ(rec.fromASN1Object(bin(good)), 0);
  RAlgorithmIdentifier noParams;
  noParams.setAlgorithm("1 2 410 200004 1 4", true);
  // Each edit is made on a fresh copy of the good record, so each message has exactly one fault
  // and its code cannot come from another.
  REncryptedData withoutIv = rec;
  ASSERT_EQ(withoutIv.getEncryptedContentInfo().setContentEncryptionAlgorithm(noParams), 0);
  REncryptedData version2 = rec;
  ASSERT_EQ(version2.setVersion(2), 0);
  // 4116 covers both a key that fits but is wrong and one of the wrong length. The text is checked
  // only for the latter, as an empty text here means no check. Key, IV and content are fixed, so
  // the wrong key gives the same outcome on every run.
  const struct {
    const char* what;
    Bytes der;
    BinStr key;
    int code;
    const char* text;
  } kParses[] = {
      {"SEED without an IV", bytesOf(withoutIv.toASN1Object()), key, 11, "IV does not exist."},
      {"version 2", bytesOf(version2.toASN1Object()), key, 2, "Only support version 0."},
      {"a ContentInfo of EnvelopedData", wrap(good), key, 4115, "It is not encryptedData."},
      {"a wrong key", good, bin(zdtest::hex("ffeeddccbbaa99887766554433221100")), 4116, ""},
      {"a key of 8 octets for SEED", good, bin(zdtest::hex("0011223344556677")), 4116, "does not fit"},
  };
  for (const auto& k : kParses) {
    SCOPED_TRACE(k.what);
    PEncryptedDataProcess p;
    p.setKey(k.key);
    EXPECT_EQ(p.parseEncryptedData(bin(k.der)), k.code);
    if (*k.text) {
      EXPECT_GE(p.getErrorMessage().find(k.text), 0) << p.getErrorMessage().c_str();
    }
    // After any refusal, including one during decryption, nothing of the content may be available.
    EXPECT_TRUE(p.getContent().isEmpty());
  }
}

}  // namespace
