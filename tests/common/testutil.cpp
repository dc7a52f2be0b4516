/*
 * Builds and walks DER, converts hex and CP949, wraps files, shell commands and process settings,
 * and parses JSON. run() is the base of openssl(), dirEntries() and the removal of the scratch
 * directory, with shellQuote() for the paths in their commands. Bad input is answered in different
 * ways: hex(), readFile(), writeFile() and the JSON parser throw, openssl() and cp949() fail the
 * current gtest, and derWalk(), listFiles() and readNameValues() return what they have.
 */
#include "testutil.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <iconv.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zdtest {

static int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

namespace {

// Lists the TLVs between at and end, a parent before its children. Malformed input ends the level
// it occurs in without an error: the entries found so far stay, and the caller's loop goes on
// after the parent's own length.
void walkInto(const Bytes& der, size_t at, size_t end, int depth, std::vector<DerTlv>& out) {
  while (at + 2 <= end) {
    const uint8_t id = der[at];
    size_t len = der[at + 1], header = 2;
    if (len & 0x80) {
      const size_t n = len & 0x7f;
      // n == 0 is the indefinite form. The limit of four length octets keeps len within 32 bits,
      // and the last test keeps the loop below from reading past end.
      if (n == 0 || n > 4 || at + 2 + n > end) return;  // DER only
      len = 0;
      for (size_t i = 0; i < n; ++i) len = (len << 8) | der[at + 2 + i];
      header += n;
    }
    if (at + header + len > end) return;
    out.push_back({at, header, len, id, depth});
    if (id & 0x20) walkInto(der, at + header, at + header + len, depth + 1, out);
    at += header + len;
  }
}

}  // namespace

// The low seven bits of a long-form length octet count the octets after it: 30 82 01 00 has a
// header of 2 + 2 = 4. The caller has to make sure that at + 1 lies inside der.
size_t derHeader(const Bytes& der, size_t at) { return (der[at + 1] & 0x80) ? 2 + (der[at + 1] & 0x7f) : 2; }

// For 30 82 01 00 at offset 0 the length is 0x0100 = 256 and the result 4 + 256 = 260, where a
// sibling would start.
size_t derNext(const Bytes& der, size_t at) {
  const size_t header = derHeader(der, at);
  size_t len = der[at + 1];
  if (len & 0x80) {
    len = 0;
    for (size_t i = 2; i < header; ++i) len = (len << 8) | der[at + i];
  }
  return at + header + len;
}

std::vector<DerTlv> derWalk(const Bytes& der) {
  std::vector<DerTlv> out;
  walkInto(der, 0, der.size(), 0, out);
  return out;
}

Bytes tlvHeader(uint8_t tag, uint64_t n) {
  Bytes h{tag};
  if (n < 0x80) {
    h.push_back(static_cast<uint8_t>(n));
    return h;
  }
  Bytes len;
  // Octets go in at the front, so the length comes out big-endian without leading zeros, as DER
  // wants it: n = 256 gives 01 00 and, behind the tag, 82 01 00.
  for (uint64_t v = n; v; v >>= 8) len.insert(len.begin(), static_cast<uint8_t>(v));
  h.push_back(static_cast<uint8_t>(0x80 | len.size()));
  h.insert(h.end(), len.begin(), len.end());
  return h;
}

Bytes tlv(uint8_t tag, const Bytes& content) {
  Bytes out = tlvHeader(tag, content.size());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes hex(const std::string& text) {
  Bytes out;
  // The high digit waiting for its partner, or -1 when there is none. Separators leave it alone,
  // so "0 a" reads as one octet, 0x0a.
  int hi = -1;
  for (char c : text) {
    int v = hexDigit(c);
    if (v < 0) {
      if (c == ' ' || c == ':' || c == '\n' || c == '\r' || c == '\t') continue;
      throw std::invalid_argument("bad hex text: " + text);
    }
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(static_cast<uint8_t>(hi * 16 + v));
      hi = -1;
    }
  }
  if (hi >= 0) throw std::invalid_argument("odd hex text: " + text);
  return out;
}

std::string toHex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

Bytes readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::map<std::string, std::string> readNameValues(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, std::string> v;
  std::string line;
  while (std::getline(in, line)) {
    // The first " = " splits the line, so later ones belong to the value: "a = b = c" gives a the
    // value "b = c". A repeated name keeps its last value, and a file that cannot be opened gives
    // an empty map.
    const size_t eq = line.find(" = ");
    if (!line.empty() && line[0] != '#' && eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 3);
  }
  return v;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> listFiles(const std::string& dir, const std::string& suffix, bool recursive) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (recursive) {
        auto sub = listFiles(path, suffix, true);
        out.insert(out.end(), sub.begin(), sub.end());
      }
    } else if (name.size() >= suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      out.push_back(path);
    }
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

std::string vectorsDir() { return ZD_VECTORS_DIR; }
std::string cryptoVectorsDir() { return ZD_CRYPTO_VECTORS_DIR; }

namespace {
struct Scratch {
  std::string path;
  Scratch() {
    char tmpl[] = "/tmp/zdtest.XXXXXX";
    // mkdtemp writes the name it chose over the Xs, so the template must be a writable array; p
    // points into it and path takes a copy.
    char* p = mkdtemp(tmpl);
    if (!p) throw std::runtime_error("mkdtemp failed");
    path = p;
  }
  ~Scratch() {
    if (!path.empty() && std::getenv("ZD_KEEP_SCRATCH") == nullptr)
      run("rm -rf " + shellQuote(path));
  }
};
}  // namespace

std::string scratchDir() {
  // Made on the first call and destroyed at normal program exit, which removes the folder unless
  // ZD_KEEP_SCRATCH is set.
  static Scratch s;
  return s.path;
}

std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    // A single quote cannot be escaped inside single quotes, so it closes them, adds \' and opens
    // them again: it's becomes 'it'\''s'.
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

// popen captures standard output alone; callers that want the errors too append 2>&1. A result of
// -1 stands for a failed popen and for a shell that did not exit normally.
int run(const std::string& cmd, std::string* out) {
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int st = pclose(p);
  if (out) *out = text;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string openssl(const std::string& args) {
  std::string out;
  int rc = run("openssl " + args + " 2>&1", &out);
  EXPECT_EQ(rc, 0) << "openssl " << args << "\n" << out;
  return out;
}

std::string cp949(const std::string& utf8) {
  iconv_t cd = iconv_open("CP949", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  // CP949 needs at most two bytes for a character, so twice the UTF-8 length is enough; the extra
  // byte keeps the buffer from being empty.
  std::string in = utf8, out(utf8.size() * 2 + 1, '\0');
  char* ip = in.data();
  char* op = out.data();
  size_t il = in.size(), ol = out.size();
  size_t rc = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  EXPECT_NE(rc, static_cast<size_t>(-1)) << "iconv refused " << utf8;
  // ol is the space left over. A three-byte Hangul syllable gets a buffer of 7, leaves 5 and so
  // yields 2 bytes.
  out.resize(out.size() - ol);
  return out;
}

// ---- JSON -----------------------------------------------------------------

namespace {
// Recursive descent over t with i as the shared read position: value() and str() start at i and
// leave it behind what they consumed. t is a reference, so the text must outlive the parser.
struct JsonParser {
  const std::string& t;
  size_t i = 0;
  explicit JsonParser(const std::string& text) : t(text) {}
  void ws() {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\n' || t[i] == '\r' || t[i] == '\t')) ++i;
  }
  [[noreturn]] void fail() { throw std::runtime_error("bad JSON at offset " + std::to_string(i)); }
  void expect(char c) {
    ws();
    if (i >= t.size() || t[i] != c) fail();
    ++i;
  }
  std::string str() {
    expect('"');
    std::string s;
    while (i < t.size() && t[i] != '"') {
      char c = t[i++];
      if (c != '\\') {
        s += c;
        continue;
      }
      if (i >= t.size()) fail();
      char e = t[i++];
      switch (e) {
        case 'n': s += '\n'; break;
        case 't': s += '\t'; break;
        case 'r': s += '\r'; break;
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'u': {
          if (i + 4 > t.size()) fail();
          unsigned cp = std::stoul(t.substr(i, 4), nullptr, 16);
          i += 4;
          if (cp >= 0xD800 && cp < 0xDC00 && i + 6 <= t.size() && t[i] == '\\' && t[i + 1] == 'u') {
            unsigned lo = std::stoul(t.substr(i + 2, 4), nullptr, 16);
            i += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          if (cp < 0x80) s += static_cast<char>(cp);
          else if (cp < 0x800) { s += static_cast<char>(0xC0 | (cp >> 6)); s += static_cast<char>(0x80 | (cp & 63)); }
          else if (cp < 0x10000) { s += static_cast<char>(0xE0 | (cp >> 12)); s += static_cast<char>(0x80 | ((cp >> 6) & 63)); s += static_cast<char>(0x80 | (cp & 63)); }
          else { s += static_cast<char>(0xF0 | (cp >> 18)); s += static_cast<char>(0x80 | ((cp >> 12) & 63)); s += static_cast<char>(0x80 | ((cp >> 6) & 63)); s += static_cast<char>(0x80 | (cp & 63)); }
          break;
        }
        default: s += e;
      }
    }
    if (i >= t.size()) fail();
    ++i;
    return s;
  }
  Json value() {
    ws();
    if (i >= t.size()) fail();
    Json v;
    char c = t[i];
    if (c == '{') {
      v.kind = Json::Object;
      ++i;
      ws();
      if (i < t.size() && t[i] == '}') { ++i; return v; }
      for (;;) {
        std::string k = str();
        expect(':');
        // Members keep the order of the text, duplicates included; a lookup returns the first
        // match.
        v.obj.emplace_back(k, value());
        ws();
        if (i < t.size() && t[i] == ',') { ++i; continue; }
        expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.kind = Json::Array;
      ++i;
      ws();
      if (i < t.size() && t[i] == ']') { ++i; return v; }
      for (;;) {
        v.arr.push_back(value());
        ws();
        if (i < t.size() && t[i] == ',') { ++i; continue; }
        expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = Json::String;
      v.str = str();
      return v;
    }
    if (t.compare(i, 4, "true") == 0) { i += 4; v.kind = Json::Bool; v.b = true; return v; }
    if (t.compare(i, 5, "false") == 0) { i += 5; v.kind = Json::Bool; return v; }
    if (t.compare(i, 4, "null") == 0) { i += 4; return v; }
    size_t start = i;
    while (i < t.size() && (isdigit(static_cast<unsigned char>(t[i])) || t[i] == '-' || t[i] == '+' || t[i] == '.' || t[i] == 'e' || t[i] == 'E')) ++i;
    if (start == i) fail();
    v.kind = Json::Number;
    v.num = std::stod(t.substr(start, i - start));
    return v;
  }
};
// Returned by reference for a missing key, so a chain such as j["a"]["b"] stays valid and ends in
// Null.
const Json kNull;
}  // namespace

const Json& Json::operator[](const std::string& key) const {
  for (auto& kv : obj)
    if (kv.first == key) return kv.second;
  return kNull;
}

bool Json::has(const std::string& key) const {
  for (auto& kv : obj)
    if (kv.first == key) return true;
  return false;
}

Json Json::parse(const std::string& text) {
  JsonParser p(text);
  return p.value();
}

Json Json::parseFile(const std::string& path) {
  Bytes b = readFile(path);
  return parse(std::string(b.begin(), b.end()));
}

std::vector<std::string> dirEntries(const std::string& d) {
  std::string out;
  run("ls -A " + shellQuote(d) + " 2>/dev/null", &out);
  std::vector<std::string> names;
  size_t b = 0;
  for (size_t e; (e = out.find('\n', b)) != std::string::npos; b = e + 1) names.push_back(out.substr(b, e - b));
  return names;
}

void limitFileSize(unsigned long bytes) {
  // By default SIGXFSZ kills the process, so it has to be ignored before the limit takes hold.
  signal(SIGXFSZ, SIG_IGN);
  // The soft and the hard limit both fall, and an unprivileged process cannot raise a hard limit
  // again.
  struct rlimit rl = {bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &rl);
}

void dropDacOverride() {
  __user_cap_header_struct head = {_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 of the interface spreads the capability bits over two records; CAP_DAC_OVERRIDE lies
  // in the first.
  __user_cap_data_struct caps[2] = {};
  if (syscall(SYS_capget, &head, caps) != 0) return;
  caps[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
  syscall(SYS_capset, &head, caps);
}

ScopedZone::ScopedZone(const std::string& zone) {
  const char* former = getenv("TZ");
  m_had = former != nullptr;
  // Copied, because setenv may invalidate the pointer that getenv returned.
  if (former) m_former = former;
  setenv("TZ", zone.c_str(), 1);
  tzset();
}

ScopedZone::~ScopedZone() {
  if (m_had)
    setenv("TZ", m_former.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace zdtest
