#!/usr/bin/env bash
# The PKI of the Java tests, made by openssl into OUTDIR: a CA, a signer
# (its key as a plain PKCS#8 PrivateKeyInfo), a second end entity the CA has
# revoked, the CA's CRL in the library's cache under OUTDIR/work, a
# certificate valid until 2051 and one with a Korean subject.
#   tests/jni/make_pki.sh OUTDIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=$1
rm -rf "$out"
mkdir -p "$out"
cd "$out"
ossl() { openssl "$@" 2>/dev/null; }
# shellcheck source=tools/small_pki.sh
. "$here/../../tools/small_pki.sh"

small_pki_ca Java critical,digitalSignature,nonRepudiation,keyEncipherment
ossl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out ee.key
ossl pkcs8 -topk8 -nocrypt -in ee.key -outform DER -out ee.p8
# name, subject, days
issue() {
  ossl req -new -key ee.key -config ext.cnf -utf8 -subj "$2" -out "$1.csr"
  ossl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -set_serial $serial -days "$3" -extfile ext.cnf -extensions ee \
    -out "$1.pem"
  ossl x509 -in "$1.pem" -outform DER -out "$1.der"
  serial=$((serial + 1))
}
issue signer "/C=KR/O=Java/CN=Java Signer" 7
issue revoked "/C=KR/O=Java/CN=Java Revoked" 7
issue far "/C=KR/O=Java/CN=Java Far" 9000
issue korean "/C=KR/O=Java/CN=홍길동" 7
# A WAP EnvelopedData carries its key in at most 255 bytes: a 1024-bit
# recipient.
ossl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out wap.key
ossl pkcs8 -topk8 -nocrypt -in wap.key -outform DER -out wap.p8
ossl req -new -key wap.key -config ext.cnf -subj "/C=KR/O=Java/CN=Java WAP" -out wap.csr
ossl x509 -req -in wap.csr -CA ca.pem -CAkey ca.key -set_serial 91 -days 7 -extfile ext.cnf -extensions ee -out wap.pem
ossl x509 -in wap.pem -outform DER -out wap.der

# A Korean password as the CP949 bytes a Windows application would use, and
# the signer's key encrypted under it by openssl.
printf '비밀번호' | iconv -f UTF-8 -t CP949 >password.cp949
ossl pkcs8 -topk8 -v2 des3 -v2prf hmacWithSHA1 -in ee.key -passout file:password.cp949 -outform DER -out ee.enc.p8

small_pki_revoke_and_cache revoked.pem

# A time-stamp token (RFC 3161) over some data, by a TSA the CA certifies:
# what a signer carries once a token was attached.
printf '[tsa]\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n' >tsa_ext.cnf
ossl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out tsa.key
ossl req -new -key tsa.key -config ext.cnf -subj "/C=KR/O=Java/CN=Java TSA" -out tsa.csr
ossl x509 -req -in tsa.csr -CA ca.pem -CAkey ca.key -set_serial 90 -days 7 -extfile tsa_ext.cnf -extensions tsa -out tsa.pem
ossl x509 -in tsa.pem -outform DER -out tsa.der
cat >ts.cnf <<CNF
[tsa]
default_tsa=t
[t]
serial=$PWD/tsaserial
signer_digest=sha256
default_policy=1.2.3.4.1
digests=sha256
accuracy=secs:1
ess_cert_id_alg=sha256
CNF
echo 01 >tsaserial
printf 'stamped data' >stamped.txt
ossl ts -query -data stamped.txt -sha256 -cert -out stamp.tsq
ossl ts -reply -config ts.cnf -section t -queryfile stamp.tsq -inkey tsa.key -signer tsa.pem -token_out -out token.der
test -s token.der

# A detached SignedData by openssl over the same data.
ossl cms -sign -binary -in stamped.txt -signer signer.pem -inkey ee.key -md sha256 -outform DER -out detached.p7
echo "pki ready in $out"
