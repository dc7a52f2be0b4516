#!/usr/bin/env bash
# Seeds for the general-name target: the extension values of the openssl-made
# certificates of the content tests (tests/vectors/pkix/ext).
set -euo pipefail
out=$1
mkdir -p "$out"
root=$(cd "$(dirname "$0")/../.." && pwd)
i=0
for cert in "$root"/tests/vectors/pkix/ext/*.der; do
  for off in $(openssl asn1parse -inform DER -in "$cert" | awk -F: '/OCTET STRING/ && /HEX DUMP/ {print $1}' | tr -d ' '); do
    openssl asn1parse -inform DER -in "$cert" -strparse "$off" -noout -out "$out/ext$i.der" 2>/dev/null || true
    i=$((i + 1))
  done
done
