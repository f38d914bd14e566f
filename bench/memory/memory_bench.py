#!/usr/bin/env python3
"""Memory benchmark: the proportional set size (PSS) of the application's whole process tree.

The real application under a private Xvfb with openbox and a session bus, launched directly
(no WebDriver, as an operator launches it) on a fresh profile each run (new XDG folders: the
first start seeds the library, as a first launch does). --after seconds (10) after the process
was started, the PSS of every process of its tree is read from /proc/<pid>/smaps_rollup: the
application process, the console's web process, the network process and anything else below
it. PSS shares each page among the processes that map it, so the sum is what the tree costs
the machine. On a busy machine that figure moves with whatever else runs: a page of a library
that other programs also map (another WebKit application above all) is charged to the tree only
in part. So each process is also given its PSS "alone": its resident pages (read from
/proc/<pid>/pagemap) shared among the tree's processes only, as if nothing else ran; that figure
holds still from run to run. The other processes that map WebKit at the time are counted and
printed. Each process's line also says whether it maps LLVM (Mesa's software GL compiler, the
largest library a process can pull in without needing it). Prints every run's processes with
the load average beside them, then the medians against the target. --json writes the figures.
Exit code 0 when it measured, 1 when something failed, 77 when a tool is missing (reading page
frame numbers needs root; without it the "alone" column is left out).

    python3 bench/memory/memory_bench.py --build build [--runs 3] [--after 10]
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "stage_render"))
sys.path.insert(0, os.path.join(HERE, "..", "console_boot"))
from console_boot_bench import start_session_bus  # noqa: E402
from run_e2e import Failure, Rig, children, comm, log, missing_tools, stop_group  # noqa: E402
from stage_render_bench import load_average, percentile, write_figures  # noqa: E402

TARGET_MB = 230
RUNS = 3
AFTER_S = 10.0
KINDS = ("app", "web", "network", "other")


def kind_of(pid, app):
    if pid == app:
        return "app"
    name = comm(pid)
    if name.startswith("WebKitWebProc"):
        return "web"
    if name.startswith("WebKitNetwork"):
        return "network"
    return "other"


def pss_kb(pid):
    """The process's PSS in kB, or None when it is gone."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def maps_llvm(pid):
    try:
        with open(f"/proc/{pid}/maps") as f:
            return any("libLLVM" in line for line in f)
    except OSError:
        return False


PAGE = os.sysconf("SC_PAGE_SIZE")
PRESENT = 1 << 63
PFN_MASK = (1 << 55) - 1


def resident_frames(pid):
    """The page frames of every resident page of the process (an empty set without root)."""
    frames = set()
    ranges, current = [], None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split(" ", 1)[0]
            if "-" in head and not head.endswith(":"):
                lo, hi = (int(x, 16) for x in head.split("-"))
                current = [lo, hi, 0]
                ranges.append(current)
            elif line.startswith("Rss:"):
                current[2] = int(line.split()[1])
    with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        for lo, hi, rss in ranges:
            if rss == 0:
                continue
            pagemap.seek(lo // PAGE * 8)
            left = (hi - lo) // PAGE
            while left:
                n = min(left, 1 << 16)
                left -= n
                for (entry,) in struct.iter_unpack("<Q", pagemap.read(n * 8)):
                    if entry & PRESENT and entry & PFN_MASK:
                        frames.add(entry & PFN_MASK)
    return frames


def alone_kb(pids):
    """Each process's PSS with its pages shared among `pids` only; {} when frames are unreadable."""
    frames = {}
    for pid in pids:
        try:
            frames[pid] = resident_frames(pid)
        except OSError:
            continue
    if not any(frames.values()):
        return {}
    sharers = {}
    for found in frames.values():
        for frame in found:
            sharers[frame] = sharers.get(frame, 0) + 1
    return {pid: sum(1.0 / sharers[f] for f in found) * PAGE / 1024 for pid, found in frames.items()}


def other_webkit_processes(tree):
    """Processes outside `tree` that map WebKit (their sharing lowers the tree's PSS)."""
    count = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in tree:
            continue
        try:
            with open(f"/proc/{entry}/maps") as f:
                if any("libwebkit2gtk" in line for line in f):
                    count += 1
        except OSError:
            continue
    return count


def fresh_profile(rig, run):
    root = os.path.join(rig.tmp, f"profile-{run}")
    for sub in ("data", "config", "cache"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    rig.env["XDG_DATA_HOME"] = os.path.join(root, "data")
    rig.env["XDG_CONFIG_HOME"] = os.path.join(root, "config")
    rig.env["XDG_CACHE_HOME"] = os.path.join(root, "cache")


def measure(rig, run, after):
    """One launch on a fresh profile: the processes of the tree `after` seconds in."""
    fresh_profile(rig, run)
    load = load_average()
    log_path = os.path.join(rig.tmp, f"velto-{run}.log")
    with open(log_path, "wb") as out:
        proc = subprocess.Popen([rig.exe], env=rig.env, stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True)
    try:
        time.sleep(after)
        if proc.poll() is not None:
            raise Failure(f"the application ended early (exit code {proc.returncode}); see {log_path}")
        tree = [proc.pid] + children(proc.pid)
        processes = []
        for pid in tree:
            kb = pss_kb(pid)
            if kb is not None:
                processes.append({"pid": pid, "name": comm(pid), "kind": kind_of(pid, proc.pid),
                                  "pss_kb": kb, "llvm": maps_llvm(pid)})
        alone = alone_kb([p["pid"] for p in processes])
        for p in processes:
            p["alone_kb"] = alone.get(p["pid"])
        others = other_webkit_processes(set(tree))
    finally:
        stop_group(proc)
    return {"run": run, "load_before": load, "load_after": load_average(), "processes": processes,
            "total_kb": sum(p["pss_kb"] for p in processes),
            "alone_kb": sum(p["alone_kb"] for p in processes) if alone else None,
            "other_webkit_processes": others}


def mb(kb):
    return kb / 1024


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build", help="the build folder (holds app/velto)")
    ap.add_argument("--exe", help="the velto executable (default: <build>/app/velto)")
    ap.add_argument("--runs", type=int, default=RUNS, help=f"launches, each on a fresh profile ({RUNS})")
    ap.add_argument("--after", type=float, default=AFTER_S,
                    help=f"seconds from the launch to the reading ({AFTER_S:g})")
    ap.add_argument("--json", help="write the figures to this file")
    a = ap.parse_args()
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
        for run in range(1, a.runs + 1):
            r = measure(rig, run, a.after)
            results.append(r)
            alone = f", alone {mb(r['alone_kb']):.1f} MB" if r["alone_kb"] is not None else ""
            print(f"run {run}: tree PSS {mb(r['total_kb']):.1f} MB{alone}  (load {r['load_before']} -> "
                  f"{r['load_after']}; {r['other_webkit_processes']} other processes map WebKit)")
            for p in sorted(r["processes"], key=lambda p: -p["pss_kb"]):
                alone = f"  alone {mb(p['alone_kb']):7.1f} MB" if p["alone_kb"] is not None else ""
                print(f"  {p['kind']:<8} {p['name']:<16} pid {p['pid']:<8} PSS {mb(p['pss_kb']):7.1f} MB"
                      f"{alone}{'  maps libLLVM' if p['llvm'] else ''}")
    except Failure as e:
        log(f"FAIL: {e}; logs are in {rig.tmp}")
        rig.stop()
        return 1
    rig.stop()
    shutil.rmtree(rig.tmp, ignore_errors=True)

    have_alone = all(r["alone_kb"] is not None for r in results)
    print()
    print(f"{a.after:g} s after launch, fresh profile, median of {len(results)} runs (MB)")
    print(f"  {'':<8} {'PSS':>7}" + (f" {'alone':>7}" if have_alone else ""))
    for kind in KINDS:
        def median(key):
            return percentile([mb(sum(p[key] for p in r["processes"] if p["kind"] == kind)) for r in results], 50)
        if any(p["kind"] == kind for r in results for p in r["processes"]):
            print(f"  {kind:<8} {median('pss_kb'):7.1f}" + (f" {median('alone_kb'):7.1f}" if have_alone else ""))
    totals = [mb(r["total_kb"]) for r in results]
    line = f"  {'tree':<8} {percentile(totals, 50):7.1f}"
    if have_alone:
        line += f" {percentile([mb(r['alone_kb']) for r in results], 50):7.1f}"
    print(line + f"   (PSS runs: {', '.join(f'{t:.1f}' for t in totals)})")
    print(f"target: the tree's PSS <= {TARGET_MB} MB (on a machine where nothing else maps WebKit)")
    write_figures(a.json, results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
