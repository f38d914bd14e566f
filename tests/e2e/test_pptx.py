#!/usr/bin/env python3
"""End-to-end test of the PowerPoint import: a deck shown on the audience window.

Uses the rig of run_e2e.py (Xvfb, openbox, WebKitWebDriver and the real `velto` executable) and
the media test's helpers. The test writes an OpenDocument presentation (a blue page with a white
title, a gold rectangle on the left and a pink picture on the right; a second page with a
bulleted list), turns it into a .pptx with LibreOffice (Debian libreoffice-impress-nogui,
headless) and imports it through `media_import_pptx_dialog`, answering the native file dialog
with xdotool. The new song joins the open program and goes live; the audience window then draws
the slide's scene: its colours are checked in a screenshot, its picture is loaded through the
media scheme and its title is in the page. A second deck, of three pages holding 1, 3 and 12
lines, is then stepped through on a library that cuts songs into slides of 2 lines: each page is
exactly one step, the audience window draws that page's scene and the console's NEXT UP card
shows the next page's text, and the deck ends after its third step. Last, the first deck with its
bullets written as Office writes Symbol's (the private-use character U+F0B7 in the font "Symbol"):
NEXT UP and the audience window draw them as plain bullets, a glyph the pages' fonts have, not as
empty boxes. The screenshots are kept in <build folder>/e2e-artifacts/.
Exit code 0: passed; 1: a check failed; 77: a required tool (soffice among them) is missing.
"""
import base64
import os
import struct
import subprocess
import sys
import time
import zipfile
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import (Failure, check, drive, log, missing_tools, script_args, skip_tour,  # noqa: E402
                     wait_for)
from test_audience_slide import build_folder  # noqa: E402
from test_media import MediaRig, close_to  # noqa: E402

BLUE = (30, 144, 255)
GOLD = (255, 215, 0)
PINK = (224, 33, 138)
ARTIFACTS = ("pptx-4-office-bullets-console.png", "pptx-5-office-bullets.png", "pptx-1-first-slide.png", "pptx-2-second-slide.png", "pptx-3-step-1.png",
             "pptx-3-step-2.png", "pptx-3-step-3.png", "pptx-3-console-step-2.png",
             "pptx-failure.png")
# The pages of the second deck: 1, 3 and 12 lines.
STEPS = (["Welcome"], ["Call to worship", "Opening prayer", "Greeting"],
         [f"Notice {i}" for i in range(1, 13)])
# Page 25.4 x 14.2875 cm; the rectangle at (2, 6) and the picture at (14, 6), both 8 x 6 cm.
RECT_CENTRE = (6 / 25.4, 9 / 14.2875)
PICTURE_CENTRE = (18 / 25.4, 9 / 14.2875)
BACKGROUND_POINT = (12 / 25.4, 13.5 / 14.2875)


def png_bytes(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    def chunk(kind, data):
        crc = struct.pack(">I", zlib.crc32(kind + data))
        return struct.pack(">I", len(data)) + kind + data + crc
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def fodp(picture):
    image = base64.b64encode(picture).decode()
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:styles/>
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0cm"
   fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="25.4cm"
   fo:page-height="14.2875cm" style:print-orientation="landscape"/></style:page-layout>
  <style:style style:name="dp1" style:family="drawing-page"><style:drawing-page-properties
   draw:fill="solid" draw:fill-color="#1e90ff"
   presentation:background-visible="true"/></style:style>
  <style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:stroke="none"
   draw:fill="solid" draw:fill-color="#ffd700"/></style:style>
  <style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:stroke="none"
   draw:fill="none"/></style:style>
  <style:style style:name="P1" style:family="paragraph"><style:paragraph-properties
   fo:text-align="center"/></style:style>
  <style:style style:name="T1" style:family="text"><style:text-properties fo:font-size="40pt"
   fo:color="#ffffff" fo:font-weight="bold" style:font-name="DejaVu Sans"/></style:style>
  <text:list-style style:name="L1"><text:list-level-style-bullet text:level="1"
   text:bullet-char="&#x2022;"/></text:list-style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/>
 </office:master-styles>
 <office:body><office:presentation>
  <draw:page draw:name="welcome" draw:master-page-name="Default" draw:style-name="dp1">
   <draw:frame draw:style-name="gr2" svg:x="2cm" svg:y="1cm" svg:width="21.4cm" svg:height="3cm">
    <draw:text-box><text:p text:style-name="P1"><text:span text:style-name="T1"
     >Hello &amp; welcome</text:span></text:p></draw:text-box>
   </draw:frame>
   <draw:custom-shape draw:style-name="gr1" svg:x="2cm" svg:y="6cm" svg:width="8cm"
    svg:height="6cm">
    <draw:enhanced-geometry draw:type="rectangle"/></draw:custom-shape>
   <draw:frame draw:style-name="gr2" svg:x="14cm" svg:y="6cm" svg:width="8cm" svg:height="6cm">
    <draw:image><office:binary-data>{image}</office:binary-data></draw:image></draw:frame>
  </draw:page>
  <draw:page draw:name="points" draw:master-page-name="Default">
   <draw:frame draw:style-name="gr2" svg:x="2cm" svg:y="1cm" svg:width="21.4cm" svg:height="10cm">
    <draw:text-box><text:list text:style-name="L1">
    <text:list-item><text:p>First point</text:p></text:list-item>
    <text:list-item><text:p>Second point</text:p></text:list-item></text:list></draw:text-box>
   </draw:frame>
  </draw:page>
 </office:presentation></office:body></office:document>
'''


def steps_fodp():
    """Three pages, each one text box of its lines (one paragraph a line), white on navy."""
    def page(n, lines):
        paragraphs = "".join(f'<text:p text:style-name="P1"><text:span text:style-name="T1">{line}'
                             "</text:span></text:p>" for line in lines)
        return (f'<draw:page draw:name="step{n}" draw:master-page-name="Default" draw:style-name="dp1">'
                '<draw:frame draw:style-name="gr2" svg:x="1cm" svg:y="0.5cm" svg:width="23.4cm"'
                f' svg:height="13.2cm"><draw:text-box>{paragraphs}</draw:text-box></draw:frame>'
                "</draw:page>")
    pages = "".join(page(n, lines) for n, lines in enumerate(STEPS, 1))
    return fodp(png_bytes(8, 8, PINK)).split("<office:body>")[0].replace(
        "#1e90ff", "#102a5c").replace('fo:font-size="40pt"', 'fo:font-size="16pt"') + (
        f"<office:body><office:presentation>{pages}</office:presentation></office:body>"
        "</office:document>\n")


def make_deck(folder, name="Welcome Deck", source_text=None):
    """`name`.pptx written by LibreOffice from our OpenDocument source (the welcome deck's
    unless `source_text` is given)."""
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, f"{name}.fodp")
    with open(source, "w", encoding="utf-8") as f:
        f.write(source_text or fodp(png_bytes(64, 48, PINK)))
    subprocess.run(["soffice", f"-env:UserInstallation=file://{folder}/lo-profile", "--headless",
                    "--norestore", "--convert-to", "pptx", "--outdir", folder, source],
                   check=True, timeout=180, capture_output=True)
    deck = os.path.join(folder, f"{name}.pptx")
    if not os.path.exists(deck):
        raise Failure("LibreOffice wrote no .pptx")
    log(f"fixture: {deck} ({os.path.getsize(deck)} B)")
    return deck


def with_office_bullets(deck, folder):
    """A copy of `deck` whose bullets are Symbol's bullet as Office writes it: U+F0B7."""
    out = os.path.join(folder, "Office Bullets.pptx")
    with zipfile.ZipFile(deck) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as copy:
        for item in source.infolist():
            data = source.read(item.filename)
            if item.filename.startswith("ppt/slides/slide") and item.filename.endswith(".xml"):
                data = data.replace(b'<a:buFont typeface=""/>', b'<a:buFont typeface="Symbol"/>').replace(
                    'char="\u2022"'.encode(), b'char="&#xF0B7;"')
            copy.writestr(item, data)
    return out


class PptxRig(MediaRig):
    def import_pptx_through_dialog(self, path):
        """media_import_pptx_dialog from the operator window, the dialog answered with `path`."""
        self.switch_to(self.operator_handle)
        self.execute("window.__import = null;"
                     "window.__VELTO__.invoke('media_import_pptx_dialog')"
                     "  .then(v => { window.__import = {ok: true, value: v}; },"
                     "        e => { window.__import = {ok: false, error: e}; });"
                     "return true;")
        self.answer_file_dialog(path)
        outcome = wait_for("the import's answer",
                           lambda: self.execute("return window.__import;"), 60)
        if not outcome.get("ok"):
            raise Failure(f"media_import_pptx_dialog of {path} failed: {outcome}")
        return outcome["value"]

    def answer_file_dialog(self, path):
        dialog = wait_for("the file dialog", self.file_dialog, 15)
        self.xdotool("windowactivate", "--sync", dialog)
        time.sleep(0.5)
        self.xdotool("key", "--clearmodifiers", "ctrl+l")
        time.sleep(0.5)
        self.xdotool("type", "--clearmodifiers", "--delay", "20", path)
        time.sleep(0.5)
        self.xdotool("key", "--clearmodifiers", "Return")


def scene_state(rig):
    return rig.execute(
        "const s = document.querySelector('.velto-pptx-scene');"
        "if (!s) return null;"
        "const img = s.querySelector('.velto-pptx-image img');"
        "return {text: s.innerText, image: img ? img.currentSrc : null,"
        " loaded: img ? img.complete && img.naturalWidth > 0 : false};")


def next_up_text(rig):
    return rig.execute("const c = document.querySelector('section[aria-label=\"Next up\"]');"
                       "return c ? c.innerText : null;")


def check_steps(rig, deck):
    """Each page of the three-page deck is one step, on the audience window and NEXT UP."""
    rig.switch_to(rig.operator_handle)
    skip_tour(rig)
    check(rig.value("settings_get")["maxLinesPerSlide"] == 2,
          "the library cuts songs into slides of 2 lines")
    song = rig.import_pptx_through_dialog(deck)
    program = rig.value("program_add_entry", {"request": {"songId": song["id"]}})
    entries = program.get("entries") or []
    index = next(i for i, e in enumerate(entries) if e.get("songId") == song["id"])
    check(entries[index].get("slideCount") == 3, f"the deck has one slide per page ({entries[index]})")
    rig.value("live_refresh_after_program_change")
    snapshot = rig.value("live_command", {"request": {"command": {
        "type": "go_to", "entry_index": index, "slide_index": 0}}})
    for step, lines in enumerate(STEPS):
        state, cues = snapshot["state"], snapshot["cues"]
        check((state["entryIndex"], state["slideIndex"], state.get("slideCount")) == (index, step, 3),
              f"step {step + 1} is slide {step + 1} of 3 of the deck ({state})")
        check(cues.get("liveText") == "\n".join(lines), f"step {step + 1} shows page {step + 1}'s text")
        # At the end of the program the next position is the live one.
        following = STEPS[min(step + 1, len(STEPS) - 1)]
        check(cues.get("nextText") == "\n".join(following),
              f"NEXT UP after step {step + 1} is page {min(step + 2, len(STEPS))}"
              f" ({cues.get('nextText')!r})")
        rig.switch_to(rig.audience_handle)
        shown = wait_for(f"page {step + 1}'s scene on the audience window",
                         lambda: (lambda s: s if s and lines[-1] in s["text"] else None)(
                             scene_state(rig)), 20)
        check(all(line in shown["text"] for line in lines) and
              (step + 1 == len(STEPS) or STEPS[step + 1][0] not in shown["text"]),
              f"the audience window draws page {step + 1} alone ({shown['text']!r})")
        rig.screenshot(f"pptx-3-step-{step + 1}.png")
        rig.switch_to(rig.operator_handle)
        card = wait_for("NEXT UP to show the next page",
                        lambda: (lambda t: t if t and following[0] in t else None)(next_up_text(rig)), 10)
        if step == 1:
            rig.screenshot("pptx-3-console-step-2.png")
        log(f"ok: step {step + 1}: the scene of page {step + 1}; NEXT UP {card!r:.60}")
        snapshot = rig.value("live_command", {"request": {"command": {"type": "next"}}})
    state = snapshot["state"]
    check((state["entryIndex"], state["slideIndex"]) == (index, 2),
          f"the deck ends after its third step ({state})")


def check_office_bullets(rig, deck):
    """A deck's private-use bullets show as plain bullets in NEXT UP and on the audience window."""
    rig.switch_to(rig.operator_handle)
    song = rig.import_pptx_through_dialog(deck)
    program = rig.value("program_add_entry", {"request": {"songId": song["id"]}})
    index = next(i for i, e in enumerate(program.get("entries") or []) if e.get("songId") == song["id"])
    rig.value("live_refresh_after_program_change")
    snapshot = rig.value("live_command", {"request": {"command": {
        "type": "go_to", "entry_index": index, "slide_index": 0}}})
    check("\uf0b7 First point" in (snapshot["cues"].get("nextText") or ""),
          f"the deck's next page carries Symbol's bullet ({snapshot['cues'].get('nextText')!r})")
    card = wait_for("NEXT UP to show the bulleted page",
                    lambda: (lambda t: t if t and "First point" in t else None)(next_up_text(rig)), 10)
    check("\u2022 First point" in card and "\u2022 Second point" in card and "\uf0b7" not in card,
          f"NEXT UP draws the bullets as plain bullets ({card!r})")
    rig.screenshot("pptx-4-office-bullets-console.png")
    rig.value("live_command", {"request": {"command": {"type": "next"}}})
    rig.switch_to(rig.audience_handle)
    shown = wait_for("the bulleted page on the audience window",
                     lambda: (lambda s: s if s and "Second point" in s["text"] else None)(scene_state(rig)), 20)
    check("\u2022" in shown["text"] and "\uf0b7" not in shown["text"],
          f"the audience window draws them as plain bullets too ({shown['text']!r})")
    rig.stage_pixels("pptx-5-office-bullets.png")


def run_checks(rig, deck, steps):
    wait_for("the console page",
             lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    rig.operator_handle = rig.cmd("GET", "/window")
    wait_for("start-up to finish",
             lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 30)
    rig.open_audience()

    song = rig.import_pptx_through_dialog(deck)
    check(song.get("title") == "Welcome Deck" and song.get("artist") == "PowerPoint",
          f"the picked deck becomes the song \"Welcome Deck\" by PowerPoint ({song})")
    program = rig.value("program_add_entry", {"request": {"songId": song["id"]}})
    entries = program.get("entries") or []
    index = next(i for i, e in enumerate(entries) if e.get("songId") == song["id"])
    rig.value("live_refresh_after_program_change")
    snapshot = rig.value("live_command", {"request": {"command": {
        "type": "go_to", "entry_index": index, "slide_index": 0}}})
    check(snapshot["state"].get("entryIndex") == index, f"the deck (entry {index}) is live")

    rig.switch_to(rig.audience_handle)
    state = wait_for("the slide's scene with its picture",
                     lambda: (lambda s: s if s and s["loaded"] else None)(scene_state(rig)), 20)
    check(state["image"].startswith("velto-media://localhost/pptx/" + song["id"] + "/"),
          f"the picture is loaded through the media scheme ({state['image']})")
    check("Hello & welcome" in state["text"], f"the title is drawn ({state['text']!r})")
    at = rig.stage_pixels("pptx-1-first-slide.png")
    background, rect, picture = at(*BACKGROUND_POINT), at(*RECT_CENTRE), at(*PICTURE_CENTRE)
    check(close_to(background, BLUE), f"the slide's blue background is on screen ({background})")
    check(close_to(rect, GOLD), f"the gold rectangle is on screen ({rect})")
    check(close_to(picture, PINK), f"the pink picture is on screen ({picture})")

    rig.switch_to(rig.operator_handle)
    rig.value("live_command", {"request": {"command": {"type": "next"}}})
    rig.switch_to(rig.audience_handle)
    second = wait_for("the second slide",
                      lambda: (lambda s: s if s and "Second point" in s["text"] else None)(
                          scene_state(rig)), 20)
    check("\u2022" in second["text"] and "First point" in second["text"],
          f"the bulleted list is in the page ({second['text']!r})")
    # The page has changed; the window shows it once WebKit has painted it (software drawing).
    wait_for("the second slide on screen",
             lambda: not close_to(rig.stage_pixels("pptx-2-second-slide.png")(*RECT_CENTRE), GOLD),
             20, interval=0.5)
    log("ok: the second slide replaced the first on screen")
    check_steps(rig, steps)
    check_office_bullets(rig, with_office_bullets(deck, os.path.dirname(deck)))


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xdotool", "soffice")))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    for name in ARTIFACTS:
        try:
            os.remove(os.path.join(artifacts, name))
        except FileNotFoundError:
            pass
    rig = PptxRig(a.exe, artifacts)
    deck = make_deck(os.path.join(rig.tmp, "fixtures"))
    steps = make_deck(os.path.join(rig.tmp, "fixtures"), "Three Steps", steps_fodp())

    def on_failure(r):
        try:
            r.screenshot("pptx-failure.png")
        except Exception:  # noqa: BLE001 - the session may be gone
            pass

    rc = drive(rig, lambda r: run_checks(r, deck, steps), a.keep, failures=(OSError,),
               on_failure=on_failure)
    if rc == 0:
        log(f"all PowerPoint checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
