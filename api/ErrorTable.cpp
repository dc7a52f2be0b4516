#include "api/ErrorTable.h"

#include <algorithm>
#include <iterator>

namespace {

struct Row {
  int code;
  const char* text;
};

// Sorted by code, as the table file lists them; the first row (code 0) is
// the text of every code without a row of its own.
constexpr Row kRows[] = {
#include "api/ErrorTexts.inc"
};


constexpr bool sorted() {
  for (size_t i = 1; i < std::size(kRows); ++i) {
    if (kRows[i - 1].code >= kRows[i].code) return false;
  }
  return true;
}
static_assert(kRows[0].code == 0 && sorted(), "the error table must be sorted by code");

}  // namespace

const char* GetErrMsgOfCode(int code) {
  const Row* end = std::end(kRows);
  const Row* r = std::lower_bound(std::begin(kRows), end, code, [](const Row& a, int c) { return a.code < c; });
  return (r != end && r->code == code) ? r->text : kRows[0].text;
}
