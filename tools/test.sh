#!/usr/bin/env bash
# Builds the library and runs the whole test suite: the normal build, the
# AddressSanitizer/UBSan build and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh --test
jobs=$(nproc)

echo "== release build and tests"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZD_TESTS=ON >/dev/null
cmake --build build/release -j "$jobs"
(cd build/release && ctest --output-on-failure --no-tests=error -j "$jobs")

echo "== sanitizer build and tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZD_SANITIZE=ON -DZD_TESTS=ON >/dev/null
cmake --build build/asan -j "$jobs"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --no-tests=error -j "$jobs")

if [ -x tools/fuzz.sh ]; then
  echo "== fuzz run"
  tools/fuzz.sh "${ZD_FUZZ_SECONDS:-60}"
fi
