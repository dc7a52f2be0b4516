#!/usr/bin/env python3
"""Every function the public header declares has a comment block of its own
right above its declaration (a family's section comment does not count), so
the reference an application programmer reads keeps pace with the exports."""
import re
import sys

lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
missing = []
count = 0
for i, line in enumerate(lines):
    m = re.match(r"TAVO_API int (TAVO_\w+)\(", line)
    if not m:
        continue
    count += 1
    j = i - 1
    ok = j >= 0 and lines[j].rstrip().endswith("*/")
    if ok:
        while j >= 0 and "/*" not in lines[j]:
            j -= 1
        ok = j >= 0 and not lines[j].lstrip().startswith("/* ----")
        # the block says something beyond the function's name
        block = " ".join(lines[j:i])
        ok = ok and len(re.sub(r"[/*\s]", "", block)) >= 8
    if not ok:
        missing.append(m.group(1))
if count == 0:
    sys.exit("no declarations found in " + sys.argv[1])
if missing:
    sys.exit("declared without a comment block of its own: " + ", ".join(missing))
print(f"{count} declarations, each with its comment block")
