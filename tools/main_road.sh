#!/usr/bin/env bash
# The main road through the C interface, end to end, in a temporary folder:
# openssl makes a small CA, a signer, a second (revoked) end entity and the
# CA's CRL; the demonstration program signs a file and verifies the message,
# `openssl cms -verify` checks the same message, and the program validates
# the signer with its path and the CRL, then shows the revoked certificate
# failing.  No directory server is needed: the CRL lies in the library's
# cache, where a list fetched from the directory would be kept.
#   tools/main_road.sh PROGRAM [file-to-sign]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prog=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ $# -ge 2 ]; then
  data=$(realpath "$2")
else
  data=$tmp/message.txt
  printf 'A contract between the demonstration and its reader, signed on %s.\n' "$(date -u '+%Y-%m-%d %H:%M UTC')" >"$data"
fi
cd "$tmp"
ossl() { openssl "$@" 2>/dev/null; }
# shellcheck source=tools/small_pki.sh
. "$here/small_pki.sh"

echo "== openssl makes the PKI in $tmp"
small_pki_ca Demo critical,digitalSignature,nonRepudiation
for who in signer revoked; do
  ossl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out $who.key
  ossl req -new -key $who.key -config ext.cnf -subj "/C=KR/O=Demo/CN=Demo ${who^}" -out $who.csr
  ossl x509 -req -in $who.csr -CA ca.pem -CAkey ca.key -set_serial $serial -days 7 -extfile ext.cnf -extensions ee \
    -out $who.pem
  ossl x509 -in $who.pem -outform DER -out $who.der
  serial=$((serial + 1))
done
ossl pkcs8 -topk8 -nocrypt -in signer.key -outform DER -out signer.key.der
small_pki_revoke_and_cache revoked.pem
echo "   CA:          $(openssl x509 -in ca.pem -noout -subject)"
echo "   signer:      $(openssl x509 -in signer.pem -noout -subject -serial | tr '\n' ' ')"
echo "   revoked:     $(openssl x509 -in revoked.pem -noout -subject -serial | tr '\n' ' ')"
echo "   CRL:         $(openssl crl -in crl.pem -noout -text | grep -c 'Serial Number') entry, next update $(openssl crl -in crl.pem -noout -nextupdate | cut -d= -f2)"
echo "   CRL point:   ldap://127.0.0.1:1/$ca_dn?certificateRevocationList"

# The library's cache: <work>/cache/CRL/<directory name of the point>.crl
echo "   the CRL put where the library caches lists: work/cache/CRL/$ca_dn.crl"

echo
"$prog" sign . "$data"

echo
echo "== openssl cms -verify checks the same message (and the signer against the CRL)"
cat ca.pem crl.pem >ca-and-crl.pem
if openssl cms -verify -inform DER -in signed.der -CAfile ca-and-crl.pem -crl_check -out verified.bin 2>verify.err &&
  cmp -s verified.bin "$data"; then
  echo "   $(cat verify.err); the content is the file, byte for byte"
else
  cat verify.err
  exit 1
fi

echo
"$prog" validate .
