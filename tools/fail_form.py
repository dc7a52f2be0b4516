#!/usr/bin/env python3
"""Rewrites every `ZD_REPORT(cls, m, var, N, inner); return N;` pair into the
one expression `return ZD_FAIL(cls, m, var, N, inner);`, so the number a trail
shows and the number a step returns are written once.

    tools/fail_form.py [--check] [root]

Without --check the files under root (default: the tree this script sits in)
are rewritten in place; running it again changes nothing.  With --check
nothing is written: the pairs that remain are listed and the exit status is 1
when there are any.

A pair is taken only where the rewrite is the same program: the report starts
a statement of its own (after `{`, `;`, `}` or a label, never as the lone
body of an unbraced if/else/loop), nothing but white space stands between
the report and the return, and the returned expression is the report's code
argument token for token.  Comments and string literals are never read as
code.  Continuation lines aligned under the report's open parenthesis move
with it.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".cc", ".h", ".hpp", ".inc")
SKIP_DIRS = {".git", "build", "third_party"}

REPORT = "ZD_REPORT("
FAIL = "return ZD_FAIL("


def code_mask(text):
    """text with comments and the insides of string and character literals
    replaced by blanks (newlines kept), so positions stay the same."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
        elif c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^()\\ ]{0,16})\(', text[i:])
            if not m:
                i += 1
                continue
            close = ")" + m.group(1) + '"'
            j = text.find(close, i + m.end())
            j = n if j < 0 else j + len(close)
            for k in range(i + 1, j - 1):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c in "\"'":
            # a digit separator (1'000) is not a character literal
            if c == "'":
                number = re.search(r"\b[0-9][0-9A-Za-z_']*$", text[max(0, i - 64):i])
                if number:
                    i += 1
                    continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            for k in range(i + 1, min(j, n)):
                out[k] = " "
            i = j + 1
        else:
            i += 1
    return "".join(out)


def closing_paren(mask, open_at):
    """Index of the parenthesis that closes the one at open_at, or -1."""
    depth = 0
    for i in range(open_at, len(mask)):
        if mask[i] == "(":
            depth += 1
        elif mask[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return -1


def split_args(mask, start, end):
    """(start, end) of each top-level comma-separated argument in start..end."""
    args, depth, begin = [], 0, start
    for i in range(start, end):
        c = mask[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            args.append((begin, i))
            begin = i + 1
    args.append((begin, end))
    return args


def tokens(expr_mask):
    return re.findall(r"\w+|\S", expr_mask)


def starts_statement(mask, at):
    """True when the code before `at` ends a statement or opens a block."""
    i = at - 1
    while i >= 0 and mask[i].isspace():
        i -= 1
    if i < 0:
        return True
    if mask[i] in "{;}":
        return True
    if mask[i] == ":":
        # a label or case, not a scope qualifier
        return i == 0 or mask[i - 1] != ":"
    return False


def find_pairs(text):
    """(report start, return end, code text) for each convertible pair."""
    mask = code_mask(text)
    pairs = []
    for m in re.finditer(r"\bZD_REPORT\(", mask):
        start = m.start()
        open_at = m.end() - 1
        close = closing_paren(mask, open_at)
        if close < 0:
            continue
        args = split_args(mask, open_at + 1, close)
        if len(args) != 5:
            continue
        if not starts_statement(mask, start):
            continue
        after = re.compile(r"\s*;(\s*)return\b([^;]*);").match(mask, close + 1)
        if not after:
            continue
        # nothing but white space (no comment) between the report and the return
        between = text[close + 1:after.start(2) - len("return")]
        if between.strip() != ";":
            continue
        code_start, code_end = args[3]
        code = tokens(mask[code_start:code_end])
        if not code or tokens(after.group(2)) != code:
            continue
        # both are plain code (no comment or literal inside)
        if text[after.start(2):after.end(2)] != mask[after.start(2):after.end(2)] \
                or text[code_start:code_end] != mask[code_start:code_end]:
            continue
        pairs.append((start, after.end(), close))
    return pairs


def rewrite(text):
    pairs = find_pairs(text)
    if not pairs:
        return text, 0
    out, last = [], 0
    for start, end, close in pairs:
        out.append(text[last:start])
        line_start = text.rfind("\n", 0, start) + 1
        column = start - line_start
        call = text[start:close + 1]
        lines = call.split("\n")
        aligned = " " * (column + len(REPORT))
        shift = " " * (len(FAIL) - len(REPORT))
        for k in range(1, len(lines)):
            if lines[k].startswith(aligned) and not lines[k][len(aligned):len(aligned) + 1].isspace():
                lines[k] = shift + lines[k]
        call = "\n".join(lines)
        out.append("return ZD_FAIL(" + call[len(REPORT):] + ";")
        last = end
    out.append(text[last:])
    return "".join(out), len(pairs)


def source_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS and not d.startswith("build"))
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(dirpath, name)


def main(argv):
    check = "--check" in argv
    rest = [a for a in argv if a != "--check"]
    if len(rest) > 1:
        sys.exit(__doc__)
    root = rest[0] if rest else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    total, files = 0, 0
    for path in source_files(root):
        with open(path, encoding="utf-8", errors="surrogateescape", newline="") as f:
            text = f.read()
        if "ZD_REPORT(" not in text:
            continue
        new, count = rewrite(text)
        if not count:
            continue
        total += count
        files += 1
        if check:
            for start, _, _ in find_pairs(text):
                line = text.count("\n", 0, start) + 1
                print("%s:%d: ZD_REPORT followed by a return of its code; write return ZD_FAIL(...)"
                      % (os.path.relpath(path, root), line))
        else:
            with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
                f.write(new)
    if check:
        if total:
            print("%d pair(s) in %d file(s); run tools/fail_form.py" % (total, files))
            return 1
        return 0
    print("rewrote %d pair(s) in %d file(s)" % (total, files))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
