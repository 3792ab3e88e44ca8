#!/usr/bin/env python3
"""Runs the script-level tests: VKP programs with their expected output, through the headless program.

A test is tests/scripts/NAME.vkp (copied as VK.VKP into a fresh home directory) or a folder
tests/scripts/NAME/ (copied whole; its VK.VKP carries the expectations). Directives are comment lines
of the program:

  / expect: LINE     the next line the program must write to standard output (in order)
  / exit: N          the exit status (default 0)
  / args: ...        extra command-line arguments (switches, --answers 1,2)
  / home: NAME       copy tests/scripts/NAME/ into the home first (shared fixtures)

Every line of standard output must be expected; nothing else may appear.
"""
import os
import shutil
import subprocess
import sys
import tempfile

DIRECTIVES = ("expect", "exit", "args", "home")


def directives(path):
    out = []
    with open(path, "rb") as f:
        for raw in f:
            line = raw.decode("cp1250").rstrip("\r\n")
            stripped = line.lstrip()
            if not stripped.startswith("/"):
                continue
            body = stripped[1:].lstrip()
            for d in DIRECTIVES:
                if body.startswith(d + ":"):
                    value = body[len(d) + 1:]
                    out.append((d, value[1:] if value.startswith(" ") else value))
    return out


def run_test(binary, scripts, name):
    src = os.path.join(scripts, name)
    with tempfile.TemporaryDirectory(prefix="vkt-") as home:
        if os.path.isdir(src):
            shutil.copytree(src, home, dirs_exist_ok=True)
        else:
            shutil.copy(src, os.path.join(home, "VK.VKP"))
        program = os.path.join(home, "VK.VKP")
        expect, code, args = [], 0, []
        for d, v in directives(program):
            if d == "expect":
                expect.append(v)
            elif d == "exit":
                code = int(v)
            elif d == "args":
                args += v.split()
            elif d == "home":
                shutil.copytree(os.path.join(scripts, v), home, dirs_exist_ok=True)
        cmd = [binary, "--headless", "--home", home, "--timeout", "20"] + args
        env = dict(os.environ, TMPDIR=home, VEKTRINA_REGISTRY=os.path.join(home, "registry.reg"))
        p = subprocess.run(cmd, capture_output=True, timeout=60, env=env, cwd=home)
        got = p.stdout.decode("utf-8", "replace").splitlines()
        problems = []
        if got != expect:
            problems.append("output differs:\n  expected:\n    " + "\n    ".join(expect) +
                            "\n  got:\n    " + "\n    ".join(got))
        if p.returncode != code:
            problems.append("exit status %d, expected %d" % (p.returncode, code))
        if p.stderr:
            problems.append("standard error:\n" + p.stderr.decode("utf-8", "replace"))
        return problems


def main():
    binary, scripts = sys.argv[1], sys.argv[2]
    only = sys.argv[3:]
    names = sorted(n for n in os.listdir(scripts)
                   if n.endswith(".vkp") or os.path.isfile(os.path.join(scripts, n, "VK.VKP")))
    if only:
        names = [n for n in names if any(o in n for o in only)]
    failed = 0
    for n in names:
        problems = run_test(binary, scripts, n)
        if problems:
            failed += 1
            print("FAIL %s\n%s" % (n, "\n".join(problems)))
    print("%d passed, %d failed" % (len(names) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
