#!/usr/bin/env python3
"""The end-to-end rig starts another display when the first one dies as it starts.

An X server started elsewhere at the same moment can take the number or the socket of the rig's
display: the rig's X server has reported its number, yet openbox then says "Failed to open the
display" and ends. This test puts an `Xvfb` of its own first in the rig's PATH: the first time, it
starts the real Xvfb, reads its number, stops it at once and hands the number on (it stays alive
itself, as a server whose display went to another would); every later time it is the real Xvfb.
The rig must notice openbox ending, stop that display and come up on a second one with openbox
on it, well within the window manager's time-out. No application is started.
Exit code 0: passed; 1: a check failed; 77: a required tool is missing.
"""
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import Failure, Rig, check, log, missing_tools, script_args  # noqa: E402

# The rig waits 20 s for a window manager; a lost display must be noticed well before that.
NOTICE_LIMIT_S = 15

DYING_XVFB = """#!/usr/bin/env python3
import os, signal, subprocess, sys, time
marker, real = {marker!r}, {real!r}
if os.path.exists(marker):
    os.execv(real, [real] + sys.argv[1:])
open(marker, "w").close()
args = sys.argv[1:]
at = args.index("-displayfd")
out = int(args[at + 1])
r, w = os.pipe()
args[at + 1] = str(w)
server = subprocess.Popen([real] + args, pass_fds=(w,))
os.close(w)
number = b""
while not number.endswith(b"\\n"):
    chunk = os.read(r, 64)
    if not chunk:
        break
    number += chunk
server.send_signal(signal.SIGKILL)
server.wait()
os.write(out, number)
os.close(out)
while True:
    time.sleep(60)
"""


def run_checks(rig):
    real = shutil.which("Xvfb")
    bin_dir = os.path.join(rig.tmp, "bin")
    os.makedirs(bin_dir)
    marker = os.path.join(rig.tmp, "first-display-started")
    fake = os.path.join(bin_dir, "Xvfb")
    with open(fake, "w") as f:
        f.write(DYING_XVFB.format(marker=marker, real=real))
    os.chmod(fake, 0o755)
    rig.env["PATH"] = bin_dir + os.pathsep + rig.env.get("PATH", "")

    began = time.monotonic()
    rig.start_display()
    took = time.monotonic() - began
    check(os.path.exists(marker), "the first display was started and died")
    with open(os.path.join(rig.tmp, "openbox.log"), errors="replace") as f:
        openbox_log = f.read()
    log("openbox said: " + " | ".join(openbox_log.strip().splitlines()[:3]))
    check("Failed to open the display" in openbox_log,
          "openbox could not open the first display")
    root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=rig.env,
                          capture_output=True, text=True, timeout=10).stdout
    check("window id" in root, f"the rig came up on another display ({rig.display}) with openbox on it")
    check(took < NOTICE_LIMIT_S, f"the lost display was noticed at once ({took:.1f} s)")
    alive = [name for name, p in rig.procs if p.poll() is None]
    check(sorted(alive) == ["openbox", "xvfb"],
          f"only the second display's X server and openbox are left running ({alive})")


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xprop")))
    if a is None:
        return rc
    rig = Rig(a.exe)
    ok = False
    try:
        run_checks(rig)
        ok = True
    except Failure as e:
        print(f"[e2e] FAIL: {e}")
        print(f"[e2e] logs are in {rig.tmp}")
    finally:
        rig.stop()
        if ok and not a.keep:
            shutil.rmtree(rig.tmp, ignore_errors=True)
    if ok:
        log("the rig starts another display when one dies at start")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
