#!/usr/bin/env python3
"""A time-stamp authority for the time-stamping tests.

It speaks the exchange of TAVO_TSP_SendAndRecv: "POST /TSAReq HTTP/1.0"
whose body is the DER TimeStampReq as hexadecimal text, answered with the
DER TimeStampResp as hexadecimal text.  Each query goes to
`openssl ts -reply -config CONFIG` with the TSA key and certificate given.

  tsa_peer.py CONFIG KEY CERT WORKDIR [OTHER_KEY OTHER_CERT]

Listens on 127.0.0.1 on a free port and prints the port on its first line;
then one line per request: "REQUEST <request line>|<header lines joined by
|>|<body length>".  The answer is chosen by the file WORKDIR/mode, read at
each request (absent: normal):

  normal      what openssl answers
  othernonce  openssl's answer to the query with another nonce
  otherimprint  openssl's answer to the query with another message imprint
  otherpolicy openssl's answer to the query without its policy (so with
              the default policy)
  rejection   status 2 (rejection), a free text and failInfo badAlg
  waiting     status 3 (waiting), a free text and failInfo systemFailure
  mods        status 1 (grantedWithMods) with openssl's token
  nousage     openssl's TSTInfo signed (openssl cms) by OTHER_CERT, which
              lacks the time-stamping extended key usage
  silent      reads the query and never answers
  overlong    announces a body of 16 MiB and one byte
  nothex      a body that is not hexadecimal text
"""
import binascii
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from http_serve import read_request, serve_forever  # noqa: E402

CONFIG, KEY, CERT, WORKDIR = sys.argv[1:5]
OTHER_KEY, OTHER_CERT = (sys.argv[5], sys.argv[6]) if len(sys.argv) > 6 else (None, None)
LOCK = threading.Lock()


# ---- a little DER: enough to walk a query and a token

def read_tlv(b, i):
    """(tag, header length, content length) of the TLV at b[i:]."""
    tag = b[i]
    n = b[i + 1]
    if n < 0x80:
        return tag, 2, n
    k = n & 0x7F
    return tag, 2 + k, int.from_bytes(b[i + 2:i + 2 + k], "big")


def children(b):
    """The TLVs inside the contents b, as (tag, start, header, length)."""
    out, i = [], 0
    while i < len(b):
        tag, h, n = read_tlv(b, i)
        out.append((tag, i, h, n))
        i += h + n
    return out


def content(b):
    tag, h, n = read_tlv(b, 0)
    return b[h:h + n]


def flip_last(b, start, h, n):
    """b with the last contents octet of the TLV at start changed."""
    j = start + h + n - 1
    return b[:j] + bytes([b[j] ^ 0x01]) + b[j + 1:]


def mend_query(query, what):
    """The query with another nonce or imprint, or without its policy."""
    outer_h = read_tlv(query, 0)[1]
    inner = query[outer_h:]
    parts = children(inner)
    if what == "policy":
        return der(0x30, b"".join(tlv_of(inner, p) for p in parts if p[0] != 0x06))
    if what == "nonce":
        ints = [p for p in parts if p[0] == 0x02]
        tag, start, h, n = ints[1]
        inner = flip_last(inner, start, h, n)
    else:
        tag, start, h, n = parts[1]
        imprint = inner[start + h:start + h + n]
        itag, istart, ih, inn = children(imprint)[1]
        inner = inner[:start + h] + flip_last(imprint, istart, ih, inn) + inner[start + h + n:]
    return query[:outer_h] + inner


def der(tag, body):
    n = len(body)
    if n < 0x80:
        return bytes([tag, n]) + body
    ln = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(ln)]) + ln + body


def refused(status, text, fail_bit):
    """A TimeStampResp with the status, a free text and one failInfo bit."""
    byte, bit = divmod(fail_bit, 8)
    bits = bytearray(byte + 1)
    bits[byte] = 0x80 >> bit
    unused = 7 - bit
    info = der(0x02, bytes([status])) + der(0x30, der(0x0C, text.encode())) + der(0x03, bytes([unused]) + bytes(bits))
    return der(0x30, der(0x30, info))


def tlv_of(b, part):
    tag, start, h, n = part
    return b[start:start + h + n]


def tst_info(token):
    """The TSTInfo octets of a token (ContentInfo of a SignedData)."""
    ci = content(token)
    sd = content(content(tlv_of(ci, children(ci)[1])))
    encap = content(tlv_of(sd, [p for p in children(sd) if p[0] == 0x30][0]))
    return content(content(tlv_of(encap, children(encap)[1])))


# ---- openssl

def openssl(args, tmp):
    r = subprocess.run(["openssl"] + args, cwd=tmp, capture_output=True)
    if r.returncode != 0:
        sys.stderr.write(r.stderr.decode(errors="replace"))
        raise RuntimeError("openssl " + " ".join(args))
    return r.stdout


def reply(query, tmp):
    q = os.path.join(tmp, "q.tsq")
    r = os.path.join(tmp, "r.tsr")
    with open(q, "wb") as f:
        f.write(query)
    # openssl keeps its serial number file: one reply at a time.
    with LOCK:
        openssl(["ts", "-reply", "-config", CONFIG, "-queryfile", q, "-inkey", KEY, "-signer", CERT, "-out", r], tmp)
    with open(r, "rb") as f:
        return f.read()


def token_of(response):
    body = content(response)
    return tlv_of(body, children(body)[1])


def signed_by_other(response, tmp):
    token = token_of(response)
    t = os.path.join(tmp, "tst.der")
    o = os.path.join(tmp, "other.der")
    with open(t, "wb") as f:
        f.write(tst_info(token))
    openssl(["cms", "-sign", "-binary", "-nodetach", "-econtent_type", "1.2.840.113549.1.9.16.1.4", "-in", t,
             "-signer", OTHER_CERT, "-inkey", OTHER_KEY, "-md", "sha256", "-outform", "DER", "-out", o], tmp)
    with open(o, "rb") as f:
        other = f.read()
    return der(0x30, der(0x30, der(0x02, b"\x00")) + other)


def answer(mode, query, tmp):
    if mode == "rejection":
        return refused(2, "bad algorithm", 0)
    if mode == "waiting":
        return refused(3, "try later", 25)
    if mode == "othernonce":
        return reply(mend_query(query, "nonce"), tmp)
    if mode == "otherimprint":
        return reply(mend_query(query, "imprint"), tmp)
    if mode == "otherpolicy":
        return reply(mend_query(query, "policy"), tmp)
    response = reply(query, tmp)
    if mode == "mods":
        return der(0x30, der(0x30, der(0x02, b"\x01")) + token_of(response))
    if mode == "nousage":
        return signed_by_other(response, tmp)
    return response


def mode_now():
    try:
        with open(os.path.join(WORKDIR, "mode")) as f:
            return f.read().strip() or "normal"
    except OSError:
        return "normal"


def send(conn, body):
    conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: application/timestamp-reply\r\nContent-Length: %d\r\n\r\n"
                 % len(body) + body)


def serve(conn):
    try:
        request = read_request(conn)
        if request is None:
            return
        lines, body = request
        print("REQUEST " + "|".join(l.decode(errors="replace") for l in lines) + "|%d" % len(body), flush=True)
        mode = mode_now()
        if mode == "silent":
            time.sleep(60)
            return
        if mode == "overlong":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 16777217\r\n\r\n" + b"00" * 1000)
            return
        if mode == "nothex":
            send(conn, b"30zz")
            return
        query = binascii.unhexlify(body)
        with tempfile.TemporaryDirectory(dir=WORKDIR) as tmp:
            response = answer(mode, query, tmp)
        send(conn, binascii.hexlify(response))
    except Exception as e:  # the test sees the closed connection
        sys.stderr.write("tsa_peer: %r\n" % (e,))
    finally:
        conn.close()


def main():
    serve_forever(serve)


if __name__ == "__main__":
    sys.exit(main())
