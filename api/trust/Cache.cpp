/*
 * Maps a name to a file below the cache directory and moves that file's bytes whole; path does the
 * escaping, so callers pass names raw.
 */
#include "api/trust/Cache.h"

#include <cstdio>
#include <cstring>

#include "base/FileUtil.h"

namespace zd::cache {

BinStr escapeName(const BinStr& name) {
  static const char kKept[] = " .,=+-_@()";
  BinStr out;
  for (int i = 0; i < name.getLength(); ++i) {
    const unsigned char c = name.data()[i];
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // strchr also finds the terminating NUL, so a zero byte must be excluded first to be escaped
    // as %00.
    const bool kept = alnum || (c != 0 && std::strchr(kKept, c) != nullptr);
    if (kept && !(i == 0 && c == '.')) {
      out += static_cast<char>(c);
    } else {
      char esc[4];
      std::snprintf(esc, sizeof esc, "%%%02X", c);
      out += esc;
    }
  }
  return out;
}

BinStr path(TAVO_CTX* ctx, const char* kind, const BinStr& name, const char* suffix) {
  BinStr p(ctx->pszWorkDir ? ctx->pszWorkDir : "");
  p += "/cache/";
  p += kind;
  p += "/";
  p += escapeName(name);
  p += suffix;
  return p;
}

// An empty file counts as a miss, so the caller fetches again.
bool read(const BinStr& path, BinStr& data) { return readWholeFile(path.c_str(), data) == 0 && data.getLength() > 0; }

bool write(const BinStr& path, const BinStr& data) { return writeWholeFile(path.c_str(), data) == 0; }

}  // namespace zd::cache
