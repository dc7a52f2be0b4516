/*
 * Writes and reads the WAP EnvelopedData message for a single RSA recipient. The writer picks a
 * cipher row, draws a fresh key and IV, lays down the header and the wrapped key, and appends the
 * encrypted content last. The reader walks the same fields in the same order, settles whether it
 * is the recipient, and turns to the private key only once the whole input has been consumed. Both
 * sides share the cipher table and the key identifier lookup, so they agree on sizes and on how a
 * recipient is named. Certificates, keys and content must be set before the make or parse call.
 */
#include "src/QKProcess/wap/WWapEnvelopedData.h"

#include "base/ByteReader.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/ASN1Pkix/wtls/WCertUtil.h"
#include "src/QKCrypto/QKEncrypt.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKRandom.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "src/QKProcess/wap/WapBytes.h"

static const char* const kWriter = "WWapEnvelopedData";
static const char* const kReader = "WWapEnvelopedDataProcess";

namespace {

// The arcs are separated by spaces because these are compared as plain text with what
// getPublicKeyAlgorithm returns; a dotted form would match nothing.
constexpr char kRsaOid[] = "1 2 840 113549 1 1 1";
constexpr char kEcOid[] = "1 2 840 10045 2 1";
constexpr char kDhOid[] = "1 2 840 10046 2 1";
constexpr char kLengthError[] = "WapEnvelopedData length error.";
constexpr char kNoKeyAgreement[] = "The ECDH and DH algorithms are not supported.";
constexpr int kRsaTransport = 3;
constexpr int kKeyAgreement = 2;
constexpr int kCbc = QKCrypto::mode_CBC();
constexpr int kPkcs5 = QKCrypto::padding_PKCS5();
constexpr int kSha1 = QKCrypto::algId_SHA1();
constexpr int kMaxCipherText = 0xFFFE;

// Columns follow ContentCipher: message byte, QKAlgID, key length, IV length. Message byte 1 thus
// takes a 24-byte key and an 8-byte IV, while 9 and 10 take 16 and 16. The writer sizes its random
// values from this row and the reader checks the received lengths against it.
const zd::wap::ContentCipher kCiphers[] = {{1, 16, 24, 8}, {9, 17, 16, 16}, {10, 18, 16, 16}};

}  // namespace

namespace zd::wap {

// The subjectKeyIdentifier extension's octets; empty when the certificate
// has none (the key's digest is no identifier the certificate names).
BinStr subjectKeyIdentifier(PCertUtil2& kept) {
  // The extension value is itself a DER OCTET STRING, so one more layer is unwrapped to reach the
  // identifier. A failed lookup, a missing extension and an undecodable one all give an empty
  // result, which both callers treat as a refusal.
  const BinStr value = kept.getExtensionValue("2 5 29 14");
  ASN1OctetString octets;
  if (kept.getStatus() != 0 || value.isEmpty() || octets.fromASN1Object(value) != 0) return BinStr();
  return octets.getValue();
}

const ContentCipher* contentCipher(int ceAlgorithm) {
  for (const ContentCipher& c : kCiphers) {
    if (c.ceAlgorithm == ceAlgorithm) return &c;
  }
  return nullptr;
}

}  // namespace zd::wap

// ---- WWapEnvelopedData

WWapEnvelopedData::~WWapEnvelopedData() = default;

// Only sets the status and empties the result, so the cause has to be reported before this is
// called.
BinStr& WWapEnvelopedData::failed(int code) {
  m_nStatus = code;
  m_bsResult.clear();
  return m_bsResult;
}

// Appends the key management byte, the recipient identifier and the wrapped key to out. A failure
// can leave some of these already appended; the caller then drops the whole buffer and reports
// status 1, with the specific cause kept in the error text.
int WWapEnvelopedData::makeEncryptedKeyInfo(BinStr& out) {
  const char* m = "makeEncryptedKeyInfo";
  PCertUtil2 certUtil;
  if (certUtil.setCertificate(m_bsRecipientCert) != 0) {
    return ZD_FAIL(kWriter, m, "certUtil", 1, certUtil.getErrorMessage());
  }
  const BinStr oid = certUtil.getPublicKeyAlgorithm();
  if (certUtil.getStatus() != 0) {
    return ZD_FAIL(kWriter, m, "certUtil", 2, certUtil.getErrorMessage());
  }
  int km = 0;
  if (oid == kRsaOid) {
    km = kRsaTransport;
  } else if (oid == kEcOid) {
    // An EC key is recognised here but refused only after the identifier checks, so an EC
    // certificate without a subject key identifier fails with 5, not 10.
    km = kKeyAgreement;
  } else if (oid == kDhOid) {
    return ZD_FAIL(kWriter, m, "bsPubKeyAlg", 3, "DHAlgorithm does not support.");
  } else {
    return ZD_FAIL(kWriter, m, "bsPubKeyAlg", 4, zd::format("km_algorithm (%s) is unknown algorithm.", oid.c_str()));
  }
  BinStr rid;
  if (m_nRidType == kKeyIdentifier) {
    rid = zd::wap::subjectKeyIdentifier(certUtil);
    if (rid.isEmpty()) {
      return ZD_FAIL(kWriter, m, "certUtil", 5, "The certificate has no subjectKeyIdentifier.");
    }
  } else if (m_nRidType == kIssuerSerial) {
    return ZD_FAIL(kWriter, m, "m_nRidType", 6, "ridType.issuerSerNo does not support.");
  } else {
    return ZD_FAIL(kWriter, m, "m_nRidType", 7, zd::format("ritType (%d) unknown type.", m_nRidType));
  }
  // This limit also guarantees that the one-byte length prefix below fits, which is why the result
  // of that putU8Block is not tested.
  if (rid.getLength() > 20) {
    return ZD_FAIL(kWriter, m, "rid", 8, "rid value's length is more than 20.");
  }
  out += static_cast<char>(km);
  out += static_cast<char>(m_nRidType);
  zd::wap::putU8Block(out, rid);
  if (km != kRsaTransport) {
    return ZD_FAIL(kWriter, m, "pubKey", 10, kNoKeyAgreement);
  }
  PPublicKey key;
  BinStr encryptedKey;
  if (key.encryptWithCert(m_bsRecipientCert, m_bsKey, encryptedKey, 0) != 0) {
    return ZD_FAIL(kWriter, m, "pubKey", 9, key.getErrorMessage());
  }
  // RSA ciphertext is as long as the modulus: a 1024-bit key gives 128 bytes and fits, a 2048-bit
  // key gives 256 and is refused here.
  if (!zd::wap::putU8Block(out, encryptedKey)) {
    return ZD_FAIL(kWriter, m, "encryptedKey", 13, "EncryptedKey value's length is more than 255.");
  }
  return 0;
}

BinStr& WWapEnvelopedData::makeWapEnvelopedData() {
  const char* m = "makeWapEnvelopedData";
  // Cleared first so that an unknown cipher does not leave the key and IV of an earlier make to be
  // read back.
  m_bsKey.clear();
  m_bsIv.clear();
  const zd::wap::ContentCipher* cipher = zd::wap::contentCipher(m_nCeAlgorithm);
  if (!cipher) {
    ZD_REPORT(kWriter, m, "m_nCeAlgorithm", 1,
              zd::format("The ContentEncryptionAlgorithm(%d) does not supported.", m_nCeAlgorithm));
    return failed(1);
  }
  QKRandom random;
  if (random.GenerateRandom(13, cipher->keyLength, m_bsKey) != 0 ||
      random.GenerateRandom(13, cipher->ivLength, m_bsIv) != 0) {
    ZD_REPORT(kWriter, m, "random", 1, random.getErrorMsg());
    return failed(1);
  }
  BinStr out;
  out += static_cast<char>(1);
  out += static_cast<char>(cipher->ceAlgorithm);
  zd::wap::putU8Block(out, m_bsIv);
  if (makeEncryptedKeyInfo(out) != 0) {
    ZD_REPORT(kWriter, m, "this", 1, m_bsErrorText);
    return failed(1);
  }
  QKEncrypt encrypt;
  BinStr cipherText;
  if (encrypt.EncryptData(cipher->qkAlg, kCbc, m_bsKey, m_bsIv, m_bsContent, cipherText, kPkcs5) != 0) {
    ZD_REPORT(kWriter, m, "encrypt", 2, encrypt.getErrorMsg());
    return failed(2);
  }
  // Padding always adds at least one byte, so the length is known only after encryption. With
  // 8-byte blocks the longest ciphertext that passes is 65528 bytes, hence 65527 bytes of content.
  // The limit lies below what putU16Block accepts, so the append below cannot fail.
  if (cipherText.getLength() > kMaxCipherText) {
    ZD_REPORT(kWriter, m, "cipherText", 7, "CipherText value's length is more than 0xFFFD.");
    return failed(7);
  }
  zd::wap::putU16Block(out, cipherText);
  m_nStatus = 0;
  m_bsResult = out;
  return m_bsResult;
}

// ---- WWapEnvelopedDataProcess

WWapEnvelopedDataProcess::~WWapEnvelopedDataProcess() = default;

int WWapEnvelopedDataProcess::ownIdentifier(BinStr& id) {
  const char* m = "ownIdentifier";
  // 0x30 is the DER SEQUENCE tag that opens an X.509 certificate; anything else is parsed as WTLS.
  // An unreadable X.509 certificate still returns 0 with an empty id, so the parse ends in
  // kNotRecipient and not in codes 8 to 10.
  if (!m_bsOwnCert.isEmpty() && m_bsOwnCert.data()[0] == 0x30) {
    PCertUtil2 certUtil;
    id.clear();
    if (certUtil.setCertificate(m_bsOwnCert) == 0) id = zd::wap::subjectKeyIdentifier(certUtil);
    return 0;
  }
  WCertUtil wtls;
  if (wtls.parseWTLSCertificate(m_bsOwnCert) != 0) {
    return ZD_FAIL(kReader, m, "wtlsCert", 8, wtls.getErrorMessage());
  }
  BinStr raw;
  if (wtls.getPublicKeyInfo(raw, true) != 0 || raw.isEmpty()) {
    return ZD_FAIL(kReader, m, "wtlsCert", 9, wtls.getErrorMessage());
  }
  QKHash hash;
  if (hash.DigestData(kSha1, raw, id) != 0) {
    return ZD_FAIL(kReader, m, "hash", 10, hash.getErrorMsg());
  }
  return 0;
}

int WWapEnvelopedDataProcess::parseWapEnvelopedData(const BinStr& input) {
  const char* m = "parseWapEnvelopedData";
  // Every failure leaves through here, so no key or content from an earlier parse outlives a
  // failed one.
  auto fail = [&](int code, const char* var, const BinStr& text) {
    ZD_REPORT(kReader, m, var, code, text);
    m_bsKey.clear();
    m_bsContent.clear();
    return m_nStatus = code;
  };
  const BinStr lengthError(kLengthError);
  zd::ByteReader in(input);
  uint8_t version = 0, ce = 0, km = 0, ridType = 0;
  zd::ByteReader iv, rid;
  if (!in.readByte(version)) return fail(1, "ucVersion", lengthError);
  if (!in.readByte(ce)) return fail(2, "ucCeAlgorithm", lengthError);
  uint8_t ivLength = 0;
  // Peeking separates a missing length byte (3) from a value that is cut short (4); readU8Block
  // then reads the same byte again. A prefix of 8 with 5 bytes left gives 4. The encrypted key
  // below is handled alike with 13 and 14.
  if (!in.peek(ivLength)) return fail(3, "ucIvLen", lengthError);
  if (!zd::wap::readU8Block(in, iv)) return fail(4, "iv", lengthError);
  if (!in.readByte(km)) return fail(5, "ucKmAlgorithm", lengthError);
  if (!in.readByte(ridType)) return fail(6, "ucRidType", lengthError);
  if (!zd::wap::readU8Block(in, rid)) return fail(7, "rid", lengthError);
  m_ucVersion = version;

  BinStr own;
  // The recipient is settled before the key fields are read, so a message for someone else gives
  // 4099 even if it is cut after the identifier.
  if (const int rc = ownIdentifier(own)) {
    const BinStr inner(m_bsErrorText);
    return fail(rc, "this", inner);
  }
  // An empty identifier names nobody.
  if (own.isEmpty() || rid.copy() != own) return fail(kNotRecipient, "rid", BinStr("rid is different."));

  // These fields are walked only to reach the rest of the message; the refusal comes further down.
  // Any byte other than 3 takes this path, so an unknown method gets 21 only if its bytes happen
  // to fit this layout, and otherwise 11 or 12 or a later length error.
  if (km != kRsaTransport) {
    uint8_t keyType = 0;
    if (!in.readByte(keyType)) return fail(12, "ucPublicKeyType", lengthError);
    if (keyType == 255) {
      if (m_bsSenderCert.isEmpty()) return fail(11, "m_bsSenderCert", BinStr("Set Sender Certificate."));
    } else {
      uint8_t index = 0;
      zd::ByteReader point;
      if (!in.readByte(index)) return fail(12, "ucParameterIndex", lengthError);
      if (index != 3 && index != 5 && index != 7) {
        return fail(11, "ucParameterIndex", zd::format("Parameter Index(%d) is unknown ecParameter.", index));
      }
      if (!zd::wap::readU8Block(in, point)) return fail(12, "publicKey", lengthError);
    }
  }
  uint8_t keyLength = 0;
  zd::ByteReader encryptedKey, cipherText;
  if (!in.peek(keyLength)) return fail(13, "ucEncryptedKeyLen", lengthError);
  if (!zd::wap::readU8Block(in, encryptedKey)) return fail(14, "encryptedKey", lengthError);
  uint16_t contentLength = 0;
  if (!zd::wap::readU16(in, contentLength)) return fail(15, "usEncryptedContentLen", lengthError);
  if (!in.split(contentLength, cipherText)) return fail(16, "encryptedContent", lengthError);
  // The content must end exactly with the input: for a stated length of 16, 15 remaining bytes
  // give 16 and 17 remaining bytes give 17.
  if (!in.empty()) return fail(17, "bsWapEnvelopedData", lengthError);

  const zd::wap::ContentCipher* cipher = zd::wap::contentCipher(ce);
  if (!cipher) return fail(18, "ucCeAlgorithm", BinStr("Only support 3DES-CBC, SEED-CBC algorithm."));
  // Lengths from the message are checked before they are used.
  if (static_cast<int>(iv.remaining()) != cipher->ivLength) {
    return fail(18, "iv", zd::format("The IV length (%d) does not fit the algorithm.", static_cast<int>(iv.remaining())));
  }
  if (km == kKeyAgreement) return fail(20, "ucKmAlgorithm", BinStr(kNoKeyAgreement));
  if (km != kRsaTransport) {
    return fail(21, "ucKmAlgorithm", zd::format("The KeyManagement Algorithm (%d) does not supported.", km));
  }
  PPrivateKey key;
  BinStr cek;
  if (key.decrypt(m_bsPrivateKey, encryptedKey.copy(), cek, 0) != 0) {
    const BinStr inner(key.getErrorMessage());
    return fail(19, "priKey", inner);
  }
  // The unwrapped key must fit the cipher named in the header: with algorithm byte 1, a 16-byte
  // key is refused because 24 are needed. The code is the same 19 as for a failed unwrapping; only
  // the text differs.
  if (cek.getLength() != cipher->keyLength) {
    return fail(19, "bsCek", zd::format("The content-encryption key length (%d) does not fit the algorithm.",
                                        cek.getLength()));
  }
  QKEncrypt decrypt;
  BinStr content;
  m_bsIv = iv.copy();
  if (decrypt.DecryptData(cipher->qkAlg, kCbc, cek, m_bsIv, cipherText.copy(), content, kPkcs5) != 0) {
    const BinStr inner(decrypt.getErrorMsg());
    return fail(22, "decrypt", inner);
  }
  // Published only after decryption has succeeded, so with status 0 the algorithm, key, IV and
  // content all come from the same message.
  m_nCeAlgorithm = ce;
  m_bsKey = cek;
  m_bsContent = content;
  return m_nStatus = 0;
}
