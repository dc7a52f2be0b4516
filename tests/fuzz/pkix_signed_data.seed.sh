#!/usr/bin/env bash
# Seeds the SignedData processor target with openssl-made messages signed by
# the record fixtures' keys (whose certificates the target trusts), with and
# without the certificates, attributes, key identifiers, detached, streamed
# (BER), PKCS#7, two signers, and the bare SignedData.
set -euo pipefail
out=$(cd "$1" && pwd)
fix=$(cd "$(dirname "$0")/../vectors/pkix" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
openssl x509 -inform DER -in "$fix/certs/rsa_v3.der" -out rsa.crt
openssl x509 -inform DER -in "$fix/certs/ec_2049.der" -out ec.crt
openssl pkey -inform DER -in "$fix/keys/rsa_pkcs8.der" -out rsa.key
openssl pkey -inform DER -in "$fix/keys/ec_pkcs8.der" -out ec.key
echo seed > data.txt
sign() { openssl cms -sign -binary -outform DER -in data.txt "$@"; }
sign -nodetach -signer rsa.crt -inkey rsa.key -out "$out/attrs.der"
sign -nodetach -nocerts -signer rsa.crt -inkey rsa.key -out "$out/nocerts.der"
sign -nodetach -noattr -signer ec.crt -inkey ec.key -out "$out/noattr.der"
sign -nodetach -keyid -nocerts -signer rsa.crt -inkey rsa.key -out "$out/keyid.der"
sign -signer rsa.crt -inkey rsa.key -md sha1 -out "$out/detached.der"
sign -nodetach -stream -signer ec.crt -inkey ec.key -out "$out/stream.der"
sign -nodetach -signer rsa.crt -inkey rsa.key -signer ec.crt -inkey ec.key -out "$out/two.der"
openssl smime -sign -binary -nodetach -outform DER -in data.txt -signer rsa.crt -inkey rsa.key -out "$out/pkcs7.der"
# The bare SignedData of the first message.
openssl asn1parse -inform DER -in "$out/attrs.der" -strparse 15 -noout -out "$out/bare.der" >/dev/null
