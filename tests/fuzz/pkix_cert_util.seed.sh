#!/usr/bin/env bash
# Seeds for the inspector target: the openssl-made certificates of the
# record and extension tests (tests/vectors/pkix/certs and ext) and the DER
# certificates of python3-cryptography-vectors x509/ and x509/custom, whole.
set -euo pipefail
out=$1
mkdir -p "$out"
root=$(cd "$(dirname "$0")/../.." && pwd)
vec=/usr/lib/python3/dist-packages/cryptography_vectors/x509
for cert in "$root"/tests/vectors/pkix/certs/*.der "$root"/tests/vectors/pkix/ext/*.der "$vec"/*.der "$vec"/custom/*.der; do
  [ -f "$cert" ] && cp "$cert" "$out/$(basename "$cert")"
done
