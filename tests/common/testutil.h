// Helpers shared by every test program: hex, files, the openssl command line,
// scratch directories and a small JSON reader for the Wycheproof files.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zdtest {

using Bytes = std::vector<uint8_t>;

// "0a 1B:ff" -> {0x0a,0x1b,0xff}; blanks, colons and newlines are ignored.
Bytes hex(const std::string& text);
std::string toHex(const uint8_t* p, size_t n);
inline std::string toHex(const Bytes& b) { return toHex(b.data(), b.size()); }
inline Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// DER by hand: one TLV (definite length, short or long form), the header
// alone of a TLV with n contents octets, and the concatenation of parts.
Bytes tlv(uint8_t tag, const Bytes& content);
Bytes tlvHeader(uint8_t tag, uint64_t n);
// The TLVs of DER, depth first, going into constructed values only (the
// contents of an OCTET STRING are no part of the structure): where each
// starts, its identifier, the extent of its header and contents, its depth.
struct DerTlv {
  size_t at, header, length;
  uint8_t id;
  int depth;
};
std::vector<DerTlv> derWalk(const Bytes& der);
// The TLV of DER at `at`: the size of its header, and the offset after it.
size_t derHeader(const Bytes& der, size_t at);
size_t derNext(const Bytes& der, size_t at);
Bytes cat(std::initializer_list<Bytes> parts);

Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& data);
bool fileExists(const std::string& path);
// The "name = value" lines of a vector file (# starts a comment line).
std::map<std::string, std::string> readNameValues(const std::string& path);
// The names in a directory (hidden ones included), sorted: a test sees that
// no temporary file was left behind.
std::vector<std::string> dirEntries(const std::string& dir);
std::vector<std::string> listFiles(const std::string& dir, const std::string& suffix, bool recursive = true);

// Paths of the test material.
std::string vectorsDir();         // tests/vectors of this tree
std::string cryptoVectorsDir();   // python3-cryptography-vectors

// A directory of its own for one test program, removed at exit.
std::string scratchDir();

// Runs a shell command; returns its exit status and (optionally) its output.
int run(const std::string& cmd, std::string* out = nullptr);
// Runs `openssl ARGS` and fails the current test when it does not exit 0.
std::string openssl(const std::string& args);
std::string shellQuote(const std::string& s);

// Restrictions for a child process that must meet a failing write: no file
// may grow beyond `bytes` (a full disk; SIGXFSZ ignored so that the write
// fails instead), and root loses CAP_DAC_OVERRIDE so that mode bits bind it
// as they bind anyone.
void limitFileSize(unsigned long bytes);
void dropDacOverride();

// The process's TZ set to zone (tzset run) for the object's lifetime, the
// former value (or its absence) restored after.  Child processes inherit it.
class ScopedZone {
 public:
  explicit ScopedZone(const std::string& zone);
  ~ScopedZone();
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  bool m_had = false;
  std::string m_former;
};

// A UTF-8 text as CP949, converted by glibc's iconv (the oracle for the
// library's Korean texts); fails the current test when iconv refuses it.
std::string cp949(const std::string& utf8);

// Minimal JSON value, enough for the Wycheproof vector files.
struct Json {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool b = false;
  double num = 0;
  std::string str;
  std::vector<Json> arr;
  std::vector<std::pair<std::string, Json>> obj;

  const Json& operator[](const std::string& key) const;  // Null when absent
  const Json& operator[](size_t i) const { return arr.at(i); }
  bool has(const std::string& key) const;
  size_t size() const { return kind == Array ? arr.size() : obj.size(); }
  std::string s() const { return str; }
  int i() const { return static_cast<int>(num); }
  static Json parse(const std::string& text);
  static Json parseFile(const std::string& path);
};

}  // namespace zdtest
