#!/usr/bin/env bash
# Builds the library and runs the demonstration program.
#   tools/demo.sh [file.der|file.pem]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_TESTS=OFF >/dev/null
cmake --build build/demo
build/demo/examples/demo "$@"
