#!/usr/bin/env python3
"""Starts the real program with its window on a virtual X display.

The home's VK.VKP draws, saves the drawing and ends; the saved drawing must exist and load (a headless
run over a copy of it counts its entities), and the window must have been written as a PNG picture.

  window_under_xvfb.py XVFB_RUN VEKTRINA
"""
import os
import shutil
import subprocess
import sys
import tempfile

DRAW = b'line 0 0 100 100\r\ncircle 0 0 50\r\nsave "" "plan"\r\nend\r\n'
COUNT = (b'load "" "PLAN"\r\nindex set 1 1\r\nindex minmax P N\r\nmsg info "entities:" N\r\nend\r\n')


def main():
    xvfb_run, binary = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        home = os.path.join(tmp, "home")
        os.mkdir(home)
        with open(os.path.join(home, "VK.VKP"), "wb") as f:
            f.write(DRAW)
        shot = os.path.join(tmp, "window.png")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        run = subprocess.run([xvfb_run, "-a", binary, "--home", home, "--screenshot", shot, "--timeout", "30"],
                             env=env, capture_output=True, timeout=90)
        if run.returncode != 0:
            sys.exit(f"the window program ended with {run.returncode}: {run.stderr.decode(errors='replace')}")
        if b"running headless" in run.stderr:
            sys.exit("the program ran headless, not with its window")
        saved = os.path.join(home, "plan.VKD")
        if not os.path.isfile(saved):
            sys.exit(f"no saved drawing; the home holds {sorted(os.listdir(home))}")
        with open(shot, "rb") as f:
            if f.read(8) != b"\x89PNG\r\n\x1a\n":
                sys.exit("the window's picture is not a PNG file")

        check = os.path.join(tmp, "check")
        os.mkdir(check)
        shutil.copy(saved, os.path.join(check, "PLAN.VKD"))
        with open(os.path.join(check, "VK.VKP"), "wb") as f:
            f.write(COUNT)
        out = subprocess.run([binary, "--headless", "--home", check, "--timeout", "30"], capture_output=True,
                             timeout=60).stdout.decode(errors="replace")
        if out.strip() != "[info] entities:2":
            sys.exit(f"the saved drawing does not load as drawn: {out!r}")
    print("window run: drawing saved and loaded, window pictured")


if __name__ == "__main__":
    main()
