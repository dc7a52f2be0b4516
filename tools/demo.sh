#!/usr/bin/env bash
# Builds the library and runs the demonstration of the main road: a small
# PKI made with openssl, a file signed and verified through the C interface
# (and by openssl cms), the signer validated with its CRL, a revoked
# certificate refused.
#   tools/demo.sh [file-to-sign]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_TESTS=OFF >/dev/null
cmake --build build/demo
tools/main_road.sh build/demo/examples/main_road "$@"
