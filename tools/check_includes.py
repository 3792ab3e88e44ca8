#!/usr/bin/env python3
"""Checks that every #include "..." of the core and app folders points down the layers.

The layers, lowest first: support, state, formats, drawing, render, files, session, script, app/platform,
app, and the front ends app/headless and app/qt side by side (a subfolder belongs to its folder). A folder
includes only folders below it, and the interfaces of app/platform/ from anywhere. The
violations known today are listed in tools/include_violations.txt ("file -> header", one a line); the
list may only shrink: an include against the layers that is not listed fails, and so does a listed one
that is gone, so that the list stays exact as the layers are pulled apart.

  python3 tools/check_includes.py             check the tree this script lives in
  python3 tools/check_includes.py --list      print every violation found (to rewrite the list)
  python3 tools/check_includes.py --self-test check the checker on small trees of its own
"""
import argparse
import os
import re
import sys
import tempfile

# Lowest first. Folders of one rank (the two front ends) do not include each other.
LAYERS = [
    ["support"],
    ["state"],
    ["formats"],
    ["drawing"],
    ["render"],
    ["files"],
    ["session"],
    ["script"],
    ["app/platform"],
    ["app"],
    ["app/headless", "app/qt"],
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
# Deepest first, so that app/platform/x.h belongs to app/platform, not to app.
FOLDERS = sorted(RANK, key=len, reverse=True)
# The program's entry: it links the core with both front ends and chooses one, so it stands above all.
ENTRY_POINTS = {"app/main.cpp"}
# The services and default implementations beside the platform interfaces: not interfaces themselves.
PLATFORM_IMPLEMENTATIONS = ("posix_", "registry_", "null_")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
LIST_FILE = os.path.join("tools", "include_violations.txt")


def folder_of(path):
    for f in FOLDERS:
        if path.startswith(f + "/"):
            return f
    return None


def platform_interface(header):
    return folder_of(header) == "app/platform" and not os.path.basename(header).startswith(PLATFORM_IMPLEMENTATIONS)


def why_wrong(source, header):
    """The reason the include goes against the layers, or None when it is allowed."""
    src, dst = folder_of(source), folder_of(header)
    if source in ENTRY_POINTS and dst is not None:
        return None
    if dst is None:
        return "includes a header outside the layers"
    if src == dst or platform_interface(header):
        return None
    if RANK[dst] < RANK[src]:
        return None
    if RANK[dst] == RANK[src]:
        return f"{src} and {dst} stand side by side"
    return f"{src} is below {dst}"


def resolve(root, source, name):
    """The include as a path from the root: a name beside the including file is taken as such."""
    beside = os.path.normpath(os.path.join(os.path.dirname(source), name))
    if "/" not in name and os.path.isfile(os.path.join(root, beside)):
        return beside
    return name


def violations(root):
    """(source, header, reason) for every include against the layers, in file order."""
    found = []
    top = sorted({f.split("/")[0] for f in RANK})
    for t in top:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, t)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(dirpath, name)
                source = os.path.relpath(full, root).replace(os.sep, "/")
                if folder_of(source) is None:
                    continue
                with open(full, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        header = resolve(root, source, m.group(1))
                        reason = why_wrong(source, header)
                        if reason:
                            found.append((source, header, reason))
    return found


def read_list(path):
    listed = []
    if not os.path.exists(path):
        return listed
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split("->")]
            if len(parts) != 2 or not all(parts):
                raise SystemExit(f"{path}:{n}: expected 'file -> header', got {line!r}")
            listed.append((parts[0], parts[1]))
    return listed


def check(root, list_path, out):
    """Prints what is wrong to out; True when the tree matches the list exactly."""
    found = violations(root)
    listed = read_list(list_path)
    known = set(listed)
    current = {(s, h) for s, h, _ in found}
    ok = True
    for s, h, reason in found:
        if (s, h) not in known:
            print(f"{s}: includes {h}: {reason}", file=out)
            ok = False
    for s, h in listed:
        if (s, h) not in current:
            print(f"{list_path}: '{s} -> {h}' is no longer an include against the layers: remove the line", file=out)
            ok = False
    if len(known) != len(listed):
        print(f"{list_path}: a line is listed twice", file=out)
        ok = False
    return ok


def self_test():
    """Small trees with one include each: which ones the check refuses, and how the list is kept."""
    cases = [
        # (name, including file, include, listed, passes)
        ("down the layers", "drawing/a.cpp", "support/b.h", False, True),
        ("within a folder", "render/a.cpp", "render/b.h", False, True),
        ("a subfolder is its folder", "files/dxf/a.cpp", "files/vkd/b.h", False, True),
        ("beside the file", "files/dxf/a.cpp", "b.h", False, True),
        ("a platform interface from below", "drawing/a.cpp", "app/platform/toolkit.h", False, True),
        ("up the layers", "support/a.cpp", "drawing/b.h", False, False),
        ("the core into the shell", "drawing/a.cpp", "app/session.h", False, False),
        ("a platform service from below", "files/a.cpp", "app/platform/posix_system.h", False, False),
        ("the platform into the shell", "app/platform/a.cpp", "app/shell.h", False, False),
        ("one front end into the other", "app/headless/a.cpp", "app/qt/b.h", False, False),
        ("a subfolder of the shell is the shell", "app/models/a.cpp", "app/headless/b.h", False, False),
        ("the core into the tests", "render/a.cpp", "tests/b.h", False, False),
        ("the entry point into a front end", "app/main.cpp", "app/headless/b.h", False, True),
        ("a listed violation", "drawing/a.cpp", "app/session.h", True, True),
        ("a listed include that is allowed", "drawing/a.cpp", "support/b.h", True, False),
    ]
    failures = 0
    for name, source, include, listed, passes in cases:
        with tempfile.TemporaryDirectory() as root:
            files = {source: f'#include "{include}"\n#include <vector>\n'}
            target = include if "/" in include else os.path.join(os.path.dirname(source), include)
            files[target] = "#pragma once\n"
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            list_path = os.path.join(root, LIST_FILE)
            os.makedirs(os.path.dirname(list_path), exist_ok=True)
            with open(list_path, "w", encoding="utf-8") as f:
                f.write("# known\n" + (f"{source} -> {target}\n" if listed else ""))
            messages = open(os.devnull, "w")
            got = check(root, list_path, messages)
            messages.close()
            if got != passes:
                print(f"self-test '{name}': the check {'passed' if got else 'failed'}", file=sys.stderr)
                failures += 1
    if failures:
        return 1
    print(f"include check self-test: every case as expected")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--list", action="store_true", help="print every violation as a line of the list")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if args.list:
        for s, h, _ in violations(args.root):
            print(f"{s} -> {h}")
        return 0
    list_path = os.path.join(args.root, LIST_FILE)
    if not check(args.root, list_path, sys.stderr):
        print("include check failed: an include goes against the layers, or the list of known violations "
              f"({LIST_FILE}) is not exact", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
