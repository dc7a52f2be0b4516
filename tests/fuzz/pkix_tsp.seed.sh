#!/usr/bin/env bash
# Seeds the time-stamp target with openssl ts replies, granted (with
# accuracy, ordering, nonce and the TSA name) and rejected.
set -euo pipefail
out=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
printf '[req]\ndistinguished_name = dn\n[dn]\n[tsa]\nextendedKeyUsage = critical,timeStamping\n' > x.cnf
openssl req -x509 -newkey rsa:2048 -nodes -keyout tsa.key -out tsa.pem -subj /CN=seed-tsa -days 30 \
  -config x.cnf -extensions tsa 2>/dev/null
echo 01 > serial
cat > tsa.cnf <<CNF
[tsa]
default_tsa = t
[t]
serial = $tmp/serial
signer_cert = $tmp/tsa.pem
signer_key = $tmp/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
accuracy = secs:1, millisecs:500, microsecs:100
clock_precision_digits = 3
ordering = yes
tsa_name = yes
ess_cert_id_alg = sha256
CNF
echo seed > data.txt
openssl ts -query -data data.txt -sha256 -cert -out q.tsq
openssl ts -reply -queryfile q.tsq -config tsa.cnf -out "$out/granted.tsr" 2>/dev/null
openssl ts -reply -in "$out/granted.tsr" -token_out -out "$out/token.der" 2>/dev/null
openssl ts -query -data data.txt -sha256 -tspolicy 1.2.3.4.9 -out bad.tsq
openssl ts -reply -queryfile bad.tsq -config tsa.cnf -out "$out/rejected.tsr" 2>/dev/null
