#!/usr/bin/env bash
# Seeds the envelope target with messages and PFX files openssl makes now:
# key-transport, KEK and key-agreement recipients, an EncryptedData, and
# PFX files under the password the target uses ("pw").
set -euo pipefail
out=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
legacy="-provider legacy -provider default"
openssl req -x509 -newkey rsa:1024 -nodes -keyout rsa.key -out rsa.pem -subj /CN=r -days 1 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ec.key -out ec.pem -subj /CN=e -days 1 2>/dev/null
printf 'content' > m.txt
openssl cms -encrypt -binary -outform DER -des3 -in m.txt -out "$out/ktri.der" rsa.pem
openssl cms -encrypt $legacy -binary -outform DER -rc2-40 -keyid -in m.txt -out "$out/ktri_keyid.der" rsa.pem
openssl cms -encrypt -binary -outform DER -aes128 -in m.txt -out "$out/kari.der" ec.pem
openssl cms -encrypt -binary -outform DER -des3 -secretkey 000102030405060708090a0b0c0d0e0f1011121314151617 \
  -secretkeyid 01 -in m.txt -out "$out/kekri.der"
openssl cms -EncryptedData_encrypt -binary -outform DER -des3 -secretkey 000102030405060708090a0b0c0d0e0f1011121314151617 \
  -in m.txt -out "$out/encrypted.der"
openssl pkcs12 -export -legacy -inkey rsa.key -in rsa.pem -iter 1 -maciter -passout pass:pw -out "$out/rsa.p12"
openssl pkcs12 -export -legacy -inkey ec.key -in ec.pem -certfile rsa.pem -iter 1 -nomac -passout pass:pw -out "$out/ec.p12"
