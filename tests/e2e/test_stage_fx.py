#!/usr/bin/env python3
"""End-to-end test of the audience stage's effects: they move while the window can be seen,
keep moving while another window covers it, and stand still while it is minimised.

Uses the rig of test_audience_slide.py: opens an audience window, makes the seeded program's
first slide live on the "signal" preset (effects on), and reads the stage's own animations
(their current times) from the audience page. The window is covered by moving the operator
window over it, minimised and restored with xdotool.
Exit code 0: passed; 1: a check failed; 77: a required tool is missing.
"""
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import Failure, check, drive, log, missing_tools, script_args, wait_for  # noqa: E402
from test_audience_slide import AUDIENCE_LABEL, SlideRig, Skipped, build_folder  # noqa: E402

AUDIENCE_TITLE = "Velto Audience"
# The orb's animation time, or null when the stage shows no orb.
ORB_TIME = ("const a = document.getAnimations().find(x => x.animationName === 'velto-fx-orb-a');"
            "return a && typeof a.currentTime === 'number' ? a.currentTime : null;")


def xdotool(rig, *args):
    return subprocess.run(["xdotool", *args], env=rig.env, capture_output=True, text=True,
                          timeout=10).stdout.strip()


# The effects step only when their motion shows, at least once a second: a window of 2.5 s
# always holds steps while they move.
WATCH_S = 2.5
MOVING = (1200, 3500)


def orb_moves(rig, seconds=WATCH_S):
    """How far the orb's animation time moved over `seconds` of wall clock (ms)."""
    before = rig.execute(ORB_TIME)
    time.sleep(seconds)
    after = rig.execute(ORB_TIME)
    if before is None or after is None:
        raise Failure("the audience stage shows no orb")
    return after - before


def open_audience(rig):
    wait_for("the console page to load", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    rig.operator_handle = rig.cmd("GET", "/window")
    wait_for("start-up to finish", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 30)
    opened = rig.call("windows_open_audience", {"request": {"monitorIndex": 0}})
    if opened == {"ok": False, "error": "Command windows_open_audience not found"}:
        raise Skipped("the window commands are not in the command table yet")
    check(opened.get("ok") and opened["value"].get("windowLabel") == AUDIENCE_LABEL,
          f"the audience window opens ({opened})")
    handles = wait_for("the audience window's browsing context",
                       lambda: (lambda h: h if len(h) >= 2 else None)(rig.cmd("GET", "/window/handles")), 15)
    return next(h for h in handles if h != rig.operator_handle)


def run_checks(rig):
    audience = open_audience(rig)
    rig.value("live_set_background", {"request": {"background": {
        "kind": "preset", "ref": "signal", "dim": 0, "blur": 0, "fit": "cover"}}})
    rig.value("live_command", {"request": {"command": {"type": "next"}}})
    rig.switch_to(audience)
    wait_for("the slide on the signal preset", lambda: rig.execute(
        "return !!document.querySelector('.velto-fx-signal .velto-fx-orb-a')"
        " && !!document.querySelector('.velto-slide-lyric-text');"), 20)
    baked = rig.execute("return [...document.querySelectorAll('.velto-fx-orb')]"
                        ".map(o => o.getAttribute('data-fx-baked'));")
    check(baked == ["1", "1", "1"], f"the three orbs show their pre-blurred pictures ({baked})")
    moved = orb_moves(rig)
    check(MOVING[0] <= moved <= MOVING[1], f"while the window can be seen the effects move ({moved:.0f} ms in {WATCH_S} s)")

    win = wait_for("the audience X window", lambda: xdotool(rig, "search", "--name", f"^{AUDIENCE_TITLE}$"), 15)
    win = win.split()[0]
    # The operator window (the application's other visible window) raised over the audience.
    others = [w for w in xdotool(rig, "search", "--onlyvisible", "--name", "Velto").split() if w != win]
    check(len(others) >= 1, "the operator window is found")
    xdotool(rig, "windowmove", others[0], "200", "100")
    xdotool(rig, "windowactivate", "--sync", others[0])
    check(rig.execute("return document.visibilityState;") == "visible",
          "a covered audience window still counts as seen")
    moved = orb_moves(rig)
    check(MOVING[0] <= moved <= MOVING[1], f"while covered the effects keep moving ({moved:.0f} ms in {WATCH_S} s)")

    xdotool(rig, "windowminimize", "--sync", win)
    wait_for("the page to count itself hidden",
             lambda: rig.execute("return document.visibilityState;") == "hidden", 10)
    check(True, "the minimised audience page counts itself hidden")
    moved = orb_moves(rig)
    check(moved == 0, f"while minimised the effects stand still ({moved:.0f} ms in {WATCH_S} s)")

    xdotool(rig, "windowactivate", "--sync", win)
    wait_for("the page to count itself visible again",
             lambda: rig.execute("return document.visibilityState;") == "visible", 10)
    moved = orb_moves(rig)
    check(MOVING[0] <= moved <= MOVING[1], f"restored, the effects move again ({moved:.0f} ms in {WATCH_S} s)")


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xdotool")))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    rc = drive(SlideRig(a.exe, artifacts), run_checks, a.keep, skip=Skipped, failures=(OSError,))
    if rc == 0:
        log("all stage effect checks passed")
    return rc


if __name__ == "__main__":
    sys.exit(main())
