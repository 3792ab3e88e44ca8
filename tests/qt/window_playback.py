#!/usr/bin/env python3
"""The window program playing event files and recording its events.

  window_playback.py offscreen VEKTRINA
      An event file played into the window (the offscreen platform) gives the same show lines as the
      headless program; a garbage event file ends the window program with status 2 before anything runs.
  window_playback.py xvfb XVFB_RUN VEKTRINA
      The window on a virtual display plays an event file that draws with the tools and saves on a key
      while it records; the recording played headless saves the same drawing, byte for byte.
"""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SHOWS = ("[caption]", "[command]", "[prompt]", "[status ", "[label ")

# A click runs MKEY1.VKP, whose popup and box take the events meant for them; the timer ticks only
# inside the wait, not while the moves before it go in one by one; then prompts, the command line and the status bar through a tool's stages, typing and
# the keys that edit.
SHOW_HOME = {
    "VK.VKP": b"sv 394 1\r\nstop\r\n",
    "TIMER.VKP": b'print status "ticked"\r\nsv 394 0\r\nstop\r\n',
    "MKEY1.VKP": b'if D == 1;stop\r\nD = 1\r\npumenu 1 1 0 0 One\r\npumenu 2 1 0 0 Two\r\nK = pumenu 2\r\n'
                 b'msg cnf A "sure?"\r\nform "chose:" K " " A\r\nstop\r\n',
}
SHOW_EVENTS = """show caption
show status 0
click 5 5 left
popup 2
answer 2
""" + "".join(f"move {x} {x // 2}\n" for x in range(300)) + """show status 0
show caption
wait 200
show status 0
tool 11
show status 0
show prompt
click 10 10 left
show prompt
type 12,5
show command
key Backspace
show command
key Escape
show prompt
click 200 150 left
show prompt
type Čára
show command
show status 1
close
"""

# Lines and circles by the tools, a tool switch in the middle of a command, a drag, and the key script
# that saves.
DRAW_EVENTS = """tool 56
click 100 100 left
click 300 120 left
move 310 250
click 300 300 left
key Enter
key Escape
tool 57
click 400 300 left
wait 30
click 450 300 left
key Escape
tool 56
click 50 50 left
move 80 60
down left
move 120 90
up left
click 60 200 left
tool 57
click 500 100 left
type 25
key Enter
key Escape
key S ctrl
close
"""
SAVE_KEY = b'save "" "plan"\r\nstop\r\n'
COUNT = b'load "" "PLAN"\r\nindex set 1 1\r\nindex minmax P N\r\nmsg info "entities:" N\r\nend\r\n'


def fresh_home(tmp, name):
    home = os.path.join(tmp, name)
    os.mkdir(home)
    shutil.copy(os.path.join(ROOT, "home", "VK.VKT"), home)
    return home


def write(path, data):
    with open(path, "wb") as f:
        f.write(data.encode("utf-8") if isinstance(data, str) else data)


def window_env(platform=None):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    if platform:
        env["QT_QPA_PLATFORM"] = platform
    return env


def run(cmd, env=None):
    return subprocess.run(cmd, capture_output=True, timeout=90, env=env)


def offscreen(binary):
    with tempfile.TemporaryDirectory() as tmp:
        home = fresh_home(tmp, "home")
        for name, data in SHOW_HOME.items():
            write(os.path.join(home, name), data)
        events = os.path.join(tmp, "events")
        write(events, SHOW_EVENTS)
        common = ["--home", home, "--size", "640x480", "--timeout", "20", "--events", events]
        headless = run([binary, "--headless"] + common)
        window = run([binary] + common, window_env("offscreen"))
        if window.returncode != 0 or headless.returncode != 0:
            sys.exit(f"exit status: window {window.returncode}, headless {headless.returncode}: "
                     f"{window.stderr.decode(errors='replace')}")
        # The headless program writes its boxes too; the window shows them instead.
        want = [l for l in headless.stdout.decode().splitlines() if l.startswith(SHOWS)]
        got = window.stdout.decode().splitlines()
        expected_sample = ["[status 0] ", "[status 0] ", "[caption] chose:2 2", "[status 0] ticked"]
        if len(want) != SHOW_EVENTS.count("show ") or got != want or want[1:5] != expected_sample:
            sys.exit("show lines differ:\n  headless:\n    " + "\n    ".join(want) +
                     "\n  window:\n    " + "\n    ".join(got))

        # A line that is no event stops the window program before its start-up program runs.
        write(os.path.join(home, "VK.VKP"), b'save "" "ran"\r\nend\r\n')
        os.remove(os.path.join(home, "TIMER.VKP"))
        write(events, "move 10 10\nclick 10 10 sideways\n")
        bad = run([binary, "--home", home, "--timeout", "20", "--events", events], window_env("offscreen"))
        err = bad.stderr.decode(errors="replace")
        if bad.returncode != 2 or "line 2: bad button sideways" not in err or bad.stdout:
            sys.exit(f"garbage events: status {bad.returncode}, stderr {err!r}, stdout {bad.stdout!r}")
        if os.path.exists(os.path.join(home, "ran.VKD")):
            sys.exit("the start-up program ran despite the bad event file")

        # A recording the program cannot make is refused before anything runs, too.
        for why, args in [("headless", ["--headless", "--record", os.path.join(tmp, "r")]),
                          ("unwritable", ["--record", os.path.join(tmp, "no", "such", "r")])]:
            r = run([binary, "--home", home, "--timeout", "20"] + args, window_env("offscreen"))
            if r.returncode != 2 or b"--record" not in r.stderr and b"cannot write" not in r.stderr:
                sys.exit(f"{why} recording: status {r.returncode}, stderr {r.stderr!r}")
            if os.path.exists(os.path.join(home, "ran.VKD")):
                sys.exit(f"{why} recording: the start-up program ran")
    print("window playback: show lines as headless, garbage refused")


def xvfb(xvfb_run, binary):
    with tempfile.TemporaryDirectory() as tmp:
        home = fresh_home(tmp, "window")
        write(os.path.join(home, "CS.VKP"), SAVE_KEY)
        events, record = os.path.join(tmp, "events"), os.path.join(tmp, "recorded")
        write(events, DRAW_EVENTS)
        size = ["--size", "640x480", "--timeout", "30"]
        w = run([xvfb_run, "-a", binary, "--home", home, "--events", events, "--record", record] + size,
                window_env())
        if w.returncode != 0 or b"running headless" in w.stderr:
            sys.exit(f"the window program: status {w.returncode}: {w.stderr.decode(errors='replace')}")
        drawn = os.path.join(home, "plan.VKD")
        if not os.path.isfile(drawn):
            sys.exit(f"the window saved nothing; its home holds {sorted(os.listdir(home))}")

        replay = fresh_home(tmp, "replay")
        write(os.path.join(replay, "CS.VKP"), SAVE_KEY)
        h = run([binary, "--headless", "--home", replay, "--events", record] + size)
        if h.returncode != 0 or h.stderr:
            sys.exit(f"the recording played headless: status {h.returncode}: {h.stderr.decode(errors='replace')}")
        replayed = os.path.join(replay, "plan.VKD")
        with open(drawn, "rb") as a, open(replayed, "rb") as b:
            if a.read() != b.read():
                sys.exit("the replayed drawing differs from the window's")

        check = fresh_home(tmp, "check")
        shutil.copy(drawn, os.path.join(check, "PLAN.VKD"))
        write(os.path.join(check, "VK.VKP"), COUNT)
        out = run([binary, "--headless", "--home", check, "--timeout", "30"]).stdout.decode(errors="replace")
        # Two polylines (one cut short by the circle tool, one after the drag) and two circles.
        if out.strip() != "[info] entities:4":
            with open(record) as f:
                sys.exit(f"the drawing holds {out.strip()!r}; recorded:\n{f.read()}")
    print("window recording: replayed headless to the same drawing")


if __name__ == "__main__":
    if sys.argv[1] == "offscreen":
        offscreen(sys.argv[2])
    else:
        xvfb(sys.argv[2], sys.argv[3])
