/*
 * Moves file content through one 8192-byte buffer and builds or reads the DER headers around it,
 * turning each failure into a stored code. Input goes from apiOpenInput to apiReadChunk, either
 * for the digest functions or for a caller that copies it. Output runs from apiCreateOutput
 * through apiWriteOutput to apiCommitOutput, and a failed write or commit abandons it.
 * HeaderBuffer and derSize share apiEncodeDerLength for writing, while readHeader and readTlv rest
 * on apiDecodeDerLength, whose -1 and -2 they turn into layout faults.
 */
#include "api/cms/FileStream.h"

#include <cstring>

#include "src/ASN1/ASN1Object.h"
#include "src/ASN1/BerLength.h"
#include "src/QKCrypto/QKHash.h"

using namespace zd::api;

int apiChunkBuffer(TAVO_CTX* ctx, const char* fn, zd::WipedBuffer& buf) {
  // The buffer must be larger than one chunk: 8193 bytes pass, 8192 do not.
  if (buf.ok() && buf.size() > kChunkSize) return 0;
  return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "ucChunk");
}

int apiOpenInput(TAVO_CTX* ctx, const char* fn, const char* path, zd::File& f, uint64_t& size) {
  f = zd::openForRead(path);
  if (!f.isOpen()) return failf(ctx, 1402, fn, "\"%s\" 위치의 파일을 읽는데 실패하였습니다.", path);
  // The file is closed on this path, so a caller that gets an error holds no open input.
  if (!f.size(&size)) {
    f.close();
    return failf(ctx, 1416, fn, "\"%s\"파일의 끝을 찾는데 실패하였습니다.", path);
  }
  return 0;
}

int apiReadChunk(TAVO_CTX* ctx, const char* fn, zd::File& f, uint8_t* p, size_t n) {
  const long long got = f.readAll(p, n);
  // The sign is tested before the cast, which would turn a negative result into a huge count. A
  // read of 100 bytes where 8192 were asked for fails as well.
  if (got < 0 || static_cast<size_t>(got) != n) return fail(ctx, 1418, fn, "파일 사이즈 만큼 데이터를 읽는데 실패하였습니다.");
  return 0;
}

int apiCreateOutput(TAVO_CTX* ctx, const char* fn, const char* path, ReplacingFile& out) {
  if (out.open(path, nullptr, false) != 0) return failf(ctx, 1419, fn, "\"%s\"파일을 생성하는데 실패하였습니다.", path);
  return 0;
}

namespace {
// Shared by write and commit: the new version is dropped before the error is stored, so the caller
// must stop writing to out.
int writeFailed(TAVO_CTX* ctx, const char* fn, const char* path, ReplacingFile& out) {
  out.abandon();
  return failf(ctx, 1403, fn, "\"%s\" 위치에 파일을 저장하는데 실패하였습니다.", path);
}
}  // namespace

int apiWriteOutput(TAVO_CTX* ctx, const char* fn, const char* path, ReplacingFile& out, const void* p, size_t n) {
  return out.write(p, n) ? 0 : writeFailed(ctx, fn, path, out);
}

int apiCommitOutput(TAVO_CTX* ctx, const char* fn, const char* path, ReplacingFile& out) {
  return out.commit() == 0 ? 0 : writeFailed(ctx, fn, path, out);
}

int apiDigestOpenFile(TAVO_CTX* ctx, const char* fn, zd::File& f, uint64_t n, int hash, BinStr& digest) {
  const char* const kDigestFailed = "메시지 다이제스트를 생성하는데 실패하였습니다.";
  QKHash hasher;
  if (hasher.DigestData_Init(hash) != 0) return failLib(ctx, 1811, fn, kDigestFailed, hasher.getErrorMsg().c_str());
  zd::WipedBuffer buf(kChunkSize + 1);
  int rc = apiChunkBuffer(ctx, fn, buf);
  if (rc != 0) return rc;
  BinStr chunk;
  // For n = 20000 the passes take 8192, 8192 and 3616 bytes. With n = 0 the loop is skipped and
  // the result is the digest of empty input.
  for (uint64_t left = n; left > 0;) {
    const size_t want = left < kChunkSize ? static_cast<size_t>(left) : kChunkSize;
    rc = apiReadChunk(ctx, fn, f, buf.data(), want);
    if (rc != 0) return rc;
    if (chunk.setData(buf.data(), static_cast<int>(want)) != 0) {
      return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "ucChunk");
    }
    if (hasher.DigestData_Update(chunk) != 0) {
      return failLib(ctx, 1811, fn, kDigestFailed, hasher.getErrorMsg().c_str());
    }
    left -= want;
  }
  if (hasher.DigestData_Final(digest) != 0) return failLib(ctx, 1811, fn, kDigestFailed, hasher.getErrorMsg().c_str());
  return 0;
}

int apiDigestFile(TAVO_CTX* ctx, const char* fn, const char* path, int hash, BinStr& digest, uint64_t* size) {
  zd::File f;
  uint64_t n = 0;
  int rc = apiOpenInput(ctx, fn, path, f, n);
  if (rc != 0) return rc;
  rc = apiDigestOpenFile(ctx, fn, f, n, hash, digest);
  // Set only on success; after a failure the caller's value is unchanged.
  if (rc == 0 && size) *size = n;
  return rc;
}

int apiHeaderFailed(TAVO_CTX* ctx, const char* fn, const LayoutTexts& texts, HeaderFault f, const char* wrongTag,
                    bool wholeFile) {
  if (f == kWrongTag) return fail(ctx, texts.code, fn, wrongTag);
  if (f == kBadLength) return fail(ctx, texts.code, fn, texts.notDefinite);
  // Reached for kCut. Call this only with a real fault, since kHeaderOk would end here too.
  return fail(ctx, texts.code, fn, wholeFile ? texts.sizes : texts.headerBeyond);
}

int apiHeaderBufferFailed(TAVO_CTX* ctx, const char* fn, const HeaderBuffer& b, const char* bufferName) {
  if (b.fault() == HeaderBuffer::kTooLong) return fail(ctx, 1420, fn, "처리하기에는 파일 사이즈의 크기가 너무 큽니다.");
  return failf(ctx, 1004, fn, "%s에 할당된 메모리가 부족합니다.", bufferName);
}

int64_t apiDecodeDerLength(zd::ByteReader& in, uint64_t* consumed) {
  const size_t before = in.offset();
  zd::ber::Length len;
  switch (zd::ber::readLength(in, len)) {
    case zd::ber::LengthFault::None:
      break;
    case zd::ber::LengthFault::TooManyOctets:
      return -1;
    default:
      return -2;
  }
  // The indefinite form reads without a fault, so it needs a test of its own. On this and the
  // other failures *consumed is left alone.
  if (len.form == zd::ber::LengthForm::Indefinite) return -1;
  if (consumed) *consumed += in.offset() - before;
  return static_cast<int64_t>(len.value);
}

// A result of 0 is unambiguous because a valid length takes at least one octet: 127 takes one, 128
// two and 8192 three.
int apiEncodeDerLength(int64_t length, uint8_t out[5]) {
  if (length < 0 || static_cast<uint64_t>(length) > kMaxDerLength) return 0;
  return ASN1Object::lengthOctets(static_cast<uint32_t>(length), out);
}

namespace zd::api {

bool HeaderBuffer::put(const void* p, size_t n) {
  if (m_fault != kNone) return false;
  // Written as a subtraction because m_n never exceeds m_cap, whereas m_n + n could wrap for a
  // huge n. An append that does not fit copies nothing.
  if (n > m_cap - m_n) {
    m_fault = kFull;
    return false;
  }
  // Skipping an empty append keeps a null p away from memcpy.
  if (n) std::memcpy(m_buf + m_n, p, n);
  m_n += n;
  return true;
}

bool HeaderBuffer::putHeader(uint8_t tag, uint64_t length) {
  uint8_t octets[5];
  const int k = length > kMaxDerLength ? 0 : apiEncodeDerLength(static_cast<int64_t>(length), octets);
  if (k == 0) {
    if (m_fault == kNone) m_fault = kTooLong;
    return false;
  }
  // The tag may be stored and the octets then refused, so the contents are not usable once a fault
  // is set.
  return put(tag) && put(octets, static_cast<size_t>(k));
}

bool HeaderBuffer::putTlv(uint8_t tag, const ByteReader& contents) {
  // Reads through a second reader, so the caller's own position does not move.
  ByteReader c = contents.rest();
  if (!putHeader(tag, c.remaining())) return false;
  for (uint8_t b; c.readByte(b);) {
    if (!put(b)) return false;
  }
  return true;
}

uint64_t derSize(uint64_t n) {
  uint8_t octets[5];
  const int k = n > kMaxDerLength ? 0 : apiEncodeDerLength(static_cast<int64_t>(n), octets);
  // For n = 200 this is 1 + 2 + 200 = 203. Even n = 0 gives 2, so a result of 0 can only mean too
  // large.
  return k == 0 ? 0 : 1 + static_cast<uint64_t>(k) + n;
}

HeaderFault readHeader(ByteReader& in, uint8_t tag, uint64_t& length) {
  uint8_t b = 0;
  // Peeks first, so that after kWrongTag the reader still stands at the identifier.
  if (!in.peek(b)) return kCut;
  if (b != tag) return kWrongTag;
  in.skip(1);
  const int64_t n = apiDecodeDerLength(in, nullptr);
  if (n == -1) return kBadLength;
  if (n < 0) return kCut;
  length = static_cast<uint64_t>(n);
  return kHeaderOk;
}

HeaderFault readTlv(ByteReader& in, uint8_t tag, ByteReader& contents) {
  uint64_t n = 0;
  const HeaderFault f = readHeader(in, tag, n);
  if (f != kHeaderOk) return f;
  // A length of 300 with only 100 bytes left gives kCut, though the header itself was read and
  // passed.
  return in.split(n, contents) ? kHeaderOk : kCut;
}

}  // namespace zd::api
