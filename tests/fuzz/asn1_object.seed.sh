#!/usr/bin/env bash
# Seeds for the ASN.1 fuzz target, made by the openssl command line:
# tagged and untagged universal values, a small certificate, a CRL-like
# nested structure and streamed (indefinite-length) CMS.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
i=0
for g in 'INTEGER:-129' 'IMPLICIT:1C,INTEGER:5' 'EXPLICIT:1C,INTEGER:5' 'IMPLICIT:31C,INTEGER:5' \
         'OID:2.999.3' 'BOOLEAN:TRUE' 'UTCTIME:491231235959Z' 'GENTIME:20500101000000Z' \
         'FORMAT:HEX,BITSTRING:0a0b' 'UTF8String:abc' 'NULL' 'EXPLICIT:200C,OCTETSTRING:x'; do
  openssl asn1parse -genstr "$g" -noout -out "genstr$i.der"
  i=$((i + 1))
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tmp/k.pem" \
  -subj /CN=seed -days 1 -outform DER -out cert.der 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tmp/k2.pem" \
  -subj /CN=seed -days 1 -out "$tmp/c2.pem" 2>/dev/null
printf 'streamed content' > "$tmp/content"
openssl cms -sign -stream -outform DER -in "$tmp/content" -signer "$tmp/c2.pem" -inkey "$tmp/k2.pem" -out cms.der
printf 'asn1=SEQUENCE:s\n[s]\na=SET:t\nb=IMPLICIT:2C,SEQUENCE:t\nc=EXPLICIT:3C,SEQUENCE:t\n[t]\nx=INTEGER:1\ny=OID:1.2.3\n' \
  > "$tmp/nested.cnf"
openssl asn1parse -genconf "$tmp/nested.cnf" -noout -out nested.der
