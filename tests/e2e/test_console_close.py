#!/usr/bin/env python3
"""End-to-end test: closing the console with the window manager ends the application.

Uses the rig of run_e2e.py (Xvfb, openbox, WebKitWebDriver and the real `velto` executable).
After start-up the test opens an audience window, switches it to full screen (no title bar, as
on a projector) and opens the stage-look window. Then it closes the operator window the way an
operator does, through the window manager: the window is activated and Alt+F4 pressed, which
openbox turns into a WM_DELETE_WINDOW message. The process must end with exit code 0 within
2 s of the key press, every window of it gone, the close request logged, and the library closed
(SQLite's write-ahead file removed, which happens when its last connection closes). A
screenshot of the screen before the close is kept in <build folder>/e2e-artifacts/.
Exit code 0: passed; 1: a check failed; 77: a required tool is missing.
"""
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_rig import build_folder, remove_stale  # noqa: E402
from run_e2e import (DesktopWindows, Failure, Rig, check, drive, log, missing_tools,  # noqa: E402
                     script_args, wait_for)

CLOSE_LIMIT_S = 2.0
ARTIFACTS = ("console-close-before.png",)


class CloseRig(DesktopWindows, Rig):
    def __init__(self, exe, artifacts):
        super().__init__(exe)
        self.artifacts = artifacts

    def value(self, command, args=None):
        reply = self.invoke(command, args)
        if not isinstance(reply, dict) or not reply.get("ok"):
            raise Failure(f"{command} failed: {reply}")
        return reply["value"]

    def window_ids(self, name):
        """The visible top-level windows whose title matches `name` (a regular expression)."""
        return self.xdotool("search", "--onlyvisible", "--name", name)

    def window_titled(self, title):
        """The visible top-level window whose title is exactly `title`, or None."""
        for window in self.window_ids("Velto"):
            name = subprocess.run(["xdotool", "getwindowname", window], env=self.env, capture_output=True,
                                  text=True, timeout=10).stdout.rstrip("\n")
            if name == title:
                return window
        return None


def run_checks(rig):
    wait_for("the console page to load", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    wait_for("start-up to finish", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 60)

    opened = rig.value("windows_open_audience", {"request": {"monitorIndex": 0}})
    check(opened.get("windowLabel") == "audience-0", f"an audience window opens ({opened})")
    check(rig.value("windows_toggle_audience_fullscreen", {"label": "audience-0"}) is True,
          "the audience window goes full screen, without a title bar")
    rig.value("windows_open_stage_look")
    wait_for("the audience and stage-look windows on screen",
             lambda: rig.window_ids("^Velto Audience$") and rig.window_ids("^Velto Stage Theme$"), 20)
    operator = wait_for("the operator window", lambda: rig.window_titled(
        rig.value("plugin:window|title", {"label": "operator"})), 10)
    rig.screenshot("console-close-before.png")

    # The operator's own gesture: the console window active, Alt+F4 to the window manager.
    rig.xdotool("windowactivate", "--sync", operator)
    active = wait_for("the operator window to be active", lambda: (lambda out: out if out == [operator] else None)(
        rig.xdotool("getactivewindow")), 10)
    check(active == [operator], "the operator window is active")
    rig.xdotool("key", "--clearmodifiers", "alt+F4")
    pressed = time.monotonic()
    try:
        wait_for("the application to exit", lambda: os.path.exists(rig.rc_file), 20, interval=0.02)
    except Failure:
        left = rig.window_ids("^Velto")
        raise Failure(f"the application still runs after the console was closed; its windows on "
                      f"screen: {len(left)}") from None
    ended = time.monotonic() - pressed
    with open(rig.rc_file) as f:
        rc = f.read().strip()
    check(rc == "0", f"the application ends with exit code 0 (got {rc})")
    check(ended <= CLOSE_LIMIT_S, f"it ends within {CLOSE_LIMIT_S:g} s of the close ({ended:.2f} s)")
    check(not rig.window_ids("^Velto"), "no window of the application is left on screen")
    app_log = rig.read_log()
    check("operator close requested" in app_log, "the close request was logged")
    data = os.path.join(rig.env["XDG_DATA_HOME"], "app.velto.desktop")
    check(os.path.exists(os.path.join(data, "velto.db")) and not os.path.exists(os.path.join(data, "velto.db-wal")),
          "the library was closed (no write-ahead file left)")
    rig.session = None  # the application is gone; nothing to delete


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xdotool")))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    remove_stale(artifacts, ARTIFACTS)
    rc = drive(CloseRig(a.exe, artifacts), run_checks, a.keep, failures=(OSError,))
    if rc == 0:
        log("all console-close checks passed")
    return rc


if __name__ == "__main__":
    sys.exit(main())
