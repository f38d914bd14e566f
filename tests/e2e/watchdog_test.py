#!/usr/bin/env python3
"""End-to-end check of the start-up watchdog: the operator window is created hidden and must be
on screen at most 3 seconds after start-up began, whether the console page shows it in time or
not (then the watchdog does, with its warning).

Starts a private Xvfb display (it picks a free display number itself) and runs the real `velto`
executable twice in fresh temporary XDG folders: a first start (database creation, seeding and
the Bible import run meanwhile) and a second start on the seeded library. The window's map state
is read with xwininfo; the moment start-up began is when "startup_begin" appears on the
application's standard output (written line by line). Which of the two showed the window is
reported. Every child process is started in its own process group and stopped by its id.
Exit code 0: all checks passed; 1: a check failed; 77: a required tool is missing (skipped).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# The watchdog's 3 seconds count from "startup_begin" (seen on the application's standard output,
# which is written line by line); the slack covers polling and the hop to the main thread.
WATCHDOG_S = 3.0
SLACK_S = 0.6
LAUNCH_LIMIT_S = 30.0
WARNING = "operator still hidden after 3s; restoring geometry then showing"


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import OFFLINE_ENV, Failure, read_display_number, script_args, stop_group  # noqa: E402


def log(msg):
    print(f"[watchdog] {msg}", flush=True)


def check(cond, message):
    if not cond:
        raise Failure(message)
    log(f"ok: {message}")


class Display:
    def __init__(self, tmp):
        self.tmp = tmp
        self.proc = None
        self.name = None

    def start(self):
        r, w = os.pipe()
        out = open(os.path.join(self.tmp, "xvfb.log"), "wb")
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24",
                                      "-nolisten", "tcp"], stdout=out, stderr=subprocess.STDOUT,
                                     pass_fds=(w,), start_new_session=True)
        os.close(w)
        self.name = read_display_number(r, self.proc, "Xvfb", os.path.join(self.tmp, "xvfb.log"))
        log(f"Xvfb on display {self.name}")

    def stop(self):
        stop_group(self.proc)


def operator_window_viewable(display):
    env = dict(os.environ, DISPLAY=display)
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True,
                          timeout=5).stdout
    for m in re.finditer(r'^\s*(0x[0-9a-f]+) "Velto":', tree, re.MULTILINE):
        info = subprocess.run(["xwininfo", "-id", m.group(1)], env=env, capture_output=True,
                              text=True, timeout=5).stdout
        if "Map State: IsViewable" in info:
            return True
    return False


def launch(exe, display, home):
    env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
    env.update({
        "DISPLAY": display,
        "HOME": os.path.join(home, "home"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "NO_AT_BRIDGE": "1",
    })
    env.update(OFFLINE_ENV)
    for k in ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        os.makedirs(env[k], exist_ok=True)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    out_file = os.path.join(home, "velto.out")
    out = open(out_file, "wb")
    proc = subprocess.Popen([exe], env=env, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
    return proc, out_file


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def wait_until(proc, what, fn, limit):
    started = time.monotonic()
    while time.monotonic() - started < limit:
        if proc.poll() is not None:
            raise Failure(f"velto exited early with code {proc.returncode} while waiting for {what}")
        if fn():
            return time.monotonic()
        time.sleep(0.02)
    return None


def run_case(exe, display, home, name):
    proc, out_file = launch(exe, display, home)
    try:
        begun = wait_until(proc, "startup_begin", lambda: "startup_begin" in read(out_file), LAUNCH_LIMIT_S)
        check(begun is not None, f"{name}: start-up began")
        hidden = not operator_window_viewable(display)
        shown = wait_until(proc, "the operator window", lambda: operator_window_viewable(display),
                           WATCHDOG_S + SLACK_S)
        after = None if shown is None else shown - begun
        check(shown is not None,
              f"{name}: the operator window is on screen {WATCHDOG_S:.0f}s (+{SLACK_S}s polling slack) "
              "after start-up began at the latest"
              + (f" (after {after:.2f}s; hidden at start-up: {hidden})" if after is not None else ""))
    finally:
        stop_group(proc)
    # The process has ended: everything it logged is in its output file.
    return after, hidden, read(out_file)


def main():
    a, rc = script_args(lambda: [t for t in ("Xvfb", "xwininfo") if shutil.which(t) is None], tag="watchdog")
    if a is None:
        return rc
    tmp = tempfile.mkdtemp(prefix="velto-watchdog-")
    display = Display(tmp)
    ok = False
    try:
        display.start()
        home = os.path.join(tmp, "home")
        for name in ("first start", "second start"):
            after, hidden, out = run_case(os.path.abspath(a.exe), display.name, home, name)
            check(hidden, f"{name}: the operator window was still hidden when start-up began")
            check("operator_window_geometry_restored" in out,
                  f"{name}: set-up restored the saved geometry before start-up began")
            warnings = out.count(WARNING)
            check(warnings <= 1, f"{name}: the watchdog warned at most once ({warnings})")
            who = "the watchdog" if warnings else "the page"
            log(f"{name}: shown by {who} {after:.2f}s after start-up began")
        ok = True
    except Failure as e:
        print(f"[watchdog] FAIL: {e}")
        print(f"[watchdog] logs are in {tmp}")
    finally:
        display.stop()
        if ok and not a.keep:
            shutil.rmtree(tmp, ignore_errors=True)
    if ok:
        log("all watchdog checks passed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
