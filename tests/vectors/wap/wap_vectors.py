#!/usr/bin/env python3
"""A second writer and reader of the two WAP message formats, sharing no
code with the library: the bytes are laid out with struct from the formats'
tables, signatures made and checked by `openssl dgst` / `openssl pkeyutl`,
keys transported by `openssl pkeyutl -encrypt`, content encrypted by
`openssl enc`.  The tests run it for their vectors.

  wap_vectors.py sign KEY.pem CERT.der CONTENT OUT [--ec] [--nonce HEX | --time YYMMDDhhmmss]
                 [--older] [--signer-type N] [--text] [--anonymous]
  wap_vectors.py read IN [PUB.pem]            prints the fields; with a public key,
                                              which signed layout verifies
  wap_vectors.py envelop CERT.pem RID_HEX CIPHER CONTENT OUT   (CIPHER 1 or 9)
  wap_vectors.py open KEY.pem IN OUT          prints the fields, writes the content

Printed lines are "name=value", binary values in hexadecimal.
"""
import os
import struct
import subprocess
import sys
import tempfile

OIDS = {
    "contentType": bytes.fromhex("06092a864886f70d010903"),
    "id-data": bytes.fromhex("06092a864886f70d010701"),
    "signingTime": bytes.fromhex("06092a864886f70d010905"),
    "randomNonce": bytes.fromhex("060a2a864886f70d01091903"),
    "messageDigest": bytes.fromhex("06092a864886f70d010904"),
}
# ce_algorithm -> (openssl cipher, key bytes, iv bytes, provider arguments)
CIPHERS = {1: ("des-ede3-cbc", 24, 8, []), 9: ("seed-cbc", 16, 16, ["-provider", "legacy", "-provider", "default"])}
EC_WIDTH = 21  # sect163k1: r and s of 21 octets each


def openssl(*args, data=None):
    r = subprocess.run(["openssl"] + list(args), input=data, capture_output=True)
    if r.returncode != 0:
        raise SystemExit("openssl %s: %s" % (" ".join(args), r.stderr.decode(errors="replace")))
    return r.stdout


def tmpfile(data):
    f = tempfile.NamedTemporaryFile(delete=False)
    f.write(data)
    f.close()
    return f.name


def sha1(data):
    return openssl("dgst", "-sha1", "-binary", data=data)


def tl(tag, body):
    return struct.pack("BB", tag, len(body)) + body


def signed_attributes(current, nonce, value, digest):
    """The signed bytes: three attributes, their values in SETs (current) or
    bare (older)."""
    def attr(oid, v):
        return tl(0x30, OIDS[oid] + (tl(0x31, v) if current else v))
    second = attr("randomNonce", tl(0x04, value)) if nonce else attr("signingTime", tl(0x17, value))
    return tl(0x31, attr("contentType", OIDS["id-data"]) + second + attr("messageDigest", tl(0x04, digest)))


def der_to_rs(sig):
    """ECDSA-Sig-Value DER -> r || s, each EC_WIDTH octets."""
    assert sig[0] == 0x30
    i = 2
    out = b""
    for _ in range(2):
        assert sig[i] == 0x02
        n = sig[i + 1]
        v = sig[i + 2:i + 2 + n].lstrip(b"\x00")
        out += v.rjust(EC_WIDTH, b"\x00")
        i += 2 + n
    return out


def rs_to_der(rs):
    def integer(v):
        v = v.lstrip(b"\x00") or b"\x00"
        if v[0] & 0x80:
            v = b"\x00" + v
        return tl(0x02, v)
    return tl(0x30, integer(rs[:EC_WIDTH]) + integer(rs[EC_WIDTH:]))


def sign(args):
    key, cert_file, content_file, out = args[:4]
    opts = args[4:]
    ec = "--ec" in opts
    older = "--older" in opts
    nonce = bytes.fromhex(opts[opts.index("--nonce") + 1]) if "--nonce" in opts else None
    when = opts[opts.index("--time") + 1] if "--time" in opts else "110304050607"
    signer_type = int(opts[opts.index("--signer-type") + 1]) if "--signer-type" in opts else 3
    cert = open(cert_file, "rb").read()
    content = open(content_file, "rb").read()
    value = nonce if nonce is not None else (when + "Z").encode()
    tbs = signed_attributes(not older, nonce is not None, value, sha1(content))
    if "--anonymous" in opts:
        alg, signature = 0, b""
    elif ec:
        alg = 2
        signature = der_to_rs(openssl("pkeyutl", "-sign", "-inkey", key, "-in", tmpfile(sha1(tbs))))
    else:
        alg = 1
        signature = openssl("dgst", "-sha1", "-sign", key, data=tbs)
    out_bytes = struct.pack("BB", 1, alg)
    if alg:
        out_bytes += struct.pack(">H", len(signature)) + signature
    if signer_type in (3, 4):
        info = struct.pack(">BH", signer_type, len(cert)) + cert
    elif signer_type == 1:
        info = struct.pack("B", 1) + sha1(cert)
    elif signer_type == 2:
        info = struct.pack("B", 2) + b"\x01\x02wtls"
    elif signer_type == 5:
        url = b"http://127.0.0.1/signer.cer"
        info = struct.pack("BB", 5, len(url)) + url
    else:
        info = struct.pack("B", signer_type)
    out_bytes += struct.pack(">H", len(info)) + info
    out_bytes += struct.pack(">BHB", 1 if "--text" in opts else 2, 0, 1 if content else 0)
    if content:
        out_bytes += struct.pack(">H", len(content)) + content
    attribute = struct.pack("B", 2) + nonce if nonce is not None else struct.pack("B", 1) + when.encode()
    out_bytes += struct.pack("B", len(attribute)) + attribute
    open(out, "wb").write(out_bytes)


def take(b, i, n):
    if i + n > len(b):
        raise SystemExit("cut at %d" % i)
    return b[i:i + n], i + n


def read(args):
    b = open(args[0], "rb").read()
    version, alg = struct.unpack_from("BB", b, 0)
    i = 2
    signature = b""
    if alg:
        (n,) = struct.unpack_from(">H", b, i)
        signature, i = take(b, i + 2, n)
    (n,) = struct.unpack_from(">H", b, i)
    info, i = take(b, i + 2, n)
    signer_type = info[0]
    cert = b""
    if signer_type in (3, 4):
        (n,) = struct.unpack_from(">H", info, 1)
        cert = info[3:3 + n]
    ctype, encoding, present = struct.unpack_from(">BHB", b, i)
    i += 4
    content = b""
    if present:
        (n,) = struct.unpack_from(">H", b, i)
        content, i = take(b, i + 2, n)
    (n,) = struct.unpack_from("B", b, i)
    attrs, i = take(b, i + 1, n)
    print("version=%d" % version)
    print("signatureAlgorithm=%d" % alg)
    print("signature=" + signature.hex())
    print("signerInfoType=%d" % signer_type)
    print("certificate=" + cert.hex())
    print("contentType=%d" % ctype)
    print("contentEncoding=%d" % encoding)
    print("content=" + content.hex())
    print("attributeType=%d" % attrs[0])
    print("attribute=" + attrs[1:].hex())
    print("end=%d" % (len(b) - i))
    if len(args) > 1:
        nonce = attrs[0] == 2
        value = attrs[1:9] if nonce else attrs[1:13] + b"Z"
        verified = "none"
        for form in ("current", "older"):
            tbs = signed_attributes(form == "current", nonce, value, sha1(content))
            sig = rs_to_der(signature) if alg == 2 else signature
            r = subprocess.run(["openssl", "dgst", "-sha1", "-verify", args[1], "-signature", tmpfile(sig)],
                               input=tbs, capture_output=True)
            if r.returncode == 0:
                verified = form
                break
        print("verified=" + verified)
        print("tbs=" + signed_attributes(True, nonce, value, sha1(content)).hex())


def envelop(args):
    cert, rid_hex, cipher, content_file, out = args
    ce = int(cipher)
    name, key_len, iv_len, provider = CIPHERS[ce]
    key, iv = os.urandom(key_len), os.urandom(iv_len)
    pub = tmpfile(openssl("x509", "-in", cert, "-noout", "-pubkey"))
    encrypted_key = openssl("pkeyutl", "-encrypt", "-pubin", "-inkey", pub, "-pkeyopt", "rsa_padding_mode:pkcs1",
                            "-in", tmpfile(key))
    ct = openssl("enc", *provider, "-" + name, "-K", key.hex(), "-iv", iv.hex(), "-in", content_file)
    rid = bytes.fromhex(rid_hex)
    b = struct.pack("BBB", 1, ce, len(iv)) + iv + struct.pack("BBB", 3, 1, len(rid)) + rid
    b += struct.pack("B", len(encrypted_key)) + encrypted_key + struct.pack(">H", len(ct)) + ct
    open(out, "wb").write(b)
    print("key=" + key.hex())
    print("iv=" + iv.hex())


def open_message(args):
    key, message, out = args
    b = open(message, "rb").read()
    version, ce, n = struct.unpack_from("BBB", b, 0)
    iv, i = take(b, 3, n)
    km, rid_type, n = struct.unpack_from("BBB", b, i)
    rid, i = take(b, i + 3, n)
    (n,) = struct.unpack_from("B", b, i)
    encrypted_key, i = take(b, i + 1, n)
    (n,) = struct.unpack_from(">H", b, i)
    ct, i = take(b, i + 2, n)
    cek = openssl("pkeyutl", "-decrypt", "-inkey", key, "-pkeyopt", "rsa_padding_mode:pkcs1", "-in",
                  tmpfile(encrypted_key))
    name, key_len, iv_len, provider = CIPHERS[ce]
    plain = openssl("enc", "-d", *provider, "-" + name, "-K", cek.hex(), "-iv", iv.hex(), "-in", tmpfile(ct))
    open(out, "wb").write(plain)
    for k, v in (("version", version), ("ceAlgorithm", ce), ("kmAlgorithm", km), ("ridType", rid_type),
                 ("encryptedKeyLength", len(encrypted_key)), ("end", len(b) - i)):
        print("%s=%d" % (k, v))
    print("iv=" + iv.hex())
    print("rid=" + rid.hex())
    print("key=" + cek.hex())


def main():
    commands = {"sign": sign, "read": read, "envelop": envelop, "open": open_message}
    commands[sys.argv[1]](sys.argv[2:])


if __name__ == "__main__":
    main()
