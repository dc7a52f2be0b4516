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
LD_LIBRARY_PATH="$prefix/lib" ASAN_OPTIONS=detect_leaks=0 "$prefix/example"
