#!/usr/bin/env python3
"""End-to-end test of audio items: an MP3 imported, previewed, added to the program, played live
and sought.

Uses the rigs of run_e2e.py, test_media.py and test_editors.py (Xvfb, openbox, WebKitWebDriver,
the real `velto` executable, xdotool for the native file dialog). The test makes its fixture with
ffmpeg: a ten-minute MP3 of about 12 MB, three answers of the media scheme (4 MiB each) long, so
the player asks for byte ranges, and a seek past the first answer asks for its own. With the audience window open, the operator imports it
through "Import image or video" (the file dialog answered), sees its tile with the music note,
previews it (the player starts at once), adds it with the tile's "Add to program" (an "Audio
Track") and sends it live: the audience window plays it with sound over the default look, the
console's live preview shows its progress (the audience window's: no copy of its own), the
track is sought to 400 s (the byte ranges asked are read from the GStreamer log of the shell's
media source), and a blackout stops it.
Screenshots and the log go to <build folder>/e2e-artifacts/ (audio-*.png, audio-gst.log).
Exit code 0: passed; 1: a check failed; 77: a required tool is missing.
"""
import glob
import json
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import check, drive, log, missing_tools, script_args, skip_tour, wait_for  # noqa: E402
from test_audience_slide import build_folder  # noqa: E402
from test_editors import EditorsRig, program_titles  # noqa: E402

ARTIFACTS = ("audio-1-tile.png", "audio-2-preview.png", "audio-3-audience-playing.png",
             "audio-4-console-progress.png", "audio-5-audience-sought.png", "audio-gst.log",
             "audio-failure.png")
LENGTH_S = 600
SEEK_TO_S = 400.0
MEDIA_TAB = "//button[@role='tab' and starts-with(normalize-space(), 'Media & Slides')]"


class AudioRig(EditorsRig):
    def __init__(self, exe, artifacts):
        super().__init__(exe, artifacts)
        # One log per process: the console's preview and the audience window play in two web
        # processes, which would write over each other in one file.
        self.env["GST_DEBUG_FILE"] = os.path.join(self.tmp, "gst-%p.log")

    def gst_logs(self):
        return sorted(glob.glob(os.path.join(self.tmp, "gst-*.log")))

    def range_starts(self):
        """The first byte of each range the shell's media source asked for, per process."""
        out = {}
        for path in self.gst_logs():
            with open(path, encoding="utf-8", errors="replace") as f:
                out[path] = [int(m) for m in re.findall(r"Range: bytes=(\d+)-", f.read())]
        return out

    def keep_gst_logs(self):
        os.makedirs(self.artifacts, exist_ok=True)
        with open(os.path.join(self.artifacts, "audio-gst.log"), "w", encoding="utf-8") as out:
            for path in self.gst_logs():
                out.write(f"==== {os.path.basename(path)}\n")
                with open(path, encoding="utf-8", errors="replace") as f:
                    out.write(f.read())


def make_mp3(folder):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "Offertory hymn.mp3")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi",
                    "-i", f"sine=frequency=440:sample_rate=44100:duration={LENGTH_S}",
                    "-c:a", "libmp3lame", "-b:a", "160k", path], check=True, timeout=120)
    log(f"fixture: {path} ({os.path.getsize(path)} B)")
    return path


def audio_state(rig, css):
    return rig.execute("const a = document.querySelector(arguments[0]);"
                       "return a ? {src: a.currentSrc, ready: a.readyState, t: a.currentTime,"
                       " d: a.duration, paused: a.paused, muted: a.muted, seeking: a.seeking,"
                       " error: a.error ? a.error.code : null} : null;", [css])


def playing(rig, css, after=0.5):
    state = audio_state(rig, css)
    return state if state and state["ready"] >= 2 and state["t"] > after and not state["paused"] else None


def run_checks(rig, mp3):
    wait_for("the console page", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    rig.operator_handle = rig.cmd("GET", "/window")
    wait_for("start-up to finish", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 30)
    skip_tour(rig)
    rig.open_audience()
    rig.switch_to(rig.operator_handle)

    # Imported from the library panel, the way an operator does it.
    rig.click_css('[aria-label="Sidebar view"] > button:nth-of-type(2)', "the Library tab")
    rig.click(rig.xpath(MEDIA_TAB, "the Media tab"))
    rig.click_css('button[aria-label="Import image or video"]')
    rig.answer_file_dialog(mp3)
    tile = rig.element("[data-media-id]", "the track's tile", 30)
    items = rig.value("media_list")
    check(len(items) == 1, f"media_list shows the one imported item ({len(items)})")
    item = items[0]
    check(item.get("kind") == "audio" and item.get("mime") == "audio/mpeg"
          and item.get("bytes") == os.path.getsize(mp3),
          f"the MP3 is imported as an audio item ({json.dumps(item)})")
    tile_css = f'[data-media-id="{item["id"]}"]'
    caption = rig.execute("return document.querySelector(arguments[0]).innerText;", [tile_css])
    check("audio" in caption and rig.execute(
        "return !!document.querySelector(arguments[0] + ' button[aria-label=\"Preview media\"] svg')"
        " && !document.querySelector(arguments[0] + ' img, ' + arguments[0] + ' video');", [tile_css]),
        f"the tile shows a music note and its caption ({' '.join(caption.split())})")
    rig.screenshot("audio-1-tile.png")

    # The preview: a music note over a player that starts at once.
    rig.click_css(f'{tile_css} button[aria-label="Preview media"]', "the tile's preview button")
    rig.element('[role=dialog][aria-label="Media preview"] audio', "the preview's player")
    preview = wait_for("the preview to play", lambda: playing(
        rig, '[role=dialog][aria-label="Media preview"] audio'), 30)
    check(preview["src"] == "velto-media://localhost/" + item["id"] and abs(preview["d"] - LENGTH_S) < 2,
          f"the preview plays the track through the media scheme ({json.dumps(preview)})")
    rig.screenshot("audio-2-preview.png")
    rig.click_css('button[aria-label="Close preview"]')
    wait_for("the preview to close", lambda: rig.execute(
        "return !document.querySelector('[aria-label=\"Media preview\"]');"), 10)

    # Added to the program with the tile's button, then sent live.
    count = len(program_titles(rig))
    rig.click(rig.find("css selector", f"{tile_css} button[aria-label='Add to program']"))
    wait_for("the track in the program", lambda: len(program_titles(rig)) == count + 1, 15)
    title = program_titles(rig)[-1]
    check(title == "Audio Track", f"the track joins the program as \"{title}\"")
    del tile
    snapshot = rig.value("live_command", {"request": {"command": {
        "type": "go_to", "entry_index": count, "slide_index": 0}}})
    background = snapshot.get("background") or {}
    check(background.get("mediaKind") == "audio" and snapshot["state"].get("entryIndex") == count,
          f"the Audio Track is live with its audio background ({json.dumps(background)})")

    rig.switch_to(rig.audience_handle)
    live = wait_for("the audience window to play the track",
                    lambda: playing(rig, "audio.velto-bg-audio", 1.0), 40)
    check(live["src"] == "velto-media://localhost/" + item["id"] and not live["muted"],
          f"the audience window plays the track with sound ({json.dumps(live)})")
    drawn = rig.execute("return {img: document.querySelectorAll('img, video').length,"
                        " wash: !!document.querySelector('.velto-bg-void'),"
                        " waiting: !!document.querySelector('.velto-audience-waiting'),"
                        " text: document.body.innerText.trim()};")
    check(drawn["img"] == 0 and drawn["wash"] and not drawn["waiting"] and drawn["text"] == "",
          f"the stage shows the default look and nothing of the track ({json.dumps(drawn)})")
    rig.screenshot("audio-3-audience-playing.png")

    # The console's live preview shows the audience window's progress and plays no copy of its
    # own while the audience window is open.
    rig.switch_to(rig.operator_handle)
    progress = '[data-output-preview] [data-audio-progress]'
    first = wait_for("the console's progress", lambda: (lambda p: p if p and p > 0 else None)(rig.execute(
        "const m = document.querySelector(arguments[0]);"
        "return m ? parseFloat(m.getAttribute('data-audio-progress')) : null;", [progress])), 30)
    preview_audio = audio_state(rig, "[data-output-preview] audio")
    check(preview_audio is None,
          f"the console's preview plays no copy of its own ({json.dumps(preview_audio)})")
    time.sleep(2.5)
    later = rig.execute("return parseFloat(document.querySelector(arguments[0])"
                        ".getAttribute('data-audio-progress'));", [progress])
    label = rig.execute("return document.querySelector(arguments[0]).innerText;", [progress])
    check(later > first and "/ 10:00" in label,
          f"the console shows the track's progress ({first:.3f} then {later:.3f}, \"{label.strip()}\")")
    rig.screenshot("audio-4-console-progress.png")

    # Sought on the audience window: the player asks for the bytes there.
    rig.switch_to(rig.audience_handle)
    before_seek = rig.range_starts()
    rig.execute("document.querySelector('audio.velto-bg-audio').currentTime = arguments[0]; return true;",
                [SEEK_TO_S])
    sought = wait_for("the seek to finish", lambda: (lambda s: s if s and not s["seeking"] and s["ready"] >= 2
                                                     and s["t"] >= SEEK_TO_S + 0.5 and not s["paused"]
                                                     else None)(audio_state(rig, "audio.velto-bg-audio")), 40)
    check(sought["error"] is None, f"the track plays on from {SEEK_TO_S} s ({json.dumps(sought)})")
    rig.screenshot("audio-5-audience-sought.png")
    size = os.path.getsize(mp3)
    after_seek = rig.range_starts()
    for path, starts in after_seek.items():
        log(f"byte ranges asked by {os.path.basename(path)}: " + ", ".join(f"{s}-" for s in starts))
    asked = [s for path, starts in after_seek.items() for s in starts[len(before_seek.get(path, [])):]]
    total = sum(len(starts) for starts in after_seek.values())
    check(total >= 2 and any(s > 0 for starts in after_seek.values() for s in starts),
          f"the players asked for byte ranges ({total} requests)")
    # The seek made the player ask again, and the track arrived in pieces: a range past the first
    # answer (4 MiB) that is not the probe of the file's end.
    check(len(asked) >= 1, f"the seek to {SEEK_TO_S} s asked for more bytes ({asked})")
    check(any(4194304 <= s < 0.99 * size for s in asked),
          f"a range past the first answer was asked after the seek ({asked} of {size} bytes)")

    # A blackout stops the sound, as it stops a video; lifting it plays the track on.
    rig.switch_to(rig.operator_handle)
    rig.value("live_command", {"request": {"command": {"type": "blackout", "on": True}}})
    rig.switch_to(rig.audience_handle)
    wait_for("the blackout to stop the track",
             lambda: (lambda s: s and s["paused"])(audio_state(rig, "audio.velto-bg-audio")), 15)
    rig.switch_to(rig.operator_handle)
    rig.value("live_command", {"request": {"command": {"type": "blackout", "on": False}}})
    rig.switch_to(rig.audience_handle)
    wait_for("the track to play again", lambda: playing(rig, "audio.velto-bg-audio", 0.2), 30)


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xdotool", "xprop", "ffmpeg")))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    for name in ARTIFACTS:
        try:
            os.remove(os.path.join(artifacts, name))
        except FileNotFoundError:
            pass
    rig = AudioRig(a.exe, artifacts)
    mp3 = make_mp3(os.path.join(rig.tmp, "fixtures"))

    def on_failure(r):
        r.keep_gst_logs()
        try:
            r.screenshot("audio-failure.png")
        except Exception:  # noqa: BLE001 - the session may be gone
            pass

    rc = drive(rig, lambda r: (run_checks(r, mp3), r.keep_gst_logs()), a.keep,
               failures=(OSError,), on_failure=on_failure)
    if rc == 0:
        log(f"all audio checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
