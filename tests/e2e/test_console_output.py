#!/usr/bin/env python3
"""End-to-end test of the console's OUTPUT column, keyboard and File menu, as an operator works.

Runs on two monitors (TigerVNC's Xvnc with a two-screen layout, the rig of
test_audience_monitors.py; one Xvfb monitor when Xvnc is missing) with a fresh library:
  1. the walkthrough tour opens by itself on the first start; the operator skips it;
  2. the operator picks the second screen in "Audience screen" and opens the audience output
     from the column: the window lands on that monitor (read from the X server);
  3. Space puts the first slide on air, B blacks the audience window out and B brings it back,
     Escape clears the slide text (each checked on the audience page);
  4. File → "Export program…": while the save dialog is open the File menu shows that it works
     on the program file; the dialog is answered like an operator does (xdotool), the archive
     is written and the back end's "program://package" phases arrive; File → "Import program…"
     reads it back and makes it the current program;
  5. the app is started again on the same library: the tour stays closed.
Screenshots go to <build folder>/e2e-artifacts/. Exit code 0: passed; 1: a check failed;
77: a tool is missing.
"""
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_rig import (ConsoleRig, build_folder, keep_failure_screenshot,  # noqa: E402
                         remove_stale)
from run_e2e import DesktopWindows, Failure, check, drive, log, script_args, wait_for  # noqa: E402
from test_audience_monitors import MONITOR_W, TwoMonitorRig, missing_monitor_tools  # noqa: E402

SCREENSHOTS = ("console-output-tour.png", "console-output-open.png", "console-output-audience.png",
               "console-output-blackout.png", "console-output-exporting.png",
               "console-output-imported.png", "console-output-failure.png")
PROGRAM = "Sunday Service"
SPACE = "\ue00d"
ESCAPE = "\ue00c"
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


class OutputRig(DesktopWindows, ConsoleRig, TwoMonitorRig):
    def switch_to(self, handle):
        self.cmd("POST", "/window", {"handle": handle})

    def press(self, key):
        self.cmd("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}]})
        self.cmd("DELETE", "/actions")

    def xpath(self, path, what):
        def found():
            status, body = self.http("POST", f"/session/{self.session}/element",
                                     {"using": "xpath", "value": path})
            return next(iter(body["value"].values())) if status == 200 else None
        return wait_for(what, found, 15)

    def click_element(self, element):
        self.cmd("POST", f"/element/{element}/click", {})

    def hover(self, css):
        element = wait_for(f"the element {css}", lambda: self.find(css), 15)
        self.cmd("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse",
                                                   "parameters": {"pointerType": "mouse"}, "actions": [
            {"type": "pointerMove", "origin": {ELEMENT: element}, "x": 0, "y": 0}]}]})

    def answer_file_dialog(self, path, save):
        """Types `path` into the open file dialog and accepts it, as an operator would: the name
        field of a save dialog takes a whole path; an open dialog's location field (Ctrl+L)."""
        dialog = wait_for("the file dialog", self.file_dialog, 20)
        time.sleep(1.0)
        self.xdotool("windowactivate", "--sync", dialog)
        time.sleep(0.5)
        self.xdotool("key", "--clearmodifiers", "ctrl+a" if save else "ctrl+l")
        time.sleep(0.8)
        self.xdotool("type", "--clearmodifiers", "--delay", "20", path)
        time.sleep(0.8)
        self.xdotool("key", "--clearmodifiers", "Return")

    def menu_entry(self, label):
        self.click("#console-file-menu-trigger")
        entry = self.xpath(f"//*[@role='menuitem'][starts-with(normalize-space(), '{label}')]", f"the menu entry {label}")
        self.click_element(entry)

    def toast(self):
        return self.execute("const t = document.querySelector('[data-app-toast], [role=status]');"
                            "return t ? t.textContent : '';") or ""


def flat(text):
    return " ".join(text.split())


def audience_page(rig, audience, script):
    rig.switch_to(audience)
    try:
        return rig.execute(script)
    finally:
        rig.switch_to(rig.operator)


def tour_card(rig):
    return rig.execute("const c = document.querySelector('[data-tour-card]'); return c ? c.innerText : null;")


def wait_console(rig):
    rig.operator = rig.cmd("GET", "/window")
    wait_for("the console to hold the program",
             lambda: rig.execute("const e = document.querySelector('[data-program-id]');"
                                 "return e && e.textContent.includes('" + PROGRAM + "');"), 30)
    wait_for("the splash to lift", lambda: rig.execute("return !document.querySelector('.vt-splash');"), 15)


def first_start_tour(rig):
    card = wait_for("the walkthrough tour on the first start", lambda: tour_card(rig), 10)
    check("Welcome to Velto Console" in card and "1 / 10" in card,
          "the walkthrough tour opens by itself on the first start, at its first step")
    rig.screenshot("console-output-tour.png")
    rig.click_element(rig.xpath("//*[@data-tour-card]//button[normalize-space()='Skip']", "the Skip button"))
    wait_for("the tour to close", lambda: tour_card(rig) is None, 5)
    check(rig.execute("return localStorage.getItem('velto.walkthrough.completed.v1');") == "true",
          "skipping the tour marks it completed")


def open_on_second_screen(rig):
    target = 1 if rig.two_monitors else 0
    options = wait_for("the screen list", lambda: rig.execute(
        "return [...document.querySelectorAll('#output-screen-select option')].map(o => o.textContent);")
        if rig.execute("return document.querySelectorAll('#output-screen-select option').length;") else None, 15)
    log(f"audience screens: {options}")
    if rig.two_monitors:
        check(options == ["Display 1 (1920×1080, primary)", "Display 2 (1920×1080)"],
              "the output column lists both monitors")
    rig.click(f"#output-screen-select option[value='{target}']")
    wait_for("the chosen screen", lambda: rig.execute(
        "return document.querySelector('#output-screen-select').value;") == str(target), 10)
    rig.hover("[data-output-preview]")
    rig.click("#open-audience-output")
    handles = wait_for("the audience window", lambda: (lambda h: h if len(h) >= 2 else None)(
        rig.cmd("GET", "/window/handles")), 20)
    audience = next(h for h in handles if h != rig.operator)
    geo = wait_for("the audience window on screen", lambda: rig.geometry("Velto Audience"), 10)
    log(f"audience window client area: {geo}")
    if rig.two_monitors:
        check(geo[0] >= MONITOR_W, f"the audience window opens on the second monitor ({geo})")
    wait_for("the open window's row", lambda: "Audience Outputs (1)" in rig.page_text(), 10)
    check(f"Audience {target + 1}" in rig.page_text(), "the column lists the open audience window")
    rig.switch_to(audience)
    wait_for("the audience page", lambda: "Waiting for slide" in rig.page_text(), 15)
    rig.switch_to(rig.operator)
    rig.screenshot("console-output-open.png")
    return audience


def live_keys(rig, audience):
    program = rig.value("program_get_current")
    song_id = program["entries"][0]["songId"]
    slides = rig.value("library_song_presentation", {"request": {"songId": song_id, "arrangementId": None}})["flatSlides"]
    first = flat(slides[0]["text"])
    text_on_audience = ("const t = document.querySelector('.velto-slide-lyric-text');"
                        "return t ? t.innerText : null;")
    # The focus on the page itself, where the console's keys act.
    rig.execute("document.activeElement && document.activeElement.blur(); return true;")
    rig.press(SPACE)
    wait_for("the first slide on the audience window",
             lambda: flat(audience_page(rig, audience, text_on_audience) or "") == first, 15)
    check(True, "Space puts the first slide on the audience window")
    rig.switch_to(audience)
    rig.screenshot("console-output-audience.png")
    rig.switch_to(rig.operator)

    rig.press("b")
    wait_for("blackout on the audience window", lambda: audience_page(
        rig, audience, "return !!document.querySelector('[data-blackout]');"), 10)
    wait_for("the preview's BLACKOUT caption", lambda: "BLACKOUT" in rig.page_text(), 10)
    check(rig.value("live_snapshot")["state"]["blackout"] is True, "B blacks out the audience window")
    rig.screenshot("console-output-blackout.png")
    rig.press("b")
    wait_for("the slide back on the audience window",
             lambda: flat(audience_page(rig, audience, text_on_audience) or "") == first, 10)
    check(True, "B again brings the slide back")

    rig.press(ESCAPE)
    wait_for("the slide text cleared", lambda: audience_page(rig, audience, text_on_audience) is None
             and rig.value("live_snapshot")["state"]["slideCleared"], 10)
    check(True, "Escape clears the slide text from the audience window")


def package_round_trip(rig):
    archive = os.path.join(rig.tmp, "service.velto")
    rig.execute("window.__phases = [];"
                "window.__VELTO__.listen('program://package', e => window.__phases.push(e.payload.phase));"
                "return true;")
    rig.menu_entry("Export program…")
    wait_for("the File menu to show the program file work", lambda: rig.execute(
        "const t = document.querySelector('#console-file-menu-trigger');"
        "return t.disabled && [...document.querySelectorAll('[role=status]')]"
        "  .some(s => s.textContent === 'Working on program file');"), 10)
    rig.screenshot("console-output-exporting.png")
    check(True, "while the export runs the File menu is disabled and says it works on the program file")
    rig.answer_file_dialog(archive, save=True)
    wait_for("the export to finish", lambda: "Program exported" in rig.page_text(), 30)
    check(os.path.getsize(archive) > 0, f"the program archive is written ({os.path.getsize(archive)} B)")
    wait_for("the menu back", lambda: rig.execute(
        "return !document.querySelector('#console-file-menu-trigger').disabled;"), 10)
    phases = rig.execute("return window.__phases;")
    check(phases[:2] == ["exporting", "idle"], f"the export reports its phases ({phases})")

    # The service changes after the export (its song is taken out), so the archive brings back
    # a program the library no longer holds.
    exported = rig.value("program_get_current")
    rig.value("program_remove_entry", {"request": {"entryId": exported["entries"][0]["id"]}})
    before = rig.value("program_list")
    rig.menu_entry("Import program…")
    rig.answer_file_dialog(archive, save=False)
    wait_for("the import to finish", lambda: "Imported " in rig.page_text(), 30)
    after = rig.value("program_list")
    phases = rig.execute("return window.__phases;")
    check(phases[2:4] == ["importing", "idle"], f"the import reports its phases ({phases})")
    current = rig.value("program_get_current")
    log(f"programs before {[p['title'] for p in before]}, after {[p['title'] for p in after]}")
    check(len(after) == len(before) + 1 and current["programId"] not in [p["programId"] for p in before],
          f"the import adds the program and makes it current ({current['title']!r})")
    check([e["songTitle"] for e in current["entries"]] == [e["songTitle"] for e in exported["entries"]],
          f"the imported program holds the exported entries ({[e['songTitle'] for e in current['entries']]})")
    wait_for("the console to show the imported program", lambda: rig.execute(
        "const e = document.querySelector('[data-program-id]');"
        "return e && e.dataset.programId === arguments[0];", [current["programId"]]), 10)
    rig.screenshot("console-output-imported.png")


def run_checks(rig):
    wait_console(rig)
    first_start_tour(rig)
    audience = open_on_second_screen(rig)
    live_keys(rig, audience)
    package_round_trip(rig)
    target = 2 if rig.two_monitors else 1
    rig.click(f"button[aria-label='Close Audience {target}']")
    wait_for("the audience window to close", lambda: rig.geometry("Velto Audience") is None, 10)
    rc = rig.end_session()
    check(rc == "0", f"the application ends cleanly (exit code {rc})")

    rig.start_session("seeded")
    wait_console(rig)
    time.sleep(1.5)
    check(tour_card(rig) is None, "on the next start the tour stays closed")


def main():
    a, rc = script_args(lambda: missing_monitor_tools() + (["xdotool"] if not __import__("shutil").which("xdotool") else []))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    remove_stale(artifacts, SCREENSHOTS)
    rig = OutputRig(a.exe, artifacts)
    rc = drive(rig, run_checks, a.keep, failures=(OSError,),
               on_failure=keep_failure_screenshot("console-output-failure.png"))
    if rc == 0:
        log(f"all output column checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
