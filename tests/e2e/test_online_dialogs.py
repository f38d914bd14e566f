#!/usr/bin/env python3
"""End-to-end test of the online dialogs, driven as an operator would.

The real `velto` executable under Xvfb (the rigs of run_e2e.py and console_rig.py), its online
services stood in on loopback:
1. the video download dialog: "Download & Add" of a YouTube address; the downloader is Debian's
   yt-dlp behind a wrapper that sends it to a slow plain HTTP server of this test on 127.0.0.1
   instead of the video service, so its progress is seen in the dialog; the video joins the media
   library and the program;
2. the song editor's online lyrics search: a new song, "Find lyrics →", a search answered by the
   lyrics stand-in (under the real service's name, pointed at 127.0.0.1), a match inserted and
   the song created;
3. the cloud dialog: an account created at the cloud stand-in (velto_online_stand_in), a backup
   of the whole library saved; then the app is started again on a fresh data folder, signs in,
   and restores that backup: the song of step 2 is back.
Everything runs in mount and network namespaces of the test's own (unshare): only loopback
exists there, and /etc/hosts and the system's certificate bundle are replaced for the test's
processes alone (the stand-in's name and certificate authority added).
Screenshots go to <build folder>/e2e-artifacts/ (online-*.png).
Exit code 0: passed; 1: a check failed; 77: a required tool is missing.
"""
import http.server
import json
import os
import shutil
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_rig import ConsoleRig, build_folder  # noqa: E402
from run_e2e import (ENTER, ElementQueries, Failure, check, drive, log, missing_tools,  # noqa: E402
                     script_args, skip_tour, wait_for)

IN_NS = "VELTO_E2E_ONLINE_NS"
LYRICS_HOST = "lrclib.net"
SCREENSHOTS = ("online-1-download-progress.png", "online-2-downloaded.png", "online-3-lyrics-results.png",
               "online-4-lyrics-inserted.png", "online-5-cloud-saved.png", "online-6-cloud-restored.png",
               "online-failure.png")
VIDEO_ADDRESS = "https://www.youtube.com/watch?v=dQw4w9WgXcQ"
SONG = "It Is Well With My Soul"
EMAIL = "operator@church.example"
PASSWORD = "correct-horse-7"


# --- the namespaces ------------------------------------------------------------------------------

def enter_namespaces():
    """Runs this script again in new mount and network namespaces with loopback up; returns its
    exit code, or None when already inside."""
    if os.environ.get(IN_NS):
        return None
    probe = subprocess.run(["unshare", "-m", "-n", "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        print(f"[e2e] SKIP: mount and network namespaces are unavailable ({probe.stderr.strip()})")
        return 77
    env = dict(os.environ, **{IN_NS: "1"})
    return subprocess.call(["unshare", "-m", "-n", "sh", "-c", 'ip link set lo up && exec "$@"', "sh",
                            sys.executable, os.path.abspath(__file__)] + sys.argv[1:], env=env)


def bind_over(tmp, target, content):
    """Replaces `target` with `content` for this namespace only."""
    path = os.path.join(tmp, os.path.basename(target))
    with open(path, "w") as f:
        f.write(content)
    subprocess.run(["mount", "--bind", path, target], check=True)


# --- the stand-ins -------------------------------------------------------------------------------

class SlowVideo(http.server.BaseHTTPRequestHandler):
    """Serves one MP4 in small pieces, so a download takes a few seconds."""
    body = b""

    def do_GET(self):  # noqa: N802 - the server's name for it
        if self.path != "/clip.mp4":
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "video/mp4")
        self.send_header("Content-Length", str(len(self.body)))
        self.end_headers()
        for at in range(0, len(self.body), 64 * 1024):
            self.wfile.write(self.body[at:at + 64 * 1024])
            self.wfile.flush()
            time.sleep(0.3)

    def log_message(self, *args):
        pass


def start_video_server(folder):
    os.makedirs(folder, exist_ok=True)
    video = os.path.join(folder, "clip.mp4")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi",
                    "-i", "testsrc2=size=640x360:rate=25:duration=6", "-c:v", "libx264",
                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-b:v", "4M",
                    "-movflags", "+faststart", video], check=True, timeout=120)
    with open(video, "rb") as f:
        SlowVideo.body = f.read()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), SlowVideo)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    log(f"video server on 127.0.0.1:{server.server_address[1]} ({len(SlowVideo.body)} B)")
    return server, f"http://127.0.0.1:{server.server_address[1]}/clip.mp4"


def write_downloader(folder, local_url):
    """A yt-dlp on PATH that hands the real one the local address instead of the video service's."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "yt-dlp")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n"
                "[ \"$1\" = --version ] && exec /usr/bin/yt-dlp --version\n"
                "for a in \"$@\"; do\n"
                "  shift\n"
                "  case \"$a\" in https://www.youtube.com/*) set -- \"$@\" \"" + local_url + "\" ;;\n"
                "  *) set -- \"$@\" \"$a\" ;; esac\n"
                "done\n"
                "exec /usr/bin/yt-dlp --ignore-config --proxy '' --no-cache-dir \"$@\"\n")
    os.chmod(path, 0o755)


# --- the rig -------------------------------------------------------------------------------------

class OnlineRig(ElementQueries, ConsoleRig):
    element_timeout = 20

    def button(self, text, within="", timeout=20):
        path = f"{within}//button[normalize-space()='{text}']"
        return wait_for(f"the button {text!r}", lambda: self.find("xpath", path), timeout)

    def find_tab(self, label):
        path = f"//button[@role='tab' and starts-with(normalize-space(),'{label}')]"
        return wait_for(f"the tab {label!r}", lambda: self.find("xpath", path), 30)

    def press(self, element):
        self.cmd("POST", f"/element/{element}/click", {})

    def wait_console(self):
        """Until the splash has gone and the console takes clicks."""
        wait_for("the console behind the splash",
                 lambda: self.execute("return !document.querySelector('.vt-splash') && "
                                      "!!document.querySelector('header');"), 90)
        # A data folder the console has never run on opens with the walkthrough tour.
        try:
            skip_tour(self, timeout=5)
        except Failure:
            pass  # no tour: this console has run before

    def text_shown(self, text, timeout=30):
        wait_for(f"the text {text!r}", lambda: text in self.page_text(), timeout)


def download_video(rig):
    rig.press(rig.find_tab("Library"))
    rig.press(rig.find_tab("Media & Slides"))
    rig.press(rig.element('button[aria-label="Download YouTube video"]'))
    dialog = '[role=dialog][aria-label="Download YouTube video"]'
    rig.element(dialog, "the video download dialog")
    rig.type_into(rig.element(f'{dialog} input[type=url]'), VIDEO_ADDRESS)
    before = len(rig.value("media_list"))
    entries = len(rig.value("program_get_current")["entries"])
    rig.press(rig.button("Download & Add"))
    bar = wait_for("a reported download percentage",
                   lambda: rig.execute(
                       "const b = document.querySelector('[aria-label=\"Download progress\"]');"
                       "const m = document.querySelector('[data-testid=youtube-progress] span');"
                       "return b && b.getAttribute('aria-valuenow') && m && m.textContent.includes('Downloading')"
                       "  && m.textContent.endsWith('%)')"
                       "  ? [b.getAttribute('aria-valuenow'), m.textContent, b.firstChild.style.width] : null;"), 60, 0.05)
    log(f"progress shown: {bar}")
    rig.screenshot("online-1-download-progress.png")
    check(bar[1].startswith("Downloading") and bar[1].endswith("%)"), f"the progress line reads {bar[1]!r}")
    check(4 <= float(bar[2].rstrip("%")) <= 100, f"the bar is drawn at {bar[2]}")
    wait_for("the dialog to close", lambda: rig.find("css selector", dialog) is None, 120)
    media = rig.value("media_list")
    check(len(media) == before + 1 and any(m["kind"] == "video" for m in media),
          "the downloaded video is in the media library")
    program = rig.value("program_get_current")
    check(len(program["entries"]) == entries + 1, "Download & Add appends a media slide to the program")
    rig.text_shown("Images & Videos")
    rig.screenshot("online-2-downloaded.png")


def find_lyrics(rig):
    rig.press(rig.find_tab("Songs ("))
    rig.press(rig.button("New Song"))
    rig.element("#song-title", "the song editor")
    rig.press(rig.button("Find lyrics →", timeout=30))
    dialog = '[role=dialog][aria-label="Find lyrics online"]'
    rig.element(dialog, "the lyrics search")
    rig.type_into(rig.element('input[aria-label="Song title"]'), "It Is Well" + ENTER)
    first = rig.element(f'{dialog} [role=option] button', "the first match", 30)
    rig.text_shown("Bethel Music")
    rig.screenshot("online-3-lyrics-results.png")
    rig.press(first)
    rig.text_shown("It is well, it is well with my soul")
    rig.press(rig.button("Insert"))
    wait_for("the search to close", lambda: rig.find("css selector", dialog) is None, 15)
    lyrics = rig.execute("return document.querySelector('#song-lyrics').value;")
    title = rig.execute("return document.querySelector('#song-title').value;")
    check(lyrics.startswith("When peace like a river attendeth my way") and title == "It Is Well With My Soul",
          f"the match fills the new song (title {title!r})")
    rig.screenshot("online-4-lyrics-inserted.png")
    rig.press(rig.button("Create"))
    wait_for("the song in the library", lambda: any(
        s["title"] == SONG for s in rig.value("library_search_songs", {"request": {"query": SONG}})), 20)
    check(True, "the song is created from the online match")


def open_cloud(rig):
    rig.press(rig.element('button[aria-label="Sign in / Workspace"]', "the signed-out cloud button", 30))
    return rig.element('[role=dialog][aria-label="Cloud Sync"]', "the cloud dialog")


def sign_in(rig, create):
    open_cloud(rig)
    if create:
        rig.press(rig.button("Create Account"))
    rig.type_into(rig.element('input[aria-label="Email address"]'), EMAIL)
    rig.type_into(rig.element('input[aria-label="Password"]'), PASSWORD + ENTER)
    rig.text_shown("Synced to Velto Cloud")
    check(PASSWORD not in rig.execute("return JSON.stringify({...localStorage}) + document.body.innerHTML;"),
          "the password is kept nowhere in the page")


def save_backup(rig):
    sign_in(rig, create=True)
    rig.type_into(rig.element('input[aria-label="Backup name"]'), "Service backup", clear=True)
    rig.execute("const s = document.querySelector('select[aria-label=\"Backup kind\"]');"
                "Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, 'workspace');"
                "s.dispatchEvent(new Event('change', {bubbles: true})); return true;")
    rig.press(rig.button("Save & Sync"))
    wait_for("the saved notice", lambda: 'Synced "Service backup"' in rig.page_text(), 120)
    rig.text_shown("Cloud Backups (1)")
    rig.screenshot("online-5-cloud-saved.png")
    check(True, "a backup of the library is saved to the cloud")
    log_text = rig.read_log()
    check(PASSWORD not in log_text, "the password is not in the application log")


def restore_backup(rig):
    check(not any(s["title"] == SONG for s in rig.value("library_search_songs", {"request": {"query": SONG}})),
          "the fresh data folder does not hold the song yet")
    sign_in(rig, create=False)
    rig.text_shown("Service backup")
    rig.press(rig.button("Restore"))
    rig.press(rig.button("Restore backup"))
    wait_for("the restored notice", lambda: "Restored \"" in rig.page_text(), 120)
    rig.screenshot("online-6-cloud-restored.png")
    songs = rig.value("library_search_songs", {"request": {"query": SONG}})
    check(any(s["title"] == SONG and s.get("artist") == "Horatio Spafford" for s in songs),
          "the song comes back from the cloud backup into the fresh data folder")


def run_checks(rig):
    rig.wait_console()
    download_video(rig)
    find_lyrics(rig)
    save_backup(rig)
    rig.end_session()
    rig.start_session(library="fresh")
    rig.wait_console()
    rig.element('button[aria-label="Sign in / Workspace"]', "the console on the fresh library", 60)
    restore_backup(rig)


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xprop", "ffmpeg", "yt-dlp", "unshare")))
    if a is None:
        return rc
    rc = enter_namespaces()
    if rc is not None:
        return rc
    folder = build_folder(a.exe)
    stand_in_exe = os.path.join(folder, "app", "velto_online_stand_in")
    if not os.access(stand_in_exe, os.X_OK):
        print(f"[e2e] FAIL: {stand_in_exe} is missing (build the target velto_online_stand_in)")
        return 1
    artifacts = os.path.join(folder, "e2e-artifacts")
    for name in SCREENSHOTS:
        try:
            os.remove(os.path.join(artifacts, name))
        except FileNotFoundError:
            pass
    rig = OnlineRig(a.exe, artifacts)

    stand_in = subprocess.Popen([stand_in_exe, LYRICS_HOST], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
    video_server = None
    try:
        hello = json.loads(stand_in.stdout.readline())
        with open("/etc/hosts") as f:
            hosts = f.read()
        bind_over(rig.tmp, "/etc/hosts", hosts + f"\n127.0.0.1 {LYRICS_HOST}\n")
        with open("/etc/ssl/certs/ca-certificates.crt") as f:
            bundle = f.read()
        bind_over(rig.tmp, "/etc/ssl/certs/ca-certificates.crt", bundle + "\n" + hello["caPem"])
        video_server, local_url = start_video_server(os.path.join(rig.tmp, "video"))
        tools = os.path.join(rig.tmp, "tools")
        write_downloader(tools, local_url)
        rig.env["PATH"] = tools + os.pathsep + rig.env.get("PATH", "/usr/bin:/bin")
        rig.env["VELTO_SUPABASE_URL"] = hello["origin"]
        rig.env["VELTO_SUPABASE_ANON_KEY"] = hello["anonKey"]
        rig.env["VELTO_DESKTOP_CONFIG_URL"] = hello["origin"] + "/api/desktop/config"

        def on_failure(r):
            try:
                if r.session:
                    r.screenshot("online-failure.png")
            except Exception:  # noqa: BLE001 - the session may be gone
                pass

        rc = drive(rig, run_checks, a.keep, failures=(OSError,), on_failure=on_failure)
    finally:
        if video_server:
            video_server.shutdown()
        stand_in.stdin.close()
        stand_in.wait(timeout=10)
    if rc == 0:
        log(f"all online dialog checks passed; screenshots in {artifacts}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
