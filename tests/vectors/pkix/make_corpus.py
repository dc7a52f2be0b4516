#!/usr/bin/env python3
"""Writes cert_corpus.txt: what the openssl command line (OpenSSL 3.0) reads
from every certificate of the corpus that the certificate record test walks:
ca_bundle.pem (a copy of Debian's ca-certificates bundle), the x509/ files of
Debian's python3-cryptography-vectors, and the openssl-made fixtures in
certs/.

    make_corpus.py                       the list from the files as they are
    make_corpus.py --take-bundle [PATH]  first copy the machine's bundle (PATH,
                                         or Debian's) into ca_bundle.pem
    make_corpus.py --describe FILE       the fields of one DER certificate
                                         (from "ok" or "rejected" on), as the
                                         tests ask for a certificate that the
                                         list does not know

One line per certificate, fields separated by tabs:
  source  index  fnv64  ok|rejected  tbsOffset:tbsLength  serialContentsHex
  serialText  notBefore  notAfter  subject  issuer  extensions
Times are seconds since 1970 (UTC), "bad" where openssl shows none.  Names are openssl's
"-nameopt sep_comma_plus,dn_rev,oid,dump_all,dump_der" text: the last RDN
first, each value as the hex of its DER.  Extensions are
"oid:criticalHex" items joined by blanks ("-" when the BOOLEAN is absent).
"""
import base64, calendar, os, re, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
VEC = "/usr/lib/python3/dist-packages/cryptography_vectors/x509"
SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
BUNDLE = os.path.join(HERE, "ca_bundle.pem")


def fnv64(b):
    h = 0xcbf29ce484222325
    for c in b:
        h ^= c
        h = (h * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


def pem_blocks(text):
    out = []
    for m in re.finditer(r"-----BEGIN ((?:X509 )?CERTIFICATE)-----(.*?)-----END \1-----", text, re.S):
        out.append(base64.b64decode("".join(m.group(2).split())))
    return out


def corpus():
    """(source, index, der) of every certificate, in the order the test walks."""
    items = []
    def add_file(src, path):
        data = open(path, "rb").read()
        if path.endswith(".der") or path.endswith(".crt"):
            items.append((src, 0, data))
        else:
            for i, der in enumerate(pem_blocks(data.decode("latin-1"))):
                items.append((src, i, der))
    for i, der in enumerate(pem_blocks(open(BUNDLE).read())):
        items.append(("bundle", i, der))
    for root, dirs, files in os.walk(VEC):
        dirs[:] = sorted(d for d in dirs if d not in ("ocsp", "requests"))
        rel = os.path.relpath(root, VEC)
        for f in sorted(files):
            if rel.startswith("PKITS_data") and not rel.endswith("certs"):
                continue
            if not (f.endswith(".pem") or f.endswith(".der") or f.endswith(".crt")):
                continue
            if f.startswith("crl_"):
                continue
            add_file("vectors/" + os.path.normpath(os.path.join(rel, f)), os.path.join(root, f))
    for f in sorted(os.listdir(os.path.join(HERE, "certs"))):
        add_file("fixtures/" + f, os.path.join(HERE, "certs", f))
    return items


def openssl(args, der):
    p = subprocess.run(["openssl"] + args, input=der, capture_output=True)
    return p.returncode, p.stdout.decode("utf-8", "replace")


def iso_to_epoch(s):
    try:
        return str(calendar.timegm(time.strptime(s, "%Y-%m-%d %H:%M:%SZ")))
    except ValueError:
        return "bad"  # openssl reads the certificate but not this time


def oid_text(b):
    arcs, v = [], 0
    for c in b:
        v = (v << 7) | (c & 0x7F)
        if not c & 0x80:
            arcs.append(v)
            v = 0
    first = min(arcs[0] // 40, 2)
    return ".".join(str(x) for x in [first, arcs[0] - 40 * first] + arcs[1:])


def parse_lines(text):
    out = []
    for line in text.splitlines():
        m = re.match(r"\s*(\d+):d=(\d+)\s+hl=(\d+) l=\s*(\d+) (cons|prim): ([^:]*?)\s*(?::(.*))?$", line)
        if m:
            out.append((int(m.group(1)), int(m.group(2)), int(m.group(3)), int(m.group(4)), m.group(6).strip()))
    return out


def describe(der):
    rc, out = openssl(["x509", "-inform", "DER", "-noout", "-serial", "-dates", "-dateopt", "iso_8601",
                       "-subject", "-issuer", "-nameopt", "sep_comma_plus,dn_rev,oid,dump_all,dump_der"], der)
    if rc != 0:
        return None
    f = dict(l.split("=", 1) for l in out.splitlines() if "=" in l)
    rc, tree = openssl(["asn1parse", "-inform", "DER"], der)
    nodes = parse_lines(tree)
    tbs = nodes[1]
    # Depth-2 children of the TBS: [0] version (optional), serial, ...
    kids = [n for n in nodes if n[1] == 2]
    serial = kids[1] if kids[0][4].startswith("cont [ 0 ]") else kids[0]
    serial_hex = der[serial[0] + serial[2]: serial[0] + serial[2] + serial[3]].hex()
    exts = []
    for k in kids:
        if k[4].startswith("cont [ 3 ]"):
            end = k[0] + k[2] + k[3]
            inner = [n for n in nodes if k[0] < n[0] < end]
            for e in [n for n in inner if n[1] == 4]:
                eend = e[0] + e[2] + e[3]
                parts = [n for n in inner if n[1] == 5 and e[0] < n[0] < eend]
                oid = der[parts[0][0] + parts[0][2]: parts[0][0] + parts[0][2] + parts[0][3]]
                crit = "-"
                if len(parts) > 2 and parts[1][4] == "BOOLEAN":
                    crit = der[parts[1][0] + parts[1][2]: parts[1][0] + parts[1][2] + parts[1][3]].hex()
                exts.append("%s:%s" % (oid_text(oid), crit))
    return ["ok", "%d:%d" % (tbs[0], tbs[2] + tbs[3]), serial_hex, f["serial"],
            iso_to_epoch(f["notBefore"]), iso_to_epoch(f["notAfter"]),
            f["subject"], f["issuer"], " ".join(exts)]


def take_bundle(path):
    """Copies the certificates of a CA bundle into ca_bundle.pem, under a
    header that names where and when they were taken."""
    text = open(path, encoding="latin-1").read()
    blocks = re.findall(r"-----BEGIN CERTIFICATE-----.*?-----END CERTIFICATE-----", text, re.S)
    try:
        version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "ca-certificates"],
                                 capture_output=True, text=True).stdout.strip()
    except OSError:
        version = ""
    with open(BUNDLE, "w") as out:
        out.write("# The CA certificates of %s%s,\n"
                  "# taken on %s by make_corpus.py --take-bundle.  The tests walk\n"
                  "# this copy, not the machine's bundle.\n"
                  % (path, " (Debian ca-certificates %s)" % version if version else "",
                     time.strftime("%Y-%m-%d", time.gmtime())))
        out.write("\n".join(blocks) + "\n")
    print(len(blocks), "certificates taken from", path)


def main():
    if sys.argv[1:2] == ["--describe"] and len(sys.argv) == 3:
        d = describe(open(sys.argv[2], "rb").read())
        print("\t".join(d if d else ["rejected"]))
        return
    if sys.argv[1:2] == ["--take-bundle"]:
        take_bundle(sys.argv[2] if len(sys.argv) > 2 else SYSTEM_BUNDLE)
    elif sys.argv[1:]:
        sys.exit(__doc__)
    lines = []
    for src, idx, der in corpus():
        d = describe(der)
        lines.append("\t".join([src, str(idx), fnv64(der)] + (d if d else ["rejected"])))
    with open(os.path.join(HERE, "cert_corpus.txt"), "w") as fp:
        fp.write("# Made by make_corpus.py from the openssl command line; see its header.\n")
        fp.write("\n".join(lines) + "\n")
    print(len(lines), "certificates,", sum(1 for l in lines if l.endswith("rejected")), "rejected by openssl")


main()
