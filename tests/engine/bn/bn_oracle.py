#!/usr/bin/env python3
"""Expected values for the big-number tests, from Python's own integers.

Reads lines "op operand..." (signed hexadecimal) and prints one line of
results per input line."""
import sys


def fmt(x):
    return ("-" if x < 0 else "") + format(abs(x), "x")


def trunc_div(a, b):
    q = abs(a) // abs(b)
    if (a < 0) != (b < 0):
        q = -q
    return q, a - q * b


def inverse(a, m):
    try:
        return fmt(pow(a, -1, m))
    except ValueError:
        return "none"


def gcd(a, b):
    while b:
        a, b = b, a % b
    return a


OPS = {
    "add": lambda a, b: fmt(a + b),
    "sub": lambda a, b: fmt(a - b),
    "mul": lambda a, b: fmt(a * b),
    "sqr": lambda a: fmt(a * a),
    "div": lambda a, b: " ".join(map(fmt, trunc_div(a, b))),
    "shl": lambda a, n: fmt(a << n),
    "shr": lambda a, n: fmt(a >> n),
    "xor": lambda a, b: fmt(abs(a) ^ abs(b)),
    "gcd": lambda a, b: fmt(gcd(a, b)),
    "lcm": lambda a, b: fmt(a * b // gcd(a, b)) if a and b else "0",
    "mod": lambda a, m: fmt(a % m),
    "modsub": lambda a, b, m: fmt((a - b) % m),
    "modmul": lambda a, b, m: fmt(a * b % m),
    "inv": inverse,
    "exp": lambda a, e, m: fmt(pow(a, e, m)),
    "modword": lambda a, w: fmt(abs(a) % w),
    "bits": lambda a: fmt(abs(a).bit_length()),
}

for line in sys.stdin:
    f = line.split()
    if not f:
        continue
    args = [int(x, 16) for x in f[1:]]
    print(OPS[f[0]](*args))
