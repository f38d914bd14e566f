#!/usr/bin/env python3
"""End-to-end test of the console's start: splash, ready, and the start-up error screen.

Uses console_rig.py (Xvfb, openbox, WebKitWebDriver and the real `velto` executable):
1. A first launch on a fresh library: the splash draws, the console's store reaches ready and
   holds the seeded program "Sunday Service", the splash lifts and the console is shown.
2. A second launch on the same (now seeded) library: the time from launching the executable to
   the console holding the program is printed ("launch → console ready"; under automation, so
   slower than an operator's launch: bench/console_boot measures that one).
3. A launch on a library whose database file is not a database: the error screen shows the back
   end's start-up error with "Retry" and "Quit"; Retry boots again (and fails again), Quit ends
   the application.
Screenshots go to <build folder>/e2e-artifacts/. Exit code 0: passed; 1: a check failed; 77: a
required tool is missing.
"""
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_rig import (ConsoleRig, build_folder, keep_failure_screenshot,  # noqa: E402
                         remove_stale, seconds)
from run_e2e import Failure, check, drive, log, missing_tools, script_args, wait_for  # noqa: E402

SCREENSHOTS = ("console-boot-0-splash.png", "console-boot-1-ready.png",
               "console-boot-2-error.png", "console-boot-failure.png")
SEEDED_PROGRAM = "Sunday Service"


def console_ready_at(rig):
    value = rig.execute("return document.documentElement.dataset.consoleReadyAt || null;")
    return float(value) if value else None


def splash_gone(rig):
    return rig.execute("return !document.querySelector('.vt-splash');")


def first_launch(rig):
    # drive() has started the first session, on the library "seeded".
    wait_for("the console page", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    live = wait_for("the splash to go live",
                    lambda: rig.execute("return !!document.querySelector('.vt-splash.vt-splash-live');")
                    or splash_gone(rig), 15)
    check(live, "the splash draws while the back end starts")
    if not splash_gone(rig):
        rig.screenshot("console-boot-0-splash.png")
    ready = wait_for("the console store to hold the program", lambda: console_ready_at(rig), 30)
    log(f"first launch (fresh library, seeding): launch → console ready {seconds(ready - rig.launch_ms())}")
    title = rig.execute("const e = document.querySelector('[data-program-id]');"
                        "return e ? e.textContent : null;")
    check(title == SEEDED_PROGRAM, f"the store holds the seeded program ({title!r})")
    program_id = rig.execute("return document.querySelector('[data-program-id]').dataset.programId;")
    current = rig.value("program_get_current")
    check(program_id == current["programId"], "it is the back end's current program")

    wait_for("the splash to lift", lambda: splash_gone(rig), 15)
    check(rig.execute("return document.querySelector('[aria-live=polite]').textContent;") == "Velto is ready",
          "the console announces \"Velto is ready\" once the splash has gone")
    shown = rig.execute(
        "const m = document.querySelector('.vt-console-mount > div');"
        "return m && !m.inert && m.classList.contains('vt-console-enter');")
    check(shown, "the console is shown and takes input")
    time.sleep(0.6)  # the console's entrance animation
    rig.screenshot("console-boot-1-ready.png")
    check(rig.end_session() == "0", "closing the console ends the application with exit code 0")


def second_launch(rig):
    rig.start_session("seeded")
    ready = wait_for("the console store to hold the program", lambda: console_ready_at(rig), 30)
    elapsed = ready - rig.launch_ms()
    # An automation session slows the web process's start; the figure without it, the one an
    # operator sees, comes from bench/console_boot/console_boot_bench.py.
    log(f"launch → console ready: {seconds(elapsed)} (seeded library, under WebDriver automation)")
    check(elapsed > 0, "the ready time comes after the launch")
    wait_for("the splash to lift", lambda: splash_gone(rig), 15)
    log(f"launch → splash gone: about {seconds(time.time() * 1000 - rig.launch_ms())} (polled)")
    check(rig.end_session() == "0", "the second session ends cleanly")


def broken_library(rig):
    root = rig.data_folders("broken")
    folder = os.path.join(root, "data", "app.velto.desktop")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "velto.db"), "wb") as f:
        f.write(b"this is not a database file " * 64)
    rig.start_session("broken")
    alert = wait_for("the start-up error screen",
                     lambda: rig.execute("const a = document.querySelector('[role=alert]');"
                                         "return a ? a.innerText : null;"), 30)
    check("Velto could not start" in alert, "the error screen is titled \"Velto could not start\"")
    status = rig.value("boot_status")
    check(status.get("kind") == "error" and status["message"] in alert,
          f"it shows the back end's own start-up error ({status.get('message')!r})")
    check(rig.execute("return document.activeElement && document.activeElement.textContent;") == "Retry",
          "\"Retry\" has the focus")
    rig.screenshot("console-boot-2-error.png")

    rig.execute("window.__beforeRetry = true; return true;")
    rig.click("[role=alert] button:first-of-type")
    wait_for("the page to reload", lambda: rig.execute("return !window.__beforeRetry;"), 15)
    wait_for("the error screen again",
             lambda: rig.execute("return !!document.querySelector('[role=alert]');"), 30)
    check(True, "Retry boots again and shows the same failure")

    try:
        rig.click("[role=alert] button:last-of-type")
    except Failure:
        pass  # the application may end before the driver answers the click
    wait_for("the application to exit", lambda: os.path.exists(rig.rc_file), 20)
    with open(rig.rc_file) as f:
        rc = f.read().strip()
    check(rc == "0", f"\"Quit\" ends the application (exit code {rc})")
    rig.http("DELETE", f"/session/{rig.session}", timeout=10)
    rig.session = None


def run_checks(rig):
    first_launch(rig)
    second_launch(rig)
    broken_library(rig)


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox")))
    if a is None:
        return rc
    artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    remove_stale(artifacts, SCREENSHOTS)
    rc = drive(ConsoleRig(a.exe, artifacts), run_checks, a.keep, failures=(OSError,),
               on_failure=keep_failure_screenshot("console-boot-failure.png"))
    if rc == 0:
        log(f"all console boot checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
