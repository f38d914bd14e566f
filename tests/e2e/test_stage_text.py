#!/usr/bin/env python3
"""End-to-end test of text on the stage, in the app's own WebKit.

Uses the rig of run_e2e.py (Xvfb, openbox, WebKitWebDriver and the real `velto` executable).

1. The table of realistic slides of the page test (apps/ui/tests/pages/stageText/slides.json:
   long verses, one word at 10 rem, uppercase in a box, Cyrillic, Chinese, Korean, Arabic,
   scripture at its largest size, dark text on white with shadow off) is sent to the audience
   window as audience views, emitted from the operator window; after each one the page test's
   probe (stageText/probe.js) checks in the audience page that every word lies inside the stage
   (and inside its box), that text is shrunk only when it would overflow, and that no character
   draws as a missing-glyph box. Each slide is kept as a screenshot.
2. A deck written as OpenDocument (three text boxes: a gold title bar, a sky-blue box with
   left-aligned text, red text on the white page) is turned into a .pptx by LibreOffice and that
   .pptx into a PNG by LibreOffice. The .pptx is imported (the file dialog answered with
   xdotool) and sent live: the fills and the text of each box must sit at the same places,
   relative to the slide, in LibreOffice's picture and on the audience window, within 1.5 % of
   the slide's width or height, and have the same sizes within 1 %.
Screenshots and LibreOffice's PNG are kept in <build folder>/e2e-artifacts/.
Exit code 0: passed; 1: a check failed; 77: a required tool (soffice among them) is missing.
"""
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run_e2e import Failure, check, drive, log, missing_tools, script_args, wait_for  # noqa: E402
from test_audience_slide import build_folder  # noqa: E402
from test_media import decode_png  # noqa: E402
from test_pptx import PptxRig  # noqa: E402

STAGE_TEXT = os.path.join(HERE, "..", "..", "apps", "ui", "tests", "pages", "stageText")
PAGE = "compare"
GOLD, SKY, WHITE = (255, 215, 0), (135, 206, 235), (255, 255, 255)
BLACK, NAVY, RED = (0, 0, 0), (0, 0, 139), (204, 0, 0)
# Of the slide's width (x) or height (y). Places: a text box's text is inset by 4 and 8 canvas
# pixels where LibreOffice insets it by the box's own 0.125 and 0.25 cm, so text at the top of a
# box sits up to about 1 % higher; sizes (the fills, and the text's extent, which shows its font
# size) agree more closely.
PLACE_TOLERANCE = 0.015
SIZE_TOLERANCE = 0.01


# --- the slide table ------------------------------------------------------------------------

def case_payload(base, case, seq):
    payload = dict(base)
    payload.update(case.get("over", {}))
    payload["seq"] = seq
    style = dict(base["textStyle"]["style"])
    style.update(case.get("style", {}))
    payload["textStyle"] = dict(base["textStyle"], style=style)
    return payload


def check_slide_table(rig):
    with open(os.path.join(STAGE_TEXT, "slides.json"), encoding="utf-8") as f:
        table = json.load(f)
    with open(os.path.join(STAGE_TEXT, "probe.js"), encoding="utf-8") as f:
        probe = f.read().strip().rstrip(";")
    # The audience page subscribes to the audience view, then tells the back end it is ready:
    # an event sent before that would be lost.
    wait_for("the audience page's ready notice",
             lambda: "audience_ready" in rig.read_log(), 30)
    failures = []
    seq = 1000
    for case in table["cases"]:
        seq += 1
        rig.switch_to(rig.operator_handle)
        sent = rig.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.__VELTO__.emit('live://audience', arguments[0])"
            "  .then(() => done({ok: true}), e => done({ok: false, error: String(e)}));",
            [case_payload(table["base"], case, seq)])
        check(sent.get("ok"), f"the operator window sends slide {case['name']} ({sent})")
        rig.switch_to(rig.audience_handle)
        scene = case.get("over", {}).get("scene")
        start = (scene["elements"][-1]["paragraphs"][0]["runs"][0]["text"] if scene
                 else case["over"]["text"])[:8].lower()
        selector = ".velto-pptx-content" if scene else ".velto-slide-lyric-text"
        wait_for(f"slide {case['name']} in the audience window", lambda: rig.execute(
            "return [...document.querySelectorAll(arguments[0])]"
            "  .some(e => e.textContent.toLocaleLowerCase().includes(arguments[1]));",
            [selector, start]), 20)
        rig.execute_async("const done = arguments[arguments.length - 1];"
                          "document.fonts.ready.then(() => done(true));")
        rig.wait_painted()
        probed = rig.execute(f"return ({probe})(arguments[0]);", [case])
        rig.screenshot(f"stage-text-{case['name']}.png")
        shown = "; ".join(f"{b['kind']} fit {b['fit']} {b['fontSize']} {b['lines']} lines"
                          for b in probed["boxes"])
        log(f"{case['name']}: {shown}")
        if probed["problems"]:
            failures.append(f"{case['name']}: {'; '.join(probed['problems'])}")
    check(not failures, "every slide of the table lies whole inside the stage with every glyph "
          "drawn" + ("" if not failures else ":\n  " + "\n  ".join(failures)))


# --- the deck drawn by LibreOffice and by the audience page -------------------------------

def shape(style, x, y, w, h, paragraph, span):
    return (f'<draw:custom-shape draw:style-name="{style}" svg:x="{x}cm" svg:y="{y}cm" '
            f'svg:width="{w}cm" svg:height="{h}cm"><text:p text:style-name="{paragraph}">'
            f'<text:span text:style-name="{span}">{{}}</text:span></text:p>'
            '<draw:enhanced-geometry draw:type="rectangle"/></draw:custom-shape>')


def graphic(name, fill, anchor):
    fill_attrs = f'draw:fill="solid" draw:fill-color="{fill}"' if fill else 'draw:fill="none"'
    return (f'<style:style style:name="{name}" style:family="graphic"><style:graphic-properties '
            f'draw:stroke="none" {fill_attrs} draw:textarea-vertical-align="{anchor}" '
            'draw:auto-grow-height="false"/></style:style>')


def text_style(name, size, colour, bold=False):
    weight = ' fo:font-weight="bold"' if bold else ""
    return (f'<style:style style:name="{name}" style:family="text"><style:text-properties '
            f'fo:font-size="{size}pt" fo:color="{colour}"{weight}/></style:style>')


def compare_fodp():
    """One 25.4 x 14.2875 cm page: a gold title bar, a sky-blue box of left-aligned text at the
    top, and red bold text centred on the white page. LibreOffice names the font Arial."""
    shapes = (shape("gold", 2, 1.5, 21.4, 3, "Pc", "Ta").format("Welcome to worship")
              + shape("sky", 2, 6, 10, 6, "Pl", "Tb").format("Morning service")
              + shape("clear", 12.5, 6, 11.5, 6, "Pc", "Tc").format("Psalm 100"))
    styles = (graphic("gold", "#ffd700", "middle") + graphic("sky", "#87ceeb", "top")
              + graphic("clear", None, "middle")
              + '<style:style style:name="Pc" style:family="paragraph"><style:paragraph-properties'
                ' fo:text-align="center"/></style:style>'
              + '<style:style style:name="Pl" style:family="paragraph"><style:paragraph-properties'
                ' fo:text-align="start"/></style:style>'
              + text_style("Ta", 40, "#000000") + text_style("Tb", 28, "#00008b")
              + text_style("Tc", 54, "#cc0000", bold=True))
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
   draw:fill="solid" draw:fill-color="#ffffff" presentation:background-visible="true"/></style:style>
  {styles}
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/>
 </office:master-styles>
 <office:body><office:presentation>
  <draw:page draw:name="{PAGE}" draw:master-page-name="Default" draw:style-name="dp1">{shapes}</draw:page>
 </office:presentation></office:body></office:document>
'''


def soffice(folder, target, source):
    subprocess.run(["soffice", f"-env:UserInstallation=file://{folder}/lo-profile", "--headless",
                    "--norestore", "--convert-to", target, "--outdir", folder, source],
                   check=True, timeout=180, capture_output=True)


def make_compare_deck(folder):
    """Compare Deck.pptx and LibreOffice's PNG of it."""
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, "Compare Deck.fodp")
    with open(source, "w", encoding="utf-8") as f:
        f.write(compare_fodp())
    soffice(folder, "pptx", source)
    deck = os.path.join(folder, "Compare Deck.pptx")
    picture_folder = os.path.join(folder, "png")
    os.makedirs(picture_folder, exist_ok=True)
    soffice(picture_folder, "png", deck)
    picture = os.path.join(picture_folder, "Compare Deck.png")
    for path in (deck, picture):
        if not os.path.exists(path):
            raise Failure(f"LibreOffice wrote no {path}")
    log(f"fixture: {deck}, LibreOffice's picture {picture}")
    return deck, picture


def near(rgb, colour, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, colour))


def bounds(pixel, area, colour, inside=None):
    """Bounds (x0, y0, x1, y1), as fractions of the area (x, y, w, h), of the pixels of `colour`,
    looking only inside `inside` (fractions) when given; None when there are none."""
    ax, ay, aw, ah = area
    fx0, fy0, fx1, fy1 = inside or (0, 0, 1, 1)
    xs, ys = [], []
    for y in range(int(ay + fy0 * ah), int(ay + fy1 * ah)):
        for x in range(int(ax + fx0 * aw), int(ax + fx1 * aw)):
            if near(pixel(x, y), colour):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return ((min(xs) - ax) / aw, (min(ys) - ay) / ah, (max(xs) + 1 - ax) / aw, (max(ys) + 1 - ay) / ah)


def slide_parts(pixel, area):
    """The fills and the text of the three boxes, as fractions of the slide."""
    gold = bounds(pixel, area, GOLD)
    sky = bounds(pixel, area, SKY)
    parts = {"gold box": gold, "sky box": sky,
             "red text": bounds(pixel, area, RED)}
    if gold:
        parts["black text in the gold box"] = bounds(pixel, area, BLACK, gold)
    if sky:
        parts["navy text in the sky box"] = bounds(pixel, area, NAVY, sky)
    return parts


def check_deck_against_libreoffice(rig, deck, picture):
    song = rig.import_pptx_through_dialog(deck)
    rig.switch_to(rig.operator_handle)
    program = rig.value("program_add_entry", {"request": {"songId": song["id"]}})
    index = next(i for i, e in enumerate(program.get("entries") or []) if e.get("songId") == song["id"])
    rig.value("live_refresh_after_program_change")
    rig.value("live_command", {"request": {"command": {
        "type": "go_to", "entry_index": index, "slide_index": 0}}})
    rig.switch_to(rig.audience_handle)
    wait_for("the deck's slide in the audience window", lambda: rig.execute(
        "const s = document.querySelector('.velto-pptx-scene');"
        "return !!s && s.innerText.includes('Psalm 100');"), 20)
    rig.execute_async("const done = arguments[arguments.length - 1];"
                      "document.fonts.ready.then(() => done(true));")
    stage = rig.execute(
        "const r = document.querySelector('.velto-audience-stage-canvas').getBoundingClientRect();"
        "const d = window.devicePixelRatio;"
        "return [r.left * d, r.top * d, r.width * d, r.height * d];")
    fonts = rig.execute("return [...document.querySelectorAll('.velto-pptx-content span')]"
                        "  .map(s => getComputedStyle(s).fontFamily.split(',')[0]);")
    log(f"scene runs draw in {fonts}")
    name = "stage-text-deck-audience.png"
    rig.screenshot(name)
    with open(os.path.join(rig.artifacts, name), "rb") as f:
        width, height, ours = decode_png(f.read())
    with open(picture, "rb") as f:
        data = f.read()
    with open(os.path.join(rig.artifacts, "stage-text-deck-libreoffice.png"), "wb") as f:
        f.write(data)
    lo_width, lo_height, theirs = decode_png(data)

    drawn = slide_parts(ours, stage)
    expected = slide_parts(theirs, (0, 0, lo_width, lo_height))
    failures = []
    for part, want in expected.items():
        got = drawn.get(part)
        log(f"{part}: LibreOffice {fmt(want)}, audience {fmt(got)}")
        if want is None or got is None:
            failures.append(f"{part} not found (LibreOffice {fmt(want)}, audience {fmt(got)})")
            continue
        worst = max(abs(a - b) for a, b in zip(want, got))
        size = max(abs((want[2] - want[0]) - (got[2] - got[0])),
                   abs((want[3] - want[1]) - (got[3] - got[1])))
        if worst > PLACE_TOLERANCE or size > SIZE_TOLERANCE:
            failures.append(f"{part} is off by {worst:.4f} of the slide, its size by {size:.4f} "
                            f"(LibreOffice {fmt(want)}, audience {fmt(got)})")
    check(not failures, "the deck's boxes and text sit where LibreOffice draws them"
          + ("" if not failures else ":\n  " + "\n  ".join(failures)))


def fmt(b):
    return "none" if b is None else "(" + ", ".join(f"{v:.4f}" for v in b) + ")"


def run_checks(rig, deck, picture):
    wait_for("the console page", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    rig.operator_handle = rig.cmd("GET", "/window")
    wait_for("start-up to finish", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 30)
    rig.open_audience()
    check_slide_table(rig)
    check_deck_against_libreoffice(rig, deck, picture)


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xdotool", "xprop", "soffice")))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    rig = PptxRig(a.exe, artifacts)
    deck, picture = make_compare_deck(os.path.join(rig.tmp, "fixtures"))

    def on_failure(r):
        try:
            r.screenshot("stage-text-failure.png")
        except Exception:  # noqa: BLE001 - the session may be gone
            pass

    rc = drive(rig, lambda r: run_checks(r, deck, picture), a.keep, failures=(OSError,),
               on_failure=on_failure)
    if rc == 0:
        log(f"all stage text checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
