#!/usr/bin/env python3
"""Key-to-pixels benchmark: a key press in the console until new pixels in the audience window.

The real application under Xvfb, through the stage drawing benchmark's rig
(bench/stage_render/stage_render_bench.py): an audience window is opened beside the operator
window and a slide of the seeded program is put live on a preset background with effects. The
operator window gets the keyboard focus, and then, 30 times, the pixel probe
(stage_render_probe, X shared-memory grabs) keeps the audience window's pixels, presses Right or
Left (alternately) through XTest, and grabs until the window shows the other slide. Each sample
runs from the moment the X server had the key press to the first grab that shows the change:
the console's key handler, the live command, the back end, the event to the audience page, its
drawing and the copy to the screen, all inside. Prints one table (and the machine's load) and,
with --json, writes the figures. Exit code 0 when it measured, 1 when something failed, 77
when a tool is missing.

    python3 bench/console_keys/key_to_pixels_bench.py --build build
"""
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "stage_render"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from run_e2e import Failure, skip_tour, wait_for  # noqa: E402
from stage_render_bench import (AUDIENCE_TITLE, MIN_CHANGED_PIXELS, STEP_SPACING_S, STEP_TIMEOUT_MS,  # noqa: E402
                                BenchRig, bench_arguments, bench_programs, load_average, open_audience,
                                percentile, show_first_slide, write_figures)

STEPS = 30
TARGET_P95_MS = 60


def focus_operator(rig):
    """Gives the operator window the keyboard focus, and the page itself the focus inside it."""
    rig.switch_to(rig.operator)
    wait_for("the console", lambda: rig.execute("return !!document.querySelector('[data-program-id]');"), 30)
    wait_for("the splash to lift", lambda: rig.execute("return !document.querySelector('.vt-splash');"), 30)
    try:
        skip_tour(rig, timeout=5)
    except Failure:
        pass  # the tour was already gone
    ids = [w for w in rig.xdotool("search", "--onlyvisible", "--name", "^Velto").split() if w != rig.wid]
    if not ids:
        raise Failure("the operator window is not found on the X server")
    rig.operator_wid = ids[0]
    rig.xdotool("windowactivate", "--sync", rig.operator_wid)
    rig.execute("document.activeElement && document.activeElement.blur(); return true;")
    time.sleep(0.5)


def measure(rig, steps, spacing):
    rig.probe = subprocess.Popen([rig.probe_exe, rig.wid, "0", "0", str(rig.size[0]), str(rig.size[1])],
                                 env=rig.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                 start_new_session=True)
    rig.switch_to(rig.audience)
    rig.execute("window.__benchDom = [];"
                "new MutationObserver(() => window.__benchDom.push(Date.now()))"
                ".observe(document.body, {subtree: true, childList: true, characterData: true});")
    rig.switch_to(rig.operator)
    samples, marks = [], []
    for step in range(steps):
        time.sleep(spacing)
        key = "Right" if step % 2 == 0 else "Left"
        answer = rig.probe_cmd(f"key {key} {STEP_TIMEOUT_MS} {MIN_CHANGED_PIXELS}", timeout=10).split()
        if not answer or answer[0] != "changed":
            raise Failure(f"step {step + 1} ({key}): the audience window did not change ({' '.join(answer)})")
        pressed, changed = float(answer[1]), float(answer[2])
        samples.append(changed - pressed)
        marks.append(pressed)
    rig.switch_to(rig.audience)
    dom = rig.execute("return window.__benchDom;") or []
    rig.switch_to(rig.operator)
    to_dom = [min(t for t in dom if t >= p) - p for p in marks if any(t >= p for t in dom)]
    return samples, to_dom


def main():
    ap = bench_arguments(__doc__.split("\n")[0])
    ap.add_argument("--preset", default="signal", help="the live background preset ('' keeps the song's)")
    ap.add_argument("--motion", default="default", choices=["default", "reduced"],
                    help="the system's motion setting the audience page sees")
    ap.add_argument("--steps", type=int, default=STEPS, help=f"measured key presses (default {STEPS})")
    ap.add_argument("--spacing", type=float, default=STEP_SPACING_S,
                    help=f"seconds between key presses (default {STEP_SPACING_S}; 10.5: after a quiet spell)")
    ap.add_argument("--json", help="write the figures to this file")
    a = ap.parse_args()
    exe, probe, status = bench_programs(a, "key to pixels bench")
    if exe is None:
        return status
    rig = BenchRig(exe, probe, a.motion == "reduced", "app")
    load_before = load_average()
    try:
        rig.start_display()
        rig.start_driver()
        rig.start_session()
        open_audience(rig)
        show_first_slide(rig, a.preset)
        focus_operator(rig)
        samples, to_dom = measure(rig, a.steps, a.spacing)
    except (Failure, OSError) as e:
        print(f"key to pixels bench: {e}")
        return 1
    finally:
        rig.stop()
        if not os.environ.get("VELTO_BENCH_KEEP"):
            import shutil
            shutil.rmtree(rig.tmp, ignore_errors=True)
    result = {
        "window": f"{rig.size[0]}x{rig.size[1]}",
        "effects": rig.fx or "none",
        "motion": a.motion,
        "steps": a.steps,
        "spacing_s": a.spacing,
        "latency_ms": {"p50": round(percentile(samples, 50), 1), "p95": round(percentile(samples, 95), 1),
                       "max": round(max(samples), 1), "min": round(min(samples), 1)},
        "key_to_dom_ms_p50": round(percentile(to_dom, 50), 1),
        "samples_ms": [round(s, 1) for s in samples],
        "load_average": {"before": load_before, "after": load_average()},
    }
    lat = result["latency_ms"]
    print()
    print(f"console key to audience pixels ({AUDIENCE_TITLE} {result['window']}, software rendering under Xvfb, "
          f"{a.motion} motion, {a.steps} key presses {a.spacing:g} s apart)")
    print(f"{'p50 ms':>7} {'p95 ms':>7} {'max ms':>7} {'min ms':>7} {'DOM p50':>8}   load average")
    print(f"{lat['p50']:>7} {lat['p95']:>7} {lat['max']:>7} {lat['min']:>7} {result['key_to_dom_ms_p50']:>8}   "
          f"{result['load_average']['before']} → {result['load_average']['after']}")
    print(f"target: p95 <= {TARGET_P95_MS} ms")
    write_figures(a.json, result)
    return 0


if __name__ == "__main__":
    sys.exit(main())
