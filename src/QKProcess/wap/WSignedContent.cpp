/*
 * Writes and reads a compact signed message whose fields are either fixed in size or preceded by a
 * length. What gets signed is a separate DER SET of attributes that is not part of the message:
 * the writer builds it from the content's SHA-1 digest and the signing time, and the reader builds
 * it again from the fields it parsed. The writer's setters come before the final build. The reader
 * must parse before it can produce the signed bytes, which the caller then passes with the
 * signature to the certificate check.
 */
#include "src/QKProcess/wap/WSignedContent.h"

#include <cstring>

#include "src/ASN1/ASN1Time.h"
#include "src/ASN1Pkix/RTime.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "src/QKProcess/render/DisplayText.h"
#include "src/QKProcess/wap/WapBytes.h"

static const char* const kWriter = "WSignedContent";
static const char* const kReader = "WSignedContentProcess";

namespace {

constexpr char kRsaOid[] = "1 2 840 113549 1 1 1";
constexpr char kEcOid[] = "1 2 840 10045 2 1";
constexpr int kSha1 = QKCrypto::algId_SHA1();
constexpr char kLengthError[] = "Signed Content length error.";

// Whole encoded OIDs, tag and length included, so that they can be copied straight into the
// attributes: 06 09 is followed by nine octets, 06 0A by ten.
const uint8_t kContentTypeOid[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x03};
const uint8_t kIdDataOid[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
const uint8_t kSigningTimeOid[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05};
const uint8_t kRandomNonceOid[] = {0x06, 0x0A, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x19, 0x03};
const uint8_t kMessageDigestOid[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x04};

void put(BinStr& out, const uint8_t* p, size_t n) { out += BinStr(p, static_cast<int>(n)); }

// One attribute: 30 len { oid, [31 len] value } (the SET only in the
// current layout).
BinStr attribute(bool current, const uint8_t* oid, size_t oidLen, const BinStr& value) {
  // Both lengths are written as one octet, which is valid DER only below 128. The longest
  // attribute built here is the digest: 11 octets of OID, 2 of SET header and 22 of OCTET STRING
  // make 35, or 37 with the outer header.
  BinStr inner;
  if (current) {
    inner += static_cast<char>(0x31);
    inner += static_cast<char>(value.getLength());
  }
  inner += value;
  BinStr out;
  out += static_cast<char>(0x30);
  out += static_cast<char>(static_cast<int>(oidLen) + inner.getLength());
  put(out, oid, oidLen);
  out += inner;
  return out;
}

// The caller must keep value under 128 octets, the limit of a one-octet DER length.
BinStr tlv(uint8_t tag, const BinStr& value) {
  BinStr out;
  out += static_cast<char>(tag);
  out += static_cast<char>(value.getLength());
  out += value;
  return out;
}

}  // namespace

namespace zd::wap {

// Signer and verifier both call this, so changing the attribute order or layout makes existing
// signatures fail. With a 20-octet digest in the current layout, a 13-character time gives a body
// of 26 + 30 + 37 = 93 octets and an 8-octet nonce 26 + 26 + 37 = 89; without the inner SETs each
// attribute is 2 shorter.
BinStr signedAttributes(bool current, bool nonce, const BinStr& timeOrNonce, const BinStr& digest) {
  BinStr body;
  body += attribute(current, kContentTypeOid, sizeof kContentTypeOid, BinStr(kIdDataOid, sizeof kIdDataOid));
  if (nonce) {
    body += attribute(current, kRandomNonceOid, sizeof kRandomNonceOid, tlv(0x04, timeOrNonce));
  } else {
    body += attribute(current, kSigningTimeOid, sizeof kSigningTimeOid, tlv(0x17, timeOrNonce));
  }
  body += attribute(current, kMessageDigestOid, sizeof kMessageDigestOid, tlv(0x04, digest));
  return tlv(0x31, body);
}

}  // namespace zd::wap

// ---- WSignedContent

WSignedContent::~WSignedContent() = default;

// The key is stored only after its algorithm is known, so a rejected key leaves the previous key
// and algorithm in force. kAnonymous serves here as the mark for an OID that matched neither.
int WSignedContent::setPrivateKey(const BinStr& privateKeyInfo) {
  const char* m = "setPrivateKey";
  PPrivateKeyUtil util;
  if (util.parsePriKeyInfo(privateKeyInfo) != 0) {
    return ZD_FAIL(kWriter, m, "priKeyUtil", kKeyUndecodable, util.getErrorMessage());
  }
  BinStr oid, params;
  if (util.getPrivateKeyAlgorithm(oid, params) != 0) {
    return ZD_FAIL(kWriter, m, "priKeyUtil", kKeyUndecodable, util.getErrorMessage());
  }
  uint8_t alg = kAnonymous;
  if (oid == kRsaOid) alg = kRsa;
  if (oid == kEcOid) alg = kEc;
  if (alg == kAnonymous) {
    return ZD_FAIL(kWriter, m, "bsAlgOid", kUnknownSignatureAlgorithm, "Unknown Signature Algorithm.");
  }
  m_bsPrivateKey = privateKeyInfo;
  m_ucSignatureAlgorithm = alg;
  return 0;
}

void WSignedContent::setSignerCertificate(const BinStr& certDer) {
  m_bsSignerCert = certDer;
  // 0x10 makes makeSignedContent send the certificate; without it the signer info is written as
  // implicit.
  m_ucSignerInfoFlags = static_cast<uint8_t>(m_ucSignerInfoFlags | 0x10);
}

int WSignedContent::setContentType(int type) {
  if (type != kText && type != kData) {
    return ZD_FAIL(kWriter, "setContentType", "nType", 2, "Unknown content type.");
  }
  m_ucContentType = static_cast<uint8_t>(type);
  return 0;
}

int WSignedContent::setAttributeGmtUtcTime(time_t t) {
  const char* m = "setAttributeGmtUtcTime";
  // The first time set is kept. makeSignedContent calls this with 0, which fills in the current
  // time only if none was given, and a second message from the same object carries the same time.
  if (!m_bsSigningTime.isEmpty()) return 0;
  if (t == 0) t = std::time(nullptr);
  RTime time;
  if (!ASN1UTCTime::fitsUTCTime(t) || time.setUTCTime(t) != 0) {
    return ZD_FAIL(kWriter, m, "rTime", 1, "The time cannot be written as UTCTime.");
  }
  const BinStr text = time.getUTCTime();
  // Thirteen characters is YYMMDDHHMMSSZ. makeSignedContent relies on this when it sends the first
  // 12 and leaves off the Z.
  if (time.getStatus() != 0 || text.getLength() != 13) {
    return ZD_FAIL(kWriter, m, "rTime", 2, time.getErrorMessage());
  }
  m_bsSigningTime = text;
  return 0;
}

// Appends to out. An anonymous message gets the algorithm octet alone, with no length after it;
// otherwise the signature follows behind a two-octet length.
int WSignedContent::makeSignature(BinStr& out) {
  const char* m = "makeSignature";
  out += static_cast<char>(m_ucSignatureAlgorithm);
  if (m_ucSignatureAlgorithm == kAnonymous) return 0;
  QKHash hash;
  BinStr digest;
  if (hash.DigestData(kSha1, m_bsContent, digest) != 0) {
    return ZD_FAIL(kWriter, m, "hash", 1, hash.getErrorMsg());
  }
  // Fixed to the current layout and a signing time, matching what makeSignedContent writes; the
  // nonce and the older layout are handled on the reading side only.
  const BinStr tbs = zd::wap::signedAttributes(true, false, m_bsSigningTime, digest);
  PPrivateKeyUtil util;
  if (util.parsePriKeyInfo(m_bsPrivateKey) != 0) {
    return ZD_FAIL(kWriter, m, "priKeyUtil", 2, util.getErrorMessage());
  }
  BinStr oid, params;
  if (util.getPrivateKeyAlgorithm(oid, params) != 0) {
    return ZD_FAIL(kWriter, m, "priKeyUtil", 3, util.getErrorMessage());
  }
  PPrivateKey key;
  BinStr signature;
  if (oid == kRsaOid) {
    if (key.genSignature(m_bsPrivateKey, kSha1, tbs, signature, nullptr, false, 0) != 0) {
      return ZD_FAIL(kWriter, m, "priKey", 4, key.getErrorMessage());
    }
  } else if (key.genWTLSSignature(m_bsPrivateKey, kSha1, tbs, signature) != 0) {
    return ZD_FAIL(kWriter, m, "priKey", 5, key.getErrorMessage());
  }
  if (!zd::wap::putU16Block(out, signature)) {
    return ZD_FAIL(kWriter, m, "bsSignature", 6, "The signature is longer than 65535 bytes.");
  }
  return 0;
}

int WSignedContent::makeSignedContent(BinStr& out) {
  const char* m = "makeSignedContent";
  // The time must exist before makeSignature runs, as it is part of the signed attributes and is
  // sent again at the end of the message.
  if (setAttributeGmtUtcTime(0) != 0) {
    ZD_REPORT(kWriter, m, "this", 1, m_bsErrorText);
    return m_nStatus = 1;
  }
  BinStr message;
  message += static_cast<char>(m_ucVersion);
  if (makeSignature(message) != 0) {
    ZD_REPORT(kWriter, m, "this", 2, m_bsErrorText);
    return m_nStatus = 2;
  }
  BinStr signerInfo;
  // The certificate has its own length inside the signer info, which has another. One octet of
  // type, 2 of length and a certificate of 65533 make 65536, over the outer limit, so the largest
  // certificate that fits is 65532 octets.
  if (m_ucSignerInfoFlags & 0x10) {
    signerInfo += static_cast<char>(WSignedContentProcess::kX509Certificate);
    if (!zd::wap::putU16Block(signerInfo, m_bsSignerCert)) {
      ZD_REPORT(kWriter, m, "m_bsSignerCert", 3, "The certificate is longer than 65535 bytes.");
      return m_nStatus = 3;
    }
  } else {
    signerInfo += static_cast<char>(WSignedContentProcess::kImplicit);
  }
  // A length that does not fit its prefix would cut the field and shift
  // every later one: refused rather than written wrong.
  if (!zd::wap::putU16Block(message, signerInfo)) {
    ZD_REPORT(kWriter, m, "signerInfo", 3, "The signer info is longer than 65535 bytes.");
    return m_nStatus = 3;
  }
  message += static_cast<char>(m_ucContentType);
  zd::wap::putU16(message, m_usContentEncoding);
  // The presence octet is 0 for empty content, with no length after it, so empty and absent
  // content read back alike.
  if (m_bsContent.isEmpty()) {
    message += static_cast<char>(0);
  } else {
    message += static_cast<char>(1);
    if (!zd::wap::putU16Block(message, m_bsContent)) {
      ZD_REPORT(kWriter, m, "m_bsContent", 3, "The content is longer than 65535 bytes.");
      return m_nStatus = 3;
    }
  }
  // 13 is one octet of attribute type and 12 of time. The Z is left out and tbs puts it back.
  message += static_cast<char>(13);
  message += static_cast<char>(WSignedContentProcess::kTimeAttribute);
  message += BinStr(m_bsSigningTime.data(), 12);
  out = message;
  return m_nStatus = 0;
}

// ---- WSignedContentProcess

WSignedContentProcess::~WSignedContentProcess() = default;

int WSignedContentProcess::parseSignature(zd::ByteReader& in) {
  const char* m = "parseSignature";
  const BinStr shortText = zd::display::ksc("Signed Content 길이 오류");
  uint8_t alg = 0;
  if (!in.readByte(alg)) {
    return ZD_FAIL(kReader, m, "ucDataSignatureAlgorithm", 1, shortText);
  }
  if (alg > 2) {
    return ZD_FAIL(kReader, m, "ucDataSignatureAlgorithm", 2, zd::display::ksc("DataSignatureAlgorithm 오류"));
  }
  m_ucSignatureAlgorithm = alg;
  // No signature follows algorithm 0; the next octets are already the signer info.
  if (alg == 0) return 0;
  uint16_t n = 0;
  if (!zd::wap::readU16(in, n)) {
    return ZD_FAIL(kReader, m, "usSignatureLen", 3, shortText);
  }
  zd::ByteReader value;
  if (!in.split(n, value)) {
    return ZD_FAIL(kReader, m, "m_bsSignature", 4, shortText);
  }
  m_bsSignature = value.copy();
  return 0;
}

int WSignedContentProcess::parseSignerInfos(zd::ByteReader& in) {
  const char* m = "parseSignerInfos";
  uint16_t n = 0;
  if (!zd::wap::readU16(in, n)) {
    return ZD_FAIL(kReader, m, "usSignerInfoLen", 1, kLengthError);
  }
  // Later reads use block, not in, so a wrong inner length cannot run into the content fields.
  zd::ByteReader block;
  if (!in.split(n, block)) {
    return ZD_FAIL(kReader, m, "signerInfos", 2, kLengthError);
  }
  uint8_t type = 0;
  if (!block.readByte(type)) {
    return ZD_FAIL(kReader, m, "signerInfos", 3, kLengthError);
  }
  m_nSignerInfoType = type;
  switch (type) {
    case kImplicit:
      m_bsSignerInfo.clear();
      return 0;
    case kShaKeyHash:
      // The hash has no length of its own: it is what is left in the block, and must be exactly 20
      // octets, the size of SHA-1.
      if (block.remaining() != 20) {
        return ZD_FAIL(kReader, m, "keyHash", 4, kLengthError);
      }
      m_bsSignerInfo = block.copy();
      return 0;
    case kWtlsCertificate:
      m_bsSignerInfo = block.copy();
      return 0;
    case kX509Certificate:
    case kX968Certificate: {
      uint16_t len = 0;
      zd::ByteReader value;
      if (!zd::wap::readU16(block, len) || !block.split(len, value)) {
        return ZD_FAIL(kReader, m, "certificate", 5, kLengthError);
      }
      m_bsSignerInfo = value.copy();
      return 0;
    }
    case kCertificateUrl: {
      uint8_t len = 0;
      zd::ByteReader value;
      if (!block.readByte(len) || !block.split(len, value)) {
        return ZD_FAIL(kReader, m, "certificateUrl", 6, kLengthError);
      }
      m_bsSignerInfo = value.copy();
      return 0;
    }
    default:
      return ZD_FAIL(kReader, m, "ucSignerInfoType", 7,
                     zd::format("SignerInfoType(%d) is unknown signer info type.", static_cast<int>(type)));
  }
}

int WSignedContentProcess::parseContentInfo(zd::ByteReader& in) {
  const char* m = "parseContentInfo";
  uint8_t type = 0, present = 0;
  if (!in.readByte(type)) {
    return ZD_FAIL(kReader, m, "ucContentType", 1, kLengthError);
  }
  m_nContentType = type;
  if (!zd::wap::readU16(in, m_usContentEncoding)) {
    return ZD_FAIL(kReader, m, "usContentEncoding", 2, kLengthError);
  }
  if (!in.readByte(present)) {
    return ZD_FAIL(kReader, m, "ucContentPresent", 3, kLengthError);
  }
  if (present > 1) {
    return ZD_FAIL(kReader, m, "ucContentPresent", 4,
                   zd::format("ucContentPresent(%c) is unknown data type.", static_cast<char>(present)));
  }
  // Cleared first so that a message without content does not keep that of an earlier parse.
  m_bsContent.clear();
  if (present == 0) return 0;
  uint16_t n = 0;
  if (!zd::wap::readU16(in, n)) {
    return ZD_FAIL(kReader, m, "usContentLen", 5, kLengthError);
  }
  zd::ByteReader value;
  if (!in.split(n, value)) {
    return ZD_FAIL(kReader, m, "m_bsContent", 6, kLengthError);
  }
  m_bsContent = value.copy();
  return 0;
}

int WSignedContentProcess::parseAttributes(zd::ByteReader& in) {
  const char* m = "parseAttributes";
  uint8_t n = 0;
  if (!in.readByte(n)) {
    return ZD_FAIL(kReader, m, "ucAttributeLen", 1, kLengthError);
  }
  zd::ByteReader block;
  uint8_t type = 0;
  if (!in.split(n, block) || !block.readByte(type)) {
    return ZD_FAIL(kReader, m, "attributes", 2, kLengthError);
  }
  size_t size = 0;
  if (type == kTimeAttribute) size = 12;
  if (type == kNonceAttribute) size = 8;
  // size doubles as the test for a known type: a time is 12 octets, a nonce 8, and for anything
  // else it stays 0.
  if (size == 0) {
    return ZD_FAIL(kReader, m, "m_attributeType", 3,
                   zd::format("m_attributeType(%d) is unknown type.", static_cast<int>(type)));
  }
  zd::ByteReader value;
  if (!block.split(size, value)) {
    return ZD_FAIL(kReader, m, "attributes", 2, kLengthError);
  }
  m_nAttributeType = type;
  m_bsAttribute = value.copy();
  return 0;
}

int WSignedContentProcess::parseSignedContent(const BinStr& input) {
  const char* m = "parseSignedContent";
  zd::ByteReader in(input);
  uint8_t version = 0;
  if (!in.readByte(version)) {
    ZD_REPORT(kReader, m, "bsSignedContent", 1, kLengthError);
    return m_nStatus = 1;
  }
  m_ucVersion = version;
  struct Part {
    int (WSignedContentProcess::*parse)(zd::ByteReader&);
    int code;
  };
  // Wire order: each parser starts where the one before stopped, so the entries cannot be
  // reordered. The first failure ends the loop, and the code given here is returned instead of the
  // parser's own, whose error text is passed on.
  static const Part kParts[] = {{&WSignedContentProcess::parseSignature, 2},
                                {&WSignedContentProcess::parseSignerInfos, 3},
                                {&WSignedContentProcess::parseContentInfo, 4},
                                {&WSignedContentProcess::parseAttributes, 5}};
  for (const Part& p : kParts) {
    if ((this->*p.parse)(in) != 0) {
      ZD_REPORT(kReader, m, "this", p.code, m_bsErrorText);
      return m_nStatus = p.code;
    }
  }
  return m_nStatus = 0;
}

int WSignedContentProcess::tbs(bool current, BinStr& out, const char* method) {
  QKHash hash;
  BinStr digest;
  if (hash.DigestData(kSha1, m_bsContent, digest) != 0) {
    return ZD_FAIL(kReader, method, "hash", 1, hash.getErrorMsg());
  }
  // The length tells the kinds apart, since parseAttributes accepts 8 octets for a nonce and 12
  // for a time. A time such as 240131120000 gets its Z back, because the signed attribute held 13
  // characters.
  const bool nonce = m_bsAttribute.getLength() == 8;
  BinStr value(m_bsAttribute);
  if (!nonce) value += "Z";
  out = zd::wap::signedAttributes(current, nonce, value, digest);
  return 0;
}

int WSignedContentProcess::getTBSContent(BinStr& out) { return tbs(true, out, "getTBSContent"); }

// The same fields without the SET around each value; a signature made over one form does not
// verify against the other.
int WSignedContentProcess::getTBSContent_Ver05(BinStr& out) { return tbs(false, out, "getTBSContent_Ver05"); }

// The key type comes from the certificate, not from the algorithm octet of the message. Any key
// other than RSA goes to the WTLS check. tbsBytes must be in the layout that was signed, since it
// is not rebuilt here.
int WSignedContentProcess::verifySignatureWithCert(const BinStr& certDer, const BinStr& tbsBytes,
                                                   const BinStr& signature) {
  const char* m = "verifySignatureWithCert";
  PCertUtil2 certUtil;
  const BinStr oid = certUtil.getPublicKeyAlgorithm(certDer);
  if (certUtil.getStatus() != 0) {
    return ZD_FAIL(kReader, m, "certUtil", 1, certUtil.getErrorMessage());
  }
  PPublicKey key;
  if (oid == kRsaOid) {
    if (key.verifySignatureWithCert(certDer, tbsBytes, signature, kSha1) != 0) {
      return ZD_FAIL(kReader, m, "pubKey", 2, key.getErrorMessage());
    }
    return 0;
  }
  if (key.verifyWTLSSignatureWithCert(certDer, tbsBytes, signature, kSha1) != 0) {
    return ZD_FAIL(kReader, m, "pubKey", 3, key.getErrorMessage());
  }
  return 0;
}
