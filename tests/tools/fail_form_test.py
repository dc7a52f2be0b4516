#!/usr/bin/env python3
"""The report-and-return rewriter takes only the pairs whose rewrite is the
same program, and a second run finds nothing left to do."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import fail_form  # noqa: E402

CASES = [
    # (what it shows, source, expected)
    ("a braced pair becomes one statement",
     '  if (a.f() != 0) {\n    ZD_REPORT(kCls, m, "a", 3, a.getErrorMessage());\n    return 3;\n  }\n',
     '  if (a.f() != 0) {\n    return ZD_FAIL(kCls, m, "a", 3, a.getErrorMessage());\n  }\n'),
    ("a named code and a continuation line aligned under the call",
     '  {\n  ZD_REPORT(kCls, m, "a", kBad,\n            zd::errorMessage("x(%d)", n));\n  return kBad;\n',
     '  {\n  return ZD_FAIL(kCls, m, "a", kBad,\n                 zd::errorMessage("x(%d)", n));\n'),
    ("after a label",
     '  case 1: ZD_REPORT(kCls, m, "a", 1, "t"); return 1;\n',
     '  case 1: return ZD_FAIL(kCls, m, "a", 1, "t");\n'),
    ("the lone body of an unbraced if stays (the return is not conditional)",
     '  if (c) ZD_REPORT(kCls, m, "a", 0, "t");\n  return 0;\n', None),
    ("a report on another object stays",
     '  ;self.ZD_REPORT(kCls, m, "a", 1, "t");\n  return 1;\n', None),
    ("a different number returned stays",
     '  ;ZD_REPORT(kCls, m, "a", 1, "t");\n  return 2;\n', None),
    ("a return through a helper stays",
     '  ;ZD_REPORT(kCls, m, "a", 1, "t");\n  return fail(1);\n', None),
    ("a comment between the two stays",
     '  ;ZD_REPORT(kCls, m, "a", 1, "t");\n  // why\n  return 1;\n', None),
    ("a pair inside a comment or a string is not code",
     '  // ZD_REPORT(kCls, m, "a", 1, "t"); return 1;\n  s = "ZD_REPORT(a, b, c, 1, d); return 1;";\n', None),
    ("a text holding ); return is read as text",
     '  {\n  ZD_REPORT(kCls, m, "a", 1, "x); return 2;");\n  return 1;\n',
     '  {\n  return ZD_FAIL(kCls, m, "a", 1, "x); return 2;");\n'),
]

failures = []
for name, source, expected in CASES:
    want = source if expected is None else expected
    got, _ = fail_form.rewrite(source)
    if got != want:
        failures.append("%s:\n got  %r\n want %r" % (name, got, want))
    again, count = fail_form.rewrite(got)
    if count or again != got:
        failures.append("%s: a second run changed %r" % (name, got))
if failures:
    sys.exit("\n".join(failures))
print("%d cases" % len(CASES))
