#!/usr/bin/env bash
# Seeds the PKCS#8/PKCS#12 target with the frozen PKCS#8 vectors, the
# encrypted keys of the record tests and the PFX files of
# python3-cryptography-vectors.
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")/../vectors/pkix" && pwd)
cp "$here"/pkcs8/*.der "$out"/
cp "$here"/keys/*_enc.der "$out"/ 2>/dev/null || true
vectors=/usr/lib/python3/dist-packages/cryptography_vectors
if [ -d "$vectors/pkcs12" ]; then
  for f in "$vectors"/pkcs12/*.p12; do cp "$f" "$out/$(basename "$f")"; done
fi
