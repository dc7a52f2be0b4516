#!/usr/bin/env python3
"""Prints the crlDistributionPoints value naming one URI, as the "DER:<hex>"
form of an openssl extension file (the config syntax would split an LDAP URL
at the commas of its DN).
    tools/crl_point.py URI"""
import sys


def tlv(tag, body):
    n = len(body)
    head = bytes([n]) if n < 128 else bytes([0x80 | ((n.bit_length() + 7) // 8)]) + n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([tag]) + head + body


uri = tlv(0x86, sys.argv[1].encode())
print("DER:" + tlv(0x30, tlv(0x30, tlv(0xa0, tlv(0xa0, uri)))).hex())
