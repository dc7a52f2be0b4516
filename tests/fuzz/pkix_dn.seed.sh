#!/usr/bin/env bash
# Seeds for the DN target: Names made by openssl asn1parse (a multi-valued
# RDN, Hangul in UTF8String, a BMPString, a value holding separators) and
# DN texts.
set -euo pipefail
out=$1
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/name.cnf" <<'CNF'
asn1=SEQUENCE:name
[name]
c=SET:c
o=SET:o
cn=SET:cn
[c]
a=SEQUENCE:ca
[ca]
t=OID:countryName
v=PRINTABLESTRING:KR
[o]
a=SEQUENCE:oa
b=SEQUENCE:ob
[oa]
t=OID:organizationName
v=FORMAT:UTF8,UTF8String:한국
[ob]
t=OID:organizationalUnitName
v=BMPSTRING:Unit
[cn]
a=SEQUENCE:cna
[cna]
t=OID:commonName
v=UTF8String:x,o=Other+sn=y
CNF
openssl asn1parse -genconf "$tmp/name.cnf" -noout -out "$out/name.der"
printf 'cn=Kim\\, Lee,o=Org,c=KR' > "$out/text0"
printf 'CN=a+SN=b, O = ORG ,ST=x' > "$out/text1"
