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
(cd build/release && ctest --output-on-failure --no-tests=error -j "$jobs") | tee build/release-ctest.log

echo "== sanitizer build and tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZD_SANITIZE=ON -DZD_TESTS=ON >/dev/null
cmake --build build/asan -j "$jobs"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --no-tests=error -j "$jobs") | tee build/asan-ctest.log

if [ -x tools/fuzz.sh ]; then
  echo "== fuzz run"
  tools/fuzz.sh "${ZD_FUZZ_SECONDS:-60}"
fi

# One closing line over both test runs (pipefail has already stopped the
# script on any failure above).
total=0
for log in build/release-ctest.log build/asan-ctest.log; do
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  total=$(( total + ${n:-0} ))
done
echo "all suites: $total passed, 0 failed"
