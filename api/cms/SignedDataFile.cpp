// The file-streamed SignedData exports: files of any size signed and
// verified without holding their content.  The SignedData itself is made
// and checked in memory in detached form over the file's digest; for the
// messages that carry their content a DER header is rebuilt around it:
//
//   30 L  02 version  31 digestAlgorithms  30 L  06 contentType
//         A0 L  04 S  <the S content octets>  certificates, signerInfos
//
// every length definite and minimal, the content one primitive OCTET
// STRING.  The reader takes exactly this layout (a bare SignedData, its
// header within the first 8192 octets), refuses any other with the text of
// the first element that differs, and never writes content out before the
// signature over it verified.
#include <cstring>

#include "api/ApiContext.h"
#include "api/cms/FileStream.h"
#include "api/cms/Signer.h"
#include "api/cms/SignerRecords.h"
#include "base/FileUtil.h"
#include "platform/platform.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/signeddata/PSignedData.h"
#include "src/ASN1Pkix/signeddata/PSignedDataProcess.h"

using namespace zd::api;

namespace {

const char* const kNotSequence = "잘못된 서명 메시지 입니다. (서명 메시지의 Tag가 SEQUENCE가 아님)";
const char* const kNotVersion = "잘못된 서명 메시지 입니다. (version 필드 tag가 INTEGER가 아님)";
const char* const kNotDigestAlgs = "잘못된 서명 메시지 입니다. (digestAlgorithms 필드 tag가 SET이 아님)";
const char* const kNotEncap = "잘못된 서명 메시지 입니다. (encapContentInfo 필드 tag가 SEQUENCE가 아님)";
const char* const kNotContentType = "잘못된 서명 메시지 입니다. (eContentType 필드 tag가 OBJECT-IDENTIFIER가 아님)";
const char* const kNotExplicit = "잘못된 서명 메시지 입니다. (eContent 필드 tag가 CONTEXT-SPECIFIC[0]가 아님)";
const char* const kNotOctets = "잘못된 서명 메시지 입니다. (eContent 필드 tag가 OCTET-STRING이 아님)";
const char* const kSizes =
    "잘못된 서명 메시지 입니다. (처리하고 남은 데이터가 있거나 원본 메시지의 크기가 전부 저장되지 않음)";
const char* const kNotDefinite = "잘못된 서명 메시지 입니다. (길이 필드가 DER 형식이 아님)";
const char* const kHeaderBeyond = "잘못된 서명 메시지 입니다. (메시지 헤더가 파일의 처음 8192 바이트 안에 있지 않음)";
const char* const kTooLarge = "처리하기에는 파일 사이즈의 크기가 너무 큽니다.";
const char* const kBadSignedData = "잘못된 서명 메시지(SignedData)입니다.";
const char* const kMakeFailed = "서명 메시지(SignedData)를 구성하는데 실패하였습니다.";
constexpr uint8_t kSequence = 0x30, kInteger = 0x02, kSet = 0x31, kOid = 0x06, kExplicit0 = 0xA0, kOctets = 0x04;
constexpr unsigned kOptContentInfo = 0x200;

// The reader's layout failures (apiHeaderFailed).
const LayoutTexts kLayout = {1500, kNotDefinite, kSizes, kHeaderBeyond};

int headerFailed(TAVO_CTX* ctx, const char* fn, HeaderFault f, const char* wrongTag, bool wholeFile) {
  return apiHeaderFailed(ctx, fn, kLayout, f, wrongTag, wholeFile);
}

// ---- writing: the detached message and the content file into one file

// The embedded-content header built from a detached SignedData for S
// content octets: row 1 (the outer SEQUENCE) and rows 2 to 7, and where in
// the detached DER the certificates and signerInfos begin.
struct EmbeddedHeader {
  HeaderBuffer outer{8};
  HeaderBuffer rows{2048};
  size_t restOffset = 0;
  size_t restSize = 0;
};

int buildEmbeddedHeader(TAVO_CTX* ctx, const char* fn, const BinStr& detached, uint64_t s, EmbeddedHeader& h) {
  zd::ByteReader in(detached);
  zd::ByteReader body, version, digestAlgs, encap;
  if (readTlv(in, kSequence, body) != kHeaderOk) return fail(ctx, 1500, fn, kNotSequence);
  const size_t bodyStart = in.offset() - body.remaining();
  if (readTlv(body, kInteger, version) != kHeaderOk) return fail(ctx, 1500, fn, kNotVersion);
  if (readTlv(body, kSet, digestAlgs) != kHeaderOk) return fail(ctx, 1500, fn, kNotDigestAlgs);
  if (readTlv(body, kSequence, encap) != kHeaderOk) return fail(ctx, 1500, fn, kNotEncap);
  h.restOffset = bodyStart + body.offset();
  h.restSize = body.remaining();

  // [0] EXPLICIT { OCTET STRING of s octets } after the content type.
  const uint64_t octets = zd::api::derSize(s);
  const uint64_t explicit0 = octets ? zd::api::derSize(octets) : 0;
  const uint64_t encapLen = encap.remaining() + explicit0;
  if (explicit0 == 0 || zd::api::derSize(encapLen) == 0) return fail(ctx, 1420, fn, kTooLarge);
  // A fault stays in the buffer: one test after the appends.
  h.rows.putTlv(kInteger, version);
  h.rows.putTlv(kSet, digestAlgs);
  h.rows.putHeader(kSequence, encapLen);
  for (uint8_t b; encap.readByte(b);) h.rows.put(b);
  h.rows.putHeader(kExplicit0, octets);
  h.rows.putHeader(kOctets, s);
  if (h.rows.fault() != HeaderBuffer::kNone) return apiHeaderBufferFailed(ctx, fn, h.rows, "ucBuff");
  // The outer contents: rows 2 to 7, the content and the rest.
  const uint64_t outerLen = static_cast<uint64_t>(h.rows.size()) + s + h.restSize;
  if (!h.outer.putHeader(kSequence, outerLen)) return fail(ctx, 1420, fn, kTooLarge);
  return 0;
}

int apiWriteSignedDataFile(TAVO_CTX* ctx, const char* fn, const BinStr& detached, const char* contentPath,
                           uint64_t digested, const char* outPath) {
  zd::File in;
  uint64_t s = 0;
  int rc = apiOpenInput(ctx, fn, contentPath, in, s);
  if (rc != 0) return rc;
  // The content must be the one whose digest was signed.
  if (s != digested) return fail(ctx, 1418, fn, "파일 사이즈 만큼 데이터를 읽는데 실패하였습니다.");
  EmbeddedHeader h;
  rc = buildEmbeddedHeader(ctx, fn, detached, s, h);
  if (rc != 0) return rc;
  zd::WipedBuffer buf(kChunkSize + 1);
  rc = apiChunkBuffer(ctx, fn, buf);
  if (rc != 0) return rc;
  ReplacingFile out;
  rc = apiCreateOutput(ctx, fn, outPath, out);
  if (rc != 0) return rc;
  rc = apiWriteOutput(ctx, fn, outPath, out, h.outer.data(), h.outer.size());
  if (rc == 0) rc = apiWriteOutput(ctx, fn, outPath, out, h.rows.data(), h.rows.size());
  for (uint64_t left = s; rc == 0 && left > 0;) {
    const size_t n = left < kChunkSize ? static_cast<size_t>(left) : kChunkSize;
    rc = apiReadChunk(ctx, fn, in, buf.data(), n);
    if (rc == 0) rc = apiWriteOutput(ctx, fn, outPath, out, buf.data(), n);
    left -= n;
  }
  if (rc == 0) rc = apiWriteOutput(ctx, fn, outPath, out, detached.data() + h.restOffset, h.restSize);
  if (rc == 0) rc = apiCommitOutput(ctx, fn, outPath, out);
  return rc;
}

int apiMakeSignedDataFile(TAVO_CTX* ctx, const char* fn, bool embedded, const TAVO_BINSTR* pCert,
                          const TAVO_BINSTR* pPriKey, const char* pszTBSDataFilePath, const char* pszSignTime,
                          const char* pszSignedDataFilePath) {
  if (isEmpty(pCert)) return badArg(ctx, fn, "서명자의 인증서(pCert)를 지정해 주세요.");
  if (isEmpty(pPriKey)) return badArg(ctx, fn, "서명자의 개인키(pPriKey)를 지정해 주세요.");
  if (!pszTBSDataFilePath || !*pszTBSDataFilePath) {
    return badArg(ctx, fn, "서명할 데이터의 파일 경로(pszTBSDataFilePath)를 지정해 주세요.");
  }
  if (!pszSignedDataFilePath || !*pszSignedDataFilePath) {
    return badArg(ctx, fn, "생성된 서명 메시지가 저장될 파일 경로(pszSignedDataFilePath)를 지정해 주세요.");
  }
  int rc = apiDistinctOutputs(ctx, fn, {pszTBSDataFilePath}, {pszSignedDataFilePath});
  if (rc != 0) return rc;
  const BinStr cert = fromBin(pCert);
  rc = apiCheckCertUsage(ctx, fn, 1, cert);
  // Before the content is read: a stranger's key costs no pass over it.
  if (rc == 0) rc = apiCheckKeyPair(ctx, fn, cert, viewBin(pPriKey));
  if (rc != 0) return rc;
  PSignedData sd;
  sd.setOption(PSignedData::kPkcs7);
  // The embedded form is always the bare message without CA certificates.
  if (!embedded) {
    if (ctx->nOptions & kOptContentInfo) sd.setOption(PSignedData::kContentInfo);
    rc = apiAddSignerCaCerts(ctx, fn, sd, cert);
    if (rc != 0) return rc;
  }
  int hash = 0;
  rc = apiGetSignHashAlg(ctx, fn, cert, &hash);
  if (rc != 0) return rc;
  if (embedded) {
    // Content that no four length octets hold is refused before it is read.
    zd::File in;
    uint64_t s = 0;
    rc = apiOpenInput(ctx, fn, pszTBSDataFilePath, in, s);
    if (rc != 0) return rc;
    if (s > kMaxDerLength) return fail(ctx, 1420, fn, kTooLarge);
  }
  BinStr digest;
  uint64_t digested = 0;
  rc = apiDigestFile(ctx, fn, pszTBSDataFilePath, hash, digest, &digested);
  if (rc != 0) return rc;
  if (sd.setMessageDigest(digest, hash) != 0) return failLib(ctx, 1501, fn, kMakeFailed, sd.getErrorMessage().c_str());
  time_t t = 0;
  rc = apiSigningTime(ctx, fn, pszSignTime, &t);
  if (rc != 0) return rc;
  sd.setSigningTime(&t);
  rc = apiAddSigner(ctx, fn, sd, cert, fromBin(pPriKey));
  if (rc != 0) return rc;
  BinStr detached;
  if (sd.makeSignedData(detached) != 0) return failLib(ctx, 1501, fn, kMakeFailed, sd.getErrorMessage().c_str());
  if (embedded) return apiWriteSignedDataFile(ctx, fn, detached, pszTBSDataFilePath, digested, pszSignedDataFilePath);
  if (writeWholeFile(pszSignedDataFilePath, detached) != 0) {
    return failf(ctx, 1403, fn, "\"%s\" 위치에 파일을 저장하는데 실패하였습니다.", pszSignedDataFilePath);
  }
  return 0;
}

// ---- reading: an embedded-content file split into content and message

// What the header of an embedded-content file says: its size (rows 1 to
// 7), the content size, and the detached message's DER up to where the
// certificates begin.
struct SplitHeader {
  uint64_t headerSize = 0;
  uint64_t contentSize = 0;
  HeaderBuffer rows{1024};        // version and digestAlgorithms
  HeaderBuffer contentType{512};  // the eContentType TLV
};

int parseEmbeddedHeader(TAVO_CTX* ctx, const char* fn, zd::ByteReader in, uint64_t fileSize, SplitHeader& h) {
  const bool whole = in.remaining() == fileSize;
  uint64_t outerLen = 0, encapLen = 0, explicitLen = 0, c = 0;
  HeaderFault f = readHeader(in, kSequence, outerLen);
  if (f != kHeaderOk) return headerFailed(ctx, fn, f, kNotSequence, whole);
  // The outer SEQUENCE spans the file exactly.
  if (in.offset() + outerLen != fileSize) return fail(ctx, 1500, fn, kSizes);
  zd::ByteReader version, digestAlgs, contentType;
  f = readTlv(in, kInteger, version);
  if (f != kHeaderOk) return headerFailed(ctx, fn, f, kNotVersion, whole);
  f = readTlv(in, kSet, digestAlgs);
  if (f != kHeaderOk) return headerFailed(ctx, fn, f, kNotDigestAlgs, whole);
  if (!h.rows.putTlv(kInteger, version) || !h.rows.putTlv(kSet, digestAlgs)) {
    return apiHeaderBufferFailed(ctx, fn, h.rows, "ucVerAndMsgDigestAlgs");
  }
  f = readHeader(in, kSequence, encapLen);
  if (f != kHeaderOk) return headerFailed(ctx, fn, f, kNotEncap, whole);
  const uint64_t encapStart = in.offset();
  f = readTlv(in, kOid, contentType);
  if (f != kHeaderOk) return headerFailed(ctx, fn, f, kNotContentType, whole);
  if (!h.contentType.putTlv(kOid, contentType)) return apiHeaderBufferFailed(ctx, fn, h.contentType, "ucContentType");
  // A detached message ends its encapContentInfo here: what follows is
  // not its content.
  if (in.offset() - encapStart >= encapLen) return fail(ctx, 1500, fn, kNotExplicit);
  f = readHeader(in, kExplicit0, explicitLen);
  if (f != kHeaderOk) return headerFailed(ctx, fn, f, kNotExplicit, whole);
  const uint64_t explicitStart = in.offset();
  f = readHeader(in, kOctets, c);
  if (f != kHeaderOk) return headerFailed(ctx, fn, f, kNotOctets, whole);
  h.headerSize = in.offset();
  h.contentSize = c;
  // [0] holds the OCTET STRING alone, the encapContentInfo ends with it,
  // and the content lies within the file.
  const uint64_t contentEnd = h.headerSize + c;
  if (c > fileSize - h.headerSize || explicitStart + explicitLen != contentEnd || encapStart + encapLen != contentEnd) {
    return fail(ctx, 1500, fn, kSizes);
  }
  return 0;
}

// Copies the content of an embedded-content file into out (not yet in
// place) and gives the detached message: the header rebuilt without the
// content, then the certificates and signerInfos as they stand.
int apiSplitSignedDataFile(TAVO_CTX* ctx, const char* fn, const char* sdPath, const char* dataPath,
                           ReplacingFile& out, uint64_t& contentSize, BinStr& detached) {
  zd::File in;
  uint64_t z = 0;
  int rc = apiOpenInput(ctx, fn, sdPath, in, z);
  if (rc != 0) return rc;
  zd::WipedBuffer buf(kChunkSize + 1);
  rc = apiChunkBuffer(ctx, fn, buf);
  if (rc != 0) return rc;
  const size_t first = z < kChunkSize ? static_cast<size_t>(z) : kChunkSize;
  rc = apiReadChunk(ctx, fn, in, buf.data(), first);
  if (rc != 0) return rc;
  SplitHeader h;
  rc = parseEmbeddedHeader(ctx, fn, zd::ByteReader(buf.data(), first), z, h);
  if (rc != 0) return rc;
  contentSize = h.contentSize;

  // The detached message: 30 L, version, digestAlgorithms, 30 L, content
  // type, and the rest of the file.
  const uint64_t contentEnd = h.headerSize + h.contentSize;
  const uint64_t restSize = z - contentEnd;
  const uint64_t encapSize = zd::api::derSize(h.contentType.size());
  const uint64_t bodyLen = h.rows.size() + encapSize + restSize;
  HeaderBuffer outerHead(8), encapHead(8);
  if (!outerHead.putHeader(kSequence, bodyLen) || !encapHead.putHeader(kSequence, h.contentType.size())) {
    return fail(ctx, 1420, fn, kTooLarge);
  }
  const uint64_t total = zd::api::derSize(bodyLen);
  if (total == 0 || total >= static_cast<uint64_t>(INT32_MAX)) return fail(ctx, 1420, fn, kTooLarge);
  if (detached.reserve(static_cast<int>(total)) != 0) {
    return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "bsSignedData");
  }
  int at = 0;
  auto append = [&](const uint8_t* p, size_t n) {
    detached.writeAt(at, p, static_cast<int>(n));
    at += static_cast<int>(n);
  };
  append(outerHead.data(), outerHead.size());
  append(h.rows.data(), h.rows.size());
  append(encapHead.data(), encapHead.size());
  append(h.contentType.data(), h.contentType.size());

  rc = apiCreateOutput(ctx, fn, dataPath, out);
  if (rc != 0) return rc;
  // Each chunk: the part before contentEnd is content, the part after it
  // the rest of the message.
  uint64_t pos = 0;
  size_t n = first;
  for (;;) {
    uint64_t lo = pos < h.headerSize ? h.headerSize - pos : 0;
    if (lo > n) lo = n;
    uint64_t cut = contentEnd > pos ? contentEnd - pos : 0;
    if (cut > n) cut = n;
    if (cut > lo) {
      rc = apiWriteOutput(ctx, fn, dataPath, out, buf.data() + lo, static_cast<size_t>(cut - lo));
      if (rc != 0) return rc;
    }
    const uint64_t from = cut > lo ? cut : lo;
    if (from < n) append(buf.data() + from, static_cast<size_t>(n - from));
    pos += n;
    if (pos >= z) break;
    n = z - pos < kChunkSize ? static_cast<size_t>(z - pos) : kChunkSize;
    rc = apiReadChunk(ctx, fn, in, buf.data(), n);
    if (rc != 0) return rc;
  }
  return 0;
}

// The one digest algorithm of a parsed message: signer 0's.
int signerHash(TAVO_CTX* ctx, const char* fn, PSignedDataProcess& process, int& hash) {
  BinStr oid;
  if (process.getSignerInfo_DigestAlg(0, oid) != 0) {
    return failLib(ctx, 1500, fn, kBadSignedData, process.getErrorMessage().c_str());
  }
  PAlgorithmUtil algUtil;
  int mode = 0;
  if (algUtil.oid2code(oid.c_str(), hash, &mode, 0) != 0 || mode != 0) {
    return failLib(ctx, 1803, fn, "지원되지 않는 HASH 알고리즘입니다.", algUtil.getErrorMessage().c_str());
  }
  return 0;
}

int apiProcessSignedDataFile(TAVO_CTX* ctx, const char* fn, bool embedded, const char* pszSignedDataFilePath,
                             const char* pszDataFile, TAVO_BINSTR* pSignerCert, char* pszSignTime,
                             time_t* pSignTime) {
  if (!pszSignedDataFilePath || !*pszSignedDataFilePath) {
    return badArg(ctx, fn, "서명 메시지 파일 위치(pszSignedDataFilePath)를 지정해 주세요.");
  }
  if (!pszDataFile || !*pszDataFile) return badArg(ctx, fn, "원본 데이터가 저장될 파일 위치(pszDataFile)를 지정해 주세요.");
  if (!pSignerCert) return nullPointer(ctx, fn, "pSignerCert");
  BinStr der;
  ReplacingFile content;
  uint64_t contentSize = 0;
  int rc = 0;
  if (embedded) {
    // The content file is written here; detached, both files are read.
    rc = apiDistinctOutputs(ctx, fn, {pszSignedDataFilePath}, {pszDataFile});
    if (rc != 0) return rc;
    rc = apiSplitSignedDataFile(ctx, fn, pszSignedDataFilePath, pszDataFile, content, contentSize, der);
    if (rc != 0) return rc;
  } else if (readWholeFile(pszSignedDataFilePath, der) != 0) {
    return failf(ctx, 1402, fn, "\"%s\" 위치의 파일을 읽는데 실패하였습니다.", pszSignedDataFilePath);
  }
  PSignedDataProcess process;
  rc = process.parseSignedData(der, false);
  if (rc == PSignedDataProcess::kNotSignedData) return fail(ctx, 1512, fn, "서명 메시지(SignedData)가 아닙니다.");
  if (rc != 0) return failLib(ctx, 1500, fn, kBadSignedData, process.getErrorMessage().c_str());
  int hash = 0;
  rc = signerHash(ctx, fn, process, hash);
  if (rc != 0) return rc;
  BinStr digest;
  if (embedded) {
    // The content as it was written out, read back before it is put in
    // place.
    if (!content.file().seek(0)) {
      return failf(ctx, 1417, fn, "\"%s\"파일의 처음을 찾는데 실패하였습니다.", pszDataFile);
    }
    rc = apiDigestOpenFile(ctx, fn, content.file(), contentSize, hash, digest);
  } else {
    rc = apiDigestFile(ctx, fn, pszDataFile, hash, digest);
  }
  if (rc != 0) return rc;
  process.setContentDigest(digest);
  rc = process.processSignerInfos();
  if (rc == PSignedDataProcess::kNotVerified) return failLib(ctx, 1500, fn, kBadSignedData, process.getNotice().c_str());
  if (rc != 0) return failLib(ctx, 1500, fn, kBadSignedData, process.getErrorMessage().c_str());
  if (embedded) {
    rc = apiCommitOutput(ctx, fn, pszDataFile, content);
    if (rc != 0) return rc;
  }
  return apiSetSignerInfos(ctx, fn, process, nullptr, pSignerCert, pszSignTime, pSignTime);
}

}  // namespace

ZD_EXPORT int TAVO_CMS_MakeSignedData_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                           const char* pszTBSDataFilePath, const char* pszSignTime,
                                           const char* pszSignedDataFilePath) {
  TAVO_ENTER(ctx);
  return apiMakeSignedDataFile(ctx, "TAVO_CMS_MakeSignedData_File", true, pCert, pPriKey, pszTBSDataFilePath,
                               pszSignTime, pszSignedDataFilePath);
}

ZD_EXPORT int TAVO_CMS_MakeSignedData_NoContent_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                                     const char* pszTBSDataFilePath, const char* pszSignTime,
                                                     const char* pszSignedDataFilePath) {
  TAVO_ENTER(ctx);
  return apiMakeSignedDataFile(ctx, "TAVO_CMS_MakeSignedData_NoContent_File", false, pCert, pPriKey,
                               pszTBSDataFilePath, pszSignTime, pszSignedDataFilePath);
}

ZD_EXPORT int TAVO_CMS_ProcessSignedData_File(TAVO_CTX* ctx, const char* pszSignedDataFilePath,
                                              const char* pszDataFile, TAVO_BINSTR* pSignerCert,
                                              char* pszSignTime) {
  TAVO_ENTER(ctx);
  return apiProcessSignedDataFile(ctx, "TAVO_CMS_ProcessSignedData_File", true, pszSignedDataFilePath, pszDataFile,
                                  pSignerCert, pszSignTime, nullptr);
}

ZD_EXPORT int TAVO_CMS_ProcessSignedData_File2(TAVO_CTX* ctx, const char* pszSignedDataFilePath,
                                               const char* pszDataFile, TAVO_BINSTR* pSignerCert,
                                               time_t* pSignTime) {
  TAVO_ENTER(ctx);
  return apiProcessSignedDataFile(ctx, "TAVO_CMS_ProcessSignedData_File2", true, pszSignedDataFilePath, pszDataFile,
                                  pSignerCert, nullptr, pSignTime);
}

ZD_EXPORT int TAVO_CMS_ProcessSignedData_NoContent_File(TAVO_CTX* ctx, const char* pszSignedDataFilePath,
                                                        const char* pszDataFile, TAVO_BINSTR* pSignerCert,
                                                        char* pszSignTime) {
  TAVO_ENTER(ctx);
  return apiProcessSignedDataFile(ctx, "TAVO_CMS_ProcessSignedData_NoContent_File", false, pszSignedDataFilePath,
                                  pszDataFile, pSignerCert, pszSignTime, nullptr);
}

ZD_EXPORT int TAVO_CMS_ProcessSignedData_NoContent_File2(TAVO_CTX* ctx, const char* pszSignedDataFilePath,
                                                         const char* pszDataFile, TAVO_BINSTR* pSignerCert,
                                                         time_t* pSignTime) {
  TAVO_ENTER(ctx);
  return apiProcessSignedDataFile(ctx, "TAVO_CMS_ProcessSignedData_NoContent_File2", false, pszSignedDataFilePath,
                                  pszDataFile, pSignerCert, nullptr, pSignTime);
}
