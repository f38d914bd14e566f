#!/usr/bin/env python3
"""End-to-end test of the console's show keys behind an open dialog, with real X key presses.

Uses console_rig.py (Xvfb, openbox, WebKitWebDriver and the real `velto` executable) on a fresh
library, with the audience window open and the seeded song's first slide live:
1. the Library tab's "Edit Amazing Grace" opens the song editor, and the keyboard focus is left
   on that button behind it; Space, the arrows, B, F, Escape and Ctrl+S are pressed through the X
   server (xdotool): the audience window keeps the slide, nothing is blacked out, cleared, saved
   or stepped, and Escape closes the editor;
2. the program switcher's list is opened and closed with Escape: the live text stays;
3. with nothing open, B blacks the output out and B brings it back (the keys still work).
Screenshots of the console with the editor open and of the audience window behind it go to
<build folder>/e2e-artifacts/ (console-dialog-keys-*.png).
Exit code 0: passed; 1: a check failed; 77: a required tool is missing.
"""
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_rig import (ConsoleRig, build_folder, keep_failure_screenshot,  # noqa: E402
                         remove_stale)
from run_e2e import (DesktopWindows, Failure, check, drive, log, missing_tools,  # noqa: E402
                     script_args, skip_tour, wait_for)

SCREENSHOTS = ("console-dialog-keys-1-editor.png", "console-dialog-keys-2-audience.png",
               "console-dialog-keys-3-closed.png", "console-dialog-keys-failure.png")
PROGRAM = "Sunday Service"
SONG = "Amazing Grace"
# The keys of the console's keyboard map, as xdotool names them.
KEYS = ("space", "Right", "Down", "Next", "Left", "Up", "Prior", "b", "f", "ctrl+s",
        "ctrl+shift+o", "ctrl+shift+e", "F7")


def flat(text):
    return " ".join(text.split())


class KeysRig(DesktopWindows, ConsoleRig):
    def switch_to(self, handle):
        self.cmd("POST", "/window", {"handle": handle})

    def operator_window(self):
        """The operator window's X id (its title begins "Velto · Sunday Service")."""
        found = self.xdotool("search", "--onlyvisible", "--name", f"^Velto · {PROGRAM}")
        return found[0] if found else None

    def press(self, *keys):
        """Presses `keys` one after another on the operator window through the X server."""
        window = wait_for("the operator window", self.operator_window, 10)
        self.xdotool("windowactivate", "--sync", window)
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)
            time.sleep(0.15)

    def live_state(self):
        return self.value("live_snapshot")["state"]


def audience_text(rig):
    rig.switch_to(rig.audience)
    text = rig.page_text()
    rig.switch_to(rig.operator)
    return text


def run_checks(rig):
    rig.operator = rig.cmd("GET", "/window")
    wait_for("the console to hold the program",
             lambda: rig.execute("const e = document.querySelector('[data-program-id]');"
                                 "return e && e.textContent.includes('" + PROGRAM + "');"), 30)
    wait_for("the splash to lift", lambda: rig.execute("return !document.querySelector('.vt-splash');"), 15)
    skip_tour(rig)

    rig.click("[data-tour=remote-audience] button[aria-pressed]")
    handles = wait_for("the audience window", lambda: (lambda h: h if len(h) >= 2 else None)(
        rig.cmd("GET", "/window/handles")), 20)
    rig.audience = next(h for h in handles if h != rig.operator)
    program = rig.value("program_get_current")
    song_id = program["entries"][0]["songId"]
    first = rig.value("library_song_presentation",
                      {"request": {"songId": song_id, "arrangementId": None}})["flatSlides"][0]["text"]
    rig.value("live_command", {"request": {"command": {"type": "go_to", "entry_index": 0, "slide_index": 0}}})
    wait_for("slide 1 on the audience window", lambda: flat(first) in flat(audience_text(rig)), 15)
    before = rig.live_state()

    # 1. The song editor over the console, the focus left on the button that opened it.
    rig.execute("[...document.querySelectorAll('[role=tab]')].find(t => /^Library/.test(t.textContent)).click();"
                "return true;")
    edit = f'button[aria-label="Edit {SONG}"]'
    rig.click(edit)
    wait_for("the song editor", lambda: rig.execute(
        "return !!document.querySelector('[role=dialog][aria-modal] #song-lyrics');"), 15)
    rig.execute(f"document.querySelector('{edit}').focus(); return true;")
    check(rig.execute(f"return document.activeElement === document.querySelector('{edit}');"),
          "the keyboard focus is on the Edit button behind the editor")
    rig.press(*KEYS)
    time.sleep(1.0)
    check(rig.execute("return !!document.querySelector('[role=dialog][aria-modal] #song-lyrics');"),
          "the editor is still open after the show keys")
    after = rig.live_state()
    check((after["entryIndex"], after["slideIndex"], after["blackout"], after["slideCleared"]) ==
          (before["entryIndex"], before["slideIndex"], False, False) and after["seq"] == before["seq"],
          f"no key behind the editor reached the live output ({before} → {after})")
    check(flat(first) in flat(audience_text(rig)), "the audience window still shows slide 1")
    check(rig.execute("return !document.querySelector('h1') || !/Bible/.test(document.querySelector('h1').textContent);"),
          "F7 left the console's mode alone while the editor was open")
    rig.screenshot("console-dialog-keys-1-editor.png")
    rig.switch_to(rig.audience)
    rig.screenshot("console-dialog-keys-2-audience.png")
    rig.switch_to(rig.operator)

    rig.press("Escape")
    wait_for("the editor to close on Escape", lambda: rig.execute(
        "return !document.querySelector('[role=dialog][aria-modal] #song-lyrics');"), 10)
    time.sleep(0.5)
    state = rig.live_state()
    check(not state["slideCleared"] and state["seq"] == before["seq"],
          f"the Escape that closed the editor left the live text ({state})")

    # 2. The program switcher's list, closed with Escape.
    rig.click("[data-program-id]")
    wait_for("the program list", lambda: rig.execute(
        "return !!document.querySelector('[role=listbox][aria-label=\"Saved programs\"]');"), 10)
    rig.press("Escape")
    wait_for("the program list to close", lambda: rig.execute(
        "return !document.querySelector('[role=listbox][aria-label=\"Saved programs\"]');"), 10)
    time.sleep(0.5)
    state = rig.live_state()
    check(not state["slideCleared"] and state["seq"] == before["seq"],
          f"the Escape that closed the program list left the live text ({state})")
    rig.screenshot("console-dialog-keys-3-closed.png")

    # 3. With nothing open the keys act again.
    rig.press("b")
    wait_for("B to black the output out", lambda: rig.live_state()["blackout"], 10)
    rig.press("b")
    wait_for("B to bring the output back", lambda: not rig.live_state()["blackout"], 10)
    check(flat(first) in flat(audience_text(rig)), "with nothing open, B blacks out and brings slide 1 back")


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xdotool")))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    remove_stale(artifacts, SCREENSHOTS)
    rc = drive(KeysRig(a.exe, artifacts), run_checks, a.keep, failures=(OSError,),
               on_failure=keep_failure_screenshot("console-dialog-keys-failure.png"))
    if rc == 0:
        log(f"all dialog key checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
