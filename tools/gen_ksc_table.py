#!/usr/bin/env python3
"""Turns a table of UTF-8 texts into C++ rows of CP949 string literals.

    gen_ksc_table.py IN.def OUT.inc

Each line of IN.def that reads  NAME(key, "text")  becomes  {key, "..."},  in
OUT.inc, the text encoded as CP949 (every byte above 0x7f as an octal
escape).  Other lines (comments) are dropped.  A text that CP949 cannot hold
stops the build."""
import re
import sys

ROW = re.compile(r'^\s*[A-Z_]+\((-?\d+),\s*"((?:[^"\\]|\\.)*)"\)\s*$')


def literal(text):
    raw = text.encode("utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")
    out = []
    for b in raw.encode("cp949"):
        c = chr(b)
        if b >= 0x80 or b < 0x20:
            out.append("\\%03o" % b)
        elif c in '"\\':
            out.append("\\" + c)
        elif c == "?":
            out.append("\\?")  # no trigraphs
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


def main():
    src, dst = sys.argv[1], sys.argv[2]
    rows = []
    with open(src, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            if not line.strip() or line.lstrip().startswith("//"):
                continue
            m = ROW.match(line)
            if not m:
                sys.exit("%s:%d: not a table row" % (src, n))
            rows.append("{%s, %s}," % (m.group(1), literal(m.group(2))))
    with open(dst, "w", encoding="ascii") as f:
        f.write("// Generated from %s by tools/gen_ksc_table.py; do not edit.\n" % src.split("/")[-1])
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
