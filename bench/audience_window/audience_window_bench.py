#!/usr/bin/env python3
"""Audience window benchmark: the real application under Xvfb, two moments an operator sees.

  - window map -> stage: an audience window is opened (a slide live on a blue colour
    background); the window probe (window_map_probe) grabs its pixels from the X server from
    the moment the window is mapped; measured is the time to the first grab that shows the
    blue stage, and the brightest grab before it (mean luma, share of bright pixels: a window
    that is not black before its page draws shows up here). The window is closed and, 3 s
    later, opened again, --opens times.
  - video cue -> first frame: a one-colour video (made with ffmpeg, imported through the file
    dialog) is a media song after the seeded song; with the song live and the video cued next,
    a second is left for the audience page to load it, then `live_command` next is sent from
    the operator page and the pixel probe (stage_render_probe, "colour") waits for the video's
    colour on the audience window; measured is the time from the command (the page's clock) to
    that grab. --cues times.
Targets on a quiet machine: the stage within 1 s of the map, no light grab before it; the video's
first frame within 100 ms of the command. Prints the figures with the load average; --json
writes them. Exit code 0 when it measured, 1 when something failed, 77 when a tool is missing.

    python3 bench/audience_window/audience_window_bench.py --build build [--exe other/velto]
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
from run_e2e import Failure, log, stop_group, wait_for  # noqa: E402
from stage_render_bench import bench_arguments, bench_programs, load_average, percentile, write_figures  # noqa: E402
from test_audience_first_paint import PaintRig  # noqa: E402
from test_media import MediaRig  # noqa: E402

STAGE_HEX = "2050a0"
VIDEO_RGB = (224, 80, 42)
WATCH_S = 10
STAGE_MATCH = 500
CUE_SETTLE_S = 1.0
REOPEN_AFTER_S = 3.0
CUE_TIMEOUT_MS = 5000


class BenchRig(MediaRig):
    def __init__(self, exe, map_probe, pixel_probe):
        super().__init__(exe, os.path.join(os.path.dirname(os.path.abspath(exe)), "bench-artifacts"))
        self.map_probe = map_probe
        self.pixel_probe = pixel_probe

    # A screen wide enough for the audience window beside the console: the X server gives no
    # pixels of a covered window.
    start_display = PaintRig.start_display
    move_console_aside = PaintRig.move_console_aside

    def send_live(self, command):
        """Sends live_command from the operator page without waiting; the page's clock then."""
        return self.execute(
            "const at = Date.now();"
            "window.__VELTO__.invoke('live_command', {request: {command: arguments[0]}}).catch(() => {});"
            "return at;", [command])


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


def measure_cues(rig, cues):
    video = rig.import_through_dialog(rig.video_path)
    rig.switch_to(rig.operator_handle)
    song = rig.value("media_add_to_program", {"request": {"mediaId": video["id"], "title": "One colour"}})
    program = rig.value("program_add_entry", {"request": {"songId": song["id"]}})
    index = next(i for i, e in enumerate(program["entries"]) if e["songId"] == song["id"])
    rig.value("live_refresh_after_program_change")
    rig.open_audience()
    wid = wait_for("the audience X window", lambda: rig.xdotool("search", "--name", "^Velto Audience$"), 20)[0]
    probe = subprocess.Popen([rig.pixel_probe, wid, "0", "0", "1280", "720"], env=rig.env, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, text=True, start_new_session=True)
    samples = []
    colour = "%02x%02x%02x" % VIDEO_RGB
    try:
        for _ in range(cues):
            rig.switch_to(rig.operator_handle)
            rig.value("live_command", {"request": {"command": {"type": "go_to", "entry_index": 0, "slide_index": 0}}})
            rig.value("live_command", {"request": {"command": {"type": "set_next", "entry_index": index,
                                                               "slide_index": 0}}})
            time.sleep(CUE_SETTLE_S)
            probe.stdin.write(f"colour {colour} {CUE_TIMEOUT_MS} {1280 * 720 * 4 // 10}\n")
            probe.stdin.flush()
            if probe.stdout.readline().strip() != "armed":
                raise Failure("the pixel probe could not arm")
            sent = rig.send_live({"type": "next"})
            answer = probe.stdout.readline().split()
            if not answer or answer[0] != "changed":
                raise Failure(f"the video's colour did not show ({' '.join(answer)})")
            samples.append(round(float(answer[1]) - float(sent), 1))
            log(f"video cue -> first frame {samples[-1]} ms")
    finally:
        stop_group(probe)
    return samples


def main():
    ap = bench_arguments(__doc__.split("\n")[0])
    ap.add_argument("--opens", type=int, default=5, help="audience windows opened (default 5)")
    ap.add_argument("--cues", type=int, default=10, help="video cues sent live (default 10)")
    ap.add_argument("--json", help="write the figures to this file")
    a = ap.parse_args()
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
        opens = measure_opens(rig, a.opens)
        rig.value("live_clear_background")
        os.makedirs(os.path.join(rig.tmp, "fixtures"), exist_ok=True)
        rig.video_path = os.path.join(rig.tmp, "fixtures", "one colour.mp4")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "color=c=0x%02x%02x%02x:size=1280x720:rate=25:duration=4" % VIDEO_RGB,
                        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", rig.video_path],
                       check=True, timeout=120)
        cues = measure_cues(rig, a.cues)
    except (Failure, OSError) as e:
        print(f"audience window bench: {e}")
        return 1
    finally:
        rig.stop()
        if not os.environ.get("VELTO_BENCH_KEEP"):
            import shutil
            shutil.rmtree(rig.tmp, ignore_errors=True)
    figures.update({"opens": opens, "cues_ms": cues, "load_after": load_average()})
    stage = [o["stage_ms"] for o in opens]
    print()
    print("audience window (software rendering under Xvfb)")
    print(f"window map -> stage:        p50 {percentile(stage, 50)} ms, max {max(stage)} ms over {len(stage)} opens; "
          f"before the stage: mean luma <= {max(o['max_mean_before'] for o in opens)}, bright <= "
          f"{max(o['max_bright_before'] for o in opens)} per mille")
    print(f"video cue -> first frame:   p50 {percentile(cues, 50)} ms, p95 {percentile(cues, 95)} ms, "
          f"max {max(cues)} ms over {len(cues)} cues")
    print(f"load average: {figures['load_before']} before, {figures['load_after']} after")
    print("targets: the stage within 1000 ms of the map, nothing light before it; the video within 100 ms")
    write_figures(a.json, figures)
    return 0


if __name__ == "__main__":
    sys.exit(main())
