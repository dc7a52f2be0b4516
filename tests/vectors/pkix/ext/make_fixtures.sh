#!/usr/bin/env bash
# Makes the certificates of the extension-content and identity tests with
# the openssl command line (OpenSSL 3.0):
#   rich.der      every extension the content records read
#   identity.der  a subject alternative name holding identity data (VID)
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cat > "$tmp/rich.cnf" <<'CNF'
[req]
distinguished_name = dn
prompt = no
x509_extensions = ext
string_mask = utf8only
[dn]
C = KR
O = Extension Test
CN = Rich Extensions
[ext]
basicConstraints = critical, CA:TRUE, pathlen:3
keyUsage = critical, keyCertSign, cRLSign
extendedKeyUsage = serverAuth, clientAuth, 1.2.410.200004.99.1
subjectKeyIdentifier = 0102030405060708090A0B0C0D0E0F1011121314
authorityKeyIdentifier = keyid:always, issuer:always
subjectAltName = @san
certificatePolicies = @pol1, @pol2, 2.5.29.32.0
crlDistributionPoints = cdp1, cdp2
authorityInfoAccess = OCSP;URI:http://ocsp.test.kr/, caIssuers;URI:http://ca.test.kr/ca.der
policyConstraints = requireExplicitPolicy:2, inhibitPolicyMapping:1
policyMappings = 1.2.410.200004.5.1:1.2.3.4, 1.2.410.200004.5.2:1.2.3.5
nameConstraints = critical, permitted;DNS:.test.kr, permitted;DNS:example.com, excluded;dirName:ex_dn
[san]
DNS.1 = www.test.kr
email.1 = admin@test.kr
URI.1 = https://www.test.kr/path?q=1
IP.1 = 192.168.10.1
IP.2 = 2001:db8::1
RID.1 = 1.2.3.4.5
dirName.1 = san_dn
otherName.1 = 1.3.6.1.4.1.311.20.2.3;UTF8:upn@test.kr
[san_dn]
C = KR
O = Directory Org
CN = Dir Name
[ex_dn]
C = KR
O = Excluded Org
[pol1]
policyIdentifier = 1.2.410.200004.5.1.1.5
CPS.1 = "http://www.test.kr/cps"
userNotice.1 = @notice1
[pol2]
policyIdentifier = 1.2.410.200004.5.1.1.7
userNotice.1 = @notice2
[notice1]
explicitText = "UTF8:한국 인증 정책"
organization = "Test Organization"
noticeNumbers = 1, 2, 300
[notice2]
explicitText = "VISIBLE:Visible notice"
[cdp1]
fullname = URI:http://crl.test.kr/a.crl
reasons = keyCompromise, CACompromise, superseded
CRLissuer = dirName:crl_dn
[cdp2]
fullname = URI:ldap://ldap.test.kr/cn=crl
[crl_dn]
C = KR
CN = CRL Issuer
CNF
openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tmp/k.pem" \
  -config "$tmp/rich.cnf" -days 3650 -set_serial 0x0100 -outform DER -out rich.der

# RIdentifyData { realName, userInfo { SEQUENCE { type, RVID } } }, the
# VID over the registration number 8001011234567 and a 20-byte random value.
cat > "$tmp/identity.cnf" <<'CNF'
[req]
distinguished_name = dn
prompt = no
x509_extensions = ext
string_mask = utf8only
[dn]
C = KR
CN = Identity Holder
[ext]
subjectAltName = otherName:1.2.410.200004.10.1.1;SEQUENCE:identify
[identify]
realName = FORMAT:UTF8,UTF8String:홍길동
userInfo = SEQUENCE:userInfo
[userInfo]
vidEntry = SEQUENCE:vidEntry
[vidEntry]
type = OID:1.2.410.200004.10.1.1.1
vid = SEQUENCE:vid
[vid]
hashAlg = SEQUENCE:sha256
virtualID = EXPLICIT:0,FORMAT:HEX,OCTETSTRING:VIDHEX
[sha256]
algorithm = OID:sha256
CNF
idn=8001011234567
random=000102030405060708090a0b0c0d0e0f10111213
printf 'asn1=SEQUENCE:hc\n[hc]\nidn=PRINTABLESTRING:%s\nrnd=FORMAT:HEX,BITSTRING:%s\n' "$idn" "$random" > "$tmp/hc.cnf"
openssl asn1parse -genconf "$tmp/hc.cnf" -noout -out "$tmp/hc.der"
vid=$(openssl dgst -sha256 -binary "$tmp/hc.der" | openssl dgst -sha256 -hex | sed 's/.*= //')
sed -i "s/VIDHEX/$vid/" "$tmp/identity.cnf"
openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tmp/k.pem" \
  -config "$tmp/identity.cnf" -days 3650 -set_serial 0x0200 -outform DER -out identity.der
