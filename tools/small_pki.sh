# The small PKI that the demonstration of the main road and the Java tests
# make with openssl in the current folder.  Sourced; the caller defines
# ossl() (openssl with its chatter silenced).
#
#   small_pki_ca ORG EE_KEY_USAGE
#     ext.cnf with the sections "ca" and "ee" (the end entity's CRL
#     distribution point an LDAP URL naming the CA's directory entry), and
#     the root "/C=KR/O=ORG/CN=ORG CA" as ca.key, ca.pem and ca.der; sets
#     ca_dn to the CA's directory name and serial to the next serial, 2.
#   small_pki_revoke_and_cache PEM
#     revokes PEM, writes the CA's CRL as crl.pem and puts it where the
#     library caches lists (work/cache/CRL/<ca_dn>.crl), beside an empty
#     settings.ini.
small_pki_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

small_pki_ca() {
  ca_dn="cn=$1 CA,o=$1,c=KR"
  # Written as DER: openssl's config would split the URL at its commas.
  local crl_point
  crl_point=$(python3 "$small_pki_here/crl_point.py" "ldap://127.0.0.1:1/$ca_dn?certificateRevocationList")
  cat >ext.cnf <<CNF
[req]
distinguished_name=dn
[dn]
[ca]
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
subjectKeyIdentifier=hash
[ee]
basicConstraints=CA:FALSE
keyUsage=$2
authorityKeyIdentifier=keyid
crlDistributionPoints=$crl_point
CNF
  ossl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out ca.key
  ossl req -x509 -new -key ca.key -config ext.cnf -extensions ca -subj "/C=KR/O=$1/CN=$1 CA" -days 30 \
    -set_serial 1 -out ca.pem
  ossl x509 -in ca.pem -outform DER -out ca.der
  serial=2
}

small_pki_revoke_and_cache() {
  mkdir -p ca-db
  : >ca-db/index.txt
  echo 01 >ca-db/crlnumber
  printf '[ca]\ndefault_ca=c\n[c]\ndatabase=ca-db/index.txt\ncrlnumber=ca-db/crlnumber\ndefault_md=sha256\ndefault_crl_days=7\n' >ca.cnf
  ossl ca -config ca.cnf -keyfile ca.key -cert ca.pem -revoke "$1" -crl_reason keyCompromise
  ossl ca -gencrl -config ca.cnf -keyfile ca.key -cert ca.pem -out crl.pem
  mkdir -p work/cache/CRL
  openssl crl -in crl.pem -outform DER -out "work/cache/CRL/$ca_dn.crl"
  printf '[VALIDATOIN_OPTION]\n' >settings.ini
}
