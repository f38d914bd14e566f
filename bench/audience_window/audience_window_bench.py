#!/usr/bin/env python3
"""Audience window benchmark: the real application under Xvfb, moments an operator sees.

  - window map -> stage: an audience window is opened (a slide live on a blue colour
    background); the window probe (window_map_probe) grabs its pixels from the X server from
    the moment the window is mapped; measured is the time to the first grab that shows the
    blue stage, and the brightest grab before it (mean luma, share of bright pixels: a window
    that is not black before its page draws shows up here). The window is closed and, 3 s
    later, opened again, --opens times.
  - video start, the whole path an operator's input takes: a one-colour video (made with
    ffmpeg, imported through the file dialog) is a media song after the seeded song, whose look
    is a blue colour. With the seeded song live, the pixel probe (stage_render_probe) presses a
    key or clicks through XTest, as a person does, and grabs the audience window from the X
    server until the video's colour covers a tenth of it; it also counts the black grabs before
    that (half the window or more near black).
      cued:   the video is cued as the next slide (and left a second to load ahead); the
              operator window has the keyboard focus and Right (the Next key) is pressed.
              --cues times.
      picked: the video's entry is shown in the slide grid but not cued; its card is
              double-clicked (two presses 80 ms apart). Measured from the second press (and
              from the first). --picks times.
    After each sample the seeded song is put live again.
Targets on a quiet machine: the stage within 1 s of the map, no light grab before it; a cued
video's first frame within 150 ms of the key, a picked one within 500 ms of the double-click,
with no black grab before it. Prints the figures with the load average; --json writes them.
Exit code 0 when it measured, 1 when something failed, 77 when a tool is missing.

    python3 bench/audience_window/audience_window_bench.py --build build [--exe other/velto]
        [--opens 5] [--cues 10] [--picks 10] [--only opens,cues,picks]
"""
import json
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "stage_render"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from run_e2e import Failure, log, skip_tour, stop_group, wait_for  # noqa: E402
from stage_render_bench import bench_arguments, bench_programs, load_average, percentile, write_figures  # noqa: E402
from test_audience_first_paint import PaintRig  # noqa: E402
from test_live_media import CARD, LiveMediaRig  # noqa: E402

STAGE_HEX = "2050a0"
VIDEO_RGB = (224, 80, 42)
WATCH_S = 10
STAGE_MATCH = 500
CUE_SETTLE_S = 1.0
REOPEN_AFTER_S = 3.0
CUE_TIMEOUT_MS = 5000
DOUBLE_CLICK_GAP_MS = 80
TITLE = "Video Slide"


class BenchRig(LiveMediaRig):
    def __init__(self, exe, map_probe, pixel_probe):
        super().__init__(exe, os.path.join(os.path.dirname(os.path.abspath(exe)), "bench-artifacts"))
        self.map_probe = map_probe
        self.pixel_probe = pixel_probe
        # The media source's request log is for the tests; here it would only cost time.
        for name in ("GST_DEBUG", "GST_DEBUG_FILE", "GST_DEBUG_NO_COLOR"):
            self.env.pop(name, None)


def open_and_watch(rig):
    out_dir = os.path.join(rig.tmp, "map")
    os.makedirs(out_dir, exist_ok=True)
    probe = subprocess.Popen([rig.map_probe, "Velto Audience", str(WATCH_S), out_dir, STAGE_HEX], env=rig.env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    try:
        if probe.stdout.readline().strip() != "ready":
            raise Failure("the window probe did not start")
        rig.switch_to(rig.operator_handle)
        opened = rig.value("windows_open_audience", {"request": {"monitorIndex": 0}})
        frames = []
        for line in probe.stdout:
            parts = line.split()
            if parts and parts[0] == "frame":
                frames.append((float(parts[2]), int(parts[3]), int(parts[4]), int(parts[5])))
            elif parts and parts[0] in ("done", "timeout"):
                break
    finally:
        stop_group(probe)
    stage = next((f for f in frames if f[3] >= STAGE_MATCH), None)
    if stage is None:
        raise Failure("the stage did not show within the watch")
    before = [f for f in frames if f[0] < stage[0]]
    return {"stage_ms": round(stage[0], 1), "grabs_before": len(before),
            "max_mean_before": max((f[1] for f in before), default=0),
            "max_bright_before": max((f[2] for f in before), default=0), "label": opened["windowLabel"]}


def measure_opens(rig, opens):
    results = []
    for _ in range(opens):
        r = open_and_watch(rig)
        results.append(r)
        log(f"map -> stage {r['stage_ms']} ms (before it: mean <= {r['max_mean_before']}, "
            f"bright <= {r['max_bright_before']} per mille)")
        rig.switch_to(rig.operator_handle)
        rig.value("windows_close_audience", {"label": r["label"]})
        wait_for("the audience window to go", lambda: not rig.xdotool("search", "--name", "^Velto Audience$"), 10)
        # An operator opens the output once before a service, not again within a second of
        # closing it: the shell starts its ready web process again 2 s after the last window.
        time.sleep(REOPEN_AFTER_S)
    return results


def element_rect(rig, css):
    return rig.execute("const e = document.querySelector(arguments[0]);"
                       "if (!e) return null; const r = e.getBoundingClientRect();"
                       "return {x: r.left, y: r.top, w: r.width, h: r.height};", [css])


def probe_action(rig, probe, line, timeout_s=15):
    """Sends one action line to the pixel probe; its answer, parsed."""
    probe.stdin.write(line + "\n")
    probe.stdin.flush()
    answer = probe.stdout.readline().split()
    if not answer or answer[0] != "changed":
        raise Failure(f"the video's colour did not show after '{line}' ({' '.join(answer)})")
    first, last, at, _pixels, grabs, dark = answer[1:7]
    return {"from_first_ms": round(float(at) - float(first), 1),
            "ms": round(float(at) - float(last), 1), "grabs": int(grabs), "dark": int(dark)}


def video_ready_on_audience(rig, address):
    rig.switch_to(rig.audience_handle)
    try:
        return wait_for("the audience page to hold the cued video loaded", lambda: rig.execute(
            "const v = document.querySelector('.velto-video-preload video');"
            "return !!v && v.getAttribute('src') === arguments[0] && v.readyState >= 2;", [address]), 20)
    finally:
        rig.switch_to(rig.operator_handle)


def focus_operator(rig):
    rig.switch_to(rig.operator_handle)
    rig.xdotool("windowactivate", "--sync", rig.operator_wid)
    rig.execute("document.activeElement && document.activeElement.blur(); return true;")
    time.sleep(0.3)


def song_live(rig):
    rig.value("live_command", {"request": {"command": {"type": "go_to", "entry_index": 0, "slide_index": 0}}})


def measure_video_start(rig, cues, picks):
    rig.switch_to(rig.operator_handle)
    wait_for("the splash to lift", lambda: rig.execute("return !document.querySelector('.vt-splash');"), 30)
    try:
        skip_tour(rig, timeout=5)
    except Failure:
        pass  # no tour showing
    rig.operator_wid = wait_for("the operator X window", rig.find_operator_window, 15)
    # Imported and added to the program as an operator does it (the library's Media tab).
    video = rig.import_and_add(rig.video_path, TITLE)
    program = rig.value("program_get_current")
    index = next(i for i, e in enumerate(program["entries"]) if e["songTitle"] == TITLE)
    # The seeded song's own look is a blue colour: a black grab cannot pass for it.
    rig.value("library_set_song_background", {"request": {"songId": program["entries"][0]["songId"], "background": {
        "kind": "color", "ref": "#" + STAGE_HEX, "dim": 0, "blur": 0, "fit": "cover"}}})
    song_live(rig)
    rig.open_audience()
    wid = wait_for("the audience X window", lambda: rig.xdotool("search", "--name", "^Velto Audience$"), 20)[0]
    rig.switch_to(rig.operator_handle)
    probe = subprocess.Popen([rig.pixel_probe, wid, "0", "0", "1280", "720"], env=rig.env, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, text=True, start_new_session=True)
    colour = "%02x%02x%02x" % VIDEO_RGB
    need = 1280 * 720 // 10
    address = "velto-media://localhost/" + video["id"]
    cued, picked = [], []
    try:
        for _ in range(cues):
            song_live(rig)
            rig.value("live_command", {"request": {"command": {"type": "set_next", "entry_index": index,
                                                               "slide_index": 0}}})
            video_ready_on_audience(rig, address)
            time.sleep(CUE_SETTLE_S)
            focus_operator(rig)
            r = probe_action(rig, probe, f"keyto Right {colour} {CUE_TIMEOUT_MS} {need}")
            cued.append(r)
            log(f"cued: key -> first frame {r['ms']} ms, {r['dark']} black grabs before it")
        for _ in range(picks):
            song_live(rig)
            time.sleep(CUE_SETTLE_S)
            # Shown in the grid: a click on its setlist row selects it, nothing goes live.
            rig.present(TITLE)
            time.sleep(CUE_SETTLE_S)
            focus_operator(rig)
            box = element_rect(rig, CARD)
            rig.xdotool("mousemove", "--window", rig.operator_wid,
                        str(int(box["x"] + box["w"] / 2)), str(int(box["y"] + box["h"] / 2)))
            time.sleep(0.3)
            r = probe_action(rig, probe, f"clickto 2 {DOUBLE_CLICK_GAP_MS} {colour} {CUE_TIMEOUT_MS} {need}")
            picked.append(r)
            log(f"picked: double-click -> first frame {r['ms']} ms ({r['from_first_ms']} ms from the first press), "
                f"{r['dark']} black grabs before it")
    finally:
        stop_group(probe)
    return cued, picked


def summary(samples, key="ms"):
    values = [x[key] for x in samples]
    return (f"p50 {percentile(values, 50)} ms, p95 {percentile(values, 95)} ms, max {max(values)} ms "
            f"over {len(values)}")


def main():
    ap = bench_arguments(__doc__.split("\n")[0])
    ap.add_argument("--opens", type=int, default=5, help="audience windows opened (default 5)")
    ap.add_argument("--cues", type=int, default=10, help="cued videos taken live with the key (default 10)")
    ap.add_argument("--picks", type=int, default=10, help="videos picked with a double-click (default 10)")
    ap.add_argument("--only", default="opens,cues,picks", help="what to measure: opens, cues, picks")
    ap.add_argument("--json", help="write the figures to this file")
    a = ap.parse_args()
    only = {x.strip() for x in a.only.split(",") if x.strip()}
    exe, pixel_probe, status = bench_programs(a, "audience window bench")
    if exe is None:
        return status
    map_probe = os.path.abspath(os.path.join(a.build, "bench", "window_map_probe"))
    if not os.access(map_probe, os.X_OK):
        print(f"audience window bench: {map_probe} is not built")
        return 1
    for tool in ("ffmpeg", "xdotool"):
        if subprocess.run(["which", tool], capture_output=True).returncode != 0:
            print(f"audience window bench skipped: missing {tool}")
            return 77
    rig = BenchRig(exe, map_probe, pixel_probe)
    figures = {"load_before": load_average()}
    opens, cued, picked = [], [], []
    try:
        rig.start_display()
        rig.start_driver()
        rig.start_session()
        wait_for("the console page", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
        rig.operator_handle = rig.cmd("GET", "/window")
        wait_for("start-up", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 60)
        rig.value("live_set_background", {"request": {"background": {
            "kind": "color", "ref": "#" + STAGE_HEX, "dim": 0, "blur": 0, "fit": "cover"}}})
        rig.value("live_command", {"request": {"command": {"type": "next"}}})
        wait_for("the console to be moved aside", lambda: rig.move_console_aside() or True, 10)
        if "opens" in only:
            opens = measure_opens(rig, a.opens)
        rig.value("live_clear_background")
        if only & {"cues", "picks"}:
            os.makedirs(os.path.join(rig.tmp, "fixtures"), exist_ok=True)
            rig.video_path = os.path.join(rig.tmp, "fixtures", "one colour.mp4")
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "color=c=0x%02x%02x%02x:size=1280x720:rate=25:duration=4" % VIDEO_RGB,
                            "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", rig.video_path],
                           check=True, timeout=120)
            cued, picked = measure_video_start(rig, a.cues if "cues" in only else 0,
                                               a.picks if "picks" in only else 0)
    except (Failure, OSError) as e:
        print(f"audience window bench: {e}")
        return 1
    finally:
        rig.stop()
        if not os.environ.get("VELTO_BENCH_KEEP"):
            import shutil
            shutil.rmtree(rig.tmp, ignore_errors=True)
    figures.update({"opens": opens, "cued": cued, "picked": picked, "load_after": load_average()})
    print()
    print("audience window (software rendering under Xvfb)")
    if opens:
        stage = [o["stage_ms"] for o in opens]
        print(f"window map -> stage:            p50 {percentile(stage, 50)} ms, max {max(stage)} ms over "
              f"{len(stage)} opens; before the stage: mean luma <= {max(o['max_mean_before'] for o in opens)}, "
              f"bright <= {max(o['max_bright_before'] for o in opens)} per mille")
    if cued:
        print(f"cued video, key -> first frame:  {summary(cued)} cues; black grabs before it: "
              f"{sum(x['dark'] for x in cued)} in {sum(1 for x in cued if x['dark'])} cues")
    if picked:
        print(f"picked video, double-click -> first frame: {summary(picked)} picks "
              f"(from the first press: {summary(picked, 'from_first_ms')}); black grabs before it: "
              f"{sum(x['dark'] for x in picked)} in {sum(1 for x in picked if x['dark'])} picks")
    print(f"load average: {figures['load_before']} before, {figures['load_after']} after")
    print("targets (quiet machine): the stage within 1000 ms of the map, nothing light before it; a cued video "
          "within 150 ms of the key, a picked one within 500 ms of the double-click, no black grab before either")
    write_figures(a.json, figures)
    return 0


if __name__ == "__main__":
    sys.exit(main())
