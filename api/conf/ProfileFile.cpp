#include "api/conf/ProfileFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/ApiContext.h"
#include "base/BinStr.h"
#include "base/FileUtil.h"

namespace {

constexpr char kTempName[] = "temp__.$$$";
constexpr size_t kLineMax = 4096;  // a line, its end included

// The first token of text split at any of delims (empty when none).
std::string firstToken(const std::string& text, const char* delims) {
  size_t b = text.find_first_not_of(delims);
  if (b == std::string::npos) return std::string();
  size_t e = text.find_first_of(delims, b);
  return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

void rtrim(std::string& s, const char* set) {
  size_t e = s.find_last_not_of(set);
  s.erase(e == std::string::npos ? 0 : e + 1);
}

// The section a line names, as the readers and the writer both take it:
// its first token between blanks and brackets, the line end no part of
// it (so a last line reads the same before and after the writer adds its
// line end).
std::string sectionName(const std::string& line) {
  std::string name = firstToken(line, " []");
  rtrim(name, "\r\n");
  return name;
}

// A value after "=": leading blanks and tabs skipped, up to the line end,
// trailing blanks and tabs (and CR) cut.
std::string valueOf(const std::string& rest, const char* trailing) {
  size_t b = 0;
  while (b < rest.size() && isBlank(rest[b])) ++b;
  size_t e = rest.find_first_of("\r\n", b);
  std::string v = rest.substr(b, e == std::string::npos ? std::string::npos : e - b);
  rtrim(v, trailing);
  return v;
}

// Lines of a text, each with its "\n" (the last one may have none).
template <typename F>
void forEachLine(const BinStr& text, F f) {
  const char* p = text.c_str();
  const size_t n = static_cast<size_t>(text.getLength());
  size_t i = 0;
  while (i < n) {
    const void* nl = std::memchr(p + i, '\n', n - i);
    size_t e = nl ? static_cast<size_t>(static_cast<const char*>(nl) - p) + 1 : n;
    if (!f(std::string(p + i, e - i))) return;
    i = e;
  }
}

int leadingInt(const char* text, int def) {
  int v;
  return std::sscanf(text, "%d", &v) == 1 ? v : def;
}

}  // namespace

ProfileFile::ProfileFile() {
  path[0] = 0;
  tempPath[0] = 0;
}

ProfileFile::~ProfileFile() = default;

int ProfileFile::setPath(const char* p) {
  if (!p) return 1;
  const size_t n = std::strlen(p);
  if (n >= sizeof path) return 2;
  // The directory part ends at the last "/" unless that is the first
  // character.
  const char* slash = std::strrchr(p, '/');
  size_t dirLen = (slash && slash != p) ? static_cast<size_t>(slash - p) + 1 : 0;
  if (dirLen + sizeof kTempName - 1 > sizeof tempPath) return 3;
  std::memcpy(path, p, n + 1);
  std::memcpy(tempPath, p, dirLen);
  std::memcpy(tempPath + dirLen, kTempName, sizeof kTempName);
  // A directory of that name is no settings file: reading it would find
  // no value and answer as if the file held none.
  return zd::regularFileMode(path) >= 0 ? 0 : 1;
}

int ProfileFile::readLine(const char* section, const char* key, char* out, int outSize) {
  BinStr text;
  if (!section || !key || readWholeFile(path, text) != 0) return 1;
  int status = 3;
  bool inSection = false;
  forEachLine(text, [&](std::string line) {
    if (line.size() > kLineMax - 1) line.resize(kLineMax - 1);
    if (!inSection) {
      if (firstToken(line, " []").empty()) {
        status = 2;
        return false;
      }
      if (sectionName(line) == section) {
        inSection = true;
        status = 6;
      }
      return true;
    }
    if (line[0] == '#') return true;
    if (line[0] == '[') return false;  // the section ended without the key
    size_t eq = line.find('=');
    std::string name = line.substr(0, eq);
    if (name != key) {
      rtrim(name, " \t\r\n");
      if (name != key) return true;
    }
    std::string v = eq == std::string::npos ? std::string() : valueOf(line.substr(eq + 1), " \t");
    if (v.empty()) {
      status = 4;
    } else if (outSize < 1 || v.size() >= static_cast<size_t>(outSize)) {
      status = 5;
    } else {
      std::memcpy(out, v.c_str(), v.size() + 1);
      status = 0;
    }
    return false;
  });
  return status;
}

int ProfileFile::readWhole(const char* section, const char* key, char* out, int outSize) {
  BinStr file;
  if (!section || !key || readWholeFile(path, file) != 0 || file.getLength() == 0) return 1;
  const std::string text(file.c_str(), static_cast<size_t>(file.getLength()));
  const std::string header = std::string("[") + section + "]";
  size_t at = 0;
  for (;;) {
    at = text.find(header, at);
    if (at == std::string::npos) return 2;
    if (at == 0 || text[at - 1] == '\n') break;
    ++at;
  }
  size_t begin = at + header.size();
  // The first "[" after the header ends the section only when it opens a
  // line; one inside a line leaves the section running to the end.
  size_t end = text.size();
  size_t br = text.find('[', begin);
  if (br != std::string::npos && text[br - 1] == '\n') end = br;
  const std::string sec = text.substr(begin, end - begin);
  size_t k = 0;
  const size_t klen = std::strlen(key);
  for (;;) {
    k = sec.find(key, k);
    if (k == std::string::npos || klen == 0) return 3;
    bool lineStart = k > 0 && sec[k - 1] == '\n';
    char after = k + klen < sec.size() ? sec[k + klen] : 0;
    if (lineStart && (after == ' ' || after == '=')) break;
    ++k;
  }
  size_t nl = sec.find('\n', k);
  const std::string line = sec.substr(k, nl == std::string::npos ? std::string::npos : nl - k);
  size_t eq = line.find('=');
  if (eq == std::string::npos) return 4;
  std::string v = line.substr(eq + 1);
  size_t b = 0;
  while (b < v.size() && isBlank(v[b])) ++b;
  v.erase(0, b);
  rtrim(v, " \t\r");
  if (v.empty()) return 7;
  if (outSize < 1 || v.size() >= static_cast<size_t>(outSize)) return 6;
  std::memcpy(out, v.c_str(), v.size() + 1);
  return 0;
}

int ProfileFile::typedInt(Reader read, const char* section, const char* key, int def, int bufSize) {
  char buf[256];
  return (this->*read)(section, key, buf, bufSize) == 0 ? leadingInt(buf, def) : def;
}

int ProfileFile::typedString(Reader read, const char* section, const char* key, char* out, int outSize,
                             const char* def) {
  char buf[kLineMax];
  if ((this->*read)(section, key, buf, sizeof buf) != 0) {
    zd::api::copyCut(out, outSize, def, def ? static_cast<int>(std::strlen(def)) : 0);
    return 0;
  }
  zd::api::copyCut(out, outSize, buf, static_cast<int>(std::strlen(buf)));
  return out && outSize > 0 ? static_cast<int>(std::strlen(out)) : 0;
}

int ProfileFile::getInt(const char* section, const char* key, int def) {
  return typedInt(&ProfileFile::readLine, section, key, def, 255);
}

int ProfileFile::getString(const char* section, const char* key, char* out, int outSize, const char* def) {
  return typedString(&ProfileFile::readLine, section, key, out, outSize, def);
}

int ProfileFile::getIntWhole(const char* section, const char* key, int def) {
  return typedInt(&ProfileFile::readWhole, section, key, def, 256);
}

int ProfileFile::getStringWhole(const char* section, const char* key, char* out, int outSize, const char* def) {
  return typedString(&ProfileFile::readWhole, section, key, out, outSize, def);
}

int ProfileFile::setInt(const char* section, const char* key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return setString(section, key, text);
}

int ProfileFile::setString(const char* section, const char* key, const char* value) {
  if (!section || !key || !value || !path[0]) return 1;
  const std::string keyLine = std::string(key) + " = " + value + "\n";
  const std::string newSection = std::string("\n[") + section + "]\n";
  BinStr old;
  if (readWholeFile(path, old) != 0) {
    // A file that exists but cannot be read is not replaced by one line.
    if (fileExists(path)) return 1;
    BinStr created((newSection + keyLine).c_str());
    return writeWholeFile(path, created, kTempName) == 0 ? 2 : 1;
  }
  std::string out;
  out.reserve(static_cast<size_t>(old.getLength()) + keyLine.size() + newSection.size());
  enum { kBefore, kIn, kAfter } where = kBefore;
  bool tooLong = false;
  // A line added after a last line without its end must not join it.
  auto endLine = [&out]() {
    if (!out.empty() && out.back() != '\n') out += '\n';
  };
  forEachLine(old, [&](const std::string& line) {
    if (line.size() > kLineMax - 1) {
      tooLong = true;
      return false;
    }
    if (where == kBefore) {
      out += line;
      if (sectionName(line) == section) where = kIn;
      return true;
    }
    if (where == kIn) {
      if (line[0] == '#') {
        out += line;
      } else if (line[0] == '[') {
        out += keyLine;
        out += line;
        where = kAfter;
      } else if (firstToken(line, " =\r\n\t") == key) {
        out += keyLine;
        where = kAfter;
      } else {
        out += line;
      }
      return true;
    }
    out += line;
    return true;
  });
  if (tooLong) return 4;
  if (where == kBefore) {
    endLine();
    out += newSection;
    out += keyLine;
  } else if (where == kIn) {
    endLine();
    out += keyLine;
  }
  BinStr data(out.data(), static_cast<int>(out.size()));
  return writeWholeFile(path, data, kTempName) == 0 ? 0 : 3;
}
