#!/usr/bin/env python3
"""Idle cost benchmark: what the application costs while nobody touches it.

The real application under Xvfb with openbox, a fresh profile for every run (the end-to-end
rig: XDG folders in a temporary folder, WebKitWebDriver to drive the pages). Three cases:
  - console: the console alone, the seeded song live (its first slide shown);
  - audience: the console and one audience window showing that slide, default motion;
  - reduced: the same with the system's reduced-motion setting (GTK's animations off).
After the last action of the set-up the benchmark waits --settle seconds (10), then measures the
CPU time of the whole process tree for --seconds (10): the application process and every process
below it (each WebKit web process, the network process), read from /proc/<pid>/stat (utime +
stime), in % of one core. Every process is counted by kind: the application process, the
console's web process, the audience window's web process, the network process and anything
else. The cases alternate (--runs rounds of one run each, 3 by default) and each figure is the
median of its runs. Prints one line per run (with the load average before and after), then the
table of medians with the targets beside them, and a fixed reference figure for OpenLP at idle
(given, not measured here). --json writes the figures. Exit code 0 when it measured,
1 when something failed, 77 when a tool is missing.

    python3 bench/idle_cost/idle_cost_bench.py --build build [--runs 3] [--cases console,audience,reduced]
"""
import os
import shutil
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "stage_render"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from run_e2e import Failure, log, missing_tools, skip_tour, wait_for  # noqa: E402
from stage_render_bench import (BenchRig, app_process, bench_arguments, children, comm, cpu_ticks,  # noqa: E402
                                load_average, open_audience, percentile, show_first_slide, web_processes,
                                write_figures)

SETTLE_S = 10.0
MEASURE_S = 10.0
RUNS = 3
CASES = {
    "console": {"label": "console alone, song live", "audience": False, "reduced": False, "target": 3.0},
    "audience": {"label": "console + audience, default motion", "audience": True, "reduced": False,
                 "target": 12.0},
    "reduced": {"label": "console + audience, reduced motion", "audience": True, "reduced": True,
                "target": 3.0},
}
APP_TARGET = 1.0
KINDS = ("app", "console web", "audience web", "network", "other")
# The reference idle figure of OpenLP 3.0.2 (fresh profile, Xvfb + openbox), a fixed number the
# targets are set against; it is not measured here.
REFERENCE = ("OpenLP 3.0.2 (reference)", 3.0)


def tree(app):
    """The application process and every process below it."""
    return [app] + children(app)


def kind_of(pid, app, console_web, audience_web):
    if pid == app:
        return "app"
    if pid in console_web:
        return "console web"
    if pid in audience_web:
        return "audience web"
    name = comm(pid)
    if name.startswith("WebKitNetwork"):
        return "network"
    return "other"


def ticks_of(pids):
    out = {}
    for pid in pids:
        try:
            out[pid] = cpu_ticks(pid)
        except (OSError, IndexError, ValueError):
            continue  # gone in between
    return out


def prepare(rig, case):
    """Starts the application and brings it to the case's picture; returns the web processes
    of the console and of the audience window."""
    rig.start_display()
    rig.start_driver()
    rig.start_session()
    if case["audience"]:
        open_audience(rig)  # waits for start-up, opens the window beside the console
        console_web = set(rig.web_before)
        audience_web = {rig.audience_pid} if rig.audience_pid else set(web_processes(rig)) - console_web
    else:
        wait_for("the console page", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
        rig.operator = rig.cmd("GET", "/window")
        wait_for("start-up", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 60)
        console_web, audience_web = set(web_processes(rig)), set()
    rig.switch_to(rig.operator)
    wait_for("the console", lambda: rig.execute("return !!document.querySelector('[data-program-id]');"), 30)
    wait_for("the splash to lift", lambda: rig.execute("return !document.querySelector('.vt-splash');"), 30)
    try:
        skip_tour(rig, timeout=5)
    except Failure:
        pass  # no tour shown
    reduced = rig.execute("return matchMedia('(prefers-reduced-motion: reduce)').matches;")
    if bool(reduced) != case["reduced"]:
        raise Failure(f"the console reports reduced motion {reduced}, wanted {case['reduced']}")
    if case["audience"]:
        show_first_slide(rig, None)  # the song's own background; waits for the audience's text
    else:
        rig.value("live_command", {"request": {"command": {"type": "next"}}})
    # The console shows the song live: the live slide's card carries the "LIVE" badge.
    wait_for("the live slide in the console", lambda: rig.execute(
        "return [...document.querySelectorAll('[data-slide-flat-index] span')]"
        "  .some(e => e.textContent === 'LIVE');"), 20)
    return console_web, audience_web


def measure(rig, console_web, audience_web, settle, seconds):
    """CPU of the whole tree by process kind, in % of one core, over `seconds` after `settle`."""
    app = app_process(rig)
    if not app:
        raise Failure("the application process is not found")
    time.sleep(settle)
    load_before = load_average()
    before = ticks_of(tree(app))
    start = time.monotonic()
    time.sleep(seconds)
    after = ticks_of(tree(app))
    elapsed = time.monotonic() - start
    hz = os.sysconf("SC_CLK_TCK")
    by_kind = {k: 0.0 for k in KINDS}
    for pid, t in after.items():
        spent = t - before.get(pid, 0)  # a process born in between counts whole
        by_kind[kind_of(pid, app, console_web, audience_web)] += 100.0 * spent / hz / elapsed
    figures = {k: round(v, 2) for k, v in by_kind.items()}
    figures["tree"] = round(sum(by_kind.values()), 2)
    return figures, {"before": load_before, "after": load_average()}, len(after)


def run_case(exe, probe, name, settle, seconds):
    case = CASES[name]
    rig = BenchRig(exe, probe, case["reduced"], "app")
    try:
        console_web, audience_web = prepare(rig, case)
        figures, load, processes = measure(rig, console_web, audience_web, settle, seconds)
    finally:
        rig.stop()
        if os.environ.get("VELTO_BENCH_KEEP"):
            log(f"kept {rig.tmp}")
        else:
            shutil.rmtree(rig.tmp, ignore_errors=True)
    return {"case": name, "cpu_percent": figures, "load_average": load, "processes": processes}


def medians(runs, name):
    mine = [r["cpu_percent"] for r in runs if r["case"] == name]
    if not mine:
        return None
    return {k: round(percentile([m[k] for m in mine], 50), 1) for k in ("tree",) + KINDS}


def print_table(runs, names):
    print()
    print("idle cost (whole process tree, % of one core, median of the runs; 10 s measured 10 s after the "
          "last action; Xvfb + openbox, software rendering)")
    head = f"{'case':<38} {'tree':>6} {'target':>7} {'app':>6} {'target':>7}"
    head += "".join(f" {k:>13}" for k in KINDS[1:])
    print(head)
    for name in names:
        m = medians(runs, name)
        if m is None:
            continue
        case = CASES[name]
        line = (f"{case['label']:<38} {m['tree']:>6} {'<= ' + format(case['target'], 'g'):>7} "
                f"{m['app']:>6} {'<= ' + format(APP_TARGET, 'g'):>7}")
        line += "".join(f" {m[k]:>13}" for k in KINDS[1:])
        print(line)
    print(f"{REFERENCE[0]:<38} {REFERENCE[1]:>6g} {'':>7}   (a fixed reference figure, not measured here)")


def main():
    ap = bench_arguments(__doc__.split("\n")[0])
    ap.add_argument("--cases", default=",".join(CASES), help=f"comma list of {', '.join(CASES)}")
    ap.add_argument("--runs", type=int, default=RUNS, help=f"runs of each case, alternating (default {RUNS})")
    ap.add_argument("--settle", type=float, default=SETTLE_S,
                    help=f"seconds from the last action to the measurement (default {SETTLE_S:g})")
    ap.add_argument("--seconds", type=float, default=MEASURE_S,
                    help=f"seconds measured (default {MEASURE_S:g})")
    ap.add_argument("--json", help="write the figures to this file")
    a = ap.parse_args()
    names = [n for n in a.cases.split(",") if n]
    unknown = [n for n in names if n not in CASES]
    if unknown:
        print(f"idle cost bench: unknown case {', '.join(unknown)} (known: {', '.join(CASES)})")
        return 1
    absent = missing_tools(("Xvfb", "openbox", "xprop", "xdotool", "WebKitWebDriver"))
    if absent:
        print(f"idle cost bench skipped: missing {', '.join(absent)}")
        return 77
    exe = os.path.abspath(a.exe or os.path.join(a.build, "app", "velto"))
    if not os.access(exe, os.X_OK):
        print(f"idle cost bench: {exe} is not built")
        return 1
    runs = []
    failed = False
    for round_no in range(a.runs):
        # Alternating: every round runs each case once, starting with a different one.
        order = names[round_no % len(names):] + names[:round_no % len(names)]
        for name in order:
            log(f"== round {round_no + 1}, {name}")
            try:
                r = run_case(exe, None, name, a.settle, a.seconds)
            except (Failure, OSError) as e:
                print(f"idle cost bench: {name}: {e}")
                failed = True
                continue
            r["round"] = round_no + 1
            runs.append(r)
            cpu = r["cpu_percent"]
            print(f"round {r['round']} {name:<9} tree {cpu['tree']:>6} " +
                  " ".join(f"{k} {cpu[k]}" for k in KINDS) +
                  f"  ({r['processes']} processes; load {r['load_average']['before']} -> "
                  f"{r['load_average']['after']})", flush=True)
    print_table(runs, names)
    print(f"targets: console alone <= 3 %, console + audience <= 12 % (default motion) and <= 3 % (reduced "
          f"motion), the application process <= {APP_TARGET:g} %; load: the 1-, 5- and 15-minute load averages")
    write_figures(a.json, {"runs": runs, "medians": {n: medians(runs, n) for n in names},
                           "reference": {"label": REFERENCE[0], "cpu_percent": REFERENCE[1]}})
    return 1 if failed or not runs else 0


if __name__ == "__main__":
    sys.exit(main())
