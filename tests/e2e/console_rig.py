"""The rig of the operator-console end-to-end tests (used by test_console_*.py).

Builds on run_e2e.py's Rig (Xvfb, openbox, WebKitWebDriver): one display and one driver serve
several application sessions in a row, each with its own data folders when asked, so a test can
launch the app on a fresh library, relaunch it on the seeded one, or start it on a broken one.
The launch time of each session is written by the wrapper script just before the executable
starts; the console page stamps the moment its store holds the program (consoleReadyAt on the
html element). Screenshots go to <build folder>/e2e-artifacts/.
"""
import json
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import Failure, Rig, log, wait_for  # noqa: E402

ANSWER_TIMEOUT_S = 20


def build_folder(exe):
    """The CMake build folder holding the executable (the first parent with CMakeCache.txt)."""
    d = os.path.dirname(os.path.abspath(exe))
    probe = d
    while True:
        if os.path.exists(os.path.join(probe, "CMakeCache.txt")):
            return probe
        parent = os.path.dirname(probe)
        if parent == probe:
            return d
        probe = parent


class ConsoleRig(Rig):
    def __init__(self, exe, artifacts):
        super().__init__(exe)
        self.artifacts = artifacts
        self.data_root = None
        self.launch_file = os.path.join(self.tmp, "launch.ns")

    def data_folders(self, name):
        """XDG data and config folders of a library called `name` (made on first use)."""
        root = os.path.join(self.tmp, "libraries", name)
        for sub in ("data", "config"):
            os.makedirs(os.path.join(root, sub), exist_ok=True)
        return root

    def start_session(self, library="seeded"):
        """Starts the app through WebKitWebDriver with the data folders of `library`."""
        self.data_root = self.data_folders(library)
        for stale in (self.rc_file, self.launch_file):
            if os.path.exists(stale):
                os.remove(stale)
        self.log_file = os.path.join(self.data_root, "data", "app.velto.desktop", "logs", "velto.log")
        wrapper = os.path.join(self.tmp, "velto-wrapper.sh")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\n"
                    f"export XDG_DATA_HOME=\"{self.data_root}/data\"\n"
                    f"export XDG_CONFIG_HOME=\"{self.data_root}/config\"\n"
                    f"date +%s%N > \"{self.launch_file}\"\n"
                    + (f"gdb -q -batch -ex \"handle SIGUSR1 SIGUSR2 SIGPIPE nostop noprint pass\" -ex run -ex \"thread apply all bt 12\" --args \"{self.exe}\" \"$@\" > \"{self.tmp}/gdb.txt\" 2>&1\n"
                       if os.environ.get("VELTO_E2E_GDB") else f"\"{self.exe}\" \"$@\"\n") +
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
        log(f"session {self.session} on library {library!r}")

    def end_session(self):
        """Closes the console window the way the page does and waits for the process to end."""
        self.execute("setTimeout(() => window.__VELTO__.window.close(), 100); return true;")
        wait_for("the application to exit", lambda: os.path.exists(self.rc_file), 20)
        with open(self.rc_file) as f:
            rc = f.read().strip()
        self.http("DELETE", f"/session/{self.session}", timeout=10)
        self.session = None
        return rc

    def launch_ms(self):
        """The wall-clock time (ms since the epoch) the wrapper started the executable."""
        with open(self.launch_file) as f:
            return int(f.read().strip()) / 1e6

    def call(self, command, args=None):
        return self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "const timer = setTimeout(() => done({ok: false, error: 'no answer within ' + arguments[2] + ' s'}),"
            "                         arguments[2] * 1000);"
            "window.__VELTO__.invoke(arguments[0], arguments[1])"
            "  .then(v => { clearTimeout(timer); done({ok: true, value: v}); },"
            "        e => { clearTimeout(timer); done({ok: false, error: e}); });",
            [command, args or {}, ANSWER_TIMEOUT_S])

    def value(self, command, args=None):
        reply = self.call(command, args)
        if not isinstance(reply, dict) or not reply.get("ok"):
            raise Failure(f"{command} {json.dumps(args or {})} failed: {reply}")
        return reply["value"]

    def page_text(self):
        return self.execute("return document.body ? document.body.innerText : '';") or ""

    def find(self, css):
        """The WebDriver element reference of the first match of `css`, or None."""
        status, body = self.http("POST", f"/session/{self.session}/element",
                                 {"using": "css selector", "value": css})
        if status != 200:
            return None
        return next(iter(body["value"].values()))

    def click(self, css):
        element = wait_for(f"the element {css}", lambda: self.find(css), 15)
        self.cmd("POST", f"/element/{element}/click", {})



def remove_stale(artifacts, names):
    """No picture from an earlier run may pass for this run's."""
    for name in names:
        try:
            os.remove(os.path.join(artifacts, name))
        except FileNotFoundError:
            pass


def keep_failure_screenshot(name):
    def save(rig):
        try:
            if rig.session:
                rig.screenshot(name)
        except Exception:  # noqa: BLE001 - the session may be gone or hung
            pass
    return save


def seconds(ms):
    return f"{ms / 1000:.3f} s"
