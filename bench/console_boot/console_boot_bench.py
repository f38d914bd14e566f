#!/usr/bin/env python3
"""Console start-up benchmark: from launching the executable to the console holding its program.

The real application under a private Xvfb with openbox, launched directly (no WebDriver: an
automation session slows the web process's start by a few hundred milliseconds and is not what
an operator runs). One first launch seeds a fresh library; then each timed launch runs on that
library and is measured from just before the process is started to the application's log lines
on its standard output:
  - "app_state_ready": the back end has opened the library and loaded the live state;
  - "ui_ready": the console page has read the program, its slides, the songs and the media
    (the page reports it after all of them, so the console shows its program no later).
Each launch is ended with SIGTERM once "ui_ready" has been seen. Prints a table per compositing
setting (as the application leaves it, or forced with --compositing on/off) and, with --json,
writes the figures. Exit code 0 when it measured, 1 when something failed, 77 when a tool is
missing.

    python3 bench/console_boot/console_boot_bench.py --build build [--runs 10] [--compositing app,on]
"""
import argparse
import os
import select
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "stage_render"))
from run_e2e import Failure, Rig, log, missing_tools, stop_group  # noqa: E402
from stage_render_bench import percentile, write_figures  # noqa: E402

MARKERS = ("operator_window_geometry_restored", "app_state_ready", "ui_ready")
LAUNCH_TIMEOUT_S = 30
TARGET_MS = 1000
ENV_COMPOSITING = "WEBKIT_DISABLE_COMPOSITING_MODE"


def launch(rig):
    """One launch: milliseconds from start to each marker's log line."""
    start = time.monotonic()
    proc = subprocess.Popen([rig.exe], env=rig.env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, start_new_session=True)
    seen = {}
    pending = b""
    try:
        while "ui_ready" not in seen:
            left = LAUNCH_TIMEOUT_S - (time.monotonic() - start)
            if left <= 0:
                raise Failure(f"no \"ui_ready\" within {LAUNCH_TIMEOUT_S} s (seen: {sorted(seen)})")
            ready, _, _ = select.select([proc.stdout], [], [], left)
            if not ready:
                continue
            chunk = os.read(proc.stdout.fileno(), 65536)
            now = (time.monotonic() - start) * 1000
            if not chunk:
                raise Failure(f"the application ended before \"ui_ready\" (exit code {proc.wait()})")
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in lines:
                text = line.decode(errors="replace")
                if "] startup failed" in text:
                    raise Failure(f"start-up failed: {text}")
                for marker in MARKERS:
                    if marker not in seen and text.rstrip().endswith(f"[info] {marker}"):
                        seen[marker] = now
    finally:
        stop_group(proc)
        if proc.stdout:
            proc.stdout.close()
    return seen


def start_session_bus(rig):
    """A session bus, as a desktop session has one: without it every launch would first start
    one of its own (dbus-launch), which an operator's launch does not."""
    proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                            env=rig.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    rig.procs.append(("dbus", proc))
    address = proc.stdout.readline().decode().strip()
    if not address:
        raise Failure("dbus-daemon gave no address")
    rig.env["DBUS_SESSION_BUS_ADDRESS"] = address


def measure(rig, runs, compositing):
    if compositing == "on":
        rig.env[ENV_COMPOSITING] = "0"
    elif compositing == "off":
        rig.env[ENV_COMPOSITING] = "1"
    else:
        rig.env.pop(ENV_COMPOSITING, None)
    samples = [launch(rig) for _ in range(runs)]
    return {marker: [s[marker] for s in samples if marker in s] for marker in MARKERS}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="the build folder (holds app/velto)")
    parser.add_argument("--exe", help="the velto executable (default: <build>/app/velto)")
    parser.add_argument("--runs", type=int, default=10, help="timed launches per setting")
    parser.add_argument("--compositing", default="app",
                        help="comma list of app (as the application leaves it), on, off")
    parser.add_argument("--json", help="write the figures to this file")
    a = parser.parse_args()
    if missing_tools(("Xvfb", "openbox", "xprop", "dbus-daemon")):
        return 77
    exe = a.exe or os.path.join(a.build, "app", "velto")
    if not os.access(exe, os.X_OK):
        print(f"no executable at {exe}", file=sys.stderr)
        return 77

    rig = Rig(exe)
    results = []
    try:
        rig.start_display()
        start_session_bus(rig)
        first = launch(rig)
        log(f"first launch (seeds the library): ui_ready after {first['ui_ready']:.0f} ms")
        for compositing in a.compositing.split(","):
            figures = measure(rig, a.runs, compositing)
            results.append({"compositing": compositing, "runs": a.runs, "samples_ms": figures})
    except Failure as e:
        log(f"FAIL: {e}; logs are in {rig.tmp}")
        rig.stop()
        return 1
    rig.stop()
    shutil.rmtree(rig.tmp, ignore_errors=True)

    print()
    print(f"console start-up, launch to log line (ms), {a.runs} launches each, seeded library")
    print(f"{'compositing':<12} {'line':<34} {'p50':>7} {'p90':>7} {'max':>7}")
    for r in results:
        for marker in MARKERS:
            values = r["samples_ms"][marker]
            print(f"{r['compositing']:<12} {marker:<34} {percentile(values, 50):7.0f} "
                  f"{percentile(values, 90):7.0f} {max(values):7.0f}")
    print(f"target: ui_ready (the console holds its program) <= {TARGET_MS} ms")
    write_figures(a.json, results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
