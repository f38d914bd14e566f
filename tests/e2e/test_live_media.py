#!/usr/bin/env python3
"""End-to-end test: audio and video on the projector behave as an operator expects.

The real `velto` executable under Xvfb + openbox (the rigs of test_audio.py and
test_audience_first_paint.py: a screen wide enough that the audience window and the console do
not overlap, so that X input reaches the console). Media made with ffmpeg: a 24-second video
(moving test picture) and a 30-second MP3, imported through the library's file dialog and added
to the program with the tiles' "Add to program". Every operator action on the live output is
real X input through xdotool to the console window: a click on a setlist row, a double-click on
a slide card, the keys B (blackout) and Escape (clear).

  1. A video slide picked directly (a double-click on a card not cued) reaches the stage only
     with its first frame decoded: no black before it.
  2. The console's OUTPUT preview follows the projector's copy (within half a second, also when
     that copy jumps on), plays no sound and does not loop.
  3. B stops the picture where it is and B again goes on from there (not from 0:00).
  4. Seeked to its end, the video ends on the projector and in the preview (no looping, no
     clock counting on); a double-click on its card plays it again from its start.
  5. Escape (Clear) takes a media slide off: no picture, no sound. The same for an audio track,
     whose blackout resumes too and whose progress the console shows from the projector's copy.
  6. A look's video laid under lyrics (the live background) keeps looping through a Clear; a
     song with an audio background shows no music note across its lyrics in the console.
Screenshots in <build folder>/e2e-artifacts/ (live-media-*.png), looked at.
Exit code 0: passed; 1: a check failed; 77: a required tool is missing.
"""
import json
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_rig import remove_stale  # noqa: E402
from run_e2e import check, drive, log, missing_tools, script_args, skip_tour, wait_for  # noqa: E402
from test_audience_first_paint import PaintRig  # noqa: E402
from test_audience_slide import build_folder  # noqa: E402
from test_audio import AudioRig  # noqa: E402
from test_editors import program_titles  # noqa: E402

ARTIFACTS = ("live-media-1-video.png", "live-media-2-console-follows.png", "live-media-3-blackout.png",
             "live-media-4-ended-console.png", "live-media-5-cleared.png", "live-media-6-audio-console.png",
             "live-media-7-look-cleared.png", "live-media-8-audio-look-console.png", "live-media-failure.png")
VIDEO_S = 24
TRACK_S = 30
MEDIA_TAB = "//button[@role='tab' and starts-with(normalize-space(), 'Media & Slides')]"
CARD = '[data-tour=slide-grid] [data-slide-flat-index="0"] button'

# The stage's media: what plays it, where it is, whether it moves, and when it was read (the page's
# clock, which every window shares).
STAGE_MEDIA = ("const m = document.querySelector('.velto-bg-media-slot video, audio.velto-bg-audio');"
               "return m ? {tag: m.tagName.toLowerCase(), src: m.currentSrc || m.getAttribute('src'),"
               " t: m.currentTime, d: m.duration, paused: m.paused, ended: m.ended, muted: m.muted,"
               " loop: m.loop, ready: m.readyState, mark: m.dataset.mark || null, at: Date.now(),"
               " covered: !!document.querySelector('[data-blackout]'),"
               " waiting: !!document.querySelector('.velto-audience-waiting')} : null;")
# Every media element of the audience page outside the holder of videos loaded ahead.
PLAYING_ANYWHERE = ("return [...document.querySelectorAll('video, audio')]"
                    ".filter(m => !m.closest('.velto-video-preload') && !m.paused).length;")
PREVIEW_MEDIA = ("const m = document.querySelector('[data-output-preview] video');"
                 "return m ? {src: m.getAttribute('src'), t: m.currentTime, paused: m.paused, ended: m.ended,"
                 " muted: m.muted, loop: m.loop, ready: m.readyState, at: Date.now()} : null;")
PREVIEW_PROGRESS = ("const p = document.querySelector('[data-output-preview] [data-audio-progress]');"
                    "return p ? {label: p.innerText.trim(), fraction: parseFloat(p.dataset.audioProgress),"
                    " own: !!document.querySelector('[data-output-preview] audio')} : null;")
# Records, for every video the stage's slot takes, whether its first frame was there already.
WATCH_SLOTS = ("window.__slotTakes = [];"
               "new MutationObserver(records => { for (const r of records) for (const n of r.addedNodes)"
               "  if (n.tagName === 'VIDEO' && n.parentElement && n.parentElement.matches('.velto-bg-media-slot'))"
               "    window.__slotTakes.push({src: n.getAttribute('src'), ready: n.readyState}); })"
               ".observe(document.body, {subtree: true, childList: true}); return true;")


class LiveMediaRig(AudioRig):
    start_display = PaintRig.start_display
    move_console_aside = PaintRig.move_console_aside
    operator_wid = None

    def stage(self):
        self.switch_to(self.audience_handle)
        return self.execute(STAGE_MEDIA)

    def find_operator_window(self):
        title = self.value("plugin:window|title", {"label": "operator"})
        for window in self.xdotool("search", "--onlyvisible", "--name", "Velto"):
            name = subprocess.run(["xdotool", "getwindowname", window], env=self.env, capture_output=True,
                                  text=True, timeout=10).stdout.rstrip("\n")
            if name == title:
                return window
        return None

    def x_key(self, key):
        """Presses `key` in the console through the X server, as the operator does."""
        self.switch_to(self.operator_handle)
        self.xdotool("windowactivate", "--sync", self.operator_wid)
        self.xdotool("key", "--clearmodifiers", key)

    def x_click(self, element, clicks=1):
        """Clicks (or double-clicks) the middle of a console element through the X server."""
        self.switch_to(self.operator_handle)
        rect = self.cmd("GET", f"/element/{element}/rect")
        self.xdotool("windowactivate", "--sync", self.operator_wid)
        self.xdotool("mousemove", "--window", self.operator_wid, str(int(rect["x"] + rect["width"] / 2)),
                     str(int(rect["y"] + rect["height"] / 2)))
        time.sleep(0.2)
        self.xdotool("click", "--repeat", str(clicks), "--delay", "80", "1")

    def present(self, title):
        """Clicks the setlist row of `title`; its slides show in the slide grid."""
        self.switch_to(self.operator_handle)
        self.click_css('[aria-label="Sidebar view"] > button:nth-of-type(1)', "the Setlist tab")
        row = self.xpath(f"//section[@aria-label='Setlist']//li[@data-entry-row][.//*[text()={json.dumps(title)}]]"
                         "/button", f"the setlist row of {title}")
        self.x_click(row)
        wait_for(f"{title} in the slide grid", lambda: self.execute(
            "const g = document.querySelector('[data-tour=slide-grid]');"
            "return !!g && g.innerText.includes(arguments[0]) && !!document.querySelector(arguments[1]);",
            [title, CARD]), 15)

    def take_card(self, title):
        """Shows `title` in the slide grid and double-clicks its first card."""
        self.present(title)
        self.x_click(self.element(CARD, f"the first card of {title}"), clicks=2)

    def import_and_add(self, path, title):
        self.switch_to(self.operator_handle)
        self.click_css('[aria-label="Sidebar view"] > button:nth-of-type(2)', "the Library tab")
        self.click(self.xpath(MEDIA_TAB, "the Media tab"))
        before = {m["id"] for m in self.value("media_list")}
        self.click_css('button[aria-label="Import image or video"]')
        self.answer_file_dialog(path)
        item = wait_for(f"{os.path.basename(path)} in the library", lambda: next(
            (m for m in self.value("media_list") if m["id"] not in before), None), 30)
        count = len(program_titles(self))
        tile = self.element(f'[data-media-id="{item["id"]}"] button[aria-label="Add to program"]')
        self.click(tile)
        wait_for(f"{title} in the program", lambda: len(program_titles(self)) == count + 1, 15)
        check(program_titles(self)[-1] == title, f"the {item['kind']} joins the program as \"{title}\"")
        return item


def make_media(folder):
    os.makedirs(folder, exist_ok=True)
    video = os.path.join(folder, "moving picture.mp4")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi",
                    "-i", f"testsrc2=size=1280x720:rate=25:duration={VIDEO_S}",
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", video],
                   check=True, timeout=120)
    track = os.path.join(folder, "Anthem.mp3")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi",
                    "-i", f"sine=frequency=330:sample_rate=44100:duration={TRACK_S}",
                    "-c:a", "libmp3lame", "-b:a", "128k", track], check=True, timeout=120)
    return video, track


def moving(state, after=0.5):
    return state if state and state["ready"] >= 2 and not state["paused"] and state["t"] > after else None


def in_step(rig, preview_script, what):
    """The console's preview against the projector's copy: the preview's position less the
    projector's, carried forward to the moment the preview was read."""
    a = rig.stage()
    rig.switch_to(rig.operator_handle)
    p = rig.execute(preview_script)
    if not a or not p:
        return None
    expected = a["t"] + ((p["at"] - a["at"]) / 1000.0 if not a["paused"] else 0.0)
    return {"projector": a, "preview": p, "off": round(p["t"] - expected, 3), "what": what}


def check_picked(rig, title):
    """1. A video picked directly reaches the stage only with its first frame."""
    rig.switch_to(rig.audience_handle)
    rig.execute(WATCH_SLOTS)
    rig.take_card(title)
    live = wait_for("the video to play on the projector", lambda: moving(rig.stage(), 1.5), 40)
    check(live["tag"] == "video" and not live["muted"], f"the picked video plays with sound ({json.dumps(live)})")
    takes = rig.execute("return window.__slotTakes;")
    check(takes and all(t["ready"] >= 2 for t in takes),
          f"the stage took the picked video only with its first frame decoded: no black before it ({takes})")
    rig.stage_pixels("live-media-1-video.png")


def check_preview_follows(rig):
    """2. The preview follows the projector's copy."""
    def followed():
        s = in_step(rig, PREVIEW_MEDIA, "video")
        return s if s and not s["preview"]["paused"] and abs(s["off"]) <= 0.5 else None
    step = wait_for("the console's preview to follow the projector", followed, 20)
    p = step["preview"]
    check(p["muted"] and not p["loop"],
          f"the preview is silent and does not loop on its own ({json.dumps(p)})")
    time.sleep(2.0)
    again = in_step(rig, PREVIEW_MEDIA, "video")
    check(again and abs(again["off"]) <= 0.5,
          f"two seconds later the preview is still within half a second of the projector ({again})")
    # The projector's copy moves on 3 s at once: the preview goes with it, it runs no clock of its own.
    rig.switch_to(rig.audience_handle)
    rig.execute("const v = document.querySelector('.velto-bg-media-slot video'); v.currentTime += 3; return true;")
    jumped = wait_for("the preview to follow the projector's jump", lambda: (
        lambda s: s if s and s["projector"]["t"] > again["projector"]["t"] + 2.5 and abs(s["off"]) <= 0.5
        else None)(in_step(rig, PREVIEW_MEDIA, "video")), 5)
    log(f"ok: the preview follows the projector's copy when it jumps (off by {jumped['off']} s)")
    rig.switch_to(rig.operator_handle)
    rig.screenshot("live-media-2-console-follows.png")


def check_blackout(rig):
    """3. Blackout holds the picture where it is; lifting it goes on from there."""
    rig.switch_to(rig.audience_handle)
    rig.execute("document.querySelector('.velto-bg-media-slot video').dataset.mark = 'same'; return true;")
    rig.x_key("b")
    held = wait_for("the blackout to hold the video", lambda: (
        lambda s: s if s and s["paused"] and s["covered"] else None)(rig.stage()), 15)
    check(held["mark"] == "same", "the blackout keeps the video's player (paused beneath the black)")
    rig.switch_to(rig.audience_handle)
    check(rig.execute(PLAYING_ANYWHERE) == 0, "nothing plays during the blackout")
    rig.screenshot("live-media-3-blackout.png")
    time.sleep(2.0)
    stopped_at = rig.stage()["t"]
    rig.x_key("b")
    resumed = wait_for("the video to go on", lambda: (
        lambda s: s if s and not s["paused"] and not s["covered"] and s["t"] > stopped_at + 0.2 else None)(
        rig.stage()), 20)
    check(resumed["mark"] == "same" and resumed["t"] < stopped_at + 2.5,
          f"lifting the blackout goes on from {stopped_at:.2f} s, not from 0:00 ({resumed['t']:.2f} s)")


def check_end(rig):
    """4. The end: the projector's copy ends, the preview with it; a double-click plays it again."""
    rig.switch_to(rig.audience_handle)
    rig.execute("const v = document.querySelector('.velto-bg-media-slot video');"
                "v.currentTime = Math.max(0, v.duration - 0.5); return true;")
    ended = wait_for("the video to end", lambda: (lambda s: s if s and s["ended"] else None)(rig.stage()), 20)
    check(not ended["loop"], "a media slide's video plays once")
    rig.switch_to(rig.operator_handle)
    end = wait_for("the preview to stop at the end with the projector", lambda: (
        lambda p: p if p and p["paused"] and p["t"] >= VIDEO_S - 0.3 else None)(rig.execute(PREVIEW_MEDIA)), 3)
    time.sleep(1.5)
    still = rig.execute(PREVIEW_MEDIA)
    check(still["paused"] and abs(still["t"] - end["t"]) < 0.05,
          f"the preview stays at the end with the projector ({end['t']:.2f} s, then {still['t']:.2f} s)")
    rig.screenshot("live-media-4-ended-console.png")
    rig.x_click(rig.element(CARD, "the video's card"), clicks=2)
    again = wait_for("the ended video to play again", lambda: (
        lambda s: s if s and not s["ended"] and not s["paused"] and 0.2 < s["t"] < VIDEO_S - 3 else None)(
        rig.stage()), 20)
    check(again["t"] < 4.0, f"taken again, the ended video plays from its start ({again['t']:.2f} s)")


def check_clear(rig):
    """5. Clear takes the media slide off: no picture, no sound."""
    rig.x_key("Escape")
    rig.switch_to(rig.audience_handle)
    wait_for("the clear to take the video off", lambda: rig.execute(
        "return !document.querySelector('.velto-bg-media-slot video')"
        " && !!document.querySelector('.velto-audience-waiting');"), 15)
    time.sleep(1.0)
    check(rig.execute(PLAYING_ANYWHERE) == 0, "after Clear nothing plays on the projector")
    rig.stage_pixels("live-media-5-cleared.png")
    rig.switch_to(rig.operator_handle)
    preview = rig.execute(PREVIEW_MEDIA)
    check(preview is None, f"the console's preview shows no video after Clear ({preview})")


def check_track(rig, title):
    rig.take_card(title)
    live = wait_for("the track to play on the projector", lambda: moving(rig.stage(), 1.0), 40)
    check(live["tag"] == "audio" and not live["muted"], f"the track plays with sound ({json.dumps(live)})")
    rig.switch_to(rig.operator_handle)

    def shown():
        a = rig.stage()
        rig.switch_to(rig.operator_handle)
        p = rig.execute(PREVIEW_PROGRESS)
        if not a or not p:
            return None
        expected = (a["t"] + (time.time() * 1000 - a["at"]) / 1000.0) / a["d"]
        return p if abs(p["fraction"] - expected) * a["d"] <= 1.0 else None
    progress = wait_for("the console to show the projector's progress", shown, 20)
    check(not progress["own"] and progress["label"].endswith("/ 0:30"),
          f"the console shows the projector's progress and plays no copy of its own ({json.dumps(progress)})")
    rig.screenshot("live-media-6-audio-console.png")


def check_track_blackout(rig):
    rig.x_key("b")
    wait_for("the blackout to hold the track", lambda: (
        lambda s: s if s and s["paused"] else None)(rig.stage()), 15)
    time.sleep(1.5)
    stopped_at = rig.stage()["t"]
    rig.x_key("b")
    resumed = wait_for("the track to go on", lambda: (
        lambda s: s if s and not s["paused"] and s["t"] > stopped_at + 0.2 else None)(rig.stage()), 20)
    check(resumed["t"] < stopped_at + 2.5,
          f"the track goes on from {stopped_at:.2f} s after the blackout ({resumed['t']:.2f} s)")


def check_track_clear(rig):
    rig.x_key("Escape")
    rig.switch_to(rig.audience_handle)
    wait_for("the clear to stop the track", lambda: rig.execute(PLAYING_ANYWHERE) == 0
             and not rig.execute("return !!document.querySelector('audio.velto-bg-audio');"), 15)


def check_looks(rig, video, track, song):
    # 6. A look's video under lyrics is a background: it keeps looping through a Clear.
    rig.switch_to(rig.operator_handle)
    rig.value("live_set_background", {"request": {"background": {
        "kind": "media", "ref": video["id"], "dim": 0, "blur": 0, "fit": "cover"}}})
    rig.take_card(song)
    under = wait_for("the look's video under the lyrics", lambda: moving(rig.stage(), 0.5), 40)
    check(under["muted"] and under["loop"], f"a look's video plays muted and loops ({json.dumps(under)})")
    rig.x_key("Escape")
    wait_for("the lyrics to go", lambda: (lambda s: s if s and s["waiting"] else None)(rig.stage()), 15)
    t0 = rig.stage()["t"]
    time.sleep(1.5)
    after = rig.stage()
    check(after and not after["paused"] and after["loop"] and after["t"] != t0,
          f"after Clear the look's video keeps playing as a background ({json.dumps(after)})")
    rig.stage_pixels("live-media-7-look-cleared.png")
    rig.switch_to(rig.operator_handle)
    rig.value("live_clear_background")

    # The song's own background an audio track: its lyrics show in the console, no music note.
    program = rig.value("program_get_current")
    song_id = next(e["songId"] for e in program["entries"] if e["songTitle"] == song)
    rig.value("library_set_song_background", {"request": {"songId": song_id, "background": {
        "kind": "media", "ref": track["id"], "dim": 0, "blur": 0, "fit": "cover"}}})
    rig.take_card(song)
    wait_for("the song's track to play", lambda: moving(rig.stage(), 0.5), 40)
    rig.switch_to(rig.operator_handle)
    marks = wait_for("the song's thumbnails and preview", lambda: rig.execute(
        "const p = document.querySelector('[data-output-preview]');"
        "return p && p.innerText.trim() !== '' ? {preview: !!p.querySelector('.velto-audio-mark'),"
        " grid: document.querySelectorAll('[data-tour=slide-grid] .velto-audio-mark').length,"
        " text: p.innerText.trim().slice(0, 40)} : null;"), 20)
    check(not marks["preview"] and marks["grid"] == 0,
          f"a song with an audio background shows its lyrics without a music note ({json.dumps(marks)})")
    rig.screenshot("live-media-8-audio-look-console.png")


def run_checks(rig, video_path, track_path):
    wait_for("the console page", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    rig.operator_handle = rig.cmd("GET", "/window")
    wait_for("start-up to finish", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 60)
    skip_tour(rig)
    wait_for("the console to be moved aside", lambda: rig.move_console_aside() or True, 10)
    rig.operator_wid = wait_for("the operator X window", rig.find_operator_window, 15)
    song = program_titles(rig)[0]
    video = rig.import_and_add(video_path, "Video Slide")
    track = rig.import_and_add(track_path, "Audio Track")
    rig.open_audience()
    check_picked(rig, "Video Slide")
    check_preview_follows(rig)
    check_blackout(rig)
    check_end(rig)
    check_clear(rig)
    check_track(rig, "Audio Track")
    check_track_blackout(rig)
    check_track_clear(rig)
    check_looks(rig, video, track, song)


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xdotool", "xprop", "ffmpeg")))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    remove_stale(artifacts, ARTIFACTS)
    rig = LiveMediaRig(a.exe, artifacts)
    video, track = make_media(os.path.join(rig.tmp, "fixtures"))

    def on_failure(r):
        r.keep_gst_logs()
        try:
            r.screenshot("live-media-failure.png")
        except Exception:  # noqa: BLE001 - the session may be gone
            pass

    rc = drive(rig, lambda r: run_checks(r, video, track), a.keep, failures=(OSError,), on_failure=on_failure)
    if rc == 0:
        log(f"all live media checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
