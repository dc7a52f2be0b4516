#!/usr/bin/env bash
# Installs a build into a scratch prefix and builds a C program against the
# installed header and library through pkg-config, as an application would,
# then runs it.
#   tools/check_install.sh BUILD_DIR PROGRAM.c
set -euo pipefail
build=$1
prog=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# Sanitizer builds need their runtime at link time; an application of the
# normal build needs nothing but what pkg-config gives.
extra=()
syms=$(nm -D "$prefix/lib/libzadadod_ed.so")
if [[ $syms == *__asan_init* ]]; then extra=(-fsanitize=address,undefined); fi
cc -std=c99 -Wall -Wextra -Werror "${extra[@]}" -o "$prefix/example" "$prog" $(pkg-config --cflags --libs zadadod_ed)
out=$(LD_LIBRARY_PATH="$prefix/lib" ASAN_OPTIONS=detect_leaks=0 "$prefix/example")
printf '%s\n' "$out"
# One version: pkg-config's, the soname's major number and the text
# TAVO_API_GetVersion gives (the example prints it) agree.
ver=$(pkg-config --modversion zadadod_ed)
soname=$(objdump -p "$prefix/lib/libzadadod_ed.so" | awk '$1 == "SONAME" {print $2}')
if [[ $soname != "libzadadod_ed.so.${ver%%.*}" ]] || ! grep -qx "version V$ver.0" <<<"$out"; then
  echo "versions differ: pkg-config $ver, soname $soname, library: $(grep '^version' <<<"$out")" >&2
  exit 1
fi
