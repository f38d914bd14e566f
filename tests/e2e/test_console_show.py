#!/usr/bin/env python3
"""End-to-end test of the console's show mode, driven as an operator would.

Uses console_rig.py (Xvfb, openbox, WebKitWebDriver and the real `velto` executable) on a fresh
library: waits for the console, opens the audience output with the header's Audience button,
picks the seeded song in the setlist, double-clicks its first slide (the audience window shows
it), then presses Space once per slide: the live output steps through every slide in order, the
console marks each one LIVE and the window title names the program and the song. Screenshots of
the console in the Grid, Table and Text views and of the audience window go to
<build folder>/e2e-artifacts/. Exit code 0: passed; 1: a check failed; 77: a tool is missing.
"""
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_rig import (ConsoleRig, build_folder, keep_failure_screenshot,  # noqa: E402
                         remove_stale)
from run_e2e import (Failure, check, drive, log, missing_tools, script_args, skip_tour,  # noqa: E402
                     wait_for)

SCREENSHOTS = ("console-show-grid.png", "console-show-table.png", "console-show-text.png",
               "console-show-audience.png", "console-show-failure.png")
PROGRAM = "Sunday Service"
SONG = "Amazing Grace"
WAITING_TEXT = "Waiting for slide"
SPACE = "\ue00d"


def flat(text):
    return " ".join(text.split())


def press(rig, key):
    rig.cmd("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
        {"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}]})
    rig.cmd("DELETE", "/actions")


def double_click(rig, css):
    element = wait_for(f"the element {css}", lambda: rig.find(css), 15)
    rig.cmd("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse",
                                              "parameters": {"pointerType": "mouse"}, "actions": [
        {"type": "pointerMove", "origin": {"element-6066-11e4-a52e-4f735466cecf": element}, "x": 0, "y": 0},
        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0},
        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}]})
    rig.cmd("DELETE", "/actions")


def window_title(rig):
    """The operator window's title as the window has it (not the page's document title)."""
    return rig.value("plugin:window|title", {"label": "operator"})


def live_badge_index(rig):
    return rig.execute(
        "const b = [...document.querySelectorAll('[data-tour=slide-grid] [data-slide-flat-index]')]"
        "  .find(e => /LIVE/.test(e.textContent)); return b ? Number(b.dataset.slideFlatIndex) : null;")


def audience_text(rig, audience):
    rig.switch_to(audience)
    text = rig.page_text()
    rig.switch_to(rig.operator)
    return text


def wait_audience(rig, audience, slide_text, what):
    try:
        return wait_for(what, lambda: flat(slide_text) in flat(audience_text(rig, audience)), 15)
    except Failure as e:
        raise Failure(f"{e}; the audience shows {audience_text(rig, audience)!r}") from None


def run_checks(rig):
    rig.operator = rig.cmd("GET", "/window")
    wait_for("the console to hold the program",
             lambda: rig.execute("const e = document.querySelector('[data-program-id]');"
                                 "return e && e.textContent.includes('" + PROGRAM + "');"), 30)
    wait_for("the splash to lift", lambda: rig.execute("return !document.querySelector('.vt-splash');"), 15)
    skip_tour(rig)
    wait_for("the window title", lambda: window_title(rig) == f"Velto · {PROGRAM}", 10)
    check(True, f"with nothing live the title names the program ({window_title(rig)!r})")

    rig.click("[data-tour=remote-audience] button[aria-pressed]")
    handles = wait_for("the audience window", lambda: (lambda h: h if len(h) >= 2 else None)(
        rig.cmd("GET", "/window/handles")), 20)
    audience = next(h for h in handles if h != rig.operator)
    rig.switch_to(audience)
    wait_for("the audience page", lambda: WAITING_TEXT in rig.page_text(), 15)
    rig.switch_to(rig.operator)
    wait_for("the Audience button to show the open output",
             lambda: rig.execute("return document.querySelector("
                                 "'[data-tour=remote-audience] button[aria-pressed]').ariaPressed;") == "true", 10)
    check(True, "the Audience button opens the audience output")

    rig.click("section[aria-label=Setlist] li[data-entry-row] button")
    program = rig.value("program_get_current")
    song_id = program["entries"][0]["songId"]
    slides = rig.value("library_song_presentation", {"request": {"songId": song_id, "arrangementId": None}})["flatSlides"]
    check(len(slides) >= 2, f"the seeded song has {len(slides)} slides")
    wait_for("the song's slides", lambda: rig.execute(
        "return document.querySelectorAll('[data-tour=slide-grid] [data-slide-flat-index]').length;") == len(slides), 15)

    double_click(rig, '[data-tour=slide-grid] [data-slide-flat-index="0"] button')
    wait_audience(rig, audience, slides[0]["text"], "slide 1 on the audience window")
    check(True, "double-clicking slide 1 takes it live on the audience window")
    wait_for("the LIVE badge on slide 1", lambda: live_badge_index(rig) == 0, 10)
    title = f"Velto · {PROGRAM} · {SONG}"
    wait_for("the window title", lambda: window_title(rig) == title, 10)
    check(True, f"the title follows what is live ({title!r})")

    for i in range(1, len(slides)):
        press(rig, SPACE)
        wait_audience(rig, audience, slides[i]["text"], f"slide {i + 1} after Space")
        wait_for(f"the LIVE badge on slide {i + 1}", lambda: live_badge_index(rig) == i, 10)
    check(True, f"Space steps through all {len(slides)} slides in order, on the audience and in the console")
    state = rig.value("live_snapshot")["state"]
    check((state["entryIndex"], state["slideIndex"]) == (0, len(slides) - 1),
          "the live output ends on the last slide")
    rig.switch_to(audience)
    rig.screenshot("console-show-audience.png")
    rig.switch_to(rig.operator)

    for view, name in (("Grid", "grid"), ("Table", "table"), ("Text", "text")):
        rig.click(f'button[aria-label="{view} view"]')
        wait_for(f"the {view} view", lambda: rig.execute(
            f"return !!document.querySelector('[aria-label=\"Slide {'grid' if view == 'Grid' else 'table' if view == 'Table' else 'text view'}\"]');"), 10)
        time.sleep(0.5)
        rig.screenshot(f"console-show-{name}.png")
    check(True, "the console was kept in the Grid, Table and Text views")
    rig.execute("localStorage.removeItem('velto.show.view'); return true;")


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox")))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    remove_stale(artifacts, SCREENSHOTS)

    class ShowRig(ConsoleRig):
        def switch_to(self, handle):
            self.cmd("POST", "/window", {"handle": handle})

    rc = drive(ShowRig(a.exe, artifacts), run_checks, a.keep, failures=(OSError,),
               on_failure=keep_failure_screenshot("console-show-failure.png"))
    if rc == 0:
        log(f"all console show checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
