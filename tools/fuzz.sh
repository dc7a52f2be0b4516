#!/usr/bin/env bash
# Builds the libFuzzer programs of tests/fuzz/ (clang, AddressSanitizer and
# UBSan) into build/fuzz and runs them all within SECONDS of wall time.
#   tools/fuzz.sh [SECONDS]        (default 60)
# A target is a file tests/fuzz/NAME.cpp.  Its corpus lives in
# build/fuzz/corpus/NAME and starts from tests/fuzz/corpus/NAME/* (committed
# seeds, if any) and from what tests/fuzz/NAME.seed.sh DIR writes (if it
# exists).  The targets run side by side, as many at a time as there are
# cores, sharing the budget.  A crash leaves its input in build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
budget=${1:-60}
tools/deps.sh --test

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZD_FUZZ=ON -DZD_TESTS=OFF >/dev/null
cmake --build build/fuzz --target zd_fuzzers

# UBSan reports and carries on unless told to stop; a report must end the
# target's run with a failure, like an AddressSanitizer report does.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"
# Proof that it does: the canary holds one undefined operation.
mkdir -p build/fuzz/canary
printf 'x' >build/fuzz/canary/input
if build/fuzz/tests/fuzz/fuzz_ub_canary -runs=1 build/fuzz/canary/input >build/fuzz/canary/log 2>&1; then
  echo "fuzz: a UBSan report does not fail a run (see build/fuzz/canary/log)"
  exit 1
fi
grep -q "runtime error" build/fuzz/canary/log || {
  echo "fuzz: the UBSan canary failed without a report (see build/fuzz/canary/log)"
  exit 1
}

names=()
for f in tests/fuzz/*.cpp; do
  names+=("$(basename "$f" .cpp)")
done
n=${#names[@]}
if [ "$n" -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
cores=$(nproc)
slots=$(( n < cores ? n : cores ))
# Waves of `slots` targets at a time must fit the budget together.
waves=$(( (n + slots - 1) / slots ))
each=$(( budget / waves ))
[ "$each" -ge 5 ] || each=5

mkdir -p build/fuzz/artifacts build/fuzz/logs
for name in "${names[@]}"; do
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  if [ -d "tests/fuzz/corpus/$name" ]; then cp -n "tests/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true; fi
  if [ -x "tests/fuzz/$name.seed.sh" ] && [ -z "$(ls -A "$corpus")" ]; then
    "tests/fuzz/$name.seed.sh" "$corpus"
  fi
done

run_one() {
  name=$1
  each=$2
  log=build/fuzz/logs/$name.log
  if build/fuzz/tests/fuzz/fuzz_$name -max_total_time="$each" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build/fuzz/artifacts/$name-" "build/fuzz/corpus/$name" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz $name: ${each}s, $runs inputs, no failure"
  else
    echo "fuzz $name: FAILED (log $log)"
    tail -n 40 "$log"
    return 1
  fi
}
export -f run_one
printf '%s\n' "${names[@]}" | xargs -P "$slots" -I{} bash -c 'run_one "$@"' _ {} "$each"
