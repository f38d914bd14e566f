#!/usr/bin/env python3
"""End-to-end test: starting Velto again while it runs hands over to the running one.

Uses the rig of run_e2e.py (Xvfb, openbox, WebKitWebDriver and the real `velto` executable).
The first instance runs through the driver with an audience window open and active, its
console minimised. Then:
  1. the executable is started again on the same data folder (as an operator would, no driver):
     it ends with exit code 0 within a few seconds, and the running console comes to the
     front; the running one logged the hand-over and no second start;
  2. the executable is started on another data folder at the same time: it starts on its own
     (one instance per data folder, not per machine), and is closed again;
  3. the running instance is stopped (SIGSTOP, as a hung process): a new launch says so on
     standard error and in a dialog, which is kept as a screenshot in
     <build folder>/e2e-artifacts/ and closed, and ends with a non-zero exit code; the library
     was not opened by it. The first instance is let go on (SIGCONT) and still answers;
  4. the first instance is killed (SIGKILL): the next launch starts on the library all the same,
     and a launch beside that one hands over to it.
Exit code 0: passed; 1: a check failed; 77: a required tool is missing.
"""
import os
import re
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from console_rig import build_folder, remove_stale  # noqa: E402
from run_e2e import (DesktopWindows, Failure, Rig, check, children, comm, drive, log,  # noqa: E402
                     missing_tools, script_args, stop_group, wait_for)
from test_media import png_bytes  # noqa: E402

HAND_OVER_LIMIT_S = 10
ARTIFACTS = ("second-launch-no-answer-dialog.png",)
DIALOG_TITLE = "Velto is already running"



def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(b"\n", 3)
    width, height = (int(v) for v in parts[1].split())
    return width, height, parts[3]


class LaunchRig(DesktopWindows, Rig):
    def __init__(self, exe, artifacts, probe):
        super().__init__(exe)
        self.artifacts = artifacts
        self.probe = probe

    def value(self, command, args=None):
        reply = self.invoke(command, args)
        if not isinstance(reply, dict) or not reply.get("ok"):
            raise Failure(f"{command} failed: {reply}")
        return reply["value"]

    def app_pid(self):
        driver = [p for name, p in self.procs if name == "webdriver"][0].pid
        found = [p for p in children(driver) if comm(p) == os.path.basename(self.exe)[:15]]
        return found[0] if found else None

    def launch(self, name, env=None):
        """Starts the executable as an operator would (no driver, no --automation)."""
        out = open(os.path.join(self.tmp, f"{name}.out"), "wb")
        err = open(os.path.join(self.tmp, f"{name}.err"), "wb")
        p = subprocess.Popen([self.exe], env=env or self.env, stdout=out, stderr=err, start_new_session=True)
        self.procs.append((name, p))
        return p

    def output(self, name, stream):
        with open(os.path.join(self.tmp, f"{name}.{stream}"), encoding="utf-8", errors="replace") as f:
            return f.read()

    def window_titled(self, title):
        """The visible top-level window whose title is exactly `title`, or None."""
        for window in self.xdotool("search", "--onlyvisible", "--name", "Velto"):
            name = subprocess.run(["xdotool", "getwindowname", window], env=self.env, capture_output=True,
                                  text=True, timeout=10).stdout.rstrip("\n")
            if name == title:
                return window
        return None

    def active_window(self):
        return self.xdotool("getactivewindow")

    def window_shot(self, window, name):
        """The window's pixels from the X server, kept as a PNG artifact."""
        ppm = os.path.join(self.tmp, name + ".ppm")
        geometry = self.xdotool("getwindowgeometry", window)
        size = [v for v in geometry if re.fullmatch(r"\d+x\d+", v)][0]
        width, height = (int(v) for v in size.split("x"))
        probe = subprocess.run([self.probe, window, "0", "0", str(width), str(height)], input=f"shot {ppm}\nquit\n",
                               env=self.env, capture_output=True, text=True, timeout=20)
        if "ok" not in probe.stdout.split():
            raise Failure(f"the dialog could not be grabbed: {probe.stderr}")
        w, h, rgb = read_ppm(ppm)
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, name)
        with open(path, "wb") as f:
            f.write(png_bytes(w, h, lambda x, y: rgb[(y * w + x) * 3:(y * w + x) * 3 + 3]))
        log(f"screenshot {path} ({w}x{h})")


def run_checks(rig):
    wait_for("the console page to load", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    wait_for("start-up to finish", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 60)
    operator = wait_for("the operator window", lambda: rig.window_titled(
        rig.value("plugin:window|title", {"label": "operator"})), 10)
    rig.value("windows_open_audience", {"request": {"monitorIndex": 0}})
    audience = wait_for("the audience window", lambda: rig.xdotool("search", "--onlyvisible", "--name",
                                                                   "^Velto Audience$"), 20)[0]
    rig.xdotool("windowminimize", "--sync", operator)
    rig.xdotool("windowactivate", "--sync", audience)
    wait_for("the audience window to be active", lambda: rig.active_window() == [audience], 10)
    first_pid = rig.app_pid()
    check(first_pid is not None, f"the running instance is process {first_pid}")

    # 1. The same data folder: handed over.
    started = time.monotonic()
    second = rig.launch("second")
    try:
        rc = second.wait(timeout=HAND_OVER_LIMIT_S)
    except subprocess.TimeoutExpired:
        raise Failure("a second launch on the same data folder is still running (two instances)") from None
    took = time.monotonic() - started
    check(rc == 0, f"the second launch ends with exit code 0 ({rc}, after {took:.2f} s)")
    check("brought to the front" in rig.output("second", "out"),
          f"it says it handed over ({rig.output('second', 'out').strip()!r})")
    wait_for("the console to come to the front", lambda: rig.active_window() == [operator], 10)
    check(True, "the running console is the active window again, no longer minimised")
    app_log = rig.read_log()
    check("second launch handed over: console brought forward" in app_log,
          "the running instance logged the hand-over")
    check(len(re.findall(r"velto \S+ starting", app_log)) == 1, "no second start was logged in the library's folder")

    # 2. Another data folder: an instance of its own.
    other_env = dict(rig.env)
    other_env["XDG_DATA_HOME"] = os.path.join(rig.tmp, "other-data")
    other_env["XDG_CONFIG_HOME"] = os.path.join(rig.tmp, "other-config")
    other = rig.launch("other", other_env)
    other_log = os.path.join(other_env["XDG_DATA_HOME"], "app.velto.desktop", "logs", "velto.log")
    wait_for("the instance on another data folder to start",
             lambda: os.path.exists(other_log) and "startup_begin" in open(other_log).read(), 30)
    check(other.poll() is None, "a launch on another data folder runs beside the first")
    stop_group(other)

    # 3. A running instance that does not answer.
    os.kill(first_pid, signal.SIGSTOP)
    try:
        third = rig.launch("third")
        dialog = wait_for("the dialog of the launch that got no answer",
                          lambda: rig.xdotool("search", "--onlyvisible", "--name", f"^{DIALOG_TITLE}$"), 30)[0]
        rig.window_shot(dialog, "second-launch-no-answer-dialog.png")
        check(third.poll() is None, "the launch waits while its dialog is open")
        rig.xdotool("windowactivate", "--sync", dialog)
        rig.xdotool("key", "--clearmodifiers", "Return")
        rc = third.wait(timeout=20)
    finally:
        os.kill(first_pid, signal.SIGCONT)
    check(rc != 0, f"the launch that got no answer ends with a non-zero exit code ({rc})")
    err = rig.output("third", "err")
    check("Velto is already running on the data folder" in err and "did not answer within 5 seconds" in err,
          f"it says why on standard error ({err.strip()!r})")
    app_log = rig.read_log()
    check(len(re.findall(r"velto \S+ starting", app_log)) == 1, "it never opened the library")
    status = wait_for("the first instance to answer again", lambda: rig.value("boot_status"), 20)
    check(status.get("kind") == "ready", "the first instance runs on")

    # 4. The running instance is killed: what it leaves does not stop the next launch.
    os.kill(first_pid, signal.SIGKILL)
    rig.session = None
    fourth = rig.launch("fourth")
    wait_for("the next launch to start on the library",
             lambda: rig.read_log().count("app_state_ready") == 2, 60)
    check(fourth.poll() is None, "after a killed instance the next launch starts and runs")
    fifth = rig.launch("fifth")
    try:
        rc = fifth.wait(timeout=HAND_OVER_LIMIT_S)
    except subprocess.TimeoutExpired:
        raise Failure("a launch beside the new instance is still running") from None
    check(rc == 0, f"and a launch beside it hands over to it ({rc})")
    stop_group(fourth)


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xdotool")))
    if a is None:
        return rc
    build = build_folder(a.exe)
    probe = os.path.join(build, "bench", "stage_render_probe")
    if not os.access(probe, os.X_OK):
        print(f"[e2e] SKIP: {probe} is not built")
        return 77
    artifacts = os.path.join(build, "e2e-artifacts")
    remove_stale(artifacts, ARTIFACTS)
    rc = drive(LaunchRig(a.exe, artifacts, probe), run_checks, a.keep, failures=(OSError,))
    if rc == 0:
        log("all second-launch checks passed")
    return rc


if __name__ == "__main__":
    sys.exit(main())
