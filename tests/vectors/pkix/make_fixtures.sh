#!/usr/bin/env bash
# Makes the certificate and key fixtures of the record tests with the openssl
# command line (OpenSSL 3.0).  Keys are random, so the outputs are committed
# and this script is run only to renew them:
#   tests/vectors/pkix/make_fixtures.sh && tests/vectors/pkix/make_corpus.py
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
certs=$here/certs
keys=$here/keys
rm -rf "$certs" "$keys"
mkdir -p "$certs" "$keys"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# --- certificates -----------------------------------------------------------
openssl genrsa -out rsa.pem 2048 2>/dev/null
openssl ecparam -name prime256v1 -genkey -noout -out ec.pem

# The "default" string mask writes PrintableString where the text fits and
# BMPString for Hangul; "utf8only" writes UTF8String.
printf '[req]\ndistinguished_name = dn\nprompt = no\nstring_mask = default\n[dn]\nC = KR\n' > mask_default.cnf
printf '[req]\ndistinguished_name = dn\nprompt = no\nstring_mask = utf8only\n[dn]\nC = KR\n' > mask_utf8.cnf

# RSA, self-signed, version 3, PrintableString names.
openssl req -x509 -new -key rsa.pem -sha256 -days 3650 -utf8 \
  -config mask_default.cnf -subj "/C=KR/O=Records Test/OU=RSA/CN=rsa self signed" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -addext "subjectKeyIdentifier=hash" \
  -set_serial 0x00ff01 -outform DER -out "$certs/rsa_v3.der" 2>/dev/null

# EC, self-signed, UTF8String names with Hangul, a multi-valued RDN.
openssl req -x509 -new -key ec.pem -sha256 -days 365 -config mask_utf8.cnf -multivalue-rdn -utf8 \
  -subj "/C=KR/O=한국정보인증/OU=인증센터+OU=Records/CN=홍길동" \
  -addext "extendedKeyUsage=clientAuth,emailProtection" -set_serial 1 \
  -outform DER -out "$certs/ec_utf8_multivalued.der"

# BMPString names with Hangul, notAfter in 2051 (GeneralizedTime), a serial
# whose first octet has its top bit set (written with a leading 00).
days=$(( ( $(date -ud 2051-06-01 +%s) - $(date -u +%s) ) / 86400 ))
openssl req -x509 -new -key rsa.pem -sha256 -config mask_default.cnf -utf8 -subj "/C=KR/O=홍길동/CN=BMP 이름" \
  -set_serial 0x8f01 -days $days -outform DER -out "$certs/rsa_bmp_2051.der"

# notAfter at the end of 2049, the last year written as UTCTime.
days=$(( ( $(date -ud 2049-12-31 +%s) - $(date -u +%s) ) / 86400 ))
openssl req -x509 -new -key ec.pem -sha256 -config mask_default.cnf -subj "/CN=until 2049" \
  -set_serial 0x7f -days $days -outform DER -out "$certs/ec_2049.der"

# Version 1 certificate from a request signed by the RSA certificate.
openssl req -new -key ec.pem -config mask_default.cnf -subj "/C=KR/O=Records Test/CN=version one" -out v1.csr
openssl x509 -req -in v1.csr -CA <(openssl x509 -inform DER -in "$certs/rsa_v3.der") -CAkey rsa.pem \
  -set_serial 7 -days 30 -sha256 -outform DER -out "$certs/ec_v1.der" 2>/dev/null

# --- keys --------------------------------------------------------------------
openssl genrsa -out r1024.pem 1024 2>/dev/null
for k in rsa r1024; do
  openssl rsa -in $k.pem -traditional -outform DER -out "$keys/${k}_pkcs1.der" 2>/dev/null
  openssl rsa -in $k.pem -RSAPublicKey_out -outform DER -out "$keys/${k}_pkcs1_pub.der" 2>/dev/null
  openssl rsa -in $k.pem -pubout -outform DER -out "$keys/${k}_spki.der" 2>/dev/null
  openssl pkcs8 -topk8 -nocrypt -in $k.pem -outform DER -out "$keys/${k}_pkcs8.der"
  openssl pkcs8 -topk8 -v2 aes-128-cbc -passout pass:records -in $k.pem -outform DER -out "$keys/${k}_pkcs8_enc.der"
done
openssl pkcs8 -topk8 -nocrypt -in ec.pem -outform DER -out "$keys/ec_pkcs8.der"
openssl pkcs8 -topk8 -v2 aes-128-cbc -passout pass:records -in ec.pem -outform DER -out "$keys/ec_pkcs8_enc.der"

# Curve parameters in the explicit form: a prime and a binary curve.
openssl ecparam -name prime256v1 -param_enc explicit -outform DER -out "$keys/ecparam_prime256v1_explicit.der"
openssl ecparam -name sect163k1 -param_enc explicit -outform DER -out "$keys/ecparam_sect163k1_explicit.der"
openssl ecparam -name secp160r1 -outform DER -out "$keys/ecparam_secp160r1_named.der"

# EC private keys: named curve with and without the public key, explicit
# parameters, a binary curve.
openssl ecparam -name secp160r1 -genkey -noout -outform DER -out "$keys/ec_secp160r1.der"
openssl ec -inform DER -in "$keys/ec_secp160r1.der" -no_public -outform DER -out "$keys/ec_secp160r1_nopub.der" 2>/dev/null
openssl ecparam -name sect163k1 -genkey -noout -outform DER -out "$keys/ec_sect163k1.der"
openssl ecparam -name prime256v1 -param_enc explicit -genkey -noout -outform DER -out "$keys/ec_prime256v1_explicit.der"
openssl ec -in ec.pem -outform DER -out "$keys/ec_prime256v1.der" 2>/dev/null
openssl ec -in ec.pem -pubout -outform DER -out "$keys/ec_spki.der" 2>/dev/null

# ECDSA signature values: signed until both forms of r (top bit set and
# clear) appear at least three times each.
hi=0; lo=0; n=0
while [ $hi -lt 3 ] || [ $lo -lt 3 ]; do
  echo "message $n" > msg
  openssl dgst -sha256 -sign ec.pem -out sig.der msg
  # r is the first INTEGER: 30 len 02 rlen r...; a leading 00 means top bit set.
  b=$(od -An -tx1 -j4 -N1 sig.der | tr -d ' ')
  if [ "$b" = "00" ]; then kind=hi; hi=$((hi+1)); c=$hi; else kind=lo; lo=$((lo+1)); c=$lo; fi
  if [ $c -le 3 ]; then cp sig.der "$keys/ecdsa_sig_r${kind}_$c.der"; fi
  n=$((n+1))
done

# KCDSA domain parameters and key blobs, built field by field (openssl has no
# KCDSA; the values are a 1024-bit DSA group, which has the same shape).
openssl dsaparam -out dsap.pem 1024 2>/dev/null
openssl gendsa -out dsa.pem dsap.pem 2>/dev/null
openssl dsa -in dsa.pem -text -noout 2>/dev/null > dsa.txt
field() { awk -v f="$1:" 'BEGIN{p=0} $1==f{p=1;next} p&&/^[a-zA-Z]/{p=0} p{gsub(/[ :]/,"");printf "%s",$0}' dsa.txt; }
P=$(field P); Q=$(field Q); G=$(field G); X=$(field priv); Y=$(field pub)
# Every SEQUENCE starts with p, q, g; the rest follows per file.
pqg() { printf 'asn1 = SEQUENCE:%s\n[%s]\np = INTEGER:0x%s\nq = INTEGER:0x%s\ng = INTEGER:0x%s\n' "$1" "$1" "$P" "$Q" "$G"; }
seed_count='seed = FORMAT:HEX,OCTETSTRING:00112233445566778899AABBCCDDEEFF00112233
count = INTEGER:71'
pqg params > kcdsa_params.cnf
{ pqg params; echo "j = INTEGER:0x0102030405"; echo "$seed_count"; } > kcdsa_params_full.cnf
{ pqg params; echo "$seed_count"; } > kcdsa_params_seed_count.cnf
{ pqg key; echo "y = INTEGER:0x$Y"; } > kcdsa_pub.cnf
{ pqg key; echo "x = INTEGER:0x$X"; echo "y = INTEGER:0x$Y"; } > kcdsa_priv.cnf
echo "asn1 = INTEGER:0x$Y" > kcdsa_y.cnf
echo "asn1 = INTEGER:0x$X" > kcdsa_x.cnf
for c in kcdsa_params kcdsa_params_full kcdsa_params_seed_count kcdsa_pub kcdsa_priv kcdsa_y kcdsa_x; do
  openssl asn1parse -genconf $c.cnf -noout -out "$keys/$c.der"
done
echo done
