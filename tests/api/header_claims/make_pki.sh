#!/usr/bin/env bash
# The certificates the header-claim programs read, made by openssl in DIR:
# an RSA root and CA, an end entity for signing and one for encryption (both
# keys as plain PKCS#8 DER), certificates of other key kinds and signature
# algorithms, a root self-signed with SHA-384, the CA's CRL, and a chain
# whose end entity outlives its CA.
#   make_pki.sh DIR
set -euo pipefail
d=$1
rm -rf "$d"
mkdir -p "$d"
here=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$d"
# The CRL distribution point names the CA's directory entry by LDAP URL.
point=$(python3 "$here/tools/crl_point.py" "ldap://127.0.0.1:1/cn=Claims CA,ou=Unit,o=Claims,c=KR?certificateRevocationList")
cat > ext.cnf <<'X'
[ca]
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
[sign]
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,nonRepudiation
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
[enc]
basicConstraints=CA:FALSE
keyUsage=critical,keyEncipherment
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
[tsa]
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,nonRepudiation
extendedKeyUsage=critical,timeStamping
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
[oddeku]
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=1.2.3.4.5
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
[badeku]
basicConstraints=CA:FALSE
keyUsage=critical,keyEncipherment
extendedKeyUsage=codeSigning
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
[listed]
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,nonRepudiation
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
crlDistributionPoints=@CRLPOINT@
[root]
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
subjectKeyIdentifier=hash
X
sed -i "s|@CRLPOINT@|$point|" ext.cnf
key() { openssl genpkey -algorithm "$@" 2>/dev/null; }
# name subject key issuer(empty: self) section days [md]
cert() {
  local name=$1 subj=$2 k=$3 iss=$4 sect=$5 days=$6 md=${7:-sha256}
  if [[ -z $iss ]]; then
    openssl req -x509 -new -key "$k" -subj "$subj" -days "$days" -"$md" -extensions "$sect" -config <(printf '[req]\ndistinguished_name=dn\n[dn]\n'; cat ext.cnf) -out "$name.pem"
  else
    openssl req -new -key "$k" -subj "$subj" -out "$name.csr"
    openssl x509 -req -in "$name.csr" -CA "$iss.pem" -CAkey "$iss.key" -CAcreateserial -days "$days" -"$md" \
      -extfile ext.cnf -extensions "$sect" -out "$name.pem" 2>/dev/null
  fi
  openssl x509 -in "$name.pem" -outform DER -out "$name.der"
  cp "$k" "$name.key" 2>/dev/null || true
  openssl pkcs8 -topk8 -nocrypt -in "$k" -outform DER -out "$name.p8"
}
key RSA -pkeyopt rsa_keygen_bits:2048 -out r.key
key RSA -pkeyopt rsa_keygen_bits:2048 -out c.key
key RSA -pkeyopt rsa_keygen_bits:2048 -out s.key
key RSA -pkeyopt rsa_keygen_bits:2048 -out e.key
cert root "/C=KR/O=Claims/CN=Claims Root" r.key "" root 3650
cert ca "/C=KR/O=Claims/OU=Unit/CN=Claims CA" c.key root ca 3000
cert signer "/C=KR/O=Claims/CN=Hong Gildong" s.key ca sign 365
cert enc "/C=KR/O=Claims/CN=Kim Cheolsu" e.key ca enc 365
# The end entity outlives its CA: openssl accepts it, this library does not.
cert late "/C=KR/O=Claims/CN=Late" s.key ca sign 3600
cert tsa "/C=KR/O=Claims/CN=Claims TSA" s.key ca tsa 365
cert oddeku "/C=KR/O=Claims/CN=Odd EKU" s.key ca oddeku 365
cert badeku "/C=KR/O=Claims/CN=Bad EKU" s.key ca badeku 365
# Two end entities naming the CA's CRL, the second revoked by it.
cert listed "/C=KR/O=Claims/CN=Listed" s.key ca listed 365
cert revoked "/C=KR/O=Claims/CN=Revoked" e.key ca listed 365
mkdir -p db && : > db/index.txt && echo 01 > db/crlnumber
printf '[ca]\ndefault_ca=c\n[c]\ndatabase=db/index.txt\ncrlnumber=db/crlnumber\ndefault_md=sha256\ndefault_crl_days=30\n' > crl.cnf
openssl ca -config crl.cnf -keyfile ca.key -cert ca.pem -revoke revoked.pem -crl_reason keyCompromise 2>/dev/null
openssl ca -gencrl -config crl.cnf -keyfile ca.key -cert ca.pem -out crl.pem 2>/dev/null
openssl crl -in crl.pem -outform DER -out crl.der
# A root nobody trusts, with a CA and an end entity under it.
cert other "/C=KR/O=Other/CN=Other Root" c.key "" root 3650
cert oee "/C=KR/O=Other/CN=Other EE" s.key other sign 365
# Other key kinds and sizes.
for b in 512 1024 1536 2040 3072; do
  key RSA -pkeyopt rsa_keygen_bits:$b -out k$b.key
  cert rsa$b "/C=KR/O=Claims/CN=RSA $b" k$b.key ca enc 365
done
key EC -pkeyopt ec_paramgen_curve:P-256 -out p256.key
cert p256 "/C=KR/O=Claims/CN=P-256" p256.key ca sign 365
key EC -pkeyopt ec_paramgen_curve:P-384 -out p384.key
cert p384 "/C=KR/O=Claims/CN=P-384" p384.key ca sign 365
key EC -pkeyopt ec_paramgen_curve:secp224r1 -out p224.key
cert p224 "/C=KR/O=Claims/CN=P-224" p224.key ca sign 365
key EC -pkeyopt ec_paramgen_curve:sect163k1 -out k163.key
cert k163 "/C=KR/O=Claims/CN=K-163" k163.key ca sign 365
key RSA-PSS -pkeyopt rsa_keygen_bits:2048 -out pss.key
cert pss "/C=KR/O=Claims/CN=PSS" pss.key "" root 365
cert ecdsa384 "/C=KR/O=Claims/CN=ECDSA SHA-384" p384.key "" root 365 sha384
# A root self-signed with SHA-384 and an end entity under it.
key RSA -pkeyopt rsa_keygen_bits:2048 -out r384.key
cert root384 "/C=KR/O=Claims384/CN=Root" r384.key "" root 3650 sha384
cert ee384 "/C=KR/O=Claims384/CN=Signer" s.key root384 sign 365
printf "[VALIDATOIN_OPTION]\n" > settings.ini
# Bundles (SEQUENCE OF Certificate): OUT FILE...
bundle() {
  python3 -c 'import sys; b = b"".join(open(f, "rb").read() for f in sys.argv[2:])
open(sys.argv[1], "wb").write(b"\x30\x82" + len(b).to_bytes(2, "big") + b)' "$@"
}
bundle capubs.der ca.der root.der
bundle capubs384.der root384.der
bundle capubsother.der other.der
rm -f ./*.csr
# Key files of other tools: PKCS#12 in OpenSSL 3's default and legacy
# schemes, PKCS#8 in openssl's default PBES2.
cat ca.pem root.pem > chain.pem
openssl pkcs12 -export -in signer.pem -inkey signer.key -certfile chain.pem -passout pass:secret -out default.p12
openssl pkcs12 -export -legacy -in signer.pem -inkey signer.key -certfile chain.pem -passout pass:secret -out legacy.p12
openssl pkcs8 -topk8 -in signer.key -passout pass:secret -outform DER -out signer.enc.p8
openssl pkcs8 -topk8 -v2 des3 -in signer.key -passout pass:secret -outform DER -out signer.des3.p8
# A time-stamp token over ext.cnf, by openssl ts.
printf 'oid_section=o\n[o]\npol=1.2.3.4.1\n[tsa]\ndefault_tsa=t\n[t]\nserial=tsaserial\ndefault_policy=pol\ndigests=sha256\nsigner_digest=sha256\naccuracy=secs:1\ness_cert_id_alg=sha1\n' > ts.cnf
echo 01 > tsaserial
openssl ts -query -data ext.cnf -sha256 -cert -out q.tsq 2>/dev/null
openssl ts -reply -config ts.cnf -queryfile q.tsq -signer tsa.pem -inkey tsa.key -chain chain.pem -token_out -out token.der 2>/dev/null
