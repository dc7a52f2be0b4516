#!/usr/bin/env python3
"""The layers of the library, read from the #include lines of its tree.

Each folder of the library belongs to a layer, and a file may include only
files of its own layer or of a layer below it.  The engine is reached only
through src/QKCrypto: a layer above that does not see it, even though
QKCrypto does.  Inside a layer, two folders never include each other,
directly or round a longer circle, so every folder can be read (and moved)
with what lies below it alone.

    check_layers.py ROOT         check the tree at ROOT
    check_layers.py --self-test  check that a planted fault is found
"""
import os
import re
import sys
import tempfile

# Layer -> the layers it builds on directly (as the top CMakeLists.txt links
# them).  Everything below those is allowed too, except a door: a layer in
# DOORS is seen only by the layers that name it here.
DEPS = {
    "platform": [],
    "base": ["platform"],
    "engine": ["platform"],
    "src/ASN1": ["base"],
    "src/QKCrypto": ["engine", "base"],
    "src/ASN1Pkix": ["src/ASN1", "src/QKCrypto"],
    "src/QKProcess": ["src/ASN1Pkix"],
    "api": ["src/QKProcess"],
    "jni": ["api"],
}
DOORS = {"engine"}
SOURCES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def allowed_below(layer, memo={}):
    if layer not in memo:
        seen = set()
        for d in DEPS[layer]:
            seen.add(d)
            seen |= allowed_below(d) - DOORS
        memo[layer] = seen
    return memo[layer]


def layer_of(path):
    """The layer of a path relative to the root (the longest prefix), or None."""
    best = None
    for layer in DEPS:
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def read_includes(root):
    """[(file, line number, included file)] for every include that names a
    file of the tree; includes of the system or of generated files are not
    the layers' business."""
    files = set()
    for layer in DEPS:
        top = os.path.join(root, layer)
        for dirpath, dirnames, filenames in os.walk(top):
            # A layer nested in another (src/ASN1Pkix in src) is walked as its own.
            rel_dir = os.path.relpath(dirpath, root).replace(os.sep, "/")
            if layer_of(rel_dir) != layer:
                dirnames[:] = []
                continue
            for f in filenames:
                if f.endswith(SOURCES):
                    files.add(rel_dir + "/" + f)
    found = []
    for f in sorted(files):
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as src:
            for number, line in enumerate(src, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                candidates = [os.path.normpath(name)]
                if kind == '"':
                    candidates.insert(0, os.path.normpath(os.path.join(os.path.dirname(f), name)))
                for c in candidates:
                    c = c.replace(os.sep, "/")
                    if c in files:
                        found.append((f, number, c))
                        break
    return found


def find_cycles(edges):
    """The strongly connected folder groups of more than one folder
    (Tarjan's algorithm, iteratively)."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on_stack, groups = {}, {}, [], set(), []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    n = stack.pop()
                    on_stack.discard(n)
                    group.append(n)
                    if n == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return groups


def check(root):
    """The faults of the tree at root, one text each."""
    faults = []
    folder_edges = {}
    for f, number, target in read_includes(root):
        src_layer, dst_layer = layer_of(f), layer_of(target)
        if src_layer != dst_layer and dst_layer not in allowed_below(src_layer):
            how = "through src/QKCrypto only" if dst_layer in DOORS else "a layer above or beside it"
            faults.append(f"{f}:{number}: includes {target}: {dst_layer} is {how} for {src_layer}")
        a, b = os.path.dirname(f), os.path.dirname(target)
        if a != b:
            folder_edges.setdefault((a, b), (f, number, target))
    for group in find_cycles(folder_edges):
        lines = [f"    {f}:{n}: includes {t}" for f, n, t in shortest_circle(group, folder_edges)]
        faults.append("folders that include each other: " + ", ".join(group) + "\n" + "\n".join(lines))
    return faults


def shortest_circle(group, folder_edges):
    """One include per step of the shortest circle inside a group, so that
    the report names the few includes to look at."""
    members = set(group)
    best = None
    for start in group:
        # Breadth first from start back to start, inside the group.
        came_from = {start: None}
        frontier = [start]
        found = None
        while frontier and found is None:
            nxt = []
            for a in frontier:
                for (x, b) in sorted(folder_edges):
                    if x != a or b not in members:
                        continue
                    if b == start:
                        found = a
                        break
                    if b not in came_from:
                        came_from[b] = a
                        nxt.append(b)
                if found is not None:
                    break
            frontier = nxt
        if found is None:
            continue
        path = [found]
        while came_from[path[-1]] is not None:
            path.append(came_from[path[-1]])
        path.reverse()  # start ... found
        if best is None or len(path) < len(best):
            best = path
    steps = list(zip(best, best[1:] + best[:1]))
    return [folder_edges[step] for step in steps]


def self_test():
    """A small tree with one upward include, one include past the door and
    one circle of three folders must give exactly those three faults; the
    same tree mended must give none."""
    tree = {
        "platform/p.h": "",
        "base/b.h": '#include "platform/p.h"\n',
        "engine/x/e.h": '#include "platform/p.h"\n#include "../y/f.h"\n',
        "engine/y/f.h": "",
        "src/QKCrypto/q.h": '#include "engine/x/e.h"\n#include <base/b.h>\n',
        "src/ASN1/a.h": '#include "base/b.h"\n',
        "src/ASN1Pkix/one/r.h": '#include "src/ASN1Pkix/two/s.h"\n#include "src/QKCrypto/q.h"\n',
        "src/ASN1Pkix/two/s.h": '#include "src/ASN1Pkix/three/t.h"\n',
        "src/ASN1Pkix/three/t.h": '#include "../one/r.h"\n',
        "src/QKProcess/k.h": '#include "src/ASN1Pkix/two/s.h"\n',
        "src/QKProcess/top/lone.h": "",
        "api/c.h": '#include "src/QKProcess/k.h"\n#include "engine/y/f.h"\n',
        "jni/j.h": '#include "api/c.h"\n#include "src/ASN1/a.h"\n',
    }
    with tempfile.TemporaryDirectory() as root:
        def write(files):
            for name, text in files.items():
                path = os.path.join(root, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as out:
                    out.write(text)
        upward = {"base/up.cpp": '#include "../src/QKProcess/top/lone.h"\n'}
        write(tree)
        write(upward)
        faults = check(root)
        expected = ["base/up.cpp:1: includes src/QKProcess/top/lone.h", "api/c.h:2: includes engine/y/f.h",
                    "folders that include each other: src/ASN1Pkix/one, src/ASN1Pkix/three, src/ASN1Pkix/two"]
        missing = [e for e in expected if not any(f.startswith(e) for f in faults)]
        if missing or len(faults) != len(expected):
            print("the checker does not find what was planted:\n  missing: %s\n  found: %s" % (missing, faults))
            return 1
        os.remove(os.path.join(root, "base/up.cpp"))
        write({"src/ASN1Pkix/three/t.h": "", "api/c.h": '#include "src/QKProcess/k.h"\n'})
        faults = check(root)
        if faults:
            print("the checker finds faults in a sound tree:\n" + "\n".join(faults))
            return 1
    print("the checker finds an upward include, an include past the door and a circle of folders")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    root = argv[1]
    includes = read_includes(root)
    if not includes:
        print(f"no includes read under {root}: not the library's tree")
        return 1
    faults = check(root)
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} layering faults")
        return 1
    print(f"{len(includes)} includes read; every one points down its layers, and no folders include each other")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
