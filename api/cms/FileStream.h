// What the file-streamed messages share: content read and written in
// chunks of 8192 bytes, files opened and created with the codes and texts
// of the file exports, DER lengths of 64-bit sizes, and the bounded buffers
// in which message headers are rebuilt.
//
// Sizes and offsets are 64-bit throughout: a content of 2 GiB and more is
// streamed like any other as long as every length of the message fits the
// four length octets DER allows here (up to 2^32 - 1).  Outputs are written
// beside their target and put in place only on success (ReplacingFile).
#pragma once
#include <cstddef>
#include <cstdint>

#include "api/ApiContext.h"
#include "base/ByteReader.h"
#include "base/FileUtil.h"
#include "base/WipedBuffer.h"
#include "platform/file.h"

namespace zd::api {

// The chunk every streamed file moves in, and the buffer that holds one
// (8192 bytes of data and a zero byte).
constexpr size_t kChunkSize = 8192;
// The largest length four length octets hold.
constexpr uint64_t kMaxDerLength = 0xFFFFFFFFu;

}  // namespace zd::api

// Checks a buffer of one chunk (WipedBuffer(kChunkSize + 1), wiped when it
// goes: decrypted content passes through it): 0, or 1003 stored when it
// could not be had.
int apiChunkBuffer(TAVO_CTX* ctx, const char* funcName, zd::WipedBuffer& buf);

// Opens path for reading and gives its size: 0, 1402 (cannot be opened) or
// 1416 (size unknown).
int apiOpenInput(TAVO_CTX* ctx, const char* funcName, const char* path, zd::File& f, uint64_t& size);
// Reads exactly n bytes (a short read is 1418).
int apiReadChunk(TAVO_CTX* ctx, const char* funcName, zd::File& f, uint8_t* p, size_t n);
// Starts the new version of path (1419 naming path when it cannot be
// created), appends to it (1403 naming path when a write fails: a full
// disk, the size limit), and puts it in place (1403 as well).  An output
// not committed is removed when its object goes.
int apiCreateOutput(TAVO_CTX* ctx, const char* funcName, const char* path, ReplacingFile& out);
int apiWriteOutput(TAVO_CTX* ctx, const char* funcName, const char* path, ReplacingFile& out, const void* p,
                   size_t n);
int apiCommitOutput(TAVO_CTX* ctx, const char* funcName, const char* path, ReplacingFile& out);

// Digest (QKAlgID hash) of the n bytes of an open file read in chunks from
// its current position.  0, 1003, 1418 or 1811 (the provider's trail with
// it).
int apiDigestOpenFile(TAVO_CTX* ctx, const char* funcName, zd::File& f, uint64_t n, int hash, BinStr& digest);

// Digest of a whole file: 0, 1402, 1416, or a code of apiDigestOpenFile.
// *size (may be null) receives the number of bytes digested.
int apiDigestFile(TAVO_CTX* ctx, const char* funcName, const char* path, int hash, BinStr& digest,
                  uint64_t* size = nullptr);

// Reads the length octets at the reader, which moves past them: the length;
// -1 for the indefinite form or more than four octets; -2 when the octets
// run past the bytes read.  *consumed (may be null) grows by the octets
// read.
int64_t apiDecodeDerLength(zd::ByteReader& in, uint64_t* consumed);
// Writes the minimal DER length octets of length (at most 5): their number,
// or 0 when the length is negative or needs more than four octets.
int apiEncodeDerLength(int64_t length, uint8_t out[5]);

namespace zd::api {

// A message header rebuilt in a buffer of fixed capacity: every append that
// would pass it fails (the caller's 1004), as does a length that cannot be
// written (the caller's 1420).  The first fault stays: every later append
// fails too, so a caller may test once after a run of appends.
class HeaderBuffer {
 public:
  enum Fault { kNone = 0, kFull = 1, kTooLong = 2 };
  explicit HeaderBuffer(size_t capacity) : m_cap(capacity < sizeof m_buf ? capacity : sizeof m_buf) {}

  bool put(const void* p, size_t n);
  bool put(uint8_t b) { return put(&b, 1); }
  // An identifier octet and the DER length octets of length.
  bool putHeader(uint8_t tag, uint64_t length);
  // A whole TLV from a reader: the identifier, length octets re-encoded in
  // DER, the contents copied.
  bool putTlv(uint8_t tag, const ByteReader& contents);

  const uint8_t* data() const { return m_buf; }
  size_t size() const { return m_n; }
  Fault fault() const { return m_fault; }

 private:
  uint8_t m_buf[2048];
  size_t m_cap;
  size_t m_n = 0;
  Fault m_fault = kNone;
};

// The size of a TLV with a contents of n octets (identifier, DER length
// octets, contents); 0 when n needs more than four length octets.
uint64_t derSize(uint64_t n);

// Reads one header of a streamed message: the identifier must be tag, the
// length definite.  kWrongTag (another identifier), kBadLength (indefinite,
// over-long) and kCut (nothing left, or the length octets run past what was
// read).
enum HeaderFault { kHeaderOk = 0, kWrongTag = 1, kBadLength = 2, kCut = 3 };
HeaderFault readHeader(ByteReader& in, uint8_t tag, uint64_t& length);
// A header and its contents, which must lie within what was read.
HeaderFault readTlv(ByteReader& in, uint8_t tag, ByteReader& contents);

// The code and texts a streamed message's reader gives for its layout.
struct LayoutTexts {
  int code;                  // 1500 SignedData, 1502 EnvelopedData
  const char* notDefinite;   // an indefinite or over-long length
  const char* sizes;         // lengths that disagree with the file
  const char* headerBeyond;  // a header longer than the first chunk
};

}  // namespace zd::api

// A header that did not read: the element's own text wrongTag for another
// identifier; a cut header is a file that ends too soon when the whole file
// was read, else a header beyond the first chunk.  Returns the code stored.
int apiHeaderFailed(TAVO_CTX* ctx, const char* funcName, const zd::api::LayoutTexts& texts, zd::api::HeaderFault f,
                    const char* wrongTag, bool wholeFile);
// A header buffer's fault: 1420 for a length that cannot be written, 1004
// naming bufferName for a full buffer.
int apiHeaderBufferFailed(TAVO_CTX* ctx, const char* funcName, const zd::api::HeaderBuffer& b,
                          const char* bufferName);
