// The WAP SignedContent and EnvelopedData classes against a second writer
// and reader of the formats (tests/vectors/wap/wap_vectors.py: struct and
// the openssl command line): our messages read, verified and opened there,
// the layouts the formats fix, and one table of bad input.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/binstr.h"
#include "common/wap_pki.h"
#include "src/QKProcess/wap/WSignedContent.h"
#include "src/QKProcess/wap/WWapEnvelopedData.h"

using namespace zdtest;
using zdtest::wap::pki;
using zdtest::wap::script;

namespace {

// 2011-03-04 05:06:07 UTC.
constexpr time_t kTime = 1299215167;

// Runs the writer in the order the tests rely on: key, certificate, type, content, time, then the
// build. Setter failures are recorded with EXPECT and do not stop the helper, so on failure it
// still hands back whatever out holds and the caller's own checks fail as well. The fixed kTime
// keeps the attribute the same from run to run.
BinStr makeSigned(const wap::Party& signer, const Bytes& content, int type = WSignedContent::kData) {
  WSignedContent sc;
  EXPECT_EQ(sc.setPrivateKey(bin(signer.pkcs8)), 0) << sc.getErrorMessage().c_str();
  sc.setSignerCertificate(bin(signer.cert));
  EXPECT_EQ(sc.setContentType(type), 0);
  sc.setContent(bin(content));
  EXPECT_EQ(sc.setAttributeGmtUtcTime(kTime), 0);
  BinStr out;
  EXPECT_EQ(sc.makeSignedContent(out), 0) << sc.getErrorMessage().c_str();
  return out;
}

// Derives the public key from the signer's PEM private key with openssl and stores it beside that
// file with ".pub" added. The result is the path, because the script takes its inputs as files.
// The file is written again on each call.
std::string pubKeyOf(const wap::Party& p) {
  const std::string path = p.keyPem + ".pub";
  openssl("pkey -in " + shellQuote(p.keyPem) + " -pubout -out " + shellQuote(path));
  return path;
}

}  // namespace

// Our messages, RSA and EC, text and data: every field as the script reads
// it, and the signature verified there over the attribute DER it rebuilds.
TEST(WapSignedContent, OursReadAndVerifiedByTheScript) {
  const Bytes content = bytes("hello");
  for (const wap::Party* signer : {&pki().rsaSigner, &pki().ecSigner}) {
    for (int type : {WSignedContent::kText, WSignedContent::kData}) {
      SCOPED_TRACE(signer->certPem + " type " + std::to_string(type));
      const BinStr msg = makeSigned(*signer, content, type);
      // The script returns its findings as a map of named text fields, so numbers are compared as
      // decimal strings and octets as hex.
      auto f = script({"read", wap::file("ours.sc", bytesOf(msg)), pubKeyOf(*signer)});
      EXPECT_EQ(f["version"], "1");
      // The signature algorithm follows from the key alone, since makeSigned passes no algorithm:
      // an RSA key gives 1, an EC key gives 2.
      EXPECT_EQ(f["signatureAlgorithm"], signer == &pki().rsaSigner ? "1" : "2");
      EXPECT_EQ(f["signerInfoType"], "3");
      EXPECT_EQ(f["certificate"], toHex(signer->cert));
      EXPECT_EQ(f["contentType"], std::to_string(type));
      EXPECT_EQ(f["contentEncoding"], "0");
      EXPECT_EQ(f["content"], toHex(content));
      EXPECT_EQ(f["attributeType"], "1");
      // The time travels as twelve ASCII digits, YYMMDDHHMMSS in UTC: kTime is 2011-03-04
      // 05:06:07, hence "110304050607".
      EXPECT_EQ(f["attribute"], toHex(bytes("110304050607")));
      EXPECT_EQ(f["end"], "0");
      EXPECT_EQ(f["verified"], "current");
      // The bytes signed: 95 of them, as the layout fixes.
      WSignedContentProcess p;
      // The message must be parsed first, because the bytes to be signed are rebuilt from the
      // parsed fields and are not carried in the message themselves.
      ASSERT_EQ(p.parseSignedContent(msg), 0) << p.getErrorMessage().c_str();
      BinStr tbs;
      ASSERT_EQ(p.getTBSContent(tbs), 0);
      EXPECT_EQ(hexOf(tbs), f["tbs"]);
      EXPECT_EQ(tbs.getLength(), 95);
      // The first six octets are DER headers: 31 5d is a SET of 93 octets, which with its two
      // header octets makes the 95 checked above; 30 18 is a first SEQUENCE of 24 octets, and 06
      // 09 an OID of 9.
      EXPECT_EQ(hexOf(tbs).substr(0, 12), "315d30180609");
      EXPECT_EQ(p.verifySignatureWithCert(bin(signer->cert), tbs, p.getSignature()), 0) << p.getErrorMessage().c_str();
    }
  }
}

// RSA, 5 bytes of content, a fixed time: the byte layout of the format.
TEST(WapSignedContent, Layout) {
  const wap::Party& s = pki().rsaSigner;
  const BinStr msg = makeSigned(s, bytes("12345"));
  const Bytes b = bytesOf(msg);
  ASSERT_GT(b.size(), 300u);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 1);
  // Lengths are big-endian u16 values. For this 2048-bit RSA key the octets are 01 00, so the
  // signature takes 256 octets and the signer-info block starts at 4 + 256 = 260.
  const size_t sigLen = static_cast<size_t>(b[2] << 8 | b[3]);
  EXPECT_EQ(sigLen, 256u);
  size_t i = 4 + sigLen;
  const size_t block = static_cast<size_t>(b[i] << 8 | b[i + 1]);
  // The block length covers one type octet, a u16 certificate length and the certificate, hence 3
  // plus its size. It does not count its own two octets, which is why the step to the content part
  // further down adds 2 + block.
  EXPECT_EQ(block, 3 + s.cert.size());
  EXPECT_EQ(b[i + 2], 3);
  EXPECT_EQ(static_cast<size_t>(b[i + 3] << 8 | b[i + 4]), s.cert.size());
  EXPECT_EQ(Bytes(b.begin() + static_cast<long>(i + 5), b.begin() + static_cast<long>(i + 5 + s.cert.size())), s.cert);
  i += 2 + block;
  // The tail in order: content type 02, encoding 0000, present flag 01, length 0005 and the five
  // octets, then the attribute length 0d, which is 13 for one type octet and twelve digits.
  EXPECT_EQ(toHex(Bytes(b.begin() + static_cast<long>(i), b.end())),
            "02" "0000" "01" "0005" + toHex(bytes("12345")) + "0d" "01" + toHex(bytes("110304050607")));
  // Setting a time twice keeps the first; a time outside UTCTime is refused.
  WSignedContent sc;
  EXPECT_EQ(sc.setAttributeGmtUtcTime(kTime), 0);
  EXPECT_EQ(sc.setAttributeGmtUtcTime(kTime + 3600), 0);
  WSignedContent late;
  // UTCTime holds a two-digit year, which X.509 reads as 1950 to 2049, so this is the first second
  // that cannot be expressed.
  EXPECT_EQ(late.setAttributeGmtUtcTime(2524608000), 1);  // 2050-01-01
}

// The script's messages read and verified here: time and nonce, the
// current and the older layout, RSA and EC.
TEST(WapSignedContent, ScriptMessagesVerifyHere) {
  const std::string content = wap::file("content.txt", bytes("signText content"));
  for (const wap::Party* signer : {&pki().rsaSigner, &pki().ecSigner}) {
    for (const char* attr : {"time", "nonce"}) {
      for (bool older : {false, true}) {
        SCOPED_TRACE(signer->certPem + " " + attr + (older ? " older" : ""));
        // Each round writes to the same s.sc, so the message has to be read back before the next
        // call of the script.
        std::vector<std::string> args = {"sign", signer->keyPem, signer->certDerPath, content, pki().dir + "/s.sc"};
        if (signer == &pki().ecSigner) args.push_back("--ec");
        if (std::string(attr) == "nonce") {
          args.insert(args.end(), {"--nonce", "0102030405060708"});
        } else {
          args.insert(args.end(), {"--time", "991231235959"});
        }
        if (older) args.push_back("--older");
        script(args);
        WSignedContentProcess p;
        ASSERT_EQ(p.parseSignedContent(bin(readFile(pki().dir + "/s.sc"))), 0) << p.getErrorMessage().c_str();
        EXPECT_EQ(bytesOf(p.getContent()), bytes("signText content"));
        EXPECT_EQ(bytesOf(p.getSignerInfo()), signer->cert);
        // The attribute comes back without its type octet: a nonce as its eight raw octets, a time
        // as the ASCII digits.
        EXPECT_EQ(hexOf(p.getAttribute()), std::string(attr) == "nonce" ? "0102030405060708" : toHex(bytes("991231235959")));
        BinStr current, old;
        ASSERT_EQ(p.getTBSContent(current), 0);
        // Both layouts are built from one parsed message; the parser does not report which of them
        // the signer used, so a caller finds out by verifying against each.
        ASSERT_EQ(p.getTBSContent_Ver05(old), 0);
        // The length depends on the attribute and not on the content: these 16 octets of content
        // give 95 with a time, just as the 5 octets of "hello" do in the test of our own messages.
        // The older layout is 6 octets shorter in both cases, 89 against 95 and 85 against 91.
        EXPECT_EQ(current.getLength(), std::string(attr) == "nonce" ? 91 : 95);
        EXPECT_EQ(old.getLength(), std::string(attr) == "nonce" ? 85 : 89);
        const int onCurrent = p.verifySignatureWithCert(bin(signer->cert), current, p.getSignature());
        const int onOlder = p.verifySignatureWithCert(bin(signer->cert), old, p.getSignature());
        // Exactly one of the two layouts may verify. If both did, or neither, the signature would
        // not tell the layouts apart.
        EXPECT_EQ(onCurrent == 0, !older);
        EXPECT_EQ(onOlder == 0, older);
      }
    }
  }
}

// Keys and values the writer refuses.
TEST(WapSignedContent, WriterRefusals) {
  WSignedContent sc;
  EXPECT_EQ(sc.setPrivateKey(bin(bytes("junk"))), 4108);
  // A key of another algorithm has no signature algorithm of the format.
  const std::string ed = pki().dir + "/ed25519.p8";
  openssl("genpkey -algorithm ed25519 -outform DER -out " + shellQuote(ed));
  EXPECT_EQ(sc.setPrivateKey(bin(readFile(ed))), 4121);
  EXPECT_NE(sc.getErrorMessage().find("Unknown Signature Algorithm."), -1);
  EXPECT_EQ(sc.setContentType(3), 2);
  EXPECT_NE(sc.getErrorMessage().find("Unknown content type."), -1);
  // Content longer than its u16 length can say.
  WSignedContent big;
  ASSERT_EQ(big.setPrivateKey(bin(pki().rsaSigner.pkcs8)), 0);
  // 65536 is one more than a u16 can hold. The setter reports nothing; the refusal comes from
  // makeSignedContent, and out must then stay empty. The text has no NUL octet, so going through
  // c_str() keeps its full length.
  big.setContent(BinStr(std::string(65536, 'x').c_str()));
  BinStr out;
  EXPECT_EQ(big.makeSignedContent(out), 3);
  EXPECT_TRUE(out.isEmpty());
}

// One table of bad SignedContent: each a code of its part and no content.
TEST(WapSignedContent, BadInput) {
  const BinStr good = makeSigned(pki().rsaSigner, bytes("12345"));
  const Bytes g = bytesOf(good);
  // Every truncation fails.
  for (size_t n = 0; n < g.size(); ++n) {
    // A new parser for each length, so that no field parsed from an earlier prefix can influence
    // the result.
    WSignedContentProcess p;
    EXPECT_NE(p.parseSignedContent(bin(Bytes(g.begin(), g.begin() + static_cast<long>(n)))), 0) << n;
  }
  // Offsets into the good message: the signature length at 2, the signer-info block at 260 for a
  // 256-octet signature, and the content part after the block length (2), the type and certificate
  // length (3) and the certificate. A signer with another key size would shift them all.
  const size_t sigAt = 2, infoAt = 4 + 256, contentAt = infoAt + 2 + 3 + pki().rsaSigner.cert.size();
  struct Case {
    // One change to the good message and the code expected for it. The code names the part that
    // failed: 2 signature, 3 signer infos, 4 content, 5 attributes. A null text means that only
    // the code is compared.
    const char* what;
    std::function<void(Bytes&)> change;
    int code;
    const char* text;
  };
  // Within the content part the present flag is at +3, the u16 length at +4 and the first content
  // octet at +6. Counted from the end, the attribute length is at size - 14 and its type at size -
  // 13, ahead of the twelve digits. An attribute length of 12 leaves only 11 digits after the type
  // octet, one too few for a time.
  const Case cases[] = {
      {"signature algorithm 3", [](Bytes& b) { b[1] = 3; }, 2, nullptr},
      {"signature length past the end", [&](Bytes& b) { b[sigAt] = 0xff, b[sigAt + 1] = 0xff; }, 2, nullptr},
      {"signer infos past the end", [&](Bytes& b) { b[infoAt] = 0xff, b[infoAt + 1] = 0xff; }, 3, nullptr},
      {"empty signer-info block", [&](Bytes& b) {
         // The block is cut out whole and replaced by a zero length, so the content part still
         // follows directly and the missing signer info is the only thing wrong.
         Bytes head(b.begin(), b.begin() + static_cast<long>(infoAt));
         Bytes tail(b.begin() + static_cast<long>(contentAt), b.end());
         b = cat({head, hex("0000"), tail});
       }, 3, nullptr},
      {"signer-info type 6", [&](Bytes& b) { b[infoAt + 2] = 6; }, 3, "SignerInfoType(6) is unknown signer info type."},
      {"certificate length past the block", [&](Bytes& b) { b[infoAt + 3] = 0xff; }, 3, nullptr},
      {"content present 2", [&](Bytes& b) { b[contentAt + 3] = 2; }, 4, "ucContentPresent(\x02) is unknown data type."},
      {"content length past the end", [&](Bytes& b) { b[contentAt + 4] = 0xff; }, 4, nullptr},
      {"attribute length past the end", [&](Bytes& b) { b[b.size() - 14] = 0x20; }, 5, nullptr},
      {"attribute too short for a time", [&](Bytes& b) { b[b.size() - 14] = 12; }, 5, nullptr},
      {"attribute type 3", [&](Bytes& b) { b[b.size() - 13] = 3; }, 5, "m_attributeType(3) is unknown type."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Bytes b = g;
    k.change(b);
    WSignedContentProcess p;
    EXPECT_EQ(p.parseSignedContent(bin(b)), k.code) << p.getErrorMessage().c_str();
    if (k.text) {
      // The message about the present flag carries the octet itself, 0x02, where the messages
      // about the signer-info and attribute types carry a decimal digit.
      EXPECT_NE(p.getErrorMessage().find(k.text), -1) << p.getErrorMessage().c_str();
    }
  }
  // The version is not checked, and bytes after the attributes are ignored.
  Bytes b = g;
  b[0] = 9;
  b.push_back(0x55);
  WSignedContentProcess p;
  EXPECT_EQ(p.parseSignedContent(bin(b)), 0);
  // A changed octet in signature or content: the signature fails.
  for (size_t at : {sigAt + 10, contentAt + 6}) {
    Bytes c = g;
    c[at] ^= 0x01;
    WSignedContentProcess q;
    ASSERT_EQ(q.parseSignedContent(bin(c)), 0);
    BinStr tbs;
    ASSERT_EQ(q.getTBSContent(tbs), 0);
    EXPECT_NE(q.verifySignatureWithCert(bin(pki().rsaSigner.cert), tbs, q.getSignature()), 0) << at;
  }
}

// Our EnvelopedData opened by the script for each cipher openssl has
// (triple DES, SEED), and NEAT read back here; the layout for a 1024-bit
// recipient.
TEST(WapEnvelopedData, OursOpenedByTheScript) {
  const wap::Party& r = pki().recipient;
  // The key identifier length is written into the message as 0x14, and the offsets below count on
  // 20 octets.
  ASSERT_EQ(r.ski.size(), 20u);
  const Bytes content = bytes("the enveloped content, a little longer than one block");
  for (int ce : {WWapEnvelopedData::kTripleDes, WWapEnvelopedData::kSeed, WWapEnvelopedData::kNeat}) {
    SCOPED_TRACE(ce);
    WWapEnvelopedData env;
    env.setContent(bin(content));
    env.setRecipientCertificate(bin(r.cert), WWapEnvelopedData::kKeyIdentifier);
    env.setContentEncryptionAlgorithm(ce);
    const BinStr msg = env.makeWapEnvelopedData();
    // makeWapEnvelopedData returns the message itself, so success is read from getStatus
    // afterwards.
    ASSERT_EQ(env.getStatus(), 0) << env.getErrorMessage().c_str();
    BinStr key, iv;
    env.getContentEncryptionKey(key, iv);
    const Bytes m = bytesOf(msg);
    // The IV is one cipher block: 8 octets for triple DES, 16 for SEED and NEAT.
    const size_t ivLen = ce == WWapEnvelopedData::kTripleDes ? 8 : 16;
    EXPECT_EQ(toHex(Bytes(m.begin(), m.begin() + 3)), toHex(Bytes{1, static_cast<uint8_t>(ce), static_cast<uint8_t>(ivLen)}));
    EXPECT_EQ(toHex(Bytes(m.begin() + 3, m.begin() + 3 + static_cast<long>(ivLen))), hexOf(iv));
    const size_t at = 3 + ivLen;
    // 03 is the key management type, 01 the recipient identifier type (key identifier) and 14 its
    // length, 20 octets.
    EXPECT_EQ(toHex(Bytes(m.begin() + static_cast<long>(at), m.begin() + static_cast<long>(at + 3))), "030114");
    EXPECT_EQ(Bytes(m.begin() + static_cast<long>(at + 3), m.begin() + static_cast<long>(at + 23)), r.ski);
    EXPECT_EQ(m[at + 23], 0x80);
    // After the length octet at + 23 come 128 octets of encrypted key, so the u16 ciphertext
    // length is at + 152 and the ciphertext at + 154. Under SEED, where this part begins at 19,
    // the ciphertext starts at 173. The sum below also proves that nothing follows it.
    const size_t ctLen = static_cast<size_t>(m[at + 24 + 128] << 8 | m[at + 25 + 128]);
    EXPECT_EQ(at + 26 + 128 + ctLen, m.size());
    if (ce != WWapEnvelopedData::kNeat) {
      auto f = script({"open", r.keyPem, wap::file("ours.env", m), pki().dir + "/opened.bin"});
      EXPECT_EQ(readFile(pki().dir + "/opened.bin"), content);
      EXPECT_EQ(f["key"], hexOf(key));
      EXPECT_EQ(f["end"], "0");
    }
    WWapEnvelopedDataProcess p;
    // The certificate and private key have to be set before parsing, since the parse call also
    // matches the recipient and decrypts.
    p.setRecipient(bin(r.cert), bin(r.pkcs8));
    ASSERT_EQ(p.parseWapEnvelopedData(msg), 0) << p.getErrorMessage().c_str();
    EXPECT_EQ(bytesOf(p.getContent()), content);
    EXPECT_EQ(p.getContentEncryptionAlgorithm(), ce);
  }
}

// The script's messages opened here.
TEST(WapEnvelopedData, ScriptMessagesOpenHere) {
  const wap::Party& r = pki().recipient;
  const Bytes content = bytes("from the second writer");
  for (const char* ce : {"1", "9"}) {
    SCOPED_TRACE(ce);
    // The recipient identifier is handed to the script separately from the certificate, which lets
    // the WTLS test put a different one on a message for the same key.
    auto f = script({"envelop", r.certPem, toHex(r.ski), ce, wap::file("plain.bin", content), pki().dir + "/s.env"});
    WWapEnvelopedDataProcess p;
    p.setRecipient(bin(r.cert), bin(r.pkcs8));
    ASSERT_EQ(p.parseWapEnvelopedData(bin(readFile(pki().dir + "/s.env"))), 0) << p.getErrorMessage().c_str();
    EXPECT_EQ(bytesOf(p.getContent()), content);
    BinStr key, iv;
    p.getContentEncryptionKey(key, iv);
    EXPECT_EQ(hexOf(key), f["key"]);
    EXPECT_EQ(hexOf(iv), f["iv"]);
  }
}

// A WTLS own certificate is matched through the SHA-1 of its raw public
// key (02 FF 00 00, the exponent and the modulus with u16 lengths).
TEST(WapEnvelopedData, WtlsOwnCertificate) {
  const wap::Party& r = pki().recipient;
  // openssl prints "Modulus=" and the hex digits, so the value starts after the equals sign. The
  // size check that follows catches output of any other shape.
  std::string modulusText = openssl("rsa -in " + shellQuote(r.keyPem) + " -noout -modulus");
  const Bytes modulus = hex(modulusText.substr(modulusText.find('=') + 1));
  ASSERT_EQ(modulus.size(), 128u);
  const Bytes exponent = {0x01, 0x00, 0x01};
  // The form that is hashed differs from the key inside the certificate below: it starts 02 ff 00
  // 00 where the certificate has 02 00. The hash therefore cannot be taken over a slice of the
  // certificate.
  const Bytes rawKey = cat({hex("02 ff 00 00 00 03"), exponent, hex("00 80"), modulus});
  const Bytes name = bytes("wtls");
  const Bytes entity = cat({hex("01 00 04"), Bytes{static_cast<uint8_t>(name.size())}, name});
  const Bytes wtlsCert = cat({hex("01 02"), entity, hex("4d000000 7fffffff"), entity, hex("02 00 00 03"), exponent,
                              hex("00 80"), modulus, hex("00 04 de ad be ef")});
  // With -r openssl prints the digest first and the file name after it; the first 40 characters
  // are the 20 octets of SHA-1.
  const std::string rid = toHex(hex(openssl("dgst -sha1 -r " + shellQuote(wap::file("raw.key", rawKey))).substr(0, 40)));
  // The content key is encrypted to the X.509 certificate while the identifier is the WTLS one.
  // Both hold the same RSA key, so the recipient's private key opens the message.
  script({"envelop", r.certPem, rid, "9", wap::file("plain.bin", bytes("to a WTLS holder")), pki().dir + "/w.env"});
  WWapEnvelopedDataProcess p;
  p.setRecipient(bin(wtlsCert), bin(r.pkcs8));
  ASSERT_EQ(p.parseWapEnvelopedData(bin(readFile(pki().dir + "/w.env"))), 0) << p.getErrorMessage().c_str();
  EXPECT_EQ(bytesOf(p.getContent()), bytes("to a WTLS holder"));
  // A WTLS certificate that does not parse: the own-certificate code.
  WWapEnvelopedDataProcess q;
  // The message is the one just opened with success, so the code 8 can only come from the
  // recipient's own certificate.
  q.setRecipient(bin(hex("01 02 03")), bin(r.pkcs8));
  EXPECT_EQ(q.parseWapEnvelopedData(bin(readFile(pki().dir + "/w.env"))), 8);
}

// What the writer refuses: an encrypted key of 256 bytes, a recipient
// without key identifier, an unknown cipher, a ciphertext that no longer
// fits (65520 bytes of content under SEED; 65519 still do).
TEST(WapEnvelopedData, WriterLimits) {
  struct Case {
    const wap::Party* recipient;
    int ce;
    int ridType;
    size_t contentLength;
    int status;
    const char* text;
  };
  // The columns are recipient, cipher, identifier type, content length, status and text. A
  // 2048-bit key gives 256 encrypted octets, one more than a length octet can say. Padding decides
  // the last two: 65519 octets are padded to 65520 (0xFFF0), which fits, but 65520 is already a
  // multiple of 16 and gains a whole block, giving 65536, above 0xFFFD.
  const Case cases[] = {
      {&pki().recipient2048, 9, 1, 10, 1, "EncryptedKey value's length is more than 255."},
      {&pki().recipientNoSki, 9, 1, 10, 1, nullptr},
      {&pki().recipient, 9, 2, 10, 1, "ridType.issuerSerNo does not support."},
      {&pki().recipient, 9, 5, 10, 1, "ritType (5) unknown type."},
      {&pki().recipient, 20, 1, 10, 1, "The ContentEncryptionAlgorithm(20) does not supported."},
      {&pki().ecRecipient, 9, 1, 10, 1, "The ECDH and DH algorithms are not supported."},
      {&pki().recipient, 9, 1, 65520, 7, "CipherText value's length is more than 0xFFFD."},
      {&pki().recipient, 9, 1, 65519, 0, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.ce) + " " + std::to_string(k.contentLength));
    WWapEnvelopedData env;
    env.setContent(BinStr(std::string(k.contentLength, 'c').c_str()));
    env.setRecipientCertificate(bin(k.recipient->cert), k.ridType);
    env.setContentEncryptionAlgorithm(k.ce);
    const BinStr msg = env.makeWapEnvelopedData();
    EXPECT_EQ(env.getStatus(), k.status) << env.getErrorMessage().c_str();
    // A message comes back exactly when the status is 0; a refusal leaves no partial output.
    EXPECT_EQ(msg.isEmpty(), k.status != 0);
    if (k.text) {
      EXPECT_NE(env.getErrorMessage().find(k.text), -1) << env.getErrorMessage().c_str();
    }
  }
}

// One table of bad EnvelopedData: each a code, no content.
TEST(WapEnvelopedData, BadInput) {
  const wap::Party& r = pki().recipient;
  WWapEnvelopedData env;
  env.setContent(bin(bytes("secret content")));
  env.setRecipientCertificate(bin(r.cert), 1);
  env.setContentEncryptionAlgorithm(WWapEnvelopedData::kSeed);
  const Bytes g = bytesOf(env.makeWapEnvelopedData());
  ASSERT_FALSE(g.empty());
  // Parses with a new object each time and checks the rule shared by all cases here: a nonzero
  // code must leave the content empty, so a caller cannot pick up plaintext from a failed message.
  auto parse = [&](const Bytes& b, const wap::Party& own = pki().recipient) {
    WWapEnvelopedDataProcess p;
    p.setRecipient(bin(own.cert), bin(own.pkcs8));
    const int rc = p.parseWapEnvelopedData(bin(b));
    EXPECT_TRUE(rc == 0 || p.getContent().isEmpty());
    return rc;
  };
  ASSERT_EQ(parse(g), 0);
  for (size_t n = 0; n < g.size(); ++n) EXPECT_NE(parse(Bytes(g.begin(), g.begin() + static_cast<long>(n))), 0) << n;
  // Offsets for SEED: the identifier length at 3 + 16 + 2 = 21, the encrypted key length 21 octets
  // on at 42, and the u16 ciphertext length at 42 + 1 + 128 = 171. ridAt - 2 is the key management
  // type.
  const size_t ridAt = 3 + 16 + 2, keyAt = ridAt + 21, ctAt = keyAt + 1 + 128;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    // 0 stands for any failure: the test then asks only for a nonzero result and not for a
    // particular code.
    int code;
  };
  const Case cases[] = {
      {"iv length past the end", [](Bytes& b) { b[2] = 0xff; }, 0},
      {"rid length past the end", [&](Bytes& b) { b[ridAt] = 0xff; }, 7},
      {"another rid", [&](Bytes& b) { b[ridAt + 1] ^= 0x01; }, 4099},
      {"encrypted key length past the end", [&](Bytes& b) { b[keyAt] = 0xff; }, 0},
      {"content length past the end", [&](Bytes& b) { b[ctAt] = 0xff; }, 16},
      {"a byte after the content", [&](Bytes& b) { b.push_back(0); }, 17},
      {"cipher 2", [](Bytes& b) { b[1] = 2; }, 18},
      {"IV length that does not fit SEED", [&](Bytes& b) {
         // Eight IV octets are removed along with the changed length, so the rest still lines up
         // and the parser meets a well-formed message whose IV is too short for SEED. It answers
         // with the code for an unknown cipher, 18.
         b = cat({Bytes{b[0], b[1], 8}, Bytes(b.begin() + 3, b.begin() + 11), Bytes(b.begin() + 19, b.end())});
       }, 18},
      {"key agreement", [&](Bytes& b) {
         b[ridAt - 2] = 2;
         // Key agreement carries extra octets before the encrypted key. They are inserted so that
         // parsing gets past them and ends in the code for key agreement itself, 20.
         b.insert(b.begin() + static_cast<long>(keyAt), {0x00, 0x03, 0x02, 0x04, 0x05});
       }, 20},
      {"key-agreement curve 4", [&](Bytes& b) {
         b[ridAt - 2] = 2;
         // Only the second inserted octet differs from the case above, 04 for 03, and the failure
         // moves from 20 to 11.
         b.insert(b.begin() + static_cast<long>(keyAt), {0x00, 0x04, 0x02, 0x04, 0x05});
       }, 11},
      {"key management 7", [&](Bytes& b) {
         b[ridAt - 2] = 7;
         b.insert(b.begin() + static_cast<long>(keyAt), {0x00, 0x03, 0x02, 0x04, 0x05});
       }, 21},
      {"changed encrypted key", [&](Bytes& b) { b[keyAt + 5] ^= 0x01; }, 19},
      {"changed last ciphertext octet", [&](Bytes& b) { b[b.size() - 1] ^= 0x01; }, 22},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Bytes b = g;
    k.change(b);
    const int rc = parse(b);
    if (k.code) {
      EXPECT_EQ(rc, k.code);
    } else {
      EXPECT_NE(rc, 0);
    }
  }
  // A certificate that is not the recipient's: 4099 before the key.
  EXPECT_EQ(parse(g, pki().rsaSigner), 4099);
  // The version is not checked.
  Bytes v = g;
  v[0] = 9;
  EXPECT_EQ(parse(v), 0);
}
