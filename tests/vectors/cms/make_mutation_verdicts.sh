#!/bin/sh
# Regenerates signed_ec.der (a small SignedData of `openssl cms -sign`, secp224r1 signer) and
# mutation_verdicts.txt: for every octet position, openssl's verdict
# (`openssl cms -verify -noverify`) on the message with that octet changed
# in three ways (constructed bit, class bit 0x80, plus one), one line per
# position: the position and three digits, 1 accepted, 0 refused.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '[req]\ndistinguished_name = dn\n[dn]\n' > x.cnf
printf 'x' > data
openssl ecparam -name secp224r1 -genkey -noout -out k.pem
openssl req -x509 -new -key k.pem -subj /CN=M -days 36500 -config x.cnf -out c.pem
openssl cms -sign -in data -signer c.pem -inkey k.pem -md sha256 -nodetach -binary -outform DER -out "$here/signed_ec.der"
python3 - "$here/signed_ec.der" "$here/mutation_verdicts.txt" <<'PY'
import subprocess, sys, os, concurrent.futures
der = open(sys.argv[1], "rb").read()
def verdict(args):
    i, k, v = args
    b = bytearray(der); b[i] = v
    name = "m_%d_%d.der" % (i, k)
    open(name, "wb").write(b)
    rc = subprocess.call(["openssl", "cms", "-verify", "-noverify", "-binary", "-inform", "DER", "-in", name,
                          "-out", os.devnull], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.remove(name)
    return (i, k, 1 if rc == 0 else 0)
jobs = [(i, k, v) for i in range(len(der))
        for k, v in enumerate((der[i] ^ 0x20, der[i] ^ 0x80, (der[i] + 1) & 0xFF))]
res = {}
with concurrent.futures.ThreadPoolExecutor(8) as ex:
    for i, k, ok in ex.map(verdict, jobs):
        res[(i, k)] = ok
with open(sys.argv[2], "w") as f:
    for i in range(len(der)):
        f.write("%d %d%d%d\n" % (i, res[(i, 0)], res[(i, 1)], res[(i, 2)]))
PY
