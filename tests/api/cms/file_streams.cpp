/*
 * Prepares files on disk and runs file-based calls on them, with shell tools doing the copying and
 * comparing so that large messages need not pass through memory. For the fault checks,
 * fileSystemFaults builds the rows, checkFaults lays out folders for each row and hands the call
 * to runCall, and failedAs judges the Outcome that comes back. Restrictions are applied in a
 * forked child, because the test process must stay unrestricted for the rows that follow.
 */
#include "file_streams.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "cms_fixture.h"
#include "tests/api/api_ctx.h"

namespace cmstest {

using zdtest::cat;
using zdtest::shellQuote;
using zdtest::tlvHeader;

std::string freshDir(const std::string& name) {
  const std::string d = fixture().dir + "/files-" + name;
  zdtest::run("rm -rf " + shellQuote(d) + " && mkdir -p " + shellQuote(d));
  return d;
}

// Each octet is bits 13 to 20 of its absolute position times 2654435761, so the 64 KiB chunks
// leave no seam: position 0 gives 0, position 1 gives 187. For n = 70000 the loop writes 65536 and
// then 4464 octets.
void writeContent(const std::string& path, uint64_t n) {
  std::ofstream f(path, std::ios::binary);
  std::vector<char> chunk(1 << 16);
  for (uint64_t done = 0; done < n;) {
    const size_t k = n - done < chunk.size() ? static_cast<size_t>(n - done) : chunk.size();
    for (size_t i = 0; i < k; ++i) chunk[i] = static_cast<char>(((done + i) * 2654435761u) >> 13);
    f.write(chunk.data(), static_cast<std::streamsize>(k));
    done += k;
  }
}

bool sameFile(const std::string& a, const std::string& b) {
  return zdtest::run("cmp -s " + shellQuote(a) + " " + shellQuote(b)) == 0;
}

bool sameDigest(const std::string& a, const std::string& b) {
  std::string sums;
  zdtest::run("openssl dgst -sha256 -r " + shellQuote(a) + " " + shellQuote(b) + " | cut -d' ' -f1", &sums);
  // Two lines of 64 hex digits and a newline make 130 characters. The size is checked first
  // because an unreadable file leaves the output short, and substr(65) could then throw.
  return sums.size() == 2 * 65u && sums.substr(0, 64) == sums.substr(65, 64);
}

// n must be at least 4: the seek to n - 4 puts the end of "tail" exactly at the end of the file.
// Without conv=notrunc the first dd would cut the file to 4 octets.
void writeSparse(const std::string& path, uint64_t n) {
  zdtest::run("truncate -s " + std::to_string(n) + " " + shellQuote(path) + " && printf head | dd of=" +
              shellQuote(path) + " conv=notrunc status=none && printf tail | dd of=" + shellQuote(path) +
              " bs=1 seek=" + std::to_string(n - 4) + " conv=notrunc status=none");
}

uint64_t sizeOf(const std::string& path) {
  std::string out;
  zdtest::run("stat -c %s " + shellQuote(path), &out);
  return std::stoull(out);
}

std::string inContentInfo(const std::string& path, const Bytes& oid) {
  const uint64_t z = sizeOf(path);
  // Lengths are worked out from the inside: with an 11-octet OID and z = 1000, whose [0] header
  // takes 4 octets, the outer length is 15 + 1000 = 1015.
  const Bytes inner = cat({oid, tlvHeader(0xa0, z)});
  const std::string head = path + ".head", out = path + ".ci";
  zdtest::writeFile(head, cat({tlvHeader(0x30, inner.size() + z), inner}));
  zdtest::run("cat " + shellQuote(head) + " " + shellQuote(path) + " > " + shellQuote(out));
  return out;
}

// Expects a one-octet tag and a definite length. From 0x80 up, the low seven bits count the
// big-endian length octets that follow: for 30 82 01 00 at 0, k is 2, n becomes 256, the contents
// begin at 4 and the end is 260.
size_t tlvEnd(const Bytes& m, size_t at, size_t* contentsAt) {
  size_t p = at + 1;
  uint64_t n = m[p++];
  if (n & 0x80) {
    const size_t k = n & 0x7f;
    n = 0;
    for (size_t i = 0; i < k; ++i) n = (n << 8) | m[p++];
  }
  if (contentsAt) *contentsAt = p;
  return p + static_cast<size_t>(n);
}

Bytes inner(const Bytes& contentInfo) {
  size_t body = 0, at = 0;
  tlvEnd(contentInfo, 0, &body);
  // body is where the OID starts, so the nested call gives the OID's end, which is where the [0]
  // header starts.
  tlvEnd(contentInfo, tlvEnd(contentInfo, body), &at);
  return Bytes(contentInfo.begin() + static_cast<long>(at), contentInfo.end());
}

Outcome runCall(void (*restrict)(), const std::function<int(TAVO_CTX*)>& call) {
  if (!restrict) {
    Ctx c;
    const int rc = call(c.p);
    return {rc, c.err()};
  }
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    restrict();
    TAVO_CTX* ctx = nullptr;
    TAVO_API_Init(&ctx, "/tmp/work/");
    const int rc = call(ctx);
    char text[8192] = "";
    TAVO_API_GetErrInfo(ctx, sizeof text, text);
    // The parent splits at the first newline only, so the text may hold newlines itself.
    const std::string out = std::to_string(rc) + "\n" + text;
    (void)!write(fds[1], out.data(), out.size());
    _exit(0);
  }
  // While the parent holds a write end, read would never report the end of the data.
  close(fds[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  const size_t nl = got.find('\n');
  // A child that died before reporting leaves no newline, and the default rc of -1 stands for it.
  if (nl == std::string::npos) return {};
  return {std::stoi(got.substr(0, nl)), got.substr(nl + 1)};
}

bool failedAs(const Outcome& o, int code, const char* fn, const std::string& utf8) {
  const std::string want = "[" + std::string(fn) + "] " + zdtest::cp949(utf8);
  return o.rc == code && o.text.compare(0, want.size(), want) == 0;
}

// A process with CAP_DAC_OVERRIDE, as root usually has, writes into a 0555 folder regardless, so
// the mode alone would not produce the fault.
void readOnlyFolder() { zdtest::dropDacOverride(); }
void fullDisk() { zdtest::limitFileSize(16384); }
void tinyDisk() { zdtest::limitFileSize(200); }

// The full-disk rows get their 1403 only if the output passes 16384 octets, so message and content
// must be large enough for that.
std::vector<FaultRow> fileSystemFaults(int readOp, const Bytes& message, int makeOp, const Bytes& content) {
  // Every text names the path: it starts with its quote.
  return {
      {"no message file", readOp, {}, "out", nullptr, 1402, "\""},
      {"no output folder", readOp, message, "missing", nullptr, 1419, "\""},
      {"read-only output folder", readOp, message, "ro", readOnlyFolder, 1419, "\""},
      {"full disk", readOp, message, "out", fullDisk, 1403, "\""},
      {"no content file", makeOp, {}, "out", nullptr, 1402, "\""},
      {"read-only message folder", makeOp, content, "ro", readOnlyFolder, 1419, "\""},
      {"full disk while making", makeOp, content, "out", fullDisk, 1403, "\""},
  };
}

void checkFaults(const std::string& dir, const std::vector<FaultRow>& rows, const FileExports& exports) {
  for (const FaultRow& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string row = dir + "/" + r.name;
    zdtest::run("mkdir -p " + shellQuote(row + "/in"));
    const std::string input = row + "/in/input";
    if (!r.input.empty()) zdtest::writeFile(input, r.input);
    const std::string kind = r.folder;
    const std::string folder = row + "/" + kind;
    if (kind != "missing") zdtest::run("mkdir -p " + shellQuote(folder));
    if (kind == "ro") zdtest::run("chmod 555 " + shellQuote(folder));
    const std::string target = folder + "/output";
    // The input path is copied into the returned function because the argument may be a temporary;
    // the rest is captured by reference and lives until the row ends.
    auto call = [&](const std::string& in) { return [&, in](TAVO_CTX* ctx) { return exports.call(ctx, r.op, in, target); }; };
    const Outcome o = runCall(r.restrict, call(input));
    EXPECT_TRUE(failedAs(o, r.code, exports.names[static_cast<size_t>(r.op)], r.text)) << o.rc << " " << o.text;
    EXPECT_TRUE(zdtest::dirEntries(folder).empty());
    const std::vector<std::string> inputs = r.input.empty() ? std::vector<std::string>{} : std::vector<std::string>{"input"};
    EXPECT_EQ(zdtest::dirEntries(row + "/in"), inputs);
    if (!r.input.empty()) {
      EXPECT_EQ(zdtest::readFile(input), r.input);
    }

    // The fault removed, the same call succeeds.
    zdtest::run("mkdir -p " + shellQuote(folder) + " && chmod 755 " + shellQuote(folder));
    const Outcome ok = runCall(nullptr, call(exports.goodInput(r.op)));
    EXPECT_EQ(ok.rc, 0) << ok.text;
    EXPECT_EQ(zdtest::dirEntries(folder), exports.outputs(r.op));
  }
}

}  // namespace cmstest
