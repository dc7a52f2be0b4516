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

ca_dn="cn=Demo CA,o=Demo,c=KR"
# The CRL distribution point: an LDAP URL naming the CA's entry.  Written as
# DER, since openssl's config would split the value at the commas.
crl_point=$(python3 "$here/crl_point.py" "ldap://127.0.0.1:1/$ca_dn?certificateRevocationList")

echo "== openssl makes the PKI in $tmp"
cat >ext.cnf <<EOF
[req]
distinguished_name=dn
[dn]
[ca]
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
subjectKeyIdentifier=hash
[ee]
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,nonRepudiation
authorityKeyIdentifier=keyid
crlDistributionPoints=$crl_point
EOF
ossl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out ca.key
ossl req -x509 -new -key ca.key -config ext.cnf -extensions ca -subj "/C=KR/O=Demo/CN=Demo CA" -days 30 \
  -set_serial 1 -out ca.pem
serial=2
for who in signer revoked; do
  ossl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out $who.key
  ossl req -new -key $who.key -config ext.cnf -subj "/C=KR/O=Demo/CN=Demo ${who^}" -out $who.csr
  ossl x509 -req -in $who.csr -CA ca.pem -CAkey ca.key -set_serial $serial -days 7 -extfile ext.cnf -extensions ee \
    -out $who.pem
  ossl x509 -in $who.pem -outform DER -out $who.der
  serial=$((serial + 1))
done
ossl pkcs8 -topk8 -nocrypt -in signer.key -outform DER -out signer.key.der
ossl x509 -in ca.pem -outform DER -out ca.der
mkdir -p ca-db
: >ca-db/index.txt
echo 01 >ca-db/crlnumber
printf '[ca]\ndefault_ca=c\n[c]\ndatabase=ca-db/index.txt\ncrlnumber=ca-db/crlnumber\ndefault_md=sha256\ndefault_crl_days=7\n' >ca.cnf
ossl ca -config ca.cnf -keyfile ca.key -cert ca.pem -revoke revoked.pem -crl_reason keyCompromise
ossl ca -gencrl -config ca.cnf -keyfile ca.key -cert ca.pem -out crl.pem
echo "   CA:          $(openssl x509 -in ca.pem -noout -subject)"
echo "   signer:      $(openssl x509 -in signer.pem -noout -subject -serial | tr '\n' ' ')"
echo "   revoked:     $(openssl x509 -in revoked.pem -noout -subject -serial | tr '\n' ' ')"
echo "   CRL:         $(openssl crl -in crl.pem -noout -text | grep -c 'Serial Number') entry, next update $(openssl crl -in crl.pem -noout -nextupdate | cut -d= -f2)"
echo "   CRL point:   ldap://127.0.0.1:1/$ca_dn?certificateRevocationList"

# The library's cache: <work>/cache/CRL/<directory name of the point>.crl
mkdir -p work/cache/CRL
openssl crl -in crl.pem -outform DER -out "work/cache/CRL/$ca_dn.crl"
echo "   the CRL put where the library caches lists: work/cache/CRL/$ca_dn.crl"
printf '[VALIDATOIN_OPTION]\n' >settings.ini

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
