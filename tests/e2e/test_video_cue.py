#!/usr/bin/env python3
"""End-to-end test: a video that is the next slide is loaded ahead, and goes live loaded.

Uses the rig of test_media.py (Xvfb, openbox, WebKitWebDriver, the real `velto` executable and
the native file dialog answered with xdotool). The test makes a 4-second H.264 video of one
colour, imports it, makes a media song of it and adds it to the program after the seeded song.
With an audience window open and the seeded song live, the video is cued as the next slide:
the console names it to the audience windows, and the audience page holds it loaded (its
first frame decoded) in its hidden preload holder. Going live with it, the stage's video layer
is that very element, already able to show its frame, and the screen shows the video's colour.
Screenshots in <build folder>/e2e-artifacts/: video-cue-1-cued.png (the song live, the video
loaded behind it) and video-cue-2-live.png (the video live). How soon the frame shows is
measured by bench/audience_window/audience_window_bench.py (target: 100 ms).
Exit code 0: passed; 1: a check failed; 77: a required tool is missing.
"""
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_rig import remove_stale  # noqa: E402
from run_e2e import Failure, check, drive, log, missing_tools, script_args, wait_for  # noqa: E402
from test_audience_slide import build_folder  # noqa: E402
from test_media import MediaRig, close_to  # noqa: E402

VIDEO_RGB = (224, 80, 42)
ARTIFACTS = ("video-cue-1-cued.png", "video-cue-2-live.png", "video-cue-failure.png")


def make_video(folder):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "one colour.mp4")
    colour = "0x%02x%02x%02x" % VIDEO_RGB
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi",
                    "-i", f"color=c={colour}:size=1280x720:rate=25:duration=4",
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path],
                   check=True, timeout=120)
    return path


PRELOADED = ("const v = document.querySelector('.velto-video-preload video');"
             "return v ? {src: v.currentSrc || v.getAttribute('src'), ready: v.readyState,"
             " paused: v.paused, error: v.error ? v.error.code : null} : null;")
LIVE = ("const v = document.querySelector('.velto-bg-media-slot video, video.velto-bg-media');"
        "return v ? {src: v.currentSrc || v.getAttribute('src'), ready: v.readyState, cued: v.dataset.cued || null,"
        " paused: v.paused} : null;")


def run_checks(rig):
    video_path = make_video(os.path.join(rig.tmp, "fixtures"))
    wait_for("the console page", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    rig.operator_handle = rig.cmd("GET", "/window")
    wait_for("start-up to finish", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 60)
    rig.open_audience()

    video = rig.import_through_dialog(video_path)
    check(video.get("kind") == "video", f"the video is imported ({video.get('id')})")
    rig.switch_to(rig.operator_handle)
    song = rig.value("media_add_to_program", {"request": {"mediaId": video["id"], "title": "One colour"}})
    program = rig.value("program_add_entry", {"request": {"songId": song["id"]}})
    index = next(i for i, e in enumerate(program["entries"]) if e["songId"] == song["id"])
    rig.value("live_refresh_after_program_change")
    rig.value("live_command", {"request": {"command": {"type": "go_to", "entry_index": 0, "slide_index": 0}}})
    cued = rig.value("live_command", {"request": {"command": {
        "type": "set_next", "entry_index": index, "slide_index": 0}}})
    check((cued["state"]["entryIndex"], cued["state"]["nextEntryIndex"]) == (0, index),
          f"the song is live and the video (entry {index}) is cued next")
    address = "http://velto-media.localhost/" + video["id"]
    stored = wait_for("the console to name the next video",
                      lambda: rig.execute("return localStorage.getItem('velto.videoPreload');") == address, 15)
    check(stored, "the console names the cued video for the audience windows")

    rig.switch_to(rig.audience_handle)
    held = wait_for("the audience page to hold the video loaded", lambda: (
        lambda v: v if v and v["ready"] >= 2 else None)(rig.execute(PRELOADED)), 30)
    check(held["src"] == "velto-media://localhost/" + video["id"] and held["paused"] and held["error"] is None,
          f"the cued video is loaded ahead, its first frame decoded, paused ({json.dumps(held)})")
    rig.execute("document.querySelector('.velto-video-preload video').dataset.cued = '1'; return true;")
    rig.screenshot("video-cue-1-cued.png")

    rig.switch_to(rig.operator_handle)
    live = rig.value("live_command", {"request": {"command": {"type": "next"}}})
    check(live["state"]["entryIndex"] == index, "the video goes live")
    rig.switch_to(rig.audience_handle)
    shown = wait_for("the video on the stage", lambda: rig.execute(LIVE), 15)
    check(shown["cued"] == "1", f"the stage plays the element loaded ahead, not a new one ({json.dumps(shown)})")
    check(shown["ready"] >= 2, "it had its frame the moment it went live")
    check(rig.execute(PRELOADED) is None, "the holder no longer keeps it")
    at = rig.stage_pixels("video-cue-2-live.png")
    centre = at(0.5, 0.5)
    check(close_to(centre, VIDEO_RGB, 24), f"the video's colour is on screen ({centre})")


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xdotool", "ffmpeg")))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    remove_stale(artifacts, ARTIFACTS)

    def save_failure_screenshot(rig):
        try:
            if rig.session:
                rig.screenshot("video-cue-failure.png")
        except Exception:  # noqa: BLE001 - the session may be gone or hung
            pass

    rc = drive(MediaRig(a.exe, artifacts), run_checks, a.keep, failures=(OSError,),
               on_failure=save_failure_screenshot)
    if rc == 0:
        log(f"all video-cue checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
