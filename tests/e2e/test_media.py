#!/usr/bin/env python3
"""End-to-end test of the media library: imported media shown on the audience window.

Uses the rig of run_e2e.py (Xvfb, openbox, WebKitWebDriver and the real `velto` executable).
The test writes its fixtures itself: a PNG (left half pink, right half blue) and a 12-second
H.264 MP4 of about 9 MB made with ffmpeg, its index at the end so that the player has to ask for
byte ranges. Each is imported through `media_import_dialog`: the test answers the native file
dialog with xdotool (location field, path, Enter). Each item becomes a media song
(`media_add_to_program`), joins the open program and goes live; the audience window then shows
the image as the song's background (its two colours checked in a screenshot), and plays the
video, which is then sought to 9 s. The player's byte-range requests are read from the
GStreamer log of the shell's media source (veltomediasrc, which logs each request it makes), kept
with the screenshots in <build folder>/e2e-artifacts/.
Exit code 0: passed; 1: a check failed; 77: a required tool is missing.
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import (DesktopWindows, Failure, check, drive, log, missing_tools, script_args,  # noqa: E402
                     wait_for)
from test_audience_slide import SlideRig, build_folder  # noqa: E402

PINK = (224, 33, 138)
BLUE = (30, 144, 255)
ARTIFACTS = ("media-1-image.png", "media-2-video-playing.png", "media-3-video-seeked.png",
             "media-gst.log", "media-failure.png")
SEEK_TO_S = 9.0


# --- fixtures ---------------------------------------------------------------------------------

def png_bytes(width, height, pixel):
    """An RGB PNG whose pixel (x, y) is pixel(x, y)."""
    rows = []
    for y in range(height):
        row = bytearray(b"\x00")
        for x in range(width):
            row += bytes(pixel(x, y))
        rows.append(bytes(row))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


def decode_png(data):
    """(width, height, pixel(x, y) -> (r, g, b)) of an 8-bit RGB or RGBA PNG (screenshots)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("the screenshot is not a PNG image")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, color, _, _, interlace = header
    if depth != 8 or color not in (2, 6) or interlace:
        raise Failure(f"unexpected screenshot format (depth {depth}, colour type {color})")
    bpp = 3 if color == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    out = bytearray(height * stride)
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return width, height, lambda x, y: tuple(out[y * stride + x * bpp:y * stride + x * bpp + 3])


def make_fixtures(folder):
    os.makedirs(folder, exist_ok=True)
    image = os.path.join(folder, "two colours.png")
    with open(image, "wb") as f:
        f.write(png_bytes(640, 360, lambda x, y: PINK if x < 320 else BLUE))
    video = os.path.join(folder, "countdown.mp4")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi",
                    "-i", "testsrc2=size=1280x720:rate=25:duration=12",
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                    "-b:v", "6M", "-g", "25", video], check=True, timeout=120)
    log(f"fixtures: {image} ({os.path.getsize(image)} B), {video} ({os.path.getsize(video)} B)")
    return image, video


# --- the rig ----------------------------------------------------------------------------------

class MediaRig(DesktopWindows, SlideRig):
    def __init__(self, exe, artifacts):
        super().__init__(exe, artifacts)
        self.gst_log = os.path.join(self.tmp, "gst.log")
        # The shell's media source logs every request it makes, byte ranges included.
        self.env.update({"GST_DEBUG": "veltomediasrc:4", "GST_DEBUG_FILE": self.gst_log,
                         "GST_DEBUG_NO_COLOR": "1"})
        self.audience_handle = None

    def import_through_dialog(self, path):
        """media_import_dialog from the operator window, the dialog answered with `path`."""
        self.switch_to(self.operator_handle)
        self.execute("window.__import = null;"
                     "window.__VELTO__.invoke('media_import_dialog')"
                     "  .then(v => { window.__import = {ok: true, value: v}; },"
                     "        e => { window.__import = {ok: false, error: e}; });"
                     "return true;")
        dialog = wait_for("the file dialog", self.file_dialog, 15)
        # The way an operator types a path: focus the dialog, open its location field, type, Enter.
        self.xdotool("windowactivate", "--sync", dialog)
        time.sleep(0.5)
        self.xdotool("key", "--clearmodifiers", "ctrl+l")
        time.sleep(0.5)
        self.xdotool("type", "--clearmodifiers", "--delay", "20", path)
        time.sleep(0.5)
        self.xdotool("key", "--clearmodifiers", "Return")
        outcome = wait_for("the import's answer", lambda: self.execute("return window.__import;"), 60)
        if not outcome.get("ok"):
            raise Failure(f"media_import_dialog of {path} failed: {outcome}")
        return outcome["value"]

    def go_live_with(self, media_id, title):
        """Makes a media song of the item, adds it to the open program and sends it live."""
        self.switch_to(self.operator_handle)
        song = self.value("media_add_to_program", {"request": {"mediaId": media_id, "title": title}})
        check(song.get("artist") == "Media" and song.get("title") == title,
              f"media_add_to_program makes the media song \"{title}\"")
        program = self.value("program_add_entry", {"request": {"songId": song["id"]}})
        entries = program.get("entries") or []
        index = next(i for i, e in enumerate(entries) if e.get("songId") == song["id"])
        self.value("live_refresh_after_program_change")
        snapshot = self.value("live_command", {"request": {"command": {
            "type": "go_to", "entry_index": index, "slide_index": 0}}})
        state = snapshot["state"]
        check(state.get("entryIndex") == index and state.get("slideCleared") is False,
              f"the media song (entry {index}) is live")

    def open_audience(self):
        self.switch_to(self.operator_handle)
        opened = self.value("windows_open_audience", {"request": {"monitorIndex": 0}})
        label = opened.get("windowLabel")
        handles = wait_for("the audience window",
                           lambda: (lambda h: h if len(h) >= 2 else None)(self.cmd("GET", "/window/handles")), 15)
        for h in handles:
            if h == self.operator_handle:
                continue
            self.switch_to(h)
            if wait_for("the audience bridge", lambda: self.execute(
                    "return window.__VELTO__ ? window.__VELTO__.label : null;"), 15) == label:
                self.audience_handle = h
                return
        raise Failure("WebDriver does not reach the audience window")

    def stage_pixels(self, name):
        """Screenshot `name` of the audience window: (pixel at (fx, fy) of the stage box)."""
        box = self.execute("const r = document.querySelector('.velto-audience-box').getBoundingClientRect();"
                           "return {x: r.left, y: r.top, w: r.width, h: r.height, dpr: window.devicePixelRatio};")
        self.wait_painted()
        self.screenshot(name)
        with open(os.path.join(self.artifacts, name), "rb") as f:
            width, height, pixel = decode_png(f.read())
        def at(fx, fy):
            x = int((box["x"] + fx * box["w"]) * box["dpr"])
            y = int((box["y"] + fy * box["h"]) * box["dpr"])
            return pixel(min(x, width - 1), min(y, height - 1))
        return at


def close_to(rgb, expected, tolerance=16):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def grid(at, columns=64, rows=36):
    """The stage's colours at a grid of points."""
    return [at((i + 0.5) / columns, (j + 0.5) / rows) for j in range(rows) for i in range(columns)]


def video_state(rig):
    return rig.execute("const v = document.querySelector('video.velto-bg-media');"
                       "return v ? {src: v.currentSrc, ready: v.readyState, t: v.currentTime,"
                       " paused: v.paused, seeking: v.seeking, w: v.videoWidth,"
                       " error: v.error ? v.error.code : null} : null;")


def range_requests(rig):
    try:
        with open(rig.gst_log, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return []
    return re.findall(r"[Rr]ange[^\n]*?bytes=\d+-\d*", text)


def run_checks(rig, image_path, video_path):
    wait_for("the console page", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    rig.operator_handle = rig.cmd("GET", "/window")
    wait_for("start-up to finish", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 30)
    rig.open_audience()

    # The image.
    item = rig.import_through_dialog(image_path)
    check(item.get("kind") == "image" and item.get("mime") == "image/png"
          and item.get("url") == "http://velto-media.localhost/" + item.get("id", ""),
          f"the picked PNG is imported as an image item ({item.get('id')}, {item.get('bytes')} B)")
    listed = rig.value("media_list")
    check([m["id"] for m in listed] == [item["id"]], "media_list shows the imported image")
    rig.go_live_with(item["id"], "Two colours")
    rig.switch_to(rig.audience_handle)
    src = wait_for("the image on the audience window", lambda: rig.execute(
        "const i = document.querySelector('img.velto-bg-media');"
        "return i && i.complete && i.naturalWidth > 0 ? i.currentSrc : null;"), 20)
    check(src == "velto-media://localhost/" + item["id"],
          f"the audience window loads the image through the media scheme ({src})")
    at = rig.stage_pixels("media-1-image.png")
    left, right = at(0.25, 0.5), at(0.75, 0.5)
    check(close_to(left, PINK) and close_to(right, BLUE),
          f"the image is the song's background on screen (left {left}, right {right})")

    # The video.
    video = rig.import_through_dialog(video_path)
    check(video.get("kind") == "video" and video.get("mime") == "video/mp4"
          and video.get("bytes") == os.path.getsize(video_path),
          f"the picked MP4 is imported as a video item ({video.get('bytes')} B)")
    rig.go_live_with(video["id"], "Countdown")
    rig.switch_to(rig.audience_handle)
    playing = wait_for("the video to play", lambda: (lambda s: s if s and s["ready"] >= 2 and s["t"] > 1.0
                                                      and not s["paused"] else None)(video_state(rig)), 40)
    check(playing["src"] == "velto-media://localhost/" + video["id"] and playing["w"] == 1280,
          f"the audience window plays the video through the media scheme ({json.dumps(playing)})")
    playing_frame = grid(rig.stage_pixels("media-2-video-playing.png"))
    check(len(set(playing_frame)) > 6, f"video frames reach the screen ({len(set(playing_frame))} colours)")
    ranges_before_seek = len(range_requests(rig))

    rig.execute("document.querySelector('video.velto-bg-media').currentTime = arguments[0]; return true;",
                [SEEK_TO_S])
    seeked = wait_for("the seek to finish", lambda: (lambda s: s if s and not s["seeking"] and s["ready"] >= 2
                                                     and s["t"] >= SEEK_TO_S else None)(video_state(rig)), 40)
    check(seeked["error"] is None, f"the video plays on from {SEEK_TO_S} s ({json.dumps(seeked)})")
    seeked_frame = grid(rig.stage_pixels("media-3-video-seeked.png"))
    changed = sum(1 for a, b in zip(playing_frame, seeked_frame) if not close_to(a, b))
    check(changed >= 20, f"the picture after the seek is another frame ({changed} of {len(seeked_frame)} points differ)")

    ranges = range_requests(rig)
    log("byte ranges asked: " + ", ".join(r.split("bytes=")[-1] for r in ranges[:12])
        + (" …" if len(ranges) > 12 else ""))
    check(len(ranges) >= 2, f"the player asked for byte ranges ({len(ranges)} requests)")
    # GStreamer may read past the seek point before the seek (it looks at the file's end and
    # middle first), so the seek itself need not ask again; the check below shows the ranges work.
    log(f"the seek asked {len(ranges) - ranges_before_seek} more range requests")
    check(any(not r.endswith("bytes=0-") for r in ranges),
          "at least one range starts past the beginning of the file")


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xdotool", "ffmpeg")))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    for name in ARTIFACTS:
        try:
            os.remove(os.path.join(artifacts, name))
        except FileNotFoundError:
            pass
    rig = MediaRig(a.exe, artifacts)
    image, video = make_fixtures(os.path.join(rig.tmp, "fixtures"))

    def keep_gst_log(r):
        if os.path.exists(r.gst_log):
            os.makedirs(artifacts, exist_ok=True)
            shutil.copy(r.gst_log, os.path.join(artifacts, "media-gst.log"))

    def on_failure(r):
        keep_gst_log(r)
        try:
            r.screenshot("media-failure.png")
        except Exception:  # noqa: BLE001 - the session may be gone
            pass

    rc = drive(rig, lambda r: (run_checks(r, image, video), keep_gst_log(r)), a.keep,
               failures=(OSError,), on_failure=on_failure)
    if rc == 0:
        log(f"all media checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
