#!/usr/bin/env python3
"""End-to-end test of the library panel and the editors, driven as an operator would.

Uses the rigs of run_e2e.py, test_media.py and test_pptx.py (Xvfb, openbox, WebKitWebDriver, the
real `velto` executable, xdotool for the native file dialogs, LibreOffice for the .pptx fixture)
on a fresh library, with the audience window open:
1. the Library tab's "New Song": title and lyrics typed, Create; the song is found by typing in
   the search field, dragged onto the Setlist tab, selected in the run order and its first slide
   double-clicked: the audience window shows it;
2. Media & Slides: "Import image or video" (the file dialog answered), "Add to program" on the
   image's tile, presented: the audience window shows the picture;
3. "Import PowerPoint (.pptx)": the deck joins the program, presented: its scene is drawn;
4. "Create custom slide deck": two slides typed, "Save & Add to Playlist", presented slide by slide.
Screenshots go to <build folder>/e2e-artifacts/ (editors-*.png).
Exit code 0: passed; 1: a check failed; 77: a required tool is missing.
"""
import json
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import (ENTER, ElementQueries, Failure, check, drive, log, missing_tools,  # noqa: E402
                     script_args, skip_tour, wait_for)
from test_audience_slide import build_folder  # noqa: E402
from test_media import BLUE, PINK, close_to, png_bytes  # noqa: E402
from test_pptx import PptxRig, make_deck  # noqa: E402

SCREENSHOTS = ("editors-1-song-editor.png", "editors-2-search.png", "editors-3-song-live.png",
               "editors-4-song-audience.png", "editors-5-media-tab.png", "editors-6-image-audience.png",
               "editors-7-pptx-audience.png", "editors-8-deck-editor.png", "editors-9-deck-audience.png",
               "editors-failure.png")
SONG = "Morning Light Hymn"
LYRICS = ["Morning light is breaking", "Over hill and sea", "Every voice is waking", "Singing praise to thee"]
DECK = "Church Notices"
DECK_SLIDES = ("Welcome to church", "Coffee after the service")
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


class EditorsRig(ElementQueries, PptxRig):
    def xpath(self, path, what, timeout=15):
        return wait_for(what, lambda: self.find("xpath", path), timeout)

    def click(self, element):
        self.cmd("POST", f"/element/{element}/click", {})

    def answer_file_dialog(self, path):
        """Types `path` into the open file dialog's location field and accepts it."""
        dialog = wait_for("the file dialog", self.file_dialog, 15)
        time.sleep(1.0)
        self.xdotool("windowactivate", "--sync", dialog)
        time.sleep(0.5)
        self.xdotool("key", "--clearmodifiers", "ctrl+l")
        time.sleep(0.8)
        self.xdotool("type", "--clearmodifiers", "--delay", "20", path)
        time.sleep(0.8)
        self.xdotool("key", "--clearmodifiers", "Return")

    def try_click(self, path):
        element = self.find("xpath", path)
        if element is None:
            return False
        status, _ = self.http("POST", f"/session/{self.session}/element/{element}/click", {})
        return status == 200

    def click_css(self, css, what=None):
        self.click(self.element(css, what))

    def pointer(self, actions):
        self.cmd("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse",
                                                   "parameters": {"pointerType": "mouse"},
                                                   "actions": actions}]})
        self.cmd("DELETE", "/actions")

    def double_click(self, element):
        self.pointer([{"type": "pointerMove", "origin": {ELEMENT: element}, "x": 0, "y": 0},
                      {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0},
                      {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}])

    def audience_text(self):
        self.switch_to(self.audience_handle)
        text = self.page_text()
        self.switch_to(self.operator_handle)
        return " ".join(text.split())

    def present(self, title, slide_text, what):
        """Selects `title` in the run order, double-clicks its first slide; the audience shows it."""
        self.click_css('[aria-label="Sidebar view"] > button:nth-of-type(1)', "the Setlist tab")
        path = f"//section[@aria-label='Setlist']//li[@data-entry-row][.//*[text()={json.dumps(title)}]]/button"
        # The run order may still be settling after a drop or a tab change: find it afresh.
        wait_for(f"a click on the setlist row of {title}", lambda: self.try_click(path), 15, 0.5)
        self.element('[data-tour=slide-grid] [data-slide-flat-index="0"] button',
                     f"the first slide of {title}")
        self.take_live(0, slide_text, what)

    def take_live(self, index, slide_text, what):
        """Double-clicks slide `index` of the slide grid until the audience shows `slide_text`
        (on a loaded machine the two clicks can land too far apart to count as one double-click)."""
        css = f'[data-tour=slide-grid] [data-slide-flat-index="{index}"] button'
        for attempt in range(3):
            time.sleep(0.5)
            self.double_click(self.element(css))
            try:
                wait_for(what, lambda: self.live_slide() == index and (
                    slide_text is None or slide_text in self.audience_text()), 10)
                return
            except Failure:
                if attempt == 2:
                    raise

    def live_slide(self):
        state = self.value("live_snapshot")["state"]
        return None if state.get("slideCleared") else state.get("slideIndex")


def program_titles(rig):
    return [e.get("songTitle") for e in rig.value("program_get_current").get("entries") or []]


def drag_to_setlist_tab(rig, row):
    """Drags a library row onto the Setlist tab. WebKitWebDriver's pointer actions make no HTML
    drag in the web view (and leave the toolkit's drag grab behind, which then swallows the
    native file dialog's keys), so the drag is the page's own drag events with one DataTransfer:
    dragstart on the row (the row fills in the song id), dragover and drop on the tab."""
    tab = rig.element('[aria-label="Sidebar view"] > button:nth-of-type(1)')
    before = len(program_titles(rig))
    rig.execute(
        "const [row, tab] = arguments; const dt = new DataTransfer();"
        "row.dispatchEvent(new DragEvent('dragstart', {bubbles: true, dataTransfer: dt}));"
        "tab.dispatchEvent(new DragEvent('dragenter', {bubbles: true, cancelable: true, dataTransfer: dt}));"
        "tab.dispatchEvent(new DragEvent('dragover', {bubbles: true, cancelable: true, dataTransfer: dt}));"
        "tab.dispatchEvent(new DragEvent('drop', {bubbles: true, cancelable: true, dataTransfer: dt}));"
        "row.dispatchEvent(new DragEvent('dragend', {bubbles: true, dataTransfer: dt}));"
        "return true;", [{ELEMENT: row}, {ELEMENT: tab}])
    wait_for("the dropped song in the program", lambda: len(program_titles(rig)) > before, 10)


def run_checks(rig, image_path, deck_path):
    wait_for("the console page", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    rig.operator_handle = rig.cmd("GET", "/window")
    wait_for("start-up to finish", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 30)
    wait_for("the splash to lift", lambda: rig.execute("return !document.querySelector('.vt-splash');"), 30)
    skip_tour(rig)
    rig.open_audience()
    rig.switch_to(rig.operator_handle)

    # 1. A new song, typed and created.
    rig.click_css('[aria-label="Sidebar view"] > button:nth-of-type(2)', "the Library tab")
    rig.click(rig.xpath("//button[normalize-space()='New Song']", "the New Song button"))
    rig.element('[role=dialog][aria-labelledby="song-dialog-title"]', "the song editor")
    rig.type_into(rig.element("#song-title"), SONG)
    rig.type_into(rig.element("#song-artist"), "Velto Choir")
    rig.type_into(rig.element("#song-lyrics"), ENTER.join(LYRICS))
    wait_for("the preview of the typed lyrics", lambda: rig.execute(
        "return [...document.querySelectorAll('[aria-label=\"Live slide preview\"] [data-slide-flat-index]')].length;") == 2, 15)
    lyrics = rig.execute("return document.querySelector('#song-lyrics').value;")
    check(lyrics == "[Verse 1]\n" + "\n".join(LYRICS), f"the lyrics are as typed ({lyrics!r})")
    rig.screenshot("editors-1-song-editor.png")
    rig.click(rig.xpath("//button[@type='submit' and normalize-space()='Create']", "the Create button"))
    wait_for("the editor to close", lambda: rig.find("css selector", "#song-title") is None, 15)
    song = next((s for s in rig.value("library_list_songs") if s["title"] == SONG), None)
    check(song is not None and song.get("artist") == "Velto Choir", f"the song is in the library ({song})")

    # Found by search as you type.
    search = rig.element('input[aria-label="Search library"]')
    rig.type_into(search, "morning li")
    wait_for("the search result", lambda: rig.execute(
        "const rows = [...document.querySelectorAll('[aria-label=Songs] [data-song-id]')];"
        "return rows.length === 1 && rows[0].textContent.includes(arguments[0]);", [SONG]), 15)
    check(True, "typing \"morning li\" leaves only the new song in the list")
    rig.screenshot("editors-2-search.png")

    # Dragged onto the Setlist tab, then presented.
    row = rig.element(f'[aria-label=Songs] [data-song-id="{song["id"]}"]')
    drag_to_setlist_tab(rig, row)
    check(program_titles(rig)[-1] == SONG, "the dragged song is the program's last entry")
    rig.click_css('[aria-label="Sidebar view"] > button:nth-of-type(2)', "the Library tab")
    rig.type_into(rig.element('input[aria-label="Search library"]'), "", clear=True)
    wait_for("the whole library again", lambda: rig.execute(
        "return document.querySelectorAll('[aria-label=Songs] [data-song-id]').length;") == 2, 15)
    rig.present(SONG, LYRICS[0], "the new song's first slide on the audience window")
    check(True, "the new song's first slide is live on the audience window")
    rig.screenshot("editors-3-song-live.png")
    rig.switch_to(rig.audience_handle)
    rig.screenshot("editors-4-song-audience.png")
    rig.switch_to(rig.operator_handle)

    # 2. An image imported from the library panel, added to the program, presented.
    rig.click_css('[aria-label="Sidebar view"] > button:nth-of-type(2)', "the Library tab")
    rig.click(rig.xpath("//button[@role='tab' and starts-with(normalize-space(), 'Media & Slides')]", "the Media tab"))
    rig.execute("window.__errors = []; const e = console.error;"
                "console.error = (...a) => { window.__errors.push(a.map(String).join(' ')); e(...a); };"
                "return true;")
    rig.click_css('button[aria-label="Import image or video"]')
    rig.answer_file_dialog(image_path)
    try:
        tile = rig.element("[data-media-id]", "the image's tile", 30)
    except Failure as e:
        dialog = rig.file_dialog()
        name = rig.xdotool("getwindowname", dialog) if dialog else None
        raise Failure(f"{e}; page errors: {rig.execute('return window.__errors;')}; "
                      f"dialog still open: {name}") from None
    rig.screenshot("editors-5-media-tab.png")
    count = len(program_titles(rig))
    rig.click(rig.find("css selector", "[data-media-id] button[aria-label='Add to program']"))
    wait_for("the media slide in the program", lambda: len(program_titles(rig)) == count + 1, 15)
    media_title = program_titles(rig)[-1]
    check(media_title == "Image Slide", f"the image joins the program as \"{media_title}\"")
    del tile
    rig.present(media_title, None, "")
    rig.switch_to(rig.audience_handle)
    wait_for("the picture on the audience window", lambda: rig.execute(
        "const i = document.querySelector('img.velto-bg-media');"
        "return i && i.complete && i.naturalWidth > 0;"), 20)
    at = rig.stage_pixels("editors-6-image-audience.png")
    left, right = at(0.25, 0.5), at(0.75, 0.5)
    check(close_to(left, PINK) and close_to(right, BLUE),
          f"the imported picture is on the audience screen (left {left}, right {right})")
    rig.switch_to(rig.operator_handle)

    # 3. A PowerPoint deck imported from the library panel (it joins the program), presented.
    rig.click_css('[aria-label="Sidebar view"] > button:nth-of-type(2)', "the Library tab")
    rig.click(rig.xpath("//button[@role='tab' and starts-with(normalize-space(), 'Media & Slides')]", "the Media tab"))
    count = len(program_titles(rig))
    rig.click_css('button[aria-label="Import PowerPoint (.pptx)"]')
    rig.answer_file_dialog(deck_path)
    wait_for("the imported deck in the program", lambda: len(program_titles(rig)) == count + 1, 60)
    check(program_titles(rig)[-1] == "Welcome Deck", "the imported deck joins the program")
    rig.xpath("//li[@data-song-id]//*[text()='Welcome Deck']", "the deck under PowerPoint Slides")
    rig.present("Welcome Deck", "Hello & welcome", "the deck's first slide on the audience window")
    rig.switch_to(rig.audience_handle)
    wait_for("the deck's picture", lambda: rig.execute(
        "const i = document.querySelector('.velto-pptx-scene .velto-pptx-image img');"
        "return i && i.complete && i.naturalWidth > 0;"), 20)
    rig.screenshot("editors-7-pptx-audience.png")
    rig.switch_to(rig.operator_handle)
    check(True, "the imported PowerPoint deck is presented")

    # 4. A two-slide custom deck, built, saved and added, presented.
    rig.click_css('[aria-label="Sidebar view"] > button:nth-of-type(2)', "the Library tab")
    rig.click(rig.xpath("//button[@role='tab' and starts-with(normalize-space(), 'Media & Slides')]", "the Media tab"))
    rig.click_css('button[aria-label="Create custom slide deck"]')
    rig.element('[role=dialog][aria-label="Custom Slide Editor"]', "the deck editor")
    rig.type_into(rig.element('input[aria-label="Deck title"]'), DECK, clear=True)
    rig.type_into(rig.element('textarea[aria-label="Slide element text"]'), DECK_SLIDES[0], clear=True)
    rig.click(rig.xpath("//nav[@aria-label='Slides']//button[normalize-space()='Add']", "the Add slide button"))
    wait_for("the second slide", lambda: rig.execute(
        "return document.querySelector('[aria-current=true]')?.textContent;") == "Slide 2", 10)
    rig.type_into(rig.element('textarea[aria-label="Slide element text"]'), DECK_SLIDES[1], clear=True)
    wait_for("the canvas to draw the text", lambda: DECK_SLIDES[1] in rig.execute(
        "return document.querySelector('[data-deck-canvas]').innerText;"), 10)
    rig.screenshot("editors-8-deck-editor.png")
    count = len(program_titles(rig))
    rig.click(rig.xpath("//button[normalize-space()='Save & Add to Playlist']", "Save & Add to Playlist"))
    wait_for("the deck in the program", lambda: len(program_titles(rig)) == count + 1, 20)
    check(program_titles(rig)[-1] == DECK, "the custom deck joins the program")
    rig.present(DECK, DECK_SLIDES[0], "the deck's first slide on the audience window")
    rig.take_live(1, DECK_SLIDES[1], "the deck's second slide on the audience window")
    rig.switch_to(rig.audience_handle)
    rig.screenshot("editors-9-deck-audience.png")
    rig.switch_to(rig.operator_handle)
    check(True, "both slides of the custom deck are presented in turn")


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xdotool", "xprop", "soffice")))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    for name in SCREENSHOTS:
        try:
            os.remove(os.path.join(artifacts, name))
        except FileNotFoundError:
            pass
    rig = EditorsRig(a.exe, artifacts)
    fixtures = os.path.join(rig.tmp, "fixtures")
    deck = make_deck(fixtures)
    image = os.path.join(fixtures, "two colours.png")
    with open(image, "wb") as f:
        f.write(png_bytes(640, 360, lambda x, y: PINK if x < 320 else BLUE))

    def on_failure(r):
        try:
            r.switch_to(r.operator_handle)
            r.screenshot("editors-failure.png")
        except Exception:  # noqa: BLE001 - the session may be gone
            pass

    rc = drive(rig, lambda r: run_checks(r, image, deck), a.keep, failures=(OSError,),
               on_failure=on_failure)
    if rc == 0:
        log(f"all library and editor checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
