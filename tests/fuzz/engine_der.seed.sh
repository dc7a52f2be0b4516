#!/usr/bin/env bash
# Seeds for the engine DER fuzz target, made by the openssl command line:
# RSA and EC private keys, an ECDSA signature, negative and long INTEGERs
# and a constructed, indefinite-length OCTET STRING.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
openssl genrsa -out "$tmp/rsa.pem" 1024 2>/dev/null
openssl rsa -in "$tmp/rsa.pem" -traditional -outform DER -out rsa.der 2>/dev/null
openssl rsa -in "$tmp/rsa.pem" -RSAPublicKey_out -outform DER -out rsapub.der 2>/dev/null
openssl ecparam -name prime256v1 -genkey -noout -out "$tmp/ec.pem"
openssl ec -in "$tmp/ec.pem" -outform DER -out ec.der 2>/dev/null
printf 'seed' > "$tmp/msg"
openssl dgst -sha256 -sign "$tmp/ec.pem" -out sig.der "$tmp/msg"
printf 'asn1=SEQUENCE:s\n[s]\na=INTEGER:-129\nb=INTEGER:0\nc=INTEGER:0x80\nd=INTEGER:-1\n' > "$tmp/ints.cnf"
openssl asn1parse -genconf "$tmp/ints.cnf" -noout -out ints.der
printf '\x24\x80\x04\x02\x01\x02\x24\x80\x04\x01\x03\x00\x00\x00\x00' > octets.der
printf '\x03\x03\x05\xa0\xe0' > bits.der
