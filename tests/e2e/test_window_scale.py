#!/usr/bin/env python3
"""End-to-end test of the windows' icon, class and minimum size, at GDK_SCALE=2.

Uses the rig of run_e2e.py (Xvfb, openbox, WebKitWebDriver and the real `velto` executable) on a
3200 x 1800 screen with GTK's scale 2, where one logical pixel is two on the screen:
  - the operator window cannot be made smaller than 1366 x 768 logical pixels: its size hints
    say 2732 x 1536, and a resize to 800 x 500 pixels leaves it at least that big;
  - every window (the operator window and an audience window) carries the application's icon at
    32 and 128 pixels (_NET_WM_ICON), and the class the desktop entry app/icons/velto.desktop
    names (StartupWMClass); the `xprop` lines are printed.
Exit code 0: passed; 1: a check failed; 77: a required tool is missing.
"""
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run_e2e import (DesktopWindows, Failure, Rig, check, drive, log, missing_tools,  # noqa: E402
                     read_display_number, script_args, wait_for)

SCALE = 2
SCREEN = "3200x1800x24"
MIN_LOGICAL = (1366, 768)
# GDK hands the window manager the icons that fit in one X request, smallest first: 32 and 128
# pixels (the 256-pixel image is the desktop entry's, through the icon theme).
ICON_SIZES = {(32, 32), (128, 128)}
DESKTOP_ENTRY = os.path.join(HERE, "..", "..", "app", "icons", "velto.desktop")


class ScaleRig(DesktopWindows, Rig):
    def __init__(self, exe):
        super().__init__(exe)
        self.env["GDK_SCALE"] = str(SCALE)

    def start_x_server(self):
        r, w = os.pipe()
        p = self.spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", SCREEN, "-nolisten", "tcp"],
                       pass_fds=(w,))
        os.close(w)
        self.display = read_display_number(r, p, "Xvfb", f"{self.tmp}/xvfb.log")
        self.env["DISPLAY"] = self.display

    def xprop(self, window, *props):
        return subprocess.run(["xprop", "-id", str(window), *props], env=self.env, capture_output=True,
                              text=True, timeout=10).stdout

    def size(self, window):
        out = subprocess.run(["xwininfo", "-id", str(window)], env=self.env, capture_output=True,
                             text=True, timeout=10).stdout
        w = re.search(r"Width:\s+(\d+)", out)
        h = re.search(r"Height:\s+(\d+)", out)
        return (int(w.group(1)), int(h.group(1))) if w and h else None

    def window_titled(self, title):
        found = self.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(title)}$")
        return found[0] if found else None


def ok_value(reply, what):
    if not isinstance(reply, dict) or not reply.get("ok"):
        raise Failure(f"{what} failed: {reply}")
    return reply["value"]


def icon_sizes(xprop_out):
    return {(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", xprop_out)}


def startup_wm_class():
    with open(DESKTOP_ENTRY) as f:
        for line in f:
            if line.startswith("StartupWMClass="):
                return line.split("=", 1)[1].strip()
    raise Failure(f"{DESKTOP_ENTRY} names no StartupWMClass")


def check_icon_and_class(rig, window, what):
    icon = rig.xprop(window, "_NET_WM_ICON")
    summary = [line.strip() for line in icon.splitlines() if "Icon (" in line or "not found" in line]
    log(f"xprop -id {window} _NET_WM_ICON ({what}): {' | '.join(summary) or icon.strip()[:120]}")
    check(ICON_SIZES <= icon_sizes(icon), f"the {what} carries the application icon at 32 and 128 pixels")
    wm_class = rig.xprop(window, "WM_CLASS").strip()
    log(f"xprop -id {window} WM_CLASS: {wm_class}")
    names = re.findall(r'"([^"]*)"', wm_class)
    check(len(names) == 2 and names[1] == startup_wm_class(),
          f"the {what}'s class is the desktop entry's StartupWMClass ({names})")


def run_checks(rig):
    wait_for("the console page to load", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    wait_for("start-up to finish",
             lambda: (ok_value(rig.invoke("boot_status"), "boot_status") or {}).get("kind") == "ready", 60)
    operator = wait_for("the operator window on screen", lambda: rig.window_titled(
        ok_value(rig.invoke("plugin:window|title", {"label": "operator"}), "the operator window's title")), 20)

    hints = rig.xprop(operator, "WM_NORMAL_HINTS")
    m = re.search(r"program specified minimum size: (\d+) by (\d+)", hints)
    log(f"operator WM_NORMAL_HINTS minimum: {m.group(0) if m else hints.strip()}")
    want = (MIN_LOGICAL[0] * SCALE, MIN_LOGICAL[1] * SCALE)
    check(m is not None and (int(m.group(1)), int(m.group(2))) == want,
          f"the operator window's minimum size is {MIN_LOGICAL[0]} x {MIN_LOGICAL[1]} logical pixels "
          f"({want[0]} x {want[1]} at scale {SCALE})")
    rig.xdotool("windowsize", str(operator), "800", "500")
    # The window manager answers the resize with the size the hints allow; wait until it settled.
    def settled():
        first = rig.size(operator)
        subprocess.run(["sleep", "0.3"])
        return first if first == rig.size(operator) else None
    size = wait_for("the operator window's size after the resize", settled, 10)
    check(size[0] >= want[0] and size[1] >= want[1],
          f"a resize to 800 x 500 pixels leaves the operator window at least {want[0]} x {want[1]} ({size})")

    check_icon_and_class(rig, operator, "operator window")
    ok_value(rig.invoke("windows_open_audience", {"request": {"monitorIndex": 0}}), "windows_open_audience")
    audience = wait_for("the audience window on screen", lambda: rig.window_titled("Velto Audience"), 20)
    check_icon_and_class(rig, audience, "audience window")


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xprop", "xwininfo", "xdotool")))
    if a is None:
        return rc
    rc = drive(ScaleRig(a.exe), run_checks, a.keep, failures=(OSError,))
    if rc == 0:
        log("the windows keep their minimum size at scale 2 and carry the application icon")
    return rc


if __name__ == "__main__":
    sys.exit(main())
