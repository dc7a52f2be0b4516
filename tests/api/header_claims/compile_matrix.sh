#!/usr/bin/env bash
# The public header compiles alone, warning-free and pedantic, under every
# C standard from C89 and every C++ standard from C++98, with gcc and clang
# (a compiler or standard the machine lacks is named and passed over).
#   compile_matrix.sh API_DIR
set -uo pipefail
api=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/h.c" <<'X'
#include "zadadod_ed.h"
/* One prototype taken by address pins its type. */
int (*make_req)(TAVO_CTX*, TAVO_BINSTR*, int, const char*, TAVO_BOOL, TAVO_BINSTR*, TAVO_BINSTR*,
                      TAVO_BINSTR*) = TAVO_TSP_MakeReqMsg;
X
cp "$tmp/h.c" "$tmp/h.cpp"
failed=0
try() {
  local cc=$1 std=$2 src=$3
  if ! command -v "$cc" >/dev/null; then
    echo "skipped: $cc not installed"
    return
  fi
  if ! echo 'int main(void){return 0;}' | "$cc" -std="$std" -x "${src##*.}" - -fsyntax-only 2>/dev/null; then
    [[ $src == *.cpp ]] && lang=c++ || lang=c
    if ! echo 'int main(void){return 0;}' | "$cc" -std="$std" -x "$lang" - -fsyntax-only 2>/dev/null; then
      echo "skipped: $cc has no -std=$std"
      return
    fi
  fi
  if "$cc" -std="$std" -pedantic -Wall -Wextra -Werror -I"$api" -fsyntax-only "$src" 2>"$tmp/err"; then
    echo "ok: $cc -std=$std"
  else
    echo "FAILED: $cc -std=$std"
    cat "$tmp/err"
    failed=1
  fi
}
for cc in gcc clang; do
  for std in c89 c99 c11 c17 c2x; do try "$cc" "$std" "$tmp/h.c"; done
done
for cxx in g++ clang++; do
  for std in c++98 c++11 c++14 c++17 c++20; do try "$cxx" "$std" "$tmp/h.cpp"; done
done
exit $failed
