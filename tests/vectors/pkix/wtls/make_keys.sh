#!/usr/bin/env bash
# Makes the keys of the public-key-info builder test with the openssl
# command line: RSA keys of 512, 1024 and 2048 bits and EC keys on the three
# curves a WTLS certificate names (secp160r1, c2pnb163v1, sect163k1).
set -euo pipefail
cd "$(dirname "$0")"
for bits in 512 1024 2048; do
  openssl genrsa -out rsa$bits.pem $bits 2>/dev/null
done
for curve in secp160r1 c2pnb163v1 sect163k1; do
  openssl ecparam -name $curve -genkey -noout -out $curve.pem
done
