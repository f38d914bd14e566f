#!/usr/bin/env python3
"""End-to-end test of the desktop application.

Starts a private Xvfb display (it picks a free display number itself), the openbox window
manager and WebKitWebDriver on a free port, then drives the real `velto` executable (started by
the driver with --automation, through a wrapper that records its exit code) over plain
HTTP+JSON WebDriver calls. Every child process is started in its own process group and stopped
by its id at the end. Exit code 0: all checks passed; 1: a check failed; 77: a required tool is
missing (the test is skipped).
"""
import argparse
import base64
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

DRIVER = "/usr/bin/WebKitWebDriver"


class Failure(Exception):
    pass


class DisplayLost(Failure):
    """The X server of a display, or the window manager on it, ended while the display started."""


DISPLAY_ATTEMPTS = 3


def log(msg):
    print(f"[e2e] {msg}", flush=True)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, fn, timeout, interval=0.2):
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            value = fn()
            if value:
                return value
        except Exception as e:  # noqa: BLE001 - reported below when time runs out
            last = e
        time.sleep(interval)
    raise Failure(f"timed out after {timeout}s waiting for {what}" + (f" (last error: {last})" if last else ""))


# The application fetches its desktop configuration after start-up; in the tests that request
# goes to a loopback port where nothing listens, so no test reaches the network.
OFFLINE_ENV = {"VELTO_DESKTOP_CONFIG_URL": "https://127.0.0.1:1/api/desktop/config"}


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("the screenshot is not a PNG image")
    return struct.unpack(">II", data[16:24])


class Rig:
    def __init__(self, exe):
        self.exe = os.path.abspath(exe)
        self.tmp = tempfile.mkdtemp(prefix="velto-e2e-")
        self.procs = []
        self.display = None
        self.port = None
        self.session = None
        self.env = dict(os.environ)
        for k in ("WAYLAND_DISPLAY",):
            self.env.pop(k, None)
        self.env.update({
            "HOME": os.path.join(self.tmp, "home"),
            "XDG_DATA_HOME": os.path.join(self.tmp, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
            "XDG_CACHE_HOME": os.path.join(self.tmp, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.tmp, "runtime"),
            "NO_AT_BRIDGE": "1",
        })
        self.env.update(OFFLINE_ENV)
        for k in ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(self.env[k], exist_ok=True)
        os.chmod(self.env["XDG_RUNTIME_DIR"], 0o700)
        self.log_file = os.path.join(self.env["XDG_DATA_HOME"], "app.velto.desktop", "logs", "velto.log")
        self.rc_file = os.path.join(self.tmp, "velto.rc")

    def spawn(self, name, args, **kw):
        # Append: a display started again after one that died keeps the first one's log beside it.
        out = open(os.path.join(self.tmp, f"{name}.log"), "ab")
        p = subprocess.Popen(args, env=self.env, stdout=out, stderr=subprocess.STDOUT,
                             start_new_session=True, **kw)
        self.procs.append((name, p))
        return p

    def start_display(self):
        """Starts an X server (`start_x_server`) and openbox on it. A display can die as it starts
        (an X server starting elsewhere at the same moment can take its number or its socket, and
        openbox then says "Failed to open the display"): the X server and openbox of that try are
        stopped and another display is started, up to DISPLAY_ATTEMPTS times."""
        for attempt in range(1, DISPLAY_ATTEMPTS + 1):
            first = len(self.procs)
            try:
                self.start_x_server()
                self.spawn("openbox", ["openbox", "--sm-disable"])
                wait_for_window_manager(self.env, watch=self.procs[first:])
                return
            except DisplayLost as e:
                log(f"the display {self.display} died at start (try {attempt} of {DISPLAY_ATTEMPTS}): {e}")
                for _, p in reversed(self.procs[first:]):
                    stop_group(p)
                del self.procs[first:]
                self.display = None
                self.env.pop("DISPLAY", None)
        raise Failure(f"no display stayed up in {DISPLAY_ATTEMPTS} tries; see the logs in {self.tmp}")

    def start_x_server(self):
        """Starts the X server of the display and sets self.display and DISPLAY; a rig that needs
        another screen or server overrides this."""
        r, w = os.pipe()
        p = self.spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24",
                                "-nolisten", "tcp"], pass_fds=(w,))
        os.close(w)
        self.display = read_display_number(r, p, "Xvfb", f"{self.tmp}/xvfb.log")
        self.env["DISPLAY"] = self.display
        log(f"Xvfb on display {self.display}")

    def start_driver(self):
        self.port = free_port()
        self.spawn("webdriver", [DRIVER, f"--port={self.port}"])
        wait_for("WebKitWebDriver to answer /status",
                 lambda: self.http("GET", "/status", timeout=2)[0] == 200, 20)
        log(f"WebKitWebDriver on port {self.port}")

    def http(self, method, path, body=None, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as resp:
                return resp.status, json.loads(resp.read() or b"null")
        except urllib.error.HTTPError as e:
            payload = e.read()
            try:
                return e.code, json.loads(payload)
            except ValueError:
                return e.code, payload.decode(errors="replace")

    def start_session(self):
        wrapper = os.path.join(self.tmp, "velto-wrapper.sh")
        # VELTO_E2E_GDB=1 runs the app under gdb and keeps its backtrace in gdb.txt.
        if os.environ.get("VELTO_E2E_GDB"):
            launch = f'gdb -q -batch -ex run -ex bt --args "{self.exe}" "$@" > "{self.tmp}/gdb.txt" 2>&1'
        else:
            launch = f'"{self.exe}" "$@"'
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\n"
                    f"{launch}\n"
                    "rc=$?\n"
                    f"echo $rc > \"{self.rc_file}.tmp\" && mv \"{self.rc_file}.tmp\" \"{self.rc_file}\"\n"
                    "exit $rc\n")
        os.chmod(wrapper, 0o755)
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": wrapper, "args": ["--automation"]}}}}
        status, body = self.http("POST", "/session", caps, timeout=90)
        if status != 200:
            raise Failure(f"session not created (HTTP {status}): {body}; app log: {self.read_log()[-2000:]}")
        self.session = body["value"]["sessionId"]
        log(f"session {self.session}")

    def cmd(self, method, path, body=None, timeout=60):
        status, resp = self.http(method, f"/session/{self.session}{path}", body, timeout)
        if status != 200:
            raise Failure(f"{method} {path} failed (HTTP {status}): {resp}")
        return resp["value"]

    def execute(self, script, args=None):
        return self.cmd("POST", "/execute/sync", {"script": script, "args": args or []})

    def execute_async(self, script, args=None):
        return self.cmd("POST", "/execute/async", {"script": script, "args": args or []})

    # Without accelerated compositing (software GL) WebKit starts a frame only when something
    # needs painting: a page that is not changing never calls requestAnimationFrame back, and the
    # driver's screenshot waits for a frame too. While the rig waits, a faint pixel in the top-left
    # corner changes on every frame to keep frames coming; it is gone before the call returns.
    _KEEP_PAINTING = (
        "if (!window.__veltoRigPaint) {"
        "  const dot = document.createElement('div');"
        "  dot.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;"
        "pointer-events:none;z-index:2147483647';"
        "  document.documentElement.appendChild(dot);"
        "  let odd = false;"
        "  const state = { dot, on: true };"
        "  const step = () => { if (!state.on) return; odd = !odd;"
        "    dot.style.background = odd ? 'rgba(128,128,128,0.02)' : 'rgba(128,128,128,0.03)';"
        "    requestAnimationFrame(step); };"
        "  window.__veltoRigPaint = state; step();"
        "}")
    _STOP_PAINTING = ("const s = window.__veltoRigPaint;"
                      "if (s) { s.on = false; s.dot.remove(); delete window.__veltoRigPaint; }"
                      "return true;")

    def wait_painted(self):
        """Waits until the page has painted what its DOM holds now: the frame after the next one
        has begun, so the next one (with every change made so far) has reached the screen."""
        self.execute_async("const done = arguments[arguments.length - 1];" + self._KEEP_PAINTING +
                           "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        self.execute(self._STOP_PAINTING)

    def screenshot(self, name):
        """Saves a screenshot of the current window as `name` in the rig's artifacts folder, taken
        once what the DOM holds has been painted. Returns its width and height."""
        self.execute_async("const done = arguments[arguments.length - 1];" + self._KEEP_PAINTING +
                           "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        try:
            data = base64.b64decode(self.cmd("GET", "/screenshot"))
        finally:
            self.execute(self._STOP_PAINTING)
        width, height = png_size(data)
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, name)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)
        log(f"screenshot {path} ({width}x{height})")
        return width, height

    def invoke(self, command, args=None):
        return self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.__VELTO__.invoke(arguments[0], arguments[1])"
            "  .then(v => done({ok: true, value: v}), e => done({ok: false, error: e}));",
            [command, args or {}])

    def read_driver_log(self):
        """The driver's output, which holds the application's standard output and error."""
        try:
            with open(os.path.join(self.tmp, "webdriver.log"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def read_log(self):
        try:
            with open(self.log_file, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        if self.session:
            try:
                self.http("DELETE", f"/session/{self.session}", timeout=10)
            except Exception:  # noqa: BLE001 - the app may already be gone
                pass
        for _, p in reversed(self.procs):
            stop_group(p)


# WebDriver key codes.
CTRL, NULL, DELETE, ENTER = "\ue009", "\ue000", "\ue017", "\ue007"


class ElementQueries:
    """Elements of the current page by any WebDriver locator (a Rig's mix-in)."""
    element_timeout = 15

    def find(self, using, value):
        """The reference of the first element `using` ("css selector", "xpath") finds, or None."""
        status, body = self.http("POST", f"/session/{self.session}/element",
                                 {"using": using, "value": value})
        if status != 200:
            return None
        return next(iter(body["value"].values()))

    def element(self, css, what=None, timeout=None):
        return wait_for(what or f"the element {css}", lambda: self.find("css selector", css),
                        self.element_timeout if timeout is None else timeout)

    def type_into(self, element, text, clear=False):
        if clear:
            self.cmd("POST", f"/element/{element}/value", {"text": CTRL + "a" + NULL + DELETE})
        if text:
            self.cmd("POST", f"/element/{element}/value", {"text": text})


class DesktopWindows:
    """The application's windows as the X server sees them (a Rig's mix-in)."""

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=20).stdout.split()

    def file_dialog(self):
        """The visible dialog window of the application, or None."""
        for window in self.xdotool("search", "--onlyvisible", "--class", "velto"):
            kind = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], env=self.env,
                                  capture_output=True, text=True, timeout=10).stdout
            if "_NET_WM_WINDOW_TYPE_DIALOG" in kind:
                return window
        return None


def wait_for_window_manager(env, timeout=20, watch=()):
    """Waits until a window manager has announced itself on the root window (EWMH). `watch` holds
    (name, process) pairs of the display (its X server, the window manager): when one of them
    ends first, the display is lost (DisplayLost) at once rather than after the time-out."""
    def announced():
        for name, p in watch:
            if p.poll() is not None:
                raise DisplayLost(f"{name} exited with code {p.returncode}")
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                             capture_output=True, text=True, timeout=10).stdout
        return "window id" in out
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            if announced():
                return
        except DisplayLost:
            raise
        except Exception as e:  # noqa: BLE001 - reported below when time runs out
            last = e
        time.sleep(0.2)
    raise Failure(f"timed out after {timeout}s waiting for the window manager"
                  + (f" (last error: {last})" if last else ""))


def skip_tour(rig, timeout=10):
    """The first-run walkthrough tour opens over a console that has never run; the tests of
    other views skip it with its "Skip" button, as an operator who knows the console would."""
    skip = ("const b = [...document.querySelectorAll('[data-tour-card] button')]"
            "  .find(e => e.textContent.trim() === 'Skip'); if (b) b.click(); return !!b;")
    wait_for("the walkthrough tour", lambda: rig.execute(skip), timeout)
    wait_for("the tour to close", lambda: rig.execute("return !document.querySelector('[data-tour-card]');"), 5)


def children(pid):
    """Every process below `pid`."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parents.setdefault(int(f.read().rsplit(")", 1)[1].split()[1]), []).append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    found, todo = [], [pid]
    while todo:
        for child in parents.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def software_gl_only():
    """True when /dev/dri has no render node: GL, if any, is Mesa's software rasteriser."""
    try:
        return not any(n.startswith("renderD") and len(n) > 7 for n in os.listdir("/dev/dri"))
    except OSError:
        return True


def stop_group(proc):
    """Ends a process started in its own group: SIGTERM, then SIGKILL after 5 s."""
    if proc is None or proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait(timeout=5)


def check(cond, message):
    if not cond:
        raise Failure(message)
    log(f"ok: {message}")


MARKER_LINE = "console_ui_after_audience"


def log_marker(rig, read):
    """Has the application log one more line (a command that only logs) and waits until `read()`
    shows it: everything the application wrote before that line is in `read()` by then."""
    before = read().count(MARKER_LINE)
    answer = rig.invoke("system_console_ui_after_audience")
    if answer != {"ok": True, "value": None}:
        raise Failure(f"the log marker command failed: {answer}")
    wait_for("the log marker line", lambda: read().count(MARKER_LINE) > before, 20)


def run_checks(rig):
    url = wait_for("the console page to load", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/") and rig.cmd("GET", "/url"), 30)
    check(url.startswith("velto://localhost/"), f"the console page is served from the executable ({url})")
    check(rig.execute("return window.__VELTO__ && window.__VELTO__.inside === true && window.__VELTO__.label;") == "operator",
          "the page bridge is present and names the operator window")

    csp = rig.execute_async(
        "const done = arguments[arguments.length - 1];"
        "fetch('/index.html').then(r => done(r.headers.get('Content-Security-Policy')), e => done('fetch failed: ' + e));")
    check(isinstance(csp, str) and "script-src 'self'" in csp and "'sha256-" in csp and "frame-src 'none'" in csp,
          f"HTML responses carry the content security policy header ({csp!r:.120})")

    blocked = rig.execute(
        "window.__inlineRan = false;"
        "const s = document.createElement('script'); s.textContent = 'window.__inlineRan = true;';"
        "document.head.appendChild(s); return window.__inlineRan;")
    check(blocked is False, "an inline script injected into the page is blocked by the policy")

    # The console page's style directive carries the nonce of its own inline style, so the web
    # view ignores 'unsafe-inline' for styles: a style attribute in markup and a style element
    # without the nonce are refused; the page's own style and styles set through script apply.
    nonce = re.search(r"style-src 'self' 'unsafe-inline' 'nonce-(\d+)'", csp or "")
    check(nonce is not None, f"the console page's style directive carries a nonce ({csp!r:.200})")
    styles = rig.execute(
        "const box = document.createElement('div');"
        "box.innerHTML = '<span style=\"color: rgb(1, 2, 3)\">a</span>';"
        "const sheet = document.createElement('style');"
        "sheet.textContent = '#velto-csp-probe { color: rgb(4, 5, 6); }';"
        "const probe = document.createElement('span'); probe.id = 'velto-csp-probe';"
        "const scripted = document.createElement('span'); scripted.style.color = 'rgb(7, 8, 9)';"
        "document.head.appendChild(sheet); box.append(probe, scripted); document.body.appendChild(box);"
        "const seen = [box.firstChild, probe, scripted].map(e => getComputedStyle(e).color);"
        "seen.push(getComputedStyle(document.body).backgroundColor);"
        "box.remove(); sheet.remove(); return seen;")
    check(styles[0] != "rgb(1, 2, 3)" and styles[1] != "rgb(4, 5, 6)",
          f"a style attribute in markup and a style element without the nonce are refused ({styles})")
    check(styles[2] == "rgb(7, 8, 9)", "a style set through script applies")
    check(styles[3] == "rgb(0, 0, 0)", f"the page's own inline style applies ({styles[3]})")

    # Without a GPU the application process sets up no GL: GL would only load Mesa's software
    # driver and LLVM there (tens of MB), for a compositing that is off.
    if software_gl_only():
        driver = next(p for name, p in rig.procs if name == "webdriver")
        app = next((pid for pid in children(driver.pid) if comm(pid) == os.path.basename(rig.exe)[:15]), None)
        check(app is not None, "the application process is found")
        with open(f"/proc/{app}/maps") as f:
            gl = sorted({line.split()[-1] for line in f if "libLLVM" in line or "_dri.so" in line})
        check(not gl, f"with software GL only, the application process loads no GL driver ({gl})")

    visible = wait_for("the operator window to be shown",
                       lambda: rig.invoke("plugin:window|is_visible", {"label": "operator"}).get("value") is True, 10)
    check(visible, "the hidden operator window is shown (by the page or the watchdog)")

    # boot_status is granted to the console and answered inline by the dispatcher; start-up runs
    # beside the page (a cold first run seeds the library for a second or more), so the commands
    # that need the application state wait for it to report ready.
    status = wait_for("start-up to report ready",
                      lambda: (lambda r: r if r.get("ok") and (r.get("value") or {}).get("kind") == "ready" else None)(
                          rig.invoke("boot_status")), 60)
    check(status["value"].get("kind") == "ready", f"boot_status reaches the dispatcher and reports ready ({status})")

    # system_ui_ready runs off the main thread: its answer comes back after the message handler
    # has returned, so the page must still receive it (not "the desktop shell sent no answer").
    # It needs the application state, so start-up must have finished (the console page shows the
    # window long before a first run has seeded the library).
    wait_for("start-up to finish",
             lambda: (rig.invoke("boot_status").get("value") or {}).get("kind") == "ready", 30)
    ready = rig.invoke("system_ui_ready")
    check(ready == {"ok": True, "value": None}, f"an asynchronous command's answer reaches the page ({ready})")
    # The application's standard output and error both reach the driver's log, in order: once a
    # line logged after the late answer is there, a WebKit assertion about it would be too.
    log_marker(rig, lambda: rig.read_driver_log())
    check("webkit_script_message_reply_return_value" not in rig.read_driver_log(),
          "the late answer is returned on a live reply (no WebKit assertion)")

    refused = rig.invoke("system_audience_ready")
    check(refused == {"ok": False, "error": "Command system_audience_ready not allowed by ACL"},
          f"a command the operator capability does not grant is refused ({refused})")
    log_marker(rig, rig.read_log)
    check("system_audience_ready" not in rig.read_log(), "the refused command never reached the dispatcher")

    fullscreen = rig.invoke("plugin:window|set_fullscreen", {"label": "operator", "value": True})
    check(fullscreen == {"ok": False, "error": "Command plugin:window|set_fullscreen not allowed by ACL"},
          "a shell command outside the grants is refused")

    size = rig.invoke("plugin:window|inner_size", {"label": "operator"})
    check(size.get("ok") and size["value"]["width"] >= 1366 and size["value"]["height"] >= 768,
          f"the operator window keeps its minimum size ({size})")

    # Close the window the way the page does; the process must end with exit code 0.
    rig.execute("setTimeout(() => window.__VELTO__.window.close(), 200); return true;")
    wait_for("the application to exit", lambda: os.path.exists(rig.rc_file), 20)
    with open(rig.rc_file) as f:
        rc = f.read().strip()
    check(rc == "0", f"closing the operator window ends the process with exit code 0 (got {rc})")
    app_log = rig.read_log()
    check("operator close requested" in app_log, "the close request was logged")
    check(os.path.exists(os.path.join(rig.env["XDG_CONFIG_HOME"], "app.velto.desktop", ".window-state.json")),
          "the operator window's geometry was saved")


def run_sibling_tests(exe, keep):
    """Runs every test_*.py beside this file against the same executable, each with its own
    display; 0 when each passed or was skipped (exit code 77), else 1."""
    here = os.path.dirname(os.path.abspath(__file__))
    worst = 0
    for name in sorted(os.listdir(here)):
        if not (name.startswith("test_") and name.endswith(".py")):
            continue
        rc = subprocess.call([sys.executable, os.path.join(here, name), "--exe", exe] + (["--keep"] if keep else []))
        log(f"{name}: exit code {rc}")
        if rc not in (0, 77):
            worst = 1
    return worst



def read_display_number(fd, proc, server, log_path, timeout=20):
    """Reads the display number an X server writes to -displayfd, closes fd, returns ":N"."""
    import select
    buf = b""
    deadline = time.monotonic() + timeout
    while not buf.endswith(b"\n") and time.monotonic() < deadline:
        if proc.poll() is not None:
            raise DisplayLost(f"{server} exited early (code {proc.returncode}); see {log_path}")
        ready, _, _ = select.select([fd], [], [], 0.5)
        if ready:
            chunk = os.read(fd, 64)
            if not chunk:
                break
            buf += chunk
    os.close(fd)
    if not buf.strip():
        raise Failure(f"{server} did not report its display number")
    return ":" + buf.decode().strip()


def missing_tools(tools):
    """The tools of `tools` and the WebDriver binary that are not installed."""
    missing = [t for t in tools if shutil.which(t) is None]
    if not os.access(DRIVER, os.X_OK):
        missing.append(DRIVER)
    return missing


def script_args(missing, tag="e2e"):
    """The --exe and --keep arguments of an end-to-end script, once its tools are known to be there:
    (args, None) to go on, or (None, exit code): 77 (skipped) when a tool of `missing(args)` is not
    installed, 1 when the executable is missing."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder")
    a = ap.parse_args()
    absent = missing()
    if absent:
        print(f"[{tag}] SKIP: missing tools: {', '.join(absent)} (run scripts/install-deps.sh)")
        return None, 77
    if not os.access(a.exe, os.X_OK):
        print(f"[{tag}] FAIL: the executable {a.exe} is missing")
        return None, 1
    return a, None


def drive(rig, run_checks, keep, skip=(), failures=(), on_failure=None):
    """Starts the rig's display, driver and session, runs the checks and stops everything.
    Returns 0 (passed), 1 (a check failed) or 77 (one of `skip` was raised). The temporary folder
    is removed unless a check failed or `keep` is set."""
    ok = False
    skipped = False
    try:
        rig.start_display()
        rig.start_driver()
        rig.start_session()
        run_checks(rig)
        ok = True
    except skip as e:
        print(f"[e2e] SKIP: {e}")
        skipped = True
    except (Failure, *failures) as e:
        detail = e if isinstance(e, Failure) else f"WebDriver call failed: {e!r}"
        print(f"[e2e] FAIL: {detail}")
        print(f"[e2e] logs are in {rig.tmp}")
        tail = rig.read_log()[-3000:]
        if tail:
            print("[e2e] application log (tail):\n" + tail)
        if on_failure:
            on_failure(rig)
    finally:
        rig.stop()
        if (ok or skipped) and not keep:
            shutil.rmtree(rig.tmp, ignore_errors=True)
    if skipped:
        return 77
    return 0 if ok else 1

def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xprop")))
    if a is None:
        return rc
    ok = drive(Rig(a.exe), run_checks, a.keep) == 0
    if ok:
        log("all end-to-end checks passed")
    if run_sibling_tests(a.exe, a.keep) != 0:
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
