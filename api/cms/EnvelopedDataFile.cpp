// The file-streamed EnvelopedData exports: a file of any size encrypted for
// one recipient certificate and decrypted again without holding it.  The
// EnvelopedData is made by the in-memory builder with the content left out
// and a content-encryption key drawn beforehand; the file is then encrypted
// with that key in CBC mode with PKCS#5 padding, 8192 bytes at a time.  The
// message with its ciphertext embedded is
//
//  [30 L 06 envelopedData A0 L]  30 L  02 version  31 recipientInfos
//        30 L  06 contentType  30 contentEncryptionAlgorithm  80 P  <P octets>
//
// every length definite and minimal, the ContentInfo around it only with
// option bit 0x200, the ciphertext one primitive [0] that ends the file.
// The reader takes exactly this layout (its header within the first 8192
// octets) and refuses any other with the text of the first element that
// differs.  Every success leaves the content key in the context as the
// session key.
#include <cstring>

#include "api/ApiContext.h"
#include "api/cms/Enveloping.h"
#include "api/cms/FileStream.h"
#include "base/FileUtil.h"
#include "platform/platform.h"
#include "src/ASN1Pkix/cmscommon/ContentKey.h"
#include "src/ASN1Pkix/envelopeddata/PEnvelopedData.h"
#include "src/ASN1Pkix/envelopeddata/PEnvelopedDataProcess.h"
#include "src/QKCrypto/QKEncrypt.h"

using namespace zd::api;

namespace {

// Texts of the writer (which parses the builder's own DER) ...
const char* const kMadeNotSequence = "잘못된 암호 메시지입니다. (암호 메시지의 Tag가 SEQUENCE가 아님)";
const char* const kMadeNotVersion = "잘못된 암호 메시지입니다. (version 필드의 Tag가 INTEGER가 아님)";
const char* const kMadeNotRecipients = "잘못된 암호 메시지입니다. (recipientInfos 필드의 Tag가 SET이 아님)";
const char* const kMadeNotEci = "잘못된 암호 메시지입니다. (encryptedContentInfo 필드의 Tag가 SEQUENCE가 아님)";
const char* const kMadeNotContentType = "잘못된 암호 메시지입니다. (contentType 필드의 Tag가 OBJECT-IDENTIFIER가 아님)";
const char* const kMadeNotAlgorithm =
    "잘못된 암호 메시지입니다. (contentEncryptionAlgorithm 필드의 Tag가 SEQUENCE가 아님)";
// ... and of the reader.
const char* const kNotSequence = "잘못된 암호 메시지 입니다. (암호 메시지의 Tag가 SEQUENCE가 아님)";
const char* const kNotExplicit =
    "잘못된 암호 메시지 입니다. (ContentInfo의 value 필드의 Tag가 TAG_STRUCTED_CTX_SPEC_0가 아님)";
const char* const kNotVersion = "잘못된 암호 메시지 입니다. (version 필드의 Tag가 INTEGER가 아님)";
const char* const kNotRecipients = "잘못된 암호 메시지 입니다. (recipientInfos 필드의 Tag가 SET이 아님)";
const char* const kNotEci = "잘못된 암호 메시지 입니다. (encryptedContentInfo 필드의 Tag가 SEQUENCE가 아님)";
const char* const kNotContentType = "잘못된 암호 메시지 입니다. (contentType 필드의 Tag가 OBJECT-IDENTIFIER가 아님)";
const char* const kNotAlgorithm =
    "잘못된 암호 메시지 입니다. (contentEncryptionAlgorithm 필드의 Tag가 SEQUENCE가 아님)";
const char* const kNotCiphertext =
    "잘못된 암호 메시지 입니다. (encryptedContent 필드의 Tag가 CONTEXT-SPECIFIC[0]가 아님)";
// The two %lld take the octets really left in the file first and the length declared in the [0]
// header second; both must be passed as long long.
const char* const kCipherLength =
    "잘못된 암호 메시지 입니다. (암호 메시지를 처리하고 남은 cipherText의 길이(%lld)와 예상하는 cipherText의 길이(%lld)가 다름)";
const char* const kNotDefinite = "잘못된 암호 메시지 입니다. (길이 필드가 DER 형식이 아님)";
const char* const kHeaderBeyond = "잘못된 암호 메시지 입니다. (메시지 헤더가 파일의 처음 8192 바이트 안에 있지 않음)";
const char* const kSizes = "잘못된 암호 메시지 입니다. (메시지의 길이가 파일의 크기와 다름)";
const char* const kTooLarge = "처리하기에는 파일 사이즈의 크기가 너무 큽니다.";
const char* const kMakeFailed = "암호 메시지(EnvelopedData)를 구성하는데 실패하였습니다.";
const char* const kEncryptFailed = "데이터를 암호화하는데 실패하였습니다.";
const char* const kDecryptFailed = "데이터를 복호화하는데 실패하였습니다.";
// kExplicit0 is the constructed [0] around the EnvelopedData in a ContentInfo, kImplicit0 the
// primitive [0] of encryptedContent. A ciphertext sent as constructed segments starts with A0
// instead of 80 and is therefore refused with kNotCiphertext.
constexpr uint8_t kSequence = 0x30, kInteger = 0x02, kSet = 0x31, kOid = 0x06, kExplicit0 = 0xA0, kImplicit0 = 0x80;
constexpr unsigned kOptOaep = 0x2;
constexpr unsigned kOptContentInfo = 0x200;
// One mode for the builder, the cipher run and the session key stored after encrypting; these have
// to agree, or the message would name a different mode from the one its ciphertext was made in.
constexpr int kCbc = zd::env::kModeCBC;
// 06 09 and the envelopedData identifier.
const uint8_t kEnvelopedDataOid[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x03};

// The block of the content ciphers of these exports.
uint64_t blockSize(int alg) { return alg == zd::env::kDes || alg == zd::env::kTripleDes ? 8 : 16; }

// The reader's layout failures (apiHeaderFailed).
const LayoutTexts kLayout = {1502, kNotDefinite, kSizes, kHeaderBeyond};

// Binds the reader's own texts and code 1502 to the shared header failure report. wrongTag names
// the element being read at the time; wholeFile tells whether the buffer held the entire file, so
// that a header cut off by the end of the file can be told from one that runs beyond the first
// chunk.
int headerFailed(TAVO_CTX* ctx, const char* fn, HeaderFault f, const char* wrongTag, bool wholeFile) {
  return apiHeaderFailed(ctx, fn, kLayout, f, wrongTag, wholeFile);
}

// ---- encrypting

// Writes rows 0 to 7 of the embedded form for p ciphertext octets, built
// from the builder's message without encryptedContent.
int apiWriteEnvelopedDataFile(TAVO_CTX* ctx, const char* fn, const BinStr& detached, uint64_t p,
                              const char* outPath, ReplacingFile& out) {
  // The readers nest: in yields body, body yields version, recipients and eci in that order, and
  // eci yields contentType and algorithm. Each read consumes its element, so the order of these
  // lines is the order of the fields.
  zd::ByteReader in(detached), body, version, recipients, eci, contentType, algorithm;
  if (readTlv(in, kSequence, body) != kHeaderOk) return fail(ctx, 1502, fn, kMadeNotSequence);
  if (readTlv(body, kInteger, version) != kHeaderOk) return fail(ctx, 1502, fn, kMadeNotVersion);
  if (readTlv(body, kSet, recipients) != kHeaderOk) return fail(ctx, 1502, fn, kMadeNotRecipients);
  if (readTlv(body, kSequence, eci) != kHeaderOk) return fail(ctx, 1502, fn, kMadeNotEci);
  if (readTlv(eci, kOid, contentType) != kHeaderOk) return fail(ctx, 1502, fn, kMadeNotContentType);
  if (readTlv(eci, kSequence, algorithm) != kHeaderOk) return fail(ctx, 1502, fn, kMadeNotAlgorithm);
  // Nothing after the algorithm is carried over: the builder wrote none.
  HeaderBuffer first(1024), second(1024);
  // Version and recipientInfos go over with their values unchanged, while the headers around them
  // are computed anew below, since the builder's lengths do not count the ciphertext.
  if (!first.putTlv(kInteger, version) || !first.putTlv(kSet, recipients)) {
    return apiHeaderBufferFailed(ctx, fn, first, "ucVerAndRecipInfo");
  }
  // derSize gives the size of a whole element, tag and length octets included, and 0 when it
  // cannot be expressed. For p = 1008 the header is 80 82 03 F0, so ciphertext is 1012.
  const uint64_t ciphertext = zd::api::derSize(p);
  if (ciphertext == 0) return fail(ctx, 1420, fn, kTooLarge);
  // The length has to count ciphertext that is not written yet. With AES and p = 1008: 11 octets
  // of contentType, 31 of algorithm and 1012 of ciphertext element make 1054.
  const uint64_t eciLen = zd::api::derSize(contentType.remaining()) + zd::api::derSize(algorithm.remaining()) + ciphertext;
  // These four puts are not tested one by one; the fault() check after them covers them together.
  second.putHeader(kSequence, eciLen);
  second.putTlv(kOid, contentType);
  second.putTlv(kSequence, algorithm);
  // Header alone: the p octets it announces are appended to the same output later by
  // apiEncryptFile.
  second.putHeader(kImplicit0, p);
  if (second.fault() != HeaderBuffer::kNone) return apiHeaderBufferFailed(ctx, fn, second, "ucEncrypedContentInfo");
  // The EnvelopedData's length; the ContentInfo's around it.
  const uint64_t e = first.size() + second.size() + p;
  // The fullest case is the 11 octets of the identifier and three headers. With lengths below 2^40
  // a header takes at most 7 octets, which adds up to 32.
  HeaderBuffer outer(32);
  if (ctx->nOptions & kOptContentInfo) {
    // Sizes are worked out from the inside: t is the whole EnvelopedData element, which is the
    // value of [0], and ci the value of the ContentInfo. For e = 1500, t is 1504, the [0] element
    // 1508 and ci 11 + 1508 = 1519.
    const uint64_t t = zd::api::derSize(e);
    const uint64_t ci = t ? sizeof kEnvelopedDataOid + zd::api::derSize(t) : 0;
    if (t == 0 || !outer.putHeader(kSequence, ci) || !outer.put(kEnvelopedDataOid, sizeof kEnvelopedDataOid) ||
        !outer.putHeader(kExplicit0, t)) {
      return fail(ctx, 1420, fn, kTooLarge);
    }
  }
  // Written with or without the ContentInfo; without it this is the first header of the file.
  if (!outer.putHeader(kSequence, e)) return fail(ctx, 1420, fn, kTooLarge);
  // The output is created after all lengths have been found to fit, so a size failure above
  // touches no file. The three parts must go out in this order, and out stays open for the
  // ciphertext that follows.
  int rc = apiCreateOutput(ctx, fn, outPath, out);
  if (rc == 0) rc = apiWriteOutput(ctx, fn, outPath, out, outer.data(), outer.size());
  if (rc == 0) rc = apiWriteOutput(ctx, fn, outPath, out, first.data(), first.size());
  if (rc == 0) rc = apiWriteOutput(ctx, fn, outPath, out, second.data(), second.size());
  return rc;
}

// Runs the n bytes at the open file's position through the cipher in
// chunks, PKCS#5 padding at the end, into out; *written: the octets out
// received.  Failures of the cipher are 1806 encrypting, 1807 decrypting.
int cipherStream(TAVO_CTX* ctx, const char* fn, bool decrypting, int alg, const BinStr& key, const BinStr& iv,
                 zd::File& in, uint64_t n, const char* outPath, ReplacingFile& out, uint64_t* written) {
  // Both directions share one loop, so the code and text are settled once for Init, Update and
  // Final alike.
  const int failCode = decrypting ? 1807 : 1806;
  const char* const failText = decrypting ? kDecryptFailed : kEncryptFailed;
  zd::WipedBuffer buf(kChunkSize + 1);
  int rc = apiChunkBuffer(ctx, fn, buf);
  if (rc != 0) return rc;
  QKEncrypt cipher;
  if (cipher.Init(alg, kCbc, key, iv) != 0) return failLib(ctx, failCode, fn, failText, cipher.getErrorMsg().c_str());
  BinStr chunk, result;
  *written = 0;
  // The loop has no end condition because one extra pass with left at 0 runs the Final step. For n
  // = 20000 the passes take 8192, 8192, 3616 and 0 octets; an empty input goes straight to Final
  // and, when encrypting, still yields one block of padding.
  for (uint64_t left = n;;) {
    const size_t k = left < kChunkSize ? static_cast<size_t>(left) : kChunkSize;
    int step = 0;
    // Final adds the padding when encrypting and checks and removes it when decrypting. A wrong
    // key or damaged ciphertext may thus show up here for the first time, after earlier plaintext
    // has already gone to out; callers must not commit out before this function has returned 0.
    if (left == 0) {
      step = decrypting ? cipher.DecryptData_Final(&result, zd::env::kPkcs5Padding)
                        : cipher.EncryptData_Final(&result, zd::env::kPkcs5Padding);
    } else {
      rc = apiReadChunk(ctx, fn, in, buf.data(), k);
      if (rc != 0) return rc;
      if (chunk.setData(buf.data(), static_cast<int>(k)) != 0) {
        return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "ucChunk");
      }
      step = decrypting ? cipher.DecryptData_Update(chunk, &result) : cipher.EncryptData_Update(chunk, &result);
    }
    if (step != 0) return failLib(ctx, failCode, fn, failText, cipher.getErrorMsg().c_str());
    rc = apiWriteOutput(ctx, fn, outPath, out, result.data(), static_cast<size_t>(result.getLength()));
    if (rc != 0) return rc;
    *written += static_cast<uint64_t>(result.getLength());
    // The return comes after the write, so that the octets produced by Final are stored and
    // counted too.
    if (left == 0) return 0;
    left -= k;
  }
}

// Encrypts the file inPath into out, created for outPath by the caller
// (appended to what it holds), and checks that p octets came out when p is
// not 0.
int apiEncryptFile(TAVO_CTX* ctx, const char* fn, const char* inPath, int alg, const BinStr& key, const BinStr& iv,
                   uint64_t p, const char* outPath, ReplacingFile& out) {
  zd::File in;
  uint64_t s = 0, written = 0;
  // The size is taken afresh from this opening of the file, independently of the size from which
  // the caller derived p.
  int rc = apiOpenInput(ctx, fn, inPath, in, s);
  if (rc == 0) rc = cipherStream(ctx, fn, false, alg, key, iv, in, s, outPath, out, &written);
  if (rc != 0) return rc;
  // The header already written carries p in its lengths, so a file that grew or shrank between the
  // two openings would give a message with false lengths. Zero can stand for no expectation
  // because padded ciphertext is at least one block long.
  if (p != 0 && written != p) {
    out.abandon();
    return failf(ctx, 1806, fn, "실제 계산된 cipherText의 길이(%lld)가 예상한 값(%lld)과 다릅니다.",
                 static_cast<long long>(written), static_cast<long long>(p));
  }
  return 0;
}

// Shared by both encrypting exports. Arguments are checked first, then the message is built around
// a fresh key, and the file is encrypted with that same key. With embedded set, one file receives
// header and ciphertext and pszEncryptedContentFilePath is null; otherwise the caller must have
// checked that this path is not empty.
int apiMakeEnvelopedDataFile(TAVO_CTX* ctx, const char* fn, bool embedded, const TAVO_BINSTR* pCert,
                             const char* pszTBEDataFilePath, int nSymAlg, const char* pszEnvelopedDataFilePath,
                             const char* pszEncryptedContentFilePath) {
  if (isEmpty(pCert)) return badArg(ctx, fn, "수신자의 인증서(pCert)를 지정해 주세요.");
  if (!pszTBEDataFilePath || !*pszTBEDataFilePath) {
    return badArg(ctx, fn, "암호화할 데이터의 파일 위치(pszTBEDataFilePath)를 지정해 주세요.");
  }
  if (!pszEnvelopedDataFilePath || !*pszEnvelopedDataFilePath) {
    return badArg(ctx, fn, "암호화된 데이터를 저장할 파일 위치(pszEnvelopedDataFilePath)를 지정해 주세요.");
  }
  // Done before any output is created, as an output that is also the input would replace the data
  // to be encrypted. In the embedded form the last path is null, so the check has to accept null
  // entries.
  int rc = apiDistinctOutputs(ctx, fn, {pszTBEDataFilePath}, {pszEnvelopedDataFilePath, pszEncryptedContentFilePath});
  if (rc != 0) return rc;
  const int alg = apiSymmetricAlgorithm(nSymAlg);
  if (alg == 0) return fail(ctx, 1800, fn, "지원되지 않는 대칭키 알고리즘입니다.");
  const BinStr cert = fromBin(pCert);
  rc = apiCheckCertUsage(ctx, fn, 2, cert);
  if (rc != 0) return rc;
  PEnvelopedData ed;
  ed.setSymmetricAlgorithm(alg, kCbc);
  ed.choiceRecipientIdentifier(PEnvelopedData::kIssuerAndSerialNumber);
  ed.setKeyMemo(apiKeyMemo(ctx));
  // The builder never sees the file; it supplies the recipient information and the algorithm, and
  // the ciphertext is produced separately below.
  ed.setOption(PEnvelopedData::kNoContent);
  if (ctx->nOptions & kOptOaep) ed.setOption(PEnvelopedData::kOaep);
  // The embedded form must not ask the builder for a ContentInfo: apiWriteEnvelopedDataFile
  // expects version as the first field of the outer SEQUENCE, and adds the wrapper itself once the
  // lengths including the ciphertext are known.
  if (!embedded && (ctx->nOptions & kOptContentInfo)) ed.setOption(PEnvelopedData::kContentInfo);
  ed.setContentType(zd::env::kIdData);
  BinStr key, iv;
  // Key and IV are drawn here rather than inside the builder, because cipherStream needs them as
  // well.
  if (ed.makeSymetricKey(key, iv, alg) != 0) return failLib(ctx, 1503, fn, kMakeFailed, ed.getErrorMessage().c_str());
  ed.setSymmetricAlgorithm(alg, 0);
  // The message has to carry exactly the key and IV that encrypt the file, or the recipient would
  // recover a key that does not fit the ciphertext. They must be set before makeEnvelopedData.
  ed.setKeyAndIV(key, iv);
  if (ed.addRecipientByCert(cert) != 0) return failLib(ctx, 1200, fn, "잘못된 인증서 입니다.", ed.getErrorMessage().c_str());
  BinStr detached;
  if (ed.makeEnvelopedData(detached) != 0) return failLib(ctx, 1503, fn, kMakeFailed, ed.getErrorMessage().c_str());

  ReplacingFile out;
  if (embedded) {
    // Opened for its size alone and closed again; apiEncryptFile opens it a second time to read
    // it.
    zd::File in;
    uint64_t s = 0;
    rc = apiOpenInput(ctx, fn, pszTBEDataFilePath, in, s);
    if (rc != 0) return rc;
    in.close();
    const uint64_t b = blockSize(alg);
    // PKCS#5 adds between 1 and b octets, a full block when s is already a multiple. With b = 16,
    // s = 1000 gives 1008, s = 1008 gives 1024 and s = 0 gives 16.
    const uint64_t p = s + b - s % b;
    // DER lengths stand before their contents, so the header is written from the predicted p, the
    // ciphertext is appended to it, and the file is put in place when both have succeeded.
    rc = apiWriteEnvelopedDataFile(ctx, fn, detached, p, pszEnvelopedDataFilePath, out);
    if (rc == 0) rc = apiEncryptFile(ctx, fn, pszTBEDataFilePath, alg, key, iv, p, pszEnvelopedDataFilePath, out);
    if (rc == 0) rc = apiCommitOutput(ctx, fn, pszEnvelopedDataFilePath, out);
  } else {
    rc = apiCreateOutput(ctx, fn, pszEncryptedContentFilePath, out);
    // No length is predicted here, hence the 0: the separate message does not state how long the
    // ciphertext is.
    if (rc == 0) rc = apiEncryptFile(ctx, fn, pszTBEDataFilePath, alg, key, iv, 0, pszEncryptedContentFilePath, out);
    if (rc != 0) return rc;
    // The ciphertext is put in place before the message is saved. If saving then fails, it is
    // removed again, so that the call does not leave ciphertext behind without the message holding
    // its key.
    rc = apiCommitOutput(ctx, fn, pszEncryptedContentFilePath, out);
    if (rc != 0) return rc;
    if (writeWholeFile(pszEnvelopedDataFilePath, detached) != 0) {
      zd::removeFile(pszEncryptedContentFilePath);
      return failf(ctx, 1403, fn, "\"%s\" 위치에 파일을 저장하는데 실패하였습니다.", pszEnvelopedDataFilePath);
    }
  }
  if (rc != 0) return rc;
  // Reached after the outputs are complete; a failed call returns earlier and does not store its
  // key as the session key.
  return apiSetSessionKey(ctx, fn, alg, kCbc, key, iv);
}

// ---- decrypting

// The header of an embedded-ciphertext file: the detached message rebuilt
// without the ciphertext, and where the ciphertext lies.
int apiReadEnvelopedDataFile(TAVO_CTX* ctx, const char* fn, const char* path, BinStr& detached, uint64_t& offset,
                             uint64_t& length) {
  zd::File f;
  uint64_t z = 0;
  int rc = apiOpenInput(ctx, fn, path, f, z);
  if (rc != 0) return rc;
  zd::WipedBuffer buf(kChunkSize + 1);
  rc = apiChunkBuffer(ctx, fn, buf);
  if (rc != 0) return rc;
  // One chunk is read, as the whole header has to lie in it. A file of exactly 8192 octets still
  // counts as whole.
  const size_t n = z < kChunkSize ? static_cast<size_t>(z) : kChunkSize;
  rc = apiReadChunk(ctx, fn, f, buf.data(), n);
  if (rc != 0) return rc;
  // The ciphertext is not read here; apiDecryptFile opens the file again and seeks to the offset
  // returned below.
  f.close();
  const bool whole = n == z;
  zd::ByteReader in(buf.data(), n), contentType, version, recipients, eciType, algorithm;
  // Where each enclosing value ends: the file's end, checked once the
  // ciphertext's own length has been.
  uint64_t ends[4] = {z, z, z, z};
  // At most four values enclose the ciphertext: ContentInfo, [0], EnvelopedData and
  // encryptedContentInfo. A bare EnvelopedData fills two slots and the others keep z, which passes
  // the check below. One more level of nesting would need a larger array.
  int enclosing = 0;
  // Must be called right after readHeader, while in still stands at the first octet of the value.
  // A file opening with 30 82 05 DC gives offset 4 and len 1500, thus an end at 1504.
  auto endsAt = [&](uint64_t len) { ends[enclosing++] = in.offset() + len; };
  uint64_t len = 0, eciLen = 0, p = 0;
  // This SEQUENCE may be a ContentInfo or a bare EnvelopedData; the tag that follows decides. An
  // identifier means ContentInfo, and anything else is left to the version check.
  HeaderFault fault = readHeader(in, kSequence, len);
  if (fault != kHeaderOk) return headerFailed(ctx, fn, fault, kNotSequence, whole);
  endsAt(len);
  uint8_t next = 0;
  if (in.peek(next) && next == kOid) {
    // Row 0: a ContentInfo, which must be of the envelopedData type.
    fault = readTlv(in, kOid, contentType);
    if (fault != kHeaderOk) return headerFailed(ctx, fn, fault, kNotSequence, whole);
    // The constant includes the tag and length octets 06 09, which readTlv has already taken off,
    // hence the 2. Comparing the lengths first keeps memcmp within the value.
    if (contentType.remaining() != sizeof kEnvelopedDataOid - 2 ||
        std::memcmp(kEnvelopedDataOid + 2, contentType.copy().data(), sizeof kEnvelopedDataOid - 2) != 0) {
      return fail(ctx, 1513, fn, "암호 메시지(EnvelopedData)가 아닙니다.");
    }
    fault = readHeader(in, kExplicit0, len);
    if (fault != kHeaderOk) return headerFailed(ctx, fn, fault, kNotExplicit, whole);
    endsAt(len);
    // After the wrapper comes the header of the EnvelopedData itself, so that from here on both
    // forms are read by the same lines.
    fault = readHeader(in, kSequence, len);
    if (fault != kHeaderOk) return headerFailed(ctx, fn, fault, kNotSequence, whole);
    endsAt(len);
  }
  HeaderBuffer first(1024), second(1024);
  if ((fault = readTlv(in, kInteger, version)) != kHeaderOk) return headerFailed(ctx, fn, fault, kNotVersion, whole);
  if ((fault = readTlv(in, kSet, recipients)) != kHeaderOk) return headerFailed(ctx, fn, fault, kNotRecipients, whole);
  if (!first.putTlv(kInteger, version) || !first.putTlv(kSet, recipients)) {
    return apiHeaderBufferFailed(ctx, fn, first, "ucVerAndRecipInfo");
  }
  // Just the header is read, because the value includes the ciphertext and usually reaches past
  // the buffer. The fields inside are then taken from in directly.
  if ((fault = readHeader(in, kSequence, eciLen)) != kHeaderOk) return headerFailed(ctx, fn, fault, kNotEci, whole);
  endsAt(eciLen);
  if ((fault = readTlv(in, kOid, eciType)) != kHeaderOk) return headerFailed(ctx, fn, fault, kNotContentType, whole);
  if ((fault = readTlv(in, kSequence, algorithm)) != kHeaderOk) {
    return headerFailed(ctx, fn, fault, kNotAlgorithm, whole);
  }
  if (!second.putTlv(kOid, eciType) || !second.putTlv(kSequence, algorithm)) {
    return apiHeaderBufferFailed(ctx, fn, second, "ucContentTypeAndEncAlg");
  }
  if ((fault = readHeader(in, kImplicit0, p)) != kHeaderOk) return headerFailed(ctx, fn, fault, kNotCiphertext, whole);
  // The ciphertext runs to the end of the file.
  const uint64_t r = z - in.offset();
  // In this layout nothing may follow the ciphertext. Optional attributes that CMS allows after
  // encryptedContentInfo would make r larger than p and are refused here.
  if (r != p) {
    return failf(ctx, 1502, fn, kCipherLength, static_cast<long long>(r), static_cast<long long>(p));
  }
  // The ciphertext is now known to end at z, so each enclosing value must end there as well. A
  // wrapper whose length is too short or too long is caught here, though its contents were
  // readable.
  for (uint64_t end : ends) {
    if (end != z) return fail(ctx, 1502, fn, kSizes);
  }
  // The lengths are computed again because the ciphertext is left out. With 11 octets of type and
  // 31 of AES algorithm the inner header becomes 30 2A. A ContentInfo around the original is
  // dropped, so the result has the same form whichever way the file came.
  HeaderBuffer outer(8), eciHead(8);
  if (!eciHead.putHeader(kSequence, second.size()) ||
      !outer.putHeader(kSequence, first.size() + eciHead.size() + second.size())) {
    return fail(ctx, 1420, fn, kTooLarge);
  }
  const size_t total = outer.size() + first.size() + eciHead.size() + second.size();
  if (detached.reserve(static_cast<int>(total)) != 0) {
    return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "bsEnvelopedData");
  }
  int at = 0;
  // The inner header comes after version and recipientInfos and before the fields it encloses;
  // total was summed from these same four parts.
  for (const HeaderBuffer* part : {&outer, &first, &eciHead, &second}) {
    detached.writeAt(at, part->data(), static_cast<int>(part->size()));
    at += static_cast<int>(part->size());
  }
  // The buffer began at the start of the file, so the reader's position just after the [0] header
  // is also the file position of the first ciphertext octet.
  offset = in.offset();
  length = p;
  return 0;
}

// Decrypts the bytes of inPath from offset to its end into outPath, which
// is put in place only when the padding checked and, when expected is not
// 0, exactly expected octets were read.
int apiDecryptFile(TAVO_CTX* ctx, const char* fn, const char* inPath, uint64_t offset, uint64_t expected, int alg,
                   const BinStr& key, const BinStr& iv, const char* outPath) {
  zd::File in;
  uint64_t z = 0, written = 0;
  int rc = apiOpenInput(ctx, fn, inPath, in, z);
  if (rc != 0) return rc;
  ReplacingFile out;
  rc = apiCreateOutput(ctx, fn, outPath, out);
  if (rc != 0) return rc;
  // The size comes from a new opening of the file, which may have become shorter since its header
  // was read. The test also keeps z - offset from wrapping below zero.
  if (offset > z || !in.seek(offset)) return failf(ctx, 1417, fn, "\"%s\"파일의 처음을 찾는데 실패하였습니다.", inPath);
  const uint64_t count = z - offset;
  rc = cipherStream(ctx, fn, true, alg, key, iv, in, count, outPath, out, &written);
  if (rc != 0) return rc;
  // Compared before the commit, so that a file whose length changed after its header was read does
  // not replace outPath. For a separate ciphertext file no length is known and expected is 0.
  if (expected != 0 && count != expected) {
    return failf(ctx, 1807, fn, "복호화한 데이터의 길이(%lld)와 예상한 복호화할 데이터의 길이(%lld)가 다릅니다.",
                 static_cast<long long>(count), static_cast<long long>(expected));
  }
  return apiCommitOutput(ctx, fn, outPath, out);
}

// Shared by both decrypting exports. Either form is first brought to a message without ciphertext
// in der; the recipient's key opens it, and the content key found there decrypts the ciphertext
// from wherever it lies. The output file is not created until the message has been opened.
int apiProcessEnvelopedDataFile(TAVO_CTX* ctx, const char* fn, bool embedded, const TAVO_BINSTR* pCert,
                                const TAVO_BINSTR* pPriKey, const char* pszEnvelopedDataFilePath,
                                const char* pszEncryptedContentFilePath, const char* pszDataFilePath) {
  if (isEmpty(pCert)) return badArg(ctx, fn, "인증서(pCert)를 지정해 주세요.");
  if (isEmpty(pPriKey)) return badArg(ctx, fn, "개인키(pPriKey)를 지정해 주세요.");
  if (!pszEnvelopedDataFilePath || !*pszEnvelopedDataFilePath) {
    return badArg(ctx, fn, "암호 메시지 파일 위치(pszEnvelopedDataFilePath)를 지정해 주세요.");
  }
  if (!pszDataFilePath || !*pszDataFilePath) return badArg(ctx, fn, "원본 메시지 파일 위치(pszDataFilePath)를 지정해 주세요.");
  // The plaintext must not overwrite the message or the ciphertext it is read from. In the
  // embedded form the ciphertext path is null here too.
  int rc = apiDistinctOutputs(ctx, fn, {pszEnvelopedDataFilePath, pszEncryptedContentFilePath}, {pszDataFilePath});
  if (rc != 0) return rc;
  BinStr der;
  uint64_t offset = 0, length = 0;
  // offset and length are filled by the embedded form alone; a separate ciphertext file is
  // decrypted from its first octet to its end.
  if (embedded) {
    rc = apiReadEnvelopedDataFile(ctx, fn, pszEnvelopedDataFilePath, der, offset, length);
    if (rc != 0) return rc;
  } else if (readWholeFile(pszEnvelopedDataFilePath, der) != 0) {
    return failf(ctx, 1402, fn, "\"%s\" 위치의 파일을 읽는데 실패하였습니다.", pszEnvelopedDataFilePath);
  }
  PEnvelopedDataProcess process;
  // A certificate or key that does not fit ends the call here, before pszDataFilePath is touched.
  rc = apiOpenEnvelopedData(ctx, fn, process, fromBin(pCert), fromBin(pPriKey), der);
  if (rc != 0) return rc;
  int alg = 0, mode = 0;
  BinStr key, iv;
  process.getContentEncryptionKey(alg, mode, key, iv);
  rc = embedded ? apiDecryptFile(ctx, fn, pszEnvelopedDataFilePath, offset, length, alg, key, iv, pszDataFilePath)
                : apiDecryptFile(ctx, fn, pszEncryptedContentFilePath, 0, 0, alg, key, iv, pszDataFilePath);
  if (rc != 0) return rc;
  // The session key is stored after the plaintext file is in place, with the algorithm and mode
  // reported by the message.
  return apiSetSessionKey(ctx, fn, alg, mode, key, iv);
}

}  // namespace

// One output file: the null stands for the ciphertext path, which this form does not have.
ZD_EXPORT int TAVO_CMS_MakeEnvelopedData_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert, const char* pszTBEDataFilePath,
                                              int nSymAlg, const char* pszEnvelopedDataFilePath) {
  TAVO_ENTER(ctx);
  return apiMakeEnvelopedDataFile(ctx, "TAVO_CMS_MakeEnvelopedData_File", true, pCert, pszTBEDataFilePath, nSymAlg,
                                  pszEnvelopedDataFilePath, nullptr);
}

ZD_EXPORT int TAVO_CMS_MakeEnvelopedData_NoContent_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert,
                                                        const char* pszTBEDataFilePath, int nSymAlg,
                                                        const char* pszEnvelopedDataFilePath,
                                                        const char* pszEncryptedContentFilePath) {
  const char* fn = "TAVO_CMS_MakeEnvelopedData_NoContent_File";
  TAVO_ENTER(ctx);
  // Checked here because the shared function cannot do it: there a null path is normal for the
  // embedded form.
  if (!pszEncryptedContentFilePath || !*pszEncryptedContentFilePath) {
    return badArg(ctx, fn, "암호화된 데이터를 저장할 파일 위치(pszEncryptedContentFilePath)를 지정해 주세요.");
  }
  return apiMakeEnvelopedDataFile(ctx, fn, false, pCert, pszTBEDataFilePath, nSymAlg, pszEnvelopedDataFilePath,
                                  pszEncryptedContentFilePath);
}

ZD_EXPORT int TAVO_CMS_ProcessEnvelopedData_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                                 const char* pszEnvelopedDataFilePath, const char* pszDataFilePath) {
  TAVO_ENTER(ctx);
  return apiProcessEnvelopedDataFile(ctx, "TAVO_CMS_ProcessEnvelopedData_File", true, pCert, pPriKey,
                                     pszEnvelopedDataFilePath, nullptr, pszDataFilePath);
}

// Takes the message and the ciphertext from two files, as written by the matching NoContent
// export; the message may also come with a ContentInfo around it when that export ran with bit
// 0x200.
ZD_EXPORT int TAVO_CMS_ProcessEnvelopedData_NoContent_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                                           const char* pszEnvelopedDataFilePath,
                                                           const char* pszEncryptedContentFilePath,
                                                           const char* pszDataFilePath) {
  const char* fn = "TAVO_CMS_ProcessEnvelopedData_NoContent_File";
  TAVO_ENTER(ctx);
  // The shared function passes this path on without testing it, so an empty one has to be stopped
  // here.
  if (!pszEncryptedContentFilePath || !*pszEncryptedContentFilePath) {
    return badArg(ctx, fn, "원본 메시지 파일 위치(pszEncryptedConentFilePath)를 지정해 주세요.");
  }
  return apiProcessEnvelopedDataFile(ctx, fn, false, pCert, pPriKey, pszEnvelopedDataFilePath,
                                     pszEncryptedContentFilePath, pszDataFilePath);
}
