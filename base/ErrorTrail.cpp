/*
 * Formats one failing site into a bounded head and appends the earlier trail after a comma, so
 * nested failures read outermost first. The result is built apart and assigned to text last.
 */
#include "base/ErrorTrail.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/Format.h"

namespace zd {

namespace {

const char* baseName(const char* path) {
  if (path == nullptr) return "";
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

const char* orEmpty(const char* s) { return s ? s : ""; }

}  // namespace

void writeErrorReport(BinStr& text, const char* srcPath, int line, const char* cls, const char* method,
                      const char* var, int code, const char* inner) {
  // Copy first: inner is often text's own contents.
  BinStr innerCopy(orEmpty(inner));
  char head[BinStr::kFormatMax];
  int n = std::snprintf(head, sizeof head, "[%s:%d]%s::%s-%s(%d)", baseName(srcPath), line, orEmpty(cls),
                        orEmpty(method), orEmpty(var), code);
  // snprintf returns the length the whole head would have had, or a negative value on failure, so
  // n is brought back to what the buffer holds.
  if (n < 0) n = 0;
  if (n > BinStr::kFormatMax - 1) n = BinStr::kFormatMax - 1;
  BinStr out(head, n);
  int room = BinStr::kFormatMax - 1 - n;
  if (!innerCopy.isEmpty() && room > 0) {
    out += ',';
    --room;
    int take = innerCopy.getLength() < room ? innerCopy.getLength() : room;
    if (take > 0) out += BinStr(innerCopy.c_str(), take);
  }
  text = out;
}


}  // namespace zd
