#!/usr/bin/env python3
"""Runs the playback tests: whole runs of the headless program driven by an event file.

A test is a folder tests/playback/NAME/ copied whole into a fresh home directory. It holds:

  events     the event file, played with --events
  expect     the lines standard output must hold, in order (UTF-8); nothing else may appear
  exit       the exit status (default 0)
  stderr     a text standard error must contain (default: standard error stays empty)
  args       extra command-line arguments (--answers 1,2, switches)

and whatever the program needs in its home (VK.VKP, key scripts, MKEY1.VKP, ...). The default
application's VK.VKT is copied in first, so that prompts and messages read as a user sees them.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def read(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read().decode("utf-8")


def run_test(binary, root, name):
    with tempfile.TemporaryDirectory(prefix="vkp-") as home:
        shutil.copy(os.path.join(root, "..", "..", "home", "VK.VKT"), home)
        shutil.copytree(os.path.join(root, name), home, dirs_exist_ok=True)
        expect = read(os.path.join(home, "expect"), "").splitlines()
        code = int(read(os.path.join(home, "exit"), "0").strip())
        stderr_part = read(os.path.join(home, "stderr"))
        args = read(os.path.join(home, "args"), "").split()
        cmd = [binary, "--headless", "--home", home, "--timeout", "20",
               "--events", os.path.join(home, "events")] + args
        env = dict(os.environ, TMPDIR=home, VEKTRINA_REGISTRY=os.path.join(home, "registry.reg"))
        p = subprocess.run(cmd, capture_output=True, timeout=60, env=env, cwd=home)
        got = p.stdout.decode("utf-8", "replace").splitlines()
        err = p.stderr.decode("utf-8", "replace")
        problems = []
        if got != expect:
            problems.append("output differs:\n  expected:\n    " + "\n    ".join(expect) +
                            "\n  got:\n    " + "\n    ".join(got))
        if p.returncode != code:
            problems.append("exit status %d, expected %d" % (p.returncode, code))
        if stderr_part is None and err:
            problems.append("standard error:\n" + err)
        if stderr_part is not None and stderr_part.strip() not in err:
            problems.append("standard error lacks %r:\n%s" % (stderr_part.strip(), err))
        return problems


def main():
    binary, root = os.path.abspath(sys.argv[1]), sys.argv[2]
    only = sys.argv[3:]
    names = sorted(n for n in os.listdir(root) if os.path.isfile(os.path.join(root, n, "events")))
    if only:
        names = [n for n in names if any(o in n for o in only)]
    failed = 0
    for name in names:
        problems = run_test(binary, root, name)
        if problems:
            failed += 1
            print("FAIL %s\n  %s" % (name, "\n  ".join(problems)))
        else:
            print("ok   %s" % name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
