#!/usr/bin/env python3
"""End-to-end test of Bible mode, the stage-look window and screen overlays, driven as an
operator would.

Uses console_rig.py (Xvfb, openbox, WebKitWebDriver and the real `velto` executable) on a fresh
library: opens the audience output, switches the console to Bible mode, types "jn 3 16" into the
jump field and sends John 3:16 (KJV) with "Send to Screen" (the audience window shows it), then
presses ArrowRight (verse 17 replaces it). It pops the stage-look editor out into its own window,
designs a look there (the Ember background, dimmed, and the Bold Impact text style) and applies it
with "Live Only": the audience window draws the verse on that look. Back in the console it opens
the screen overlays, adds a text overlay and retypes its text: the audience window shows the
banner over the verse. Screenshots of each step go to <build folder>/e2e-artifacts/.
Exit code 0: passed; 1: a check failed; 77: a tool is missing.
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

SCREENSHOTS = ("bible-console.png", "bible-audience-john-3-16.png", "bible-audience-john-3-17.png",
               "stage-look-window.png", "stage-look-audience.png", "overlays-console.png",
               "overlays-audience.png", "stage-look-bible-failure.png")
PROGRAM = "Sunday Service"
ARROW_RIGHT = "\ue014"
ENTER = "\ue007"
BANNER = "Welcome, friends"


def flat(text):
    return " ".join(text.split())


def opening_words(text, n=8):
    return " ".join(text.split()[:n])


class StageLookBibleRig(ConsoleRig):
    def switch_to(self, handle):
        self.cmd("POST", "/window", {"handle": handle})

    def find_xpath(self, xpath):
        status, body = self.http("POST", f"/session/{self.session}/element",
                                 {"using": "xpath", "value": xpath})
        if status != 200:
            return None
        return next(iter(body["value"].values()))

    def button(self, label):
        """A button by its text or accessible name."""
        xpath = (f"//button[normalize-space()='{label}' or @aria-label='{label}']")
        return wait_for(f"the button {label!r}", lambda: self.find_xpath(xpath), 15)

    def press_button(self, label):
        self.cmd("POST", f"/element/{self.button(label)}/click", {})

    def type_into(self, css, text):
        element = wait_for(f"the field {css}", lambda: self.find(css), 15)
        self.cmd("POST", f"/element/{element}/clear", {})
        self.cmd("POST", f"/element/{element}/value", {"text": text})

    def press(self, key):
        self.cmd("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}]})
        self.cmd("DELETE", "/actions")

    def text_of(self, handle):
        self.switch_to(handle)
        try:
            return self.page_text()
        finally:
            self.switch_to(self.operator)


def wait_shown(rig, handle, text, what, timeout=15):
    try:
        return wait_for(what, lambda: flat(text) in flat(rig.text_of(handle)), timeout, interval=0.05)
    except Failure as e:
        raise Failure(f"{e}; the window shows {flat(rig.text_of(handle))!r:.300}") from None


def new_handle(rig, known, what):
    def probe():
        fresh = [h for h in rig.cmd("GET", "/window/handles") if h not in known]
        return fresh[0] if fresh else None
    return wait_for(what, probe, 20)


def audience_look(rig, audience):
    """The audience stage's background classes and dim."""
    rig.switch_to(audience)
    try:
        return rig.execute(
            "const bg = document.querySelector('.velto-bg-blur');"
            "const dim = document.querySelector('.velto-bg-dim');"
            "return {bg: bg ? bg.className : '', dim: dim ? getComputedStyle(dim).opacity : null};")
    finally:
        rig.switch_to(rig.operator)


def bible_checks(rig, audience):
    verses = rig.value("bible_chapter_verses",
                       {"request": {"translation": "KJV", "bookSlug": "jo", "chapter": 3}})
    by_number = {v["verse"]: v["text"] for v in verses}
    check(16 in by_number and 17 in by_number, "the KJV text of John 3 is carried")

    rig.click("#console-mode-tab-bible")
    wait_for("the Bible panel's verses", lambda: "Verses (" in rig.page_text(), 15)
    rig.type_into('input[aria-label="Bible reference or search"]', "jn 3 16" + ENTER)
    wait_for("John 3:16 armed", lambda: rig.execute(
        "const a = document.querySelector('[data-armed-reference]');"
        "return a && a.textContent === 'John 3:16';"), 15)
    time.sleep(0.3)
    check("Waiting for slide" in rig.text_of(audience),
          "typing jn 3 16 arms John 3:16 and sends nothing yet")

    rig.press_button("Send to Screen")
    wait_shown(rig, audience, opening_words(by_number[16]), "John 3:16 on the audience window")
    wait_for("the status", lambda: "Live: John 3:16 (KJV)" in rig.page_text(), 10)
    check(True, "Send to Screen shows John 3:16 (KJV) on the audience window")
    rig.switch_to(audience)
    rig.screenshot("bible-audience-john-3-16.png")
    rig.switch_to(rig.operator)

    started = time.monotonic()
    rig.press(ARROW_RIGHT)
    wait_shown(rig, audience, opening_words(by_number[17]), "John 3:17 after ArrowRight")
    took = time.monotonic() - started
    check(flat(opening_words(by_number[16])) not in flat(rig.text_of(audience)),
          "verse 17 replaced verse 16 on the audience window")
    log(f"figure: ArrowRight to verse 17 in the audience DOM: {took * 1000:.0f} ms "
        "(WebDriver polling every 50 ms)")
    rig.switch_to(audience)
    rig.screenshot("bible-audience-john-3-17.png")
    rig.switch_to(rig.operator)
    rig.screenshot("bible-console.png")
    return by_number


def stage_look_checks(rig, audience, verse):
    rig.click("#console-mode-tab-themes")
    rig.press_button("Pop out to separate window")
    stage = new_handle(rig, {rig.operator, audience}, "the stage-look window")
    wait_for("the console back in Show mode", lambda: rig.execute(
        "return document.querySelector('#console-mode-tab-show').ariaSelected === 'true';"), 10)
    rig.switch_to(stage)
    wait_for("the stage-look editor", lambda: "STAGE THEME" in rig.page_text(), 20)
    check(rig.execute("return document.title;") == "Velto Stage Theme", "the stage-look window's page")
    rig.press_button("Ember")
    rig.execute("const s = document.querySelector('input[aria-label=\"Background dim\"]');"
                "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
                "set.call(s, '30'); s.dispatchEvent(new Event('input', {bubbles: true})); return true;")
    rig.press_button("Text")
    rig.press_button("Bold Impact")
    wait_for("the unsaved draft", lambda: "Unsaved edits" in rig.page_text(), 10)
    rig.screenshot("stage-look-window.png")
    rig.press_button("Live Only")
    wait_for("the confirmation", lambda: "Applied to live output" in rig.page_text(), 15)
    rig.switch_to(rig.operator)

    def applied():
        look = audience_look(rig, audience)
        return look if "velto-bg-ember" in look["bg"] else None
    look = wait_for("the Ember look on the audience window", applied, 15)
    check(look["dim"] is not None and abs(float(look["dim"]) - 0.3) < 0.01,
          f"the audience window draws the designed background (dim {look['dim']})")
    wait_shown(rig, audience, verse, "the verse still on the audience window")
    snapshot = rig.value("live_snapshot")
    check(snapshot["background"]["background"]["ref"] == "ember"
          and snapshot["textStyle"]["style"]["weight"] == 700,
          "the live output holds the look (background and text style) as its override")
    rig.switch_to(audience)
    rig.screenshot("stage-look-audience.png")
    rig.switch_to(rig.operator)
    return stage


def overlay_checks(rig, audience, verse):
    rig.press_button("Overlays")
    wait_for("the overlays panel", lambda: rig.find('[role=dialog][aria-label="Screen Overlays"]'), 10)
    rig.press_button("+ Text")
    wait_shown(rig, audience, "Welcome to Worship", "the new text overlay on the audience window")
    check(True, "+ Text puts the Welcome to Worship banner on the audience window")
    started = time.monotonic()
    rig.type_into('textarea[aria-label="Text"]', BANNER)
    check(rig.execute("return document.querySelector('textarea[aria-label=\"Text\"]').value;") == BANNER,
          "the text typed stays in the field while it is saved")
    wait_shown(rig, audience, BANNER, "the retyped banner on the audience window")
    log(f"figure: typing the banner ({len(BANNER)} keys) to it in the audience DOM: "
        f"{(time.monotonic() - started) * 1000:.0f} ms (saved as typed)")
    wait_shown(rig, audience, verse, "the verse under the banner")
    overlays = rig.value("overlays_list")
    check(len(overlays) == 1 and overlays[0]["text"] == BANNER,
          f"the overlay is saved with its new text ({overlays})")
    rig.press_button("Lower Third")
    time.sleep(0.5)
    rig.screenshot("overlays-console.png")
    rig.switch_to(audience)
    rig.screenshot("overlays-audience.png")
    rig.switch_to(rig.operator)
    rig.press_button("Close overlays")


def run_checks(rig):
    rig.operator = rig.cmd("GET", "/window")
    wait_for("the console to hold the program",
             lambda: rig.execute("const e = document.querySelector('[data-program-id]');"
                                 "return e && e.textContent.includes('" + PROGRAM + "');"), 30)
    wait_for("the splash to lift", lambda: rig.execute("return !document.querySelector('.vt-splash');"), 15)
    skip_tour(rig)

    rig.click("[data-tour=remote-audience] button[aria-pressed]")
    audience = new_handle(rig, {rig.operator}, "the audience window")
    wait_shown(rig, audience, "Waiting for slide", "the audience page")

    verses = bible_checks(rig, audience)
    verse = opening_words(verses[17])
    stage_look_checks(rig, audience, verse)
    overlay_checks(rig, audience, verse)


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox")))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    remove_stale(artifacts, SCREENSHOTS)
    rc = drive(StageLookBibleRig(a.exe, artifacts), run_checks, a.keep, failures=(OSError,),
               on_failure=keep_failure_screenshot("stage-look-bible-failure.png"))
    if rc == 0:
        log(f"all Bible, stage-look and overlay checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
