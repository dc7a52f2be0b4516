// Helpers of the file-streamed message tests: scratch folders, content
// files of any size, file comparison, DER walking over whole messages, the
// ContentInfo header openssl wants in front of a bare message file, and
// calls made in a child process that meets a restriction first (a full
// disk, a folder it may not write).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "common/testutil.h"

namespace cmstest {

using zdtest::Bytes;

// An empty folder of its own below the fixture's directory.
std::string freshDir(const std::string& name);
// Content of n bytes that no shift of itself matches.
void writeContent(const std::string& path, uint64_t n);
// A sparse file of n bytes with a few octets at its start and end.
void writeSparse(const std::string& path, uint64_t n);
bool sameFile(const std::string& a, const std::string& b);
// The SHA-256 digests of two files (openssl dgst) are the same.
bool sameDigest(const std::string& a, const std::string& b);
uint64_t sizeOf(const std::string& path);

// The end of the TLV at `at` (*contentsAt: where its contents begin).
size_t tlvEnd(const Bytes& m, size_t at, size_t* contentsAt = nullptr);
// The content of a ContentInfo: the message inside its [0].
Bytes inner(const Bytes& contentInfo);
// The bare message file with the ContentInfo header of type oid (the TLV
// "06 ...") put before it: the path of the new file (path + ".ci").
std::string inContentInfo(const std::string& path, const Bytes& oid);

// One call's outcome, made in this process (restrict null) or in a child
// that calls restrict first.
struct Outcome {
  int rc = -1;
  std::string text;
};
Outcome runCall(void (*restrict)(), const std::function<int(TAVO_CTX*)>& call);
// The outcome is code with a text beginning "[fn] " and utf8 in CP949.
bool failedAs(const Outcome& o, int code, const char* fn, const std::string& utf8);

// Restrictions a fault row's call meets in its child process.
void readOnlyFolder();
void fullDisk();  // no file beyond 16 KiB
void tinyDisk();  // no file beyond 200 bytes

// One fault of a file export: the call given the input file, and what it
// must give.
struct FaultRow {
  const char* name;
  int op;              // the caller's number of the export called
  Bytes input;         // the message or content file; empty: none
  const char* folder;  // the output folder: made unless "missing", read-only when "ro"
  void (*restrict)();  // null: the call runs in this process
  int code;
  const char* text;    // the start of the stored text after "[export] "
};
// The faults of the file system every pair of file exports meets: a
// missing input, a missing or read-only output folder and a full disk, for
// the reading export readOp given message and the making export makeOp
// given content.
std::vector<FaultRow> fileSystemFaults(int readOp, const Bytes& message, int makeOp, const Bytes& content);

// The export op calls (and its name), given its input and output paths.
using FileCall = std::function<int(TAVO_CTX* ctx, int op, const std::string& in, const std::string& out)>;
struct FileExports {
  FileCall call;
  std::vector<const char*> names;  // by op
  std::function<std::string(int op)> goodInput;
  std::function<std::vector<std::string>(int op)> outputs;  // what a good call leaves in its folder
};
// Runs each row in a folder of its own below dir and checks its code and
// text, that its output folder stays empty, that its input is as it was,
// and that the same call succeeds once the fault is gone.
void checkFaults(const std::string& dir, const std::vector<FaultRow>& rows, const FileExports& exports);

}  // namespace cmstest
