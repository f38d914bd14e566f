#!/usr/bin/env python3
"""Stage drawing benchmark: the real application under Xvfb, its audience window measured.

For each setting (system motion: default and reduced; WebKit compositing: as the application
leaves it, or forced on or off with --compositing) a fresh application is started through the
end-to-end rig (Xvfb, openbox, WebKitWebDriver), an audience window is opened and moved clear of
the operator window, and a slide of the seeded program is made live on a preset background with
effects. Then:
  - idle CPU: the audience window's web process over 10 s while it shows the slide (share of one
    core; the application's own process and the X server are shown beside it);
  - command to pixels: 30 steps alternating between two slides; each step is timed from the
    moment the operator page sends `live_command` (its Date.now()) to the first grab of the
    audience window's pixels from the X server (stage_render_probe, MIT-SHM) that shows the
    new slide (a large change, not the background's drift); the probe grabs each time the X
    server reports drawing into the window, so it adds no load of its own while it waits.
  - where the time goes: the moment the page's DOM holds the new text, the page's first
    rendering update after it and the one after that (the next frame, once the new picture is
    painted and handed over), and the CPU time the audience web process and the application
    process spend per step (what drawing a step costs, much less swayed by other work on the
    machine than the latency is).
--warmup N takes N unmeasured steps before the measured ones: the figures of an application
that has been stepping a while (caches, memory and compiled scripts warm) beside those of one
just started, which the default measures.
--floor adds, for each setting, a run with the background and the lyric shadow hidden: the
latency of the window's drawing path itself, which no change to the stage's drawing can go
below. --css adds style rules to the audience page (what a layer costs, for experiments).
Prints one table (with the load average) and, with --json, writes the figures as JSON. Exit
code 0 when it measured, 1 when something failed, 77 when a tool is missing.

    python3 bench/stage_render/stage_render_bench.py --build build [--compositing off,on] [--floor]
"""
import argparse
import json
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from run_e2e import Failure, Rig, children, comm, log, missing_tools, stop_group, wait_for  # noqa: E402

AUDIENCE_TITLE = "Velto Audience"
IDLE_SECONDS = 10
STEPS = 30
# Seconds between two measured steps. An operator changes slides every few seconds or minutes;
# after ten quiet seconds WebKit has thrown away the window's backing store (see
# apps/ui/src/render/keepPainted.ts), so --spacing 10.5 measures that case.
STEP_SPACING_S = 0.4
STEP_TIMEOUT_MS = 3000
# A lyric slide replacing another changes thousands of pixels by far more than the probe's
# step; the background's drift between two grabs changes none.
MIN_CHANGED_PIXELS = 1500
SCREEN = (3400, 1200)
AUDIENCE_AT = (1480, 40)
ENV_COMPOSITING = "WEBKIT_DISABLE_COMPOSITING_MODE"
# The stage with nothing to draw but the lyric text: no background, no text shadow.
FLOOR_CSS = (".velto-stage-root .velto-bg-blur { display: none !important; }"
             ".velto-slide-lyric-text { text-shadow: none !important; }")


def percentile(values, p):
    """Nearest-rank percentile."""
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    rank = max(1, -(-len(ordered) * p // 100))
    return ordered[int(rank) - 1]


def load_average():
    """The 1-, 5- and 15-minute load averages, as the kernel words them."""
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def bench_arguments(description):
    """The parser with the options every benchmark of the real application takes."""
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("--build", default="build", help="the build folder (holds app/velto and bench/)")
    ap.add_argument("--exe", help="the velto executable (default: <build>/app/velto)")
    return ap


def bench_programs(a, name):
    """(exe, probe, 0): the velto executable and the pixel probe the arguments name, both built
    and every X tool at hand; else (None, None, status) once `name`'s run is said to end: 77 when
    a tool is missing, 1 when a program is not built."""
    exe = os.path.abspath(a.exe or os.path.join(a.build, "app", "velto"))
    probe = os.path.abspath(os.path.join(a.build, "bench", "stage_render_probe"))
    absent = missing_tools(("Xvfb", "openbox", "xprop", "xdotool"))
    if absent:
        print(f"{name} skipped: missing {', '.join(absent)}")
        return None, None, 77
    for path in (exe, probe):
        if not os.access(path, os.X_OK):
            print(f"{name}: {path} is not built")
            return None, None, 1
    return exe, probe, 0


def write_figures(path, figures):
    """Writes the figures as indented JSON when a file is named (--json)."""
    if path:
        with open(path, "w") as f:
            json.dump(figures, f, indent=2)


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime



def app_process(rig):
    """The application's own process: the one the driver started from the wrapper script."""
    exe = os.path.basename(rig.exe)[:15]
    found = [p for p in children(rig.driver_pid) if comm(p) == exe]
    return found[0] if found else None


def web_processes(rig):
    app = app_process(rig)
    return [p for p in children(app) if comm(p).startswith("WebKitWebProc")] if app else []


class BenchRig(Rig):
    def __init__(self, exe, probe, reduced, compositing):
        super().__init__(exe)
        self.probe_exe = probe
        self.probe = None
        self.want_reduced = bool(reduced)
        if compositing == "off":
            self.env[ENV_COMPOSITING] = "1"
        elif compositing == "on":
            self.env[ENV_COMPOSITING] = "0"
        else:
            self.env.pop(ENV_COMPOSITING, None)
        if reduced:
            # WebKitGTK answers prefers-reduced-motion from GTK's animation setting.
            gtk = os.path.join(self.env["XDG_CONFIG_HOME"], "gtk-3.0")
            os.makedirs(gtk, exist_ok=True)
            with open(os.path.join(gtk, "settings.ini"), "w") as f:
                f.write("[Settings]\ngtk-enable-animations=0\n")

    def start_x_server(self):
        r, w = os.pipe()
        p = self.spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                "-nolisten", "tcp"], pass_fds=(w,))
        os.close(w)
        from run_e2e import read_display_number
        self.display = read_display_number(r, p, "Xvfb", f"{self.tmp}/xvfb.log")
        self.env["DISPLAY"] = self.display
        self.xvfb_pid = p.pid

    def start_driver(self):
        super().start_driver()
        self.driver_pid = [p for name, p in self.procs if name == "webdriver"][0].pid

    def switch_to(self, handle):
        self.cmd("POST", "/window", {"handle": handle})

    def value(self, command, args=None):
        reply = self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.__VELTO__.invoke(arguments[0], arguments[1])"
            "  .then(v => done({ok: true, value: v}), e => done({ok: false, error: String(e)}));",
            [command, args or {}])
        if not isinstance(reply, dict) or not reply.get("ok"):
            raise Failure(f"{command} failed: {reply}")
        return reply["value"]

    def send_live(self, command):
        """Sends live_command from the operator page without waiting for its answer; the page's
        clock (ms since the epoch) at the moment of sending."""
        return self.execute(
            "const at = Date.now();"
            "window.__VELTO__.invoke('live_command', {request: {command: arguments[0]}}).catch(() => {});"
            "return at;", [command])

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=10).stdout.strip()

    def probe_cmd(self, line, timeout=10):
        self.probe.stdin.write(line + "\n")
        self.probe.stdin.flush()
        deadline = time.monotonic() + timeout
        out = self.probe.stdout.readline().strip()
        if not out or time.monotonic() > deadline:
            raise Failure(f"the pixel probe gave no answer to {line!r}")
        return out

    def stop(self):
        if self.probe:
            stop_group(self.probe)
        super().stop()


def open_audience(rig):
    wait_for("the console page", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    rig.operator = rig.cmd("GET", "/window")
    wait_for("start-up", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 60)
    rig.web_before = set(web_processes(rig))
    rig.value("windows_open_audience", {"request": {"monitorIndex": 0}})
    handles = wait_for("the audience window", lambda: (lambda h: h if len(h) >= 2 else None)(
        rig.cmd("GET", "/window/handles")), 20)
    rig.audience = next(h for h in handles if h != rig.operator)
    rig.switch_to(rig.audience)
    wait_for("the audience page", lambda: rig.execute("return window.__VELTO__ ? window.__VELTO__.label : null;"), 20)
    wid = wait_for("the audience X window", lambda: rig.xdotool("search", "--name", f"^{AUDIENCE_TITLE}$"), 20)
    rig.wid = wid.split()[0]
    rig.xdotool("windowmove", rig.wid, str(AUDIENCE_AT[0]), str(AUDIENCE_AT[1]))
    time.sleep(0.5)
    geometry = rig.xdotool("getwindowgeometry", rig.wid)
    size = [line for line in geometry.splitlines() if "Geometry:" in line][0].split(":")[1].strip()
    rig.size = tuple(int(v) for v in size.split("x"))
    new = wait_for("the audience web process", lambda: [p for p in web_processes(rig) if p not in rig.web_before], 10)
    rig.audience_pid = new[0] if len(new) == 1 else None
    rig.reduced = rig.execute("return matchMedia('(prefers-reduced-motion: reduce)').matches;")
    log(f"audience window {rig.wid} {rig.size[0]}x{rig.size[1]}, web process {rig.audience_pid}, "
        f"reduced motion {rig.reduced}")
    if bool(rig.reduced) != rig.want_reduced:
        raise Failure(f"the audience page reports reduced motion {rig.reduced}, wanted {rig.want_reduced}")


def add_css(rig, rules):
    """Adds style rules to the audience page (a timing experiment: what a layer costs)."""
    rig.switch_to(rig.audience)
    rig.execute("const sheet = new CSSStyleSheet(); sheet.replaceSync(arguments[0]);"
                "document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];", [rules])
    rig.switch_to(rig.operator)


def show_first_slide(rig, preset, blur=0):
    rig.switch_to(rig.operator)
    if preset:
        rig.value("live_set_background", {"request": {"background": {
            "kind": "preset", "ref": preset, "dim": 0, "blur": blur, "fit": "cover"}}})
    rig.value("live_command", {"request": {"command": {"type": "next"}}})
    rig.switch_to(rig.audience)
    wait_for("the first slide", lambda: rig.execute(
        "return !!document.querySelector('.velto-slide-lyric-text');"), 20)
    rig.fx = rig.execute(
        "const fx = document.querySelector('.velto-fx'); return fx ? fx.className : null;")
    rig.source = rig.execute(
        "const r = document.querySelector('.velto-stage-root'); return r ? r.className + ' ' + "
        "(document.querySelector('.velto-bg-blur') || {}).className : null;")
    rig.switch_to(rig.operator)


def measure_idle(rig):
    time.sleep(2)
    pids = {"audience web process": rig.audience_pid}
    pids["application process"] = app_process(rig)
    pids["X server"] = rig.xvfb_pid
    before = {k: cpu_ticks(p) for k, p in pids.items() if p}
    start = time.monotonic()
    time.sleep(IDLE_SECONDS)
    elapsed = time.monotonic() - start
    hz = os.sysconf("SC_CLK_TCK")
    return {k: round(100.0 * (cpu_ticks(pids[k]) - before[k]) / hz / elapsed, 1) for k in before}


def measure_latency(rig):
    rig.probe = subprocess.Popen([rig.probe_exe, rig.wid, "0", "0", str(rig.size[0]), str(rig.size[1])],
                                 env=rig.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                 start_new_session=True)
    # The audience page notes when the lyric text in its DOM changes: the share of the latency
    # that is drawing (pixels after the DOM) is shown beside the total.
    rig.switch_to(rig.audience)
    rig.execute("window.__benchDom = []; window.__benchFrames = [];"
                "new MutationObserver(() => { window.__benchDom.push(Date.now());"
                "  requestAnimationFrame(() => { const a = Date.now();"
                "    requestAnimationFrame(() => window.__benchFrames.push([a, Date.now()])); }); })"
                ".observe(document.body, {subtree: true, childList: true, characterData: true});")
    rig.switch_to(rig.operator)
    for step in range(rig.warmup):
        rig.send_live({"type": "next"} if step % 2 == 0 else {"type": "prev"})
        time.sleep(0.4)
    if rig.warmup % 2:
        # the measured steps start from the first slide, as without a warm-up
        rig.send_live({"type": "prev"})
        time.sleep(0.4)
    rig.probe_cmd(f"shot {os.path.join(rig.tmp, 'audience-before.ppm')}")
    samples = []
    marks = []
    # CPU time the web and application processes spend per step: what drawing a step costs,
    # much less swayed than the latency by other work on the machine.
    cpu_pids = {"web": rig.audience_pid, "app": app_process(rig)}
    cpu_before = {k: cpu_ticks(p) for k, p in cpu_pids.items() if p}
    cpu_start = time.monotonic()
    for step in range(rig.steps):
        command = {"type": "next"} if step % 2 == 0 else {"type": "prev"}
        time.sleep(rig.spacing)
        armed = rig.probe_cmd(f"arm {STEP_TIMEOUT_MS} {MIN_CHANGED_PIXELS}")
        if armed != "armed":
            raise Failure(f"the pixel probe could not arm: {armed}")
        sent = rig.send_live(command)
        answer = rig.probe.stdout.readline().split()
        if not answer or answer[0] != "changed":
            raise Failure(f"step {step + 1}: the audience window did not change ({' '.join(answer)})")
        samples.append(float(answer[1]) - float(sent))
        marks.append((float(sent), float(answer[1])))
    hz = os.sysconf("SC_CLK_TCK")
    elapsed = time.monotonic() - cpu_start
    rig.cpu_per_step = {}
    for k, before in cpu_before.items():
        # less what the process spends standing idle over the same time
        idle = rig.idle_cpu.get({"web": "audience web process", "app": "application process"}[k], 0.0)
        spent = 1000.0 * (cpu_ticks(cpu_pids[k]) - before) / hz - idle / 100.0 * 1000.0 * elapsed
        rig.cpu_per_step[k] = round(spent / rig.steps, 1)
    rig.probe_cmd(f"shot {os.path.join(rig.tmp, 'audience-after.ppm')}")
    rig.switch_to(rig.audience)
    dom = rig.execute("return window.__benchDom;") or []
    frames = rig.execute("return window.__benchFrames;") or []
    rig.switch_to(rig.operator)
    to_dom = []
    for sent, _ in marks:
        later = [t for t in dom if t >= sent]
        if later:
            to_dom.append(min(later) - sent)
    rig.frame_ms = []
    for sent, _ in marks:
        later = [f for f in frames if f[0] >= sent]
        if later:
            first = min(later)
            rig.frame_ms.append((first[0] - sent, first[1] - sent))
    return samples, to_dom


def run_setting(exe, probe, reduced, compositing, preset, css=None, blur=0, warmup=0, steps=STEPS,
                spacing=STEP_SPACING_S):
    rig = BenchRig(exe, probe, reduced, compositing)
    rig.warmup = warmup
    rig.steps = steps
    rig.spacing = spacing
    result = {}
    try:
        rig.start_display()
        rig.start_driver()
        rig.start_session()
        open_audience(rig)
        if css:
            add_css(rig, css)
        show_first_slide(rig, preset, blur)
        result["window"] = f"{rig.size[0]}x{rig.size[1]}"
        result["effects"] = rig.fx or "none"
        result["idle_cpu_percent"] = rig.idle_cpu = measure_idle(rig)
        samples, to_dom = measure_latency(rig)
        result["dom_ms_p50"] = round(percentile(to_dom, 50), 1)
        result["frame_ms_p50"] = [round(percentile([f[0] for f in rig.frame_ms], 50), 1),
                                  round(percentile([f[1] for f in rig.frame_ms], 50), 1)]
        result["frames_ms"] = rig.frame_ms
        result["latency_ms"] = {"p50": round(percentile(samples, 50), 1), "p95": round(percentile(samples, 95), 1),
                                "max": round(max(samples), 1), "min": round(min(samples), 1)}
        result["cpu_ms_per_step"] = rig.cpu_per_step
        result["samples_ms"] = [round(s, 1) for s in samples]
    finally:
        rig.stop()
        if not os.environ.get("VELTO_BENCH_KEEP"):
            import shutil
            shutil.rmtree(rig.tmp, ignore_errors=True)
        else:
            log(f"kept {rig.tmp}")
    return result


def main():
    ap = bench_arguments(__doc__.split("\n")[0])
    ap.add_argument("--compositing", default="app",
                    help="comma list of app (as the application leaves it), on, off")
    ap.add_argument("--motion", default="default,reduced", help="comma list of default, reduced")
    ap.add_argument("--preset", default="signal", help="the live background preset ('' keeps the song's)")
    ap.add_argument("--blur", type=int, default=0, help="the live background's blur in pixels (0 to 24)")
    ap.add_argument("--css", help="extra style rules for the audience page (timing experiments)")
    ap.add_argument("--floor", action="store_true",
                    help="also measure each setting with the background and the text shadow hidden")
    ap.add_argument("--warmup", type=int, default=0,
                    help="unmeasured steps before the measured ones (default 0: a just-started application)")
    ap.add_argument("--steps", type=int, default=STEPS, help=f"measured steps (default {STEPS})")
    ap.add_argument("--spacing", type=float, default=STEP_SPACING_S,
                    help=f"seconds between measured steps (default {STEP_SPACING_S}; 10.5: after a quiet spell)")
    ap.add_argument("--json", help="write the figures to this file")
    a = ap.parse_args()
    exe, probe, status = bench_programs(a, "stage render bench")
    if exe is None:
        return status
    results = []
    failed = False
    for compositing in a.compositing.split(","):
        for motion in a.motion.split(","):
            for stage in ["stage"] + (["floor"] if a.floor else []):
                label = f"compositing {compositing}, motion {motion}, {stage}"
                log(f"== {label}")
                css = " ".join(c for c in (a.css, FLOOR_CSS if stage == "floor" else None) if c)
                load = os.getloadavg()[0]
                try:
                    r = run_setting(exe, probe, motion == "reduced", compositing, a.preset, css or None, a.blur,
                                    a.warmup, a.steps, a.spacing)
                except (Failure, OSError) as e:
                    print(f"stage render bench: {label}: {e}")
                    failed = True
                    continue
                r.update({"compositing": compositing, "motion": motion, "stage": stage, "spacing_s": a.spacing,
                          "load": round(max(load, os.getloadavg()[0]), 1)})
                results.append(r)
    print()
    print("stage drawing (audience window, software rendering under Xvfb)")
    print(f"{'compositing':<12} {'motion':<8} {'stage':<6} {'window':<10} {'idle CPU %':>10} {'app %':>6} "
          f"{'X %':>5} {'p50 ms':>7} {'p95 ms':>7} {'max ms':>7} {'DOM p50':>8} {'frame p50':>10} "
          f"{'web ms':>7} {'app ms':>7} {'load':>5}")
    for r in results:
        cpu = r["idle_cpu_percent"]
        lat = r["latency_ms"]
        frames = "/".join(f"{v:g}" for v in r["frame_ms_p50"])
        step = r["cpu_ms_per_step"]
        print(f"{r['compositing']:<12} {r['motion']:<8} {r['stage']:<6} {r['window']:<10} "
              f"{cpu.get('audience web process', float('nan')):>10} {cpu.get('application process', float('nan')):>6} "
              f"{cpu.get('X server', float('nan')):>5} {lat['p50']:>7} {lat['p95']:>7} {lat['max']:>7} "
              f"{r['dom_ms_p50']:>8} {frames:>10} {step.get('web', float('nan')):>7} "
              f"{step.get('app', float('nan')):>7} {r['load']:>5}")
    if a.warmup:
        print(f"after {a.warmup} unmeasured steps")
    print(f"{a.steps} measured steps, {a.spacing:g} s apart")
    print("frame p50: the page's first rendering update after the new DOM / the one after it (ms after the")
    print("command); web ms, app ms: CPU time per step of the audience web process and the application")
    print("process (the operator window's drawing included); load: the 1-minute load average")
    print("targets: idle CPU <= 15 % of one core; p50 <= 35 ms, p95 <= 50 ms")
    write_figures(a.json, results)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
