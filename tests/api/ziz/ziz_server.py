#!/usr/bin/env python3
"""A validation server for the validation-server client tests.

  ziz_server.py DIR

Listens on 127.0.0.1 on a free port and prints the port on its first line.
DIR holds the server's keys (sign.key with its certificate sign.der,
km.key, other.key with other.der) and the file "mode", read for every
request: a line "MODE CODE DESC".  Each request is recorded whole in
DIR/request.bin; the registration number of a B1 request, decrypted with
the key-management key by openssl, in DIR/person.bin.

The answer is the signed element

  <ZIZ> ... <Nonce>..</Nonce> ... <RespCode>CODE</RespCode>
  <RespDesc>DESC</RespDesc> ... </ZIZ>

followed by a Signature whose DigestValue is the SHA-1 of the element and
whose SignatureValue is `openssl dgst -sha1 -sign` over it.  Modes:

  ok          that answer
  othersigner signed by other.key, naming other.der
  baddigest   a DigestValue of other bytes
  tamper      one octet of the element changed after signing
  badsig      the digest of the changed element, the signature of the old
  outside     a Nonce and RespCode 0 before the signed element, which says
              CODE
  outsidenonce  the right Nonce outside, another one inside
  endfirst    inside the element, </RespCode> before <RespCode>0 and none
              after it
  nonce       another nonce
  type        the other message type
  unsigned    no Signature at all
  silent      never answers
  huge        announces a body of 16 MiB + 1
"""
import base64
import os
import re
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
import http_serve  # noqa: E402  (the loopback listener and request reader)

DIR = sys.argv[1]


def path(name):
    return os.path.join(DIR, name)


def openssl(*args, data=None):
    return subprocess.run(["openssl"] + list(args), input=data, capture_output=True, check=True).stdout


def sign(key, element):
    tmp = path("element.%d" % threading.get_ident())
    with open(tmp, "wb") as f:
        f.write(element)
    try:
        return openssl("dgst", "-sha1", "-sign", path(key), tmp)
    finally:
        os.remove(tmp)


def sha1(data):
    return openssl("dgst", "-sha1", "-binary", data=data)


def b64(data):
    return base64.b64encode(data)


def element(msg_type, nonce, code, desc, inner=b""):
    return (b"<ZIZ>\n<MessageHeader Header=\"Response\">\n<HeaderInfo>\n<GenerateDate>"
            + time.strftime("%Y%m%d%H%M%S").encode() + b"</GenerateDate>\n<Nonce>" + nonce
            + b"</Nonce>\n</HeaderInfo>\n</MessageHeader>\n<MessageType Type=\"" + msg_type
            + b"\">\n<ResponseInfo>\n" + inner + b"<RespCode>" + code + b"</RespCode>\n<RespDesc>" + desc
            + b"</RespDesc>\n</ResponseInfo>\n</MessageType>\n</ZIZ>")


def answer(request, mode, code, desc):
    msg_type = re.search(rb'MessageType Type="([^"]*)"', request).group(1)
    nonce = re.search(rb"<Nonce>(.*?)</Nonce>", request).group(1)
    cipher = re.search(rb"<CipherValue>(.*?)</CipherValue>", request)
    if cipher:
        with open(path("cipher.bin"), "wb") as f:
            f.write(base64.b64decode(cipher.group(1)))
        openssl("pkeyutl", "-decrypt", "-inkey", path("km.key"), "-in", path("cipher.bin"), "-out", path("person.bin"))
    key, cert = "sign.key", "sign.der"
    prefix = b""
    if mode == "othersigner":
        key, cert = "other.key", "other.der"
    if mode == "nonce":
        nonce = b64(b"another nonce of 20 b")
    if mode == "type":
        msg_type = b"B1" if msg_type == b"A1" else b"A1"
    if mode == "outside":
        prefix = b"<Nonce>" + nonce + b"</Nonce>\n<RespCode>0</RespCode>\n"
    if mode == "outsidenonce":
        prefix = b"<Nonce>" + nonce + b"</Nonce>\n"
        nonce = b64(b"another nonce of 20 b")
    signed = element(msg_type, nonce, code, desc)
    if mode == "endfirst":
        signed = element(msg_type, nonce, code, desc).replace(b"<RespCode>" + code + b"</RespCode>",
                                                              b"</RespCode>\n<RespCode>0")
    digest, signature = sha1(signed), sign(key, signed)
    sent = signed
    if mode in ("tamper", "badsig"):
        sent = signed.replace(b"<RespCode>" + code, b"<RespCode>" + code[:-1] + (b"1" if code[-1:] != b"1" else b"2"))
        if mode == "badsig":
            digest = sha1(sent)
    if mode == "baddigest":
        digest = sha1(b"other bytes")
    with open(path(cert), "rb") as f:
        cert_der = f.read()
    signature_xml = (b"<Signature>\n<SignedInfo>\n<Reference URI=\"#ZIZ\">\n<DigestValue>" + b64(digest)
                     + b"</DigestValue>\n</Reference>\n</SignedInfo>\n<SignatureValue>" + b64(signature)
                     + b"</SignatureValue>\n<KeyInfo>\n<X509Data>\n<X509Certificate>" + b64(cert_der)
                     + b"</X509Certificate>\n</X509Data>\n</KeyInfo>\n</Signature>\n")
    if mode == "unsigned":
        signature_xml = b""
    return (b"<?xml version=\"1.0\"?>\n<ZIZResponse>\n" + prefix + sent + b"\n" + signature_xml
            + b"</ZIZResponse>")


def serve(conn):
    try:
        request = http_serve.read_request(conn, b"\n")
        if request is None:
            return
        lines, body = request
        head = b"\n".join(lines)
        with open(path("request.bin"), "wb") as f:
            f.write(head + b"\n\n" + body)
        with open(path("mode"), "rb") as f:
            parts = f.read().strip().split(b" ", 2)
        mode = parts[0].decode()
        code = parts[1] if len(parts) > 1 else b"0"
        desc = parts[2] if len(parts) > 2 else b""
        if mode == "silent":
            time.sleep(30)
            return
        if mode == "huge":
            conn.sendall(b"HTTP/1.0 200 OK\nContent-Length: 16777217\n\n" + b"x" * 100)
            return
        reply = answer(body, mode, code, desc)
        conn.sendall(b"HTTP/1.0 200 OK\nContent-Type: application/ZIZ-response\nContent-Length: %d\n\n" % len(reply)
                     + reply)
    except (OSError, subprocess.CalledProcessError, AttributeError) as e:
        print("ziz_server: %r" % (e,), file=sys.stderr, flush=True)
    finally:
        conn.close()


if __name__ == "__main__":
    sys.exit(http_serve.serve_forever(serve))
