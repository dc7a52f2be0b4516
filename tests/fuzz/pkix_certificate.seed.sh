#!/usr/bin/env bash
# Seeds the certificate target with the openssl-made certificates and keys
# of the record tests and a few certificates of the copy of the CA bundle.
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")/../vectors/pkix" && pwd)
cp "$here"/certs/*.der "$here"/keys/*.der "$out"/
awk -v dir="$out" '/BEGIN CERTIFICATE/{n++; f=dir "/bundle_" n ".pem"} n && n <= 8 {print > f}' "$here"/ca_bundle.pem
for f in "$out"/bundle_*.pem; do
  openssl x509 -in "$f" -outform DER -out "${f%.pem}.der" && rm -f "$f"
done
