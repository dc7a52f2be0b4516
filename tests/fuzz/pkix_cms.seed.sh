#!/usr/bin/env bash
# Seeds the signed-message target with openssl-made messages: CMS with and
# without attributes, by key identifier, detached, streamed (BER), PKCS#7,
# a certificates-only message and a time-stamp token's form.
set -euo pipefail
out=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
openssl req -x509 -newkey rsa:2048 -nodes -keyout rsa.key -out rsa.crt -subj /CN=seed -days 30 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ec.key -out ec.crt -subj /CN=seed -days 30 2>/dev/null
echo seed > data.txt
sign() { openssl cms -sign -binary -outform DER -in data.txt "$@"; }
sign -nodetach -signer rsa.crt -inkey rsa.key -out "$out/cms_attrs.der"
sign -nodetach -noattr -signer rsa.crt -inkey rsa.key -out "$out/cms_noattr.der"
sign -nodetach -keyid -signer ec.crt -inkey ec.key -out "$out/cms_keyid.der"
sign -signer ec.crt -inkey ec.key -out "$out/cms_detached.der"
sign -nodetach -stream -signer rsa.crt -inkey rsa.key -out "$out/cms_stream.der"
openssl smime -sign -binary -nodetach -outform DER -in data.txt -signer rsa.crt -inkey rsa.key -out "$out/pkcs7.der"
openssl crl2pkcs7 -nocrl -outform DER -certfile rsa.crt -out "$out/certs_only.der"
