#!/usr/bin/env python3
"""Starts the real program with its window on a virtual X display.

The home's VK.VKP draws, saves the drawing and ends; the saved drawing must exist and load (a headless
run over a copy of it counts its entities), and the window must have been written as a PNG picture. On a
screen of two device pixels to the pixel the drawing area's raster has twice the area's size, so that
its lines stay one device pixel wide.

  window_under_xvfb.py XVFB_RUN VEKTRINA
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

DRAW = b'line 0 0 100 100\r\ncircle 0 0 50\r\nsave "" "plan"\r\nend\r\n'
COUNT = (b'load "" "PLAN"\r\nindex set 1 1\r\nindex minmax P N\r\nmsg info "entities:" N\r\nend\r\n')


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path} is not a PNG file")
    return struct.unpack(">II", head[16:24])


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
        png_size(shot)

        check = os.path.join(tmp, "check")
        os.mkdir(check)
        shutil.copy(saved, os.path.join(check, "PLAN.VKD"))
        with open(os.path.join(check, "VK.VKP"), "wb") as f:
            f.write(COUNT)
        out = subprocess.run([binary, "--headless", "--home", check, "--timeout", "30"], capture_output=True,
                             timeout=60).stdout.decode(errors="replace")
        if out.strip() != "[info] entities:2":
            sys.exit(f"the saved drawing does not load as drawn: {out!r}")

        area = os.path.join(tmp, "area.png")
        env["QT_SCALE_FACTOR"] = "2"
        run = subprocess.run([xvfb_run, "-a", "-s", "-screen 0 2560x1600x24", binary, "--home", home,
                              "--size", "640x480", "--png", area, "--timeout", "30"],
                             env=env, capture_output=True, timeout=90)
        if run.returncode != 0:
            sys.exit(f"the scaled window program ended with {run.returncode}")
        if png_size(area) != (1280, 960):
            sys.exit(f"the raster of a 640x480 area at twice the pixels is {png_size(area)}")
    print("window run: drawing saved and loaded, window pictured")


if __name__ == "__main__":
    main()
