#!/usr/bin/env python3
"""End-to-end test: where the media player's plugin is found, and what the operator is told
when it is not.

Uses console_rig.py (Xvfb, openbox, WebKitWebDriver) with the real `velto` executable, placed the
two ways an operator may have it:
  1. The executable copied alone into a folder, without the "gst" folder that the build puts
     beside it: the console tells the operator, in the OUTPUT column, that audio and video cannot
     play and why (the plugin's name and every folder looked in); dismissed, it stays away. A
     track imported through the file dialog (an MP3 made with ffmpeg) indeed does not play.
  2. An installation (`cmake --install` of the build folder into a temporary prefix: the program
     in bin/, its plugin in lib/velto/gst/): no notice, and the same track plays.
Screenshots in <build folder>/e2e-artifacts/ (media-plugin-*.png).
Exit code 0: passed; 1: a check failed; 77: a required tool is missing.
"""
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_rig import ConsoleRig, build_folder, keep_failure_screenshot, remove_stale  # noqa: E402
from run_e2e import DesktopWindows, Failure, check, drive, log, missing_tools, script_args, skip_tour, wait_for  # noqa: E402
from test_media import MediaRig  # noqa: E402

ARTIFACTS = ("media-plugin-1-missing.png", "media-plugin-2-installed.png", "media-plugin-failure.png")
# Plays the track through the media scheme in the console page, muted; its state a moment later.
PLAY = ("const done = arguments[arguments.length - 1];"
        "const a = new Audio(arguments[0]); a.muted = true; window.__probe = a;"
        "a.play().catch(() => undefined);"
        "setTimeout(() => done({t: a.currentTime, ready: a.readyState,"
        " error: a.error ? a.error.code : null}), 4000);")


class PluginRig(DesktopWindows, ConsoleRig):
    operator_handle = None
    import_through_dialog = MediaRig.import_through_dialog

    def switch_to(self, handle):
        self.cmd("POST", "/window", {"handle": handle})

    def launch(self, exe):
        """A session of the program at `exe`, on the same library each time."""
        self.exe = exe
        self.start_session("seeded")
        wait_for("the console page", lambda: self.cmd("GET", "/url").startswith("velto://localhost/"), 30)
        self.operator_handle = self.cmd("GET", "/window")
        wait_for("start-up to finish", lambda: (self.value("boot_status") or {}).get("kind") == "ready", 60)
        wait_for("the console", lambda: self.execute("return !!document.querySelector('[data-program-id]');"), 30)
        try:
            skip_tour(self, timeout=5)
        except Failure:
            pass  # the tour was dismissed in an earlier session


def make_track(folder):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "Prelude.mp3")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi",
                    "-i", "sine=frequency=440:sample_rate=44100:duration=20",
                    "-c:a", "libmp3lame", "-b:a", "128k", path], check=True, timeout=120)
    return path


def plays(rig, item):
    rig.switch_to(rig.operator_handle)
    return rig.execute_async(PLAY, ["velto-media://localhost/" + item["id"]])


def run_checks(rig, exe, build):
    track = make_track(os.path.join(rig.tmp, "fixtures"))

    # 1. The program copied without its "gst" folder.
    copied = os.path.join(rig.tmp, "copied")
    os.makedirs(copied)
    shutil.copy2(exe, os.path.join(copied, "velto"))
    rig.launch(os.path.join(copied, "velto"))
    notice = wait_for("the media notice", lambda: rig.execute(
        "const n = document.querySelector('[data-media-problem]');"
        "return n ? {text: n.innerText, role: n.getAttribute('role')} : null;"), 20)
    text = " ".join(notice["text"].split())
    check(notice["role"] == "alert" and text.startswith("Audio and video cannot play")
          and "libgstveltomedia.so" in text and os.path.join(copied, "gst") in text,
          f"the console says that audio and video cannot play, and why ({text!r})")
    check(rig.execute("const n = document.querySelector('[data-media-problem]');"
                      "return !!n.closest('[data-tour=output-column]');"), "the notice is in the OUTPUT column")
    rig.screenshot("media-plugin-1-missing.png")
    check("Audio and video cannot play" in rig.read_log(), "the log says it too")
    item = rig.import_through_dialog(track)
    played = plays(rig, item)
    check(played["t"] == 0 and played["ready"] == 0,
          f"without the plugin the track indeed does not play ({played})")
    rig.execute("document.querySelector('[data-media-problem] button[aria-label=Dismiss]').click(); return true;")
    time.sleep(0.5)
    check(rig.execute("return !document.querySelector('[data-media-problem]');"), "dismissed, the notice goes")
    rig.end_session()

    # 2. An installation: the program in bin/, its plugin where the installation puts it.
    prefix = os.path.join(rig.tmp, "installed")
    done = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True,
                          timeout=120)
    check(done.returncode == 0, f"cmake --install into a prefix ({done.stderr.strip()[-300:]})")
    plugins = [os.path.join(d, f) for d, _, files in os.walk(prefix) for f in files if f.endswith(".so")]
    log(f"installed: {os.path.join(prefix, 'bin', 'velto')}, {', '.join(plugins)}")
    check(not os.path.exists(os.path.join(prefix, "bin", "gst")), "the installation has no gst folder beside the program")
    rig.launch(os.path.join(prefix, "bin", "velto"))
    time.sleep(1.0)
    check(rig.execute("return !document.querySelector('[data-media-problem]')"
                      " && window.__VELTO__.mediaProblem === null;"), "the installed program raises no notice")
    played = wait_for("the track to play", lambda: (lambda p: p if p["t"] > 0.5 else None)(plays(rig, item)), 30)
    check(played["error"] is None, f"the installed program plays the track ({played})")
    rig.screenshot("media-plugin-2-installed.png")
    rig.end_session()


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xdotool", "xprop", "ffmpeg", "cmake")))
    if a is None:
        return rc
    build = build_folder(a.exe)
    artifacts = os.path.join(build, "e2e-artifacts")
    remove_stale(artifacts, ARTIFACTS)
    rig = PluginRig(a.exe, artifacts)
    # drive() starts the display, the driver and a first session; this test launches the program
    # from its own places instead, so that first session is left out.
    launch_later = rig.start_session
    rig.start_session = lambda library="seeded": setattr(rig, "start_session", launch_later)
    rc = drive(rig, lambda r: run_checks(r, os.path.abspath(a.exe), build), a.keep, failures=(OSError,),
               on_failure=keep_failure_screenshot("media-plugin-failure.png"))
    if rc == 0:
        log(f"all media player plugin checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
