#!/usr/bin/env python3
"""End-to-end test of the audience output: a live slide reaches the congregation's window.

Uses the rig of run_e2e.py (Xvfb, openbox, WebKitWebDriver and the real `velto` executable).
The test waits for start-up, opens an audience window on monitor 0 from the operator window,
switches the WebDriver session to the audience window (window handles) and reads its page:
first the waiting mark, then, after `live_command` next from the operator window, the first
slide of the seeded sample song, and after one more next its second slide. Each stage is kept
as a screenshot in <build folder>/e2e-artifacts/ (the build folder is the one holding
CMakeCache.txt above the executable), for CI to keep.
Exit code 0: passed; 1: a check failed; 77: a required tool is missing, or the executable does
not offer the window commands yet.
"""
import json
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import (DRIVER, Failure, Rig, check, drive, log, missing_tools, script_args,  # noqa: E402
                     wait_for)

# The seeded sample song ("Amazing Grace"): its first two slides, one per paragraph of verse 1.
FIRST_SLIDE = ["Amazing grace! How sweet the sound", "That saved a wretch like me!"]
SECOND_SLIDE = ["I once was lost, but now am found;", "Was blind, but now I see."]
WAITING_TEXT = "Waiting for slide"
AUDIENCE_LABEL = "audience-0"
ANSWER_TIMEOUT_S = 20
SCREENSHOTS = ("audience-0-waiting.png", "audience-1-first-slide.png", "audience-2-second-slide.png",
               "audience-failure.png")


class Skipped(Exception):
    """The executable does not offer what the test needs (the test is skipped)."""


def build_folder(exe):
    """The CMake build folder holding the executable (the first parent with CMakeCache.txt)."""
    d = os.path.dirname(os.path.abspath(exe))
    probe = d
    while True:
        if os.path.exists(os.path.join(probe, "CMakeCache.txt")):
            return probe
        parent = os.path.dirname(probe)
        if parent == probe:
            return d
        probe = parent


class SlideRig(Rig):
    def __init__(self, exe, artifacts):
        super().__init__(exe)
        self.artifacts = artifacts
        self.operator_handle = None

    def call(self, command, args=None):
        """Invokes an application command from the current window; the answer envelope
        {ok, value|error}, or {ok: False, error: "no answer ..."} when none comes in time."""
        return self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "const timer = setTimeout(() => done({ok: false, error: 'no answer within ' + arguments[2] + ' s'}),"
            "                         arguments[2] * 1000);"
            "window.__VELTO__.invoke(arguments[0], arguments[1])"
            "  .then(v => { clearTimeout(timer); done({ok: true, value: v}); },"
            "        e => { clearTimeout(timer); done({ok: false, error: e}); });",
            [command, args or {}, ANSWER_TIMEOUT_S])

    def value(self, command, args=None):
        reply = self.call(command, args)
        if not isinstance(reply, dict) or not reply.get("ok"):
            raise Failure(f"{command} {json.dumps(args or {})} failed: {reply}")
        return reply["value"]

    def switch_to(self, handle):
        self.cmd("POST", "/window", {"handle": handle})

    def page_text(self):
        return self.execute("return document.body ? document.body.innerText : '';") or ""



def lines_shown(text, lines):
    flat = " ".join(text.split())
    return all(" ".join(line.split()) in flat for line in lines)


def audience_shows(rig, lines, what):
    """Waits until the audience page shows every line of `lines` and no waiting mark."""
    def probe():
        text = rig.page_text()
        return text if lines_shown(text, lines) and WAITING_TEXT not in text else None
    try:
        return wait_for(what, probe, 15)
    except Failure as e:
        raise Failure(f"{e}; the audience page shows {rig.page_text()!r}") from None


def check_stage(rig):
    """The stage box keeps 16:9 inside the window and lies within it."""
    box = rig.execute(
        "const b = document.querySelector('.velto-audience-box');"
        "if (!b) return null; const r = b.getBoundingClientRect();"
        "return {w: r.width, h: r.height, x: r.left, y: r.top, vw: window.innerWidth, vh: window.innerHeight};")
    check(box is not None, "the audience page draws its stage box")
    check(box["h"] > 0 and abs(box["w"] / box["h"] - 16 / 9) < 0.02,
          f"the stage keeps 16:9 ({box['w']:.0f}x{box['h']:.0f})")
    check(box["w"] <= box["vw"] + 1 and box["h"] <= box["vh"] + 1,
          f"the stage fits the {box['vw']}x{box['vh']} window")


def live_command(rig, command):
    """Runs one live command from the operator window; the snapshot it answers."""
    rig.switch_to(rig.operator_handle)
    snapshot = rig.value("live_command", {"request": {"command": command}})
    if not isinstance(snapshot, dict) or not isinstance(snapshot.get("state"), dict):
        raise Failure(f"live_command {json.dumps(command)} answered no snapshot: {snapshot}")
    return snapshot


def cue_first_slide(rig):
    """The seeded program, fresh, cues slide 0 of its first entry."""
    rig.switch_to(rig.operator_handle)
    live = rig.value("live_snapshot")
    check(isinstance(live, dict) and live.get("programTitle") == "Sunday Service",
          f"the seeded program \"Sunday Service\" is the live program ({live.get('programTitle') if isinstance(live, dict) else live})")
    state = live["state"]
    check(state.get("slideCleared") is True and state.get("entryCount", 0) >= 1,
          f"a fresh program shows nothing yet ({state.get('entryCount')} entries, slide cleared)")
    cued = (state.get("nextEntryIndex"), state.get("nextSlideIndex"))
    check(cued == (0, 0), f"a fresh program cues slide 1 of its first entry ({cued})")


def live_next(rig, expect_index, expect_lines):
    snapshot = live_command(rig, {"type": "next"})
    state = snapshot["state"]
    log("live state after next: " + json.dumps({k: state.get(k) for k in ("entryIndex", "slideIndex", "slideCount", "slideCleared")}))
    check(state.get("entryIndex") == 0 and state.get("slideIndex") == expect_index and state.get("slideCleared") is False,
          f"live_command next makes slide {expect_index} of the first entry live")
    live_text = (snapshot.get("cues") or {}).get("liveText") or ""
    check(lines_shown(live_text, expect_lines), f"the live cue holds the expected text ({live_text!r})")


def run_checks(rig):
    wait_for("the console page to load", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    check(rig.execute("return window.__VELTO__ && window.__VELTO__.label;") == "operator",
          "the session starts in the operator window")
    rig.operator_handle = rig.cmd("GET", "/window")
    wait_for("start-up to finish", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 30)
    check(True, "start-up finished (boot_status ready)")

    opened = rig.call("windows_open_audience", {"request": {"monitorIndex": 0}})
    if opened == {"ok": False, "error": "Command windows_open_audience not found"}:
        raise Skipped("the window commands are not in the command table yet")
    if not opened.get("ok"):
        raise Failure(f"windows_open_audience on monitor 0 failed: {opened}")
    check(opened["value"].get("windowLabel") == AUDIENCE_LABEL,
          f"the audience window opens on monitor 0 ({opened['value']})")

    handles = wait_for("the audience window's browsing context",
                       lambda: (lambda h: h if len(h) >= 2 else None)(rig.cmd("GET", "/window/handles")), 15)
    audience_handle = None
    for h in handles:
        if h == rig.operator_handle:
            continue
        rig.switch_to(h)
        label = wait_for("the audience page bridge",
                         lambda: rig.execute("return window.__VELTO__ ? window.__VELTO__.label : null;"), 15)
        if label == AUDIENCE_LABEL:
            audience_handle = h
            break
    check(audience_handle is not None, f"WebDriver reaches the audience window ({len(handles)} windows)")
    wait_for("the audience page", lambda: rig.cmd("GET", "/url").endswith("/audience.html"), 15)
    check(rig.execute("return document.title;") == "Velto Audience", "the audience page is titled \"Velto Audience\"")

    text = wait_for("the waiting mark", lambda: WAITING_TEXT in rig.page_text(), 15)
    check(text, f"before anything is live the audience shows \"{WAITING_TEXT}\"")
    check_stage(rig)
    w, h = rig.screenshot("audience-0-waiting.png")
    check(w > 0 and h > 0, "the waiting screenshot was taken")

    cue_first_slide(rig)
    live_next(rig, 0, FIRST_SLIDE)
    rig.switch_to(audience_handle)
    shown = audience_shows(rig, FIRST_SLIDE, "the first slide on the audience window")
    check(True, f"the audience shows the first slide ({' / '.join(shown.split(chr(10)))})")
    check(not lines_shown(shown, SECOND_SLIDE), "the second slide is not shown yet")
    check_stage(rig)
    rig.screenshot("audience-1-first-slide.png")

    live_next(rig, 1, SECOND_SLIDE)
    rig.switch_to(audience_handle)
    shown = audience_shows(rig, SECOND_SLIDE, "the second slide on the audience window")
    check(True, f"the audience shows the second slide ({' / '.join(shown.split(chr(10)))})")
    check(not lines_shown(shown, FIRST_SLIDE), "the first slide is gone")
    check_stage(rig)
    rig.screenshot("audience-2-second-slide.png")

    rig.switch_to(rig.operator_handle)
    app_log = rig.read_log()
    check(f"audience window opened label={AUDIENCE_LABEL}" in app_log, "the audience window's opening was logged")


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox")))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    for name in SCREENSHOTS:  # no stale picture from an earlier run may pass for this run's
        try:
            os.remove(os.path.join(artifacts, name))
        except FileNotFoundError:
            pass

    def save_failure_screenshot(rig):
        try:
            rig.port and rig.session and rig.http("GET", f"/session/{rig.session}/window", timeout=5)
            rig.screenshot("audience-failure.png")
        except Exception:  # noqa: BLE001 - the session may be gone or hung
            pass

    # OSError: a driver call that got no answer in time
    rc = drive(SlideRig(a.exe, artifacts), run_checks, a.keep, skip=Skipped, failures=(OSError,),
               on_failure=save_failure_screenshot)
    if rc == 0:
        log(f"all audience-slide checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
