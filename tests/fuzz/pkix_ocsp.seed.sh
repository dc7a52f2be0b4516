#!/usr/bin/env bash
# Seeds the OCSP target with responses of openssl's responder: by name and
# by key, good, revoked and unknown, with and without certificates.
set -euo pipefail
out=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -subj /CN=seed-ca -days 30 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout ee.key -out ee.csr -subj /CN=seed-ee 2>/dev/null
openssl x509 -req -in ee.csr -CA ca.pem -CAkey ca.key -set_serial 4097 -days 30 -out ee.pem 2>/dev/null
printf 'R\t301231235959Z\t110304052312Z,keyCompromise\t1001\tunknown\t/CN=seed-ee\n' > index.txt
openssl ocsp -issuer ca.pem -cert ee.pem -serial 0x2002 -reqout req.der 2>/dev/null
respond() { openssl ocsp -index index.txt -CA ca.pem -rsigner ca.pem -rkey ca.key -reqin req.der -respout "$@" 2>/dev/null; }
respond "$out/by_name.der" -ndays 1
respond "$out/by_key.der" -resp_key_id -nmin 5
respond "$out/no_certs.der" -resp_no_certs
printf '\x30\x03\x0a\x01\x03' > "$out/try_later.der"
