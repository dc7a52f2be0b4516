#!/usr/bin/env python3
"""Labels for the tests of the GoogleTest programs, by what their source needs.

    label_tests.py TESTS_DIR OUT.cmake

A test carries `openssl` when its file calls the openssl command line (or
the libcrypto oracle, or a script that calls openssl), `peers` when it
starts a peer process (slapd, SoftHSM2 or openCryptoki tokens, the Python
servers), and `slow`
when SLOW names it.  A file counts what the test helpers it includes do:
a fixture header and the source file beside it.  The test programs are
discovered only when ctest runs, so OUT.cmake is read by ctest after the
discovered lists (<program>_TESTS) and sets each test's labels: the
program's folder label and those found here.
"""
import os
import re
import sys

# The rounds over files of more than 2 GiB.
SLOW = {"CmsLargeFiles.SignedContentOfMoreThanTwoGiB", "CmsLargeFiles.EnvelopedContentOfMoreThanTwoGiB"}

# The helpers every test links: they define the ways out (running a
# command, starting a process) but use none of them themselves.
FUNNELS = {"common/testutil.h", "common/testutil.cpp", "common/peer.h", "common/peer.cpp"}

OPENSSL_COMMANDS = ("asn1parse ca cms crl crl2pkcs7 dgst ec ecparam enc genpkey genrsa ocsp pkcs12 pkcs7 pkcs8 pkey "
                    "pkeyutl rand req rsa rsautl smime ts verify x509 version").split()
OPENSSL_IN_TEXT = re.compile(r"(^|[\s;&|(`'\"])openssl\s+-?(%s)\b" % "|".join(OPENSSL_COMMANDS))
OPENSSL_ALONE = re.compile(r"""^openssl$""")
OPENSSL_CALL = re.compile(r"(?<![A-Za-z0-9_])openssl\s*\(")
PEER_CODE = re.compile(r"\b(PeerProcess|Slapd\w*|slapd|SoftHsm\w*)\b")
PEER_TEXT = re.compile(r"softhsm|slapd|pkcsslotd|opencryptoki", re.I)
TEST_DEF = re.compile(r"\b(?:TEST|TEST_F|TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def split_code(text):
    """(code without comments or strings, [string literal contents])."""
    code, strings = [], []
    last = 0
    for m in TOKEN.finditer(text):
        code.append(text[last:m.start()])
        tok = m.group(0)
        if tok.startswith('"'):
            strings.append(tok[1:-1])
            code.append('""')
        elif tok.startswith("'"):
            code.append(tok)
        last = m.end()
    code.append(text[last:])
    return "".join(code), strings


class Scanner:
    def __init__(self, tests_dir):
        self.tests = os.path.abspath(tests_dir)
        self.source = os.path.dirname(self.tests)
        self.memo = {}

    def rel(self, path):
        return os.path.relpath(path, self.tests)

    def script_needs(self, path):
        text = open(path, encoding="utf-8", errors="replace").read()
        needs = set()
        if OPENSSL_IN_TEXT.search(text) or re.search(r"""["']openssl["']""", text):
            needs.add("openssl")
        return needs

    def needs(self, path, seen=None):
        """The labels a file needs, with what the helpers it includes need."""
        path = os.path.normpath(path)
        if path in self.memo:
            return self.memo[path]
        seen = seen or set()
        if path in seen or self.rel(path) in FUNNELS:
            return set()
        seen.add(path)
        text = open(path, encoding="utf-8", errors="replace").read()
        code, strings = split_code(text)
        needs = set()
        if OPENSSL_CALL.search(code) or "ZD_PKCS7_SAE_ORACLE" in code:
            needs.add("openssl")
        for s in strings:
            if OPENSSL_IN_TEXT.search(s) or OPENSSL_ALONE.match(s):
                needs.add("openssl")
            if re.search(r"\.(py|sh)$", s):
                for base in (self.source, self.tests):
                    script = os.path.join(base, s.lstrip("/"))
                    if os.path.isfile(script):
                        needs |= self.script_needs(script)
                        if script.endswith(".py") and "PeerProcess" in code:
                            needs.add("peers")
        if PEER_CODE.search(code) or any(PEER_TEXT.search(s) for s in strings):
            needs.add("peers")
        for inc in INCLUDE.findall(text):
            for base in (os.path.dirname(path), self.tests, self.source):
                header = os.path.normpath(os.path.join(base, inc))
                if os.path.isfile(header) and header.startswith(self.tests + os.sep):
                    needs |= self.needs(header, seen)
                    sibling = os.path.splitext(header)[0] + ".cpp"
                    if sibling != path and os.path.isfile(sibling):
                        needs |= self.needs(sibling, seen)
                    break
        self.memo[path] = needs
        return needs


# Folders whose programs stand alone (they replace the allocator or wrap
# the random pool): tests/a/b/allocs/x.cpp is the program test_a_b_allocs.
OWN_PROGRAMS = ("allocs", "draws")


def program_of(rel):
    """The test program a source file of tests/ belongs to, and its folder label."""
    parts = rel.split(os.sep)
    for i, part in enumerate(parts[:-1]):
        if part in OWN_PROGRAMS:
            return "test_" + "_".join(parts[:i + 1]), parts[0]
    return "test_" + parts[0], parts[0]


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    tests_dir, out_path = argv[1], argv[2]
    scanner = Scanner(tests_dir)
    programs = {}  # program -> (folder label, {label: set of "Suite.Name"})
    found = set()
    for dirpath, dirnames, filenames in os.walk(scanner.tests):
        dirnames.sort()
        for f in sorted(filenames):
            if not f.endswith(".cpp"):
                continue
            path = os.path.join(dirpath, f)
            rel = scanner.rel(path)
            if os.sep not in rel or rel.startswith(("common" + os.sep, "fuzz" + os.sep, "oracle" + os.sep)):
                continue
            code, _ = split_code(open(path, encoding="utf-8", errors="replace").read())
            names = ["%s.%s" % m for m in TEST_DEF.findall(code)]
            if not names:
                continue
            needs = scanner.needs(path)
            program, folder = program_of(rel)
            labels = programs.setdefault(program, (folder, {"openssl": set(), "peers": set(), "slow": set()}))[1]
            for label in needs:
                labels[label].update(names)
            for n in names:
                found.add(n)
                if n in SLOW:
                    labels["slow"].add(n)
    missing = SLOW - found
    if missing:
        sys.exit("label_tests.py: no test is named %s any more" % ", ".join(sorted(missing)))
    lines = ["# Made by tests/label_tests.py at build time; read by ctest after the",
             "# discovered test lists.  Each test: its folder and what it needs.", ""]
    for program in sorted(programs):
        folder, labels = programs[program]
        used = [label for label in ("openssl", "peers", "slow") if labels[label]]
        for label in used:
            lines.append('set(zd_%s_%s "%s")' % (program, label, ";".join(sorted(labels[label]))))
        lines.append("foreach(zd_t IN LISTS %s_TESTS)" % program)
        lines.append('  string(REGEX REPLACE "^([^./]*/)?([A-Za-z0-9_]+)\\\\.([A-Za-z0-9_]+).*$" "\\\\2.\\\\3" zd_k "${zd_t}")')
        lines.append('  set(zd_l "%s")' % folder)
        for label in used:
            lines.append('  list(FIND zd_%s_%s "${zd_k}" zd_i)' % (program, label))
            lines.append("  if(NOT zd_i EQUAL -1)")
            lines.append("    list(APPEND zd_l %s)" % label)
            lines.append("  endif()")
        lines.append('  set_tests_properties("${zd_t}" PROPERTIES LABELS "${zd_l}")')
        lines.append("endforeach()")
        lines.append("")
    with open(out_path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv)
