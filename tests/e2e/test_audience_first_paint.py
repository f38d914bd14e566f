#!/usr/bin/env python3
"""End-to-end test: the audience window is black until its stage draws, never white.

Uses the rig of run_e2e.py (Xvfb, openbox, WebKitWebDriver and the real `velto` executable).
A slide goes live on a blue colour background; then the audience window is opened while the
window probe (bench/stage_render/map_probe.cpp) grabs its pixels from the X server from the
moment it is mapped, at each report of drawing and every few milliseconds besides, for 4 s.
Every grab before the first one that shows the blue stage must be dark (a mean brightness and
a share of bright pixels that black with the page's small waiting mark stays under, and that
a near-white or patterned window is far above), and the stage must show within those 4 s.
The grabs whose picture changed in kind are kept in <build folder>/e2e-artifacts/ as
audience-first-paint-<n>-<ms>ms.png. The time from the map to the stage is logged (its target,
1 s on a quiet machine, is measured by bench/audience_window/audience_window_bench.py).
Exit code 0: passed; 1: a check failed; 77: a required tool or the probe is missing.
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_rig import build_folder  # noqa: E402
from run_e2e import (DesktopWindows, Failure, Rig, check, drive, log, missing_tools,  # noqa: E402
                     read_display_number, script_args, stop_group, wait_for)
from test_media import png_bytes  # noqa: E402

STAGE_HEX = "2050a0"
# The audience window opens centred on the screen (x 1460 to 2740): the console fits left of it.
SCREEN = "4200x1200x24"
WATCH_S = int(os.environ.get("VELTO_FIRST_PAINT_WATCH_S", "4"))
PREFIX = "audience-first-paint-"
# A grab is dark when its mean luma is at most this and at most DARK_BRIGHT per mille of its
# pixels are brighter than 128: black with the waiting mark is far below, the theme's near-white
# (luma ~245) or the root window's black-and-white pattern (half the pixels bright) far above.
DARK_MEAN = 24
DARK_BRIGHT = 20
# The stage is up when most of the window is its blue.
STAGE_MATCH = 500


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(b"\n", 3)
    width, height = (int(v) for v in parts[1].split())
    return width, height, parts[3]


def keep_png(ppm, path):
    w, h, rgb = read_ppm(ppm)
    # Half size: enough to see, a fifth of the bytes.
    half = png_bytes(w // 2, h // 2, lambda x, y: rgb[(2 * y * w + 2 * x) * 3:(2 * y * w + 2 * x) * 3 + 3])
    with open(path + ".tmp", "wb") as f:
        f.write(half)
    os.replace(path + ".tmp", path)


class PaintRig(DesktopWindows, Rig):
    """A screen wide enough that the audience window, centred on it, and the console beside it
    do not overlap: the X server gives no pixels of a window that another covers."""

    def start_x_server(self):
        r, w = os.pipe()
        p = self.spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", SCREEN, "-nolisten", "tcp"],
                       pass_fds=(w,))
        os.close(w)
        self.display = read_display_number(r, p, "Xvfb", f"{self.tmp}/xvfb.log")
        self.env["DISPLAY"] = self.display

    def value(self, command, args=None):
        reply = self.invoke(command, args)
        if not isinstance(reply, dict) or not reply.get("ok"):
            raise Failure(f"{command} failed: {reply}")
        return reply["value"]

    def move_console_aside(self):
        """Moves the operator window to the screen's left edge, clear of the audience window."""
        title = self.value("plugin:window|title", {"label": "operator"})
        for window in self.xdotool("search", "--onlyvisible", "--name", "Velto"):
            name = subprocess.run(["xdotool", "getwindowname", window], env=self.env, capture_output=True,
                                  text=True, timeout=10).stdout.rstrip("\n")
            if name == title:
                self.xdotool("windowmove", "--sync", window, "0", "0")
                return
        raise Failure("the operator window was not found on screen")


def watch_map(rig, probe_exe, open_window):
    """Runs the window probe around `open_window()`; the parsed frames and saved pictures."""
    out_dir = os.path.join(rig.tmp, "map")
    os.makedirs(out_dir, exist_ok=True)
    probe = subprocess.Popen([probe_exe, "Velto Audience", str(WATCH_S), out_dir, STAGE_HEX], env=rig.env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
    rig.procs.append(("map-probe", probe))
    if probe.stdout.readline().strip() != "ready":
        raise Failure(f"the window probe did not start: {probe.stderr.read()}")
    open_window()
    frames, saved, mapped = [], {}, None
    for line in probe.stdout:
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "mapped":
            mapped = parts
        elif parts[0] == "frame":
            n, at, mean, bright, match = parts[1:6]
            frames.append({"n": int(n), "ms": float(at), "mean": int(mean), "bright": int(bright),
                           "match": int(match)})
        elif parts[0] == "saved":
            saved[int(parts[1])] = parts[2]
        elif parts[0] == "done":
            break
    stop_group(probe)
    if mapped is None:
        raise Failure("the audience window was never mapped")
    return frames, saved


def run_checks(rig):
    wait_for("the console page to load", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    wait_for("start-up to finish", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 60)
    rig.value("live_set_background", {"request": {"background": {
        "kind": "color", "ref": "#" + STAGE_HEX, "dim": 0, "blur": 0, "fit": "cover"}}})
    snapshot = rig.value("live_command", {"request": {"command": {"type": "next"}}})
    check(snapshot["state"]["slideCleared"] is False, "a slide is live on a blue background")
    wait_for("the console to be moved aside", lambda: rig.move_console_aside() or True, 10)

    frames, saved = watch_map(rig, rig.probe_exe, lambda: rig.value(
        "windows_open_audience", {"request": {"monitorIndex": 0}}))
    check(len(frames) > 10, f"the probe grabbed the window from its map on ({len(frames)} grabs)")
    os.makedirs(rig.artifacts, exist_ok=True)
    for n, ppm in sorted(saved.items()):
        at = next(f["ms"] for f in frames if f["n"] == n)
        keep_png(ppm, os.path.join(rig.artifacts, f"{PREFIX}{n:03d}-{int(at)}ms.png"))
    log("grabs: " + ", ".join(f"{f['ms']:.0f} ms mean {f['mean']} bright {f['bright']} stage {f['match']}"
                              for f in frames if f["n"] in saved))

    stage = next((f for f in frames if f["match"] >= STAGE_MATCH), None)
    check(stage is not None, f"the blue stage shows within {WATCH_S} s of the map")
    before = [f for f in frames if f["n"] < stage["n"]]
    light = [f for f in before if f["mean"] > DARK_MEAN or f["bright"] > DARK_BRIGHT]
    check(not light, f"every grab before the stage is dark ({len(before)} grabs; the first light one: "
                     f"{light[0] if light else None})")
    log(f"the stage showed {stage['ms']:.0f} ms after the window was mapped")


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox")))
    if a is None:
        return rc
    build = build_folder(a.exe)
    probe = os.path.join(build, "bench", "window_map_probe")
    if not os.access(probe, os.X_OK):
        print(f"[e2e] SKIP: {probe} is not built")
        return 77
    artifacts = os.path.join(build, "e2e-artifacts")
    if os.path.isdir(artifacts):
        for name in os.listdir(artifacts):
            if name.startswith(PREFIX):
                os.remove(os.path.join(artifacts, name))
    rig = PaintRig(a.exe)
    rig.artifacts = artifacts
    rig.probe_exe = probe
    rc = drive(rig, run_checks, a.keep, failures=(OSError,))
    if rc == 0:
        log(f"all first-paint checks passed; pictures in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
