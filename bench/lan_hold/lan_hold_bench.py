#!/usr/bin/env python3
"""LAN remote benchmark: the real application against a hostile device on the network.

The whole benchmark runs in a network namespace of its own (it starts itself again under
`unshare -n`): the application's LAN server finds the private address 10.77.0.1 there, and the
devices of the benchmark send from addresses of 10.77.0.0/16 that only this namespace knows; no
traffic leaves it. The application runs under a private Xvfb with openbox, driven through
WebKitWebDriver (the end-to-end rig); the console page starts the LAN server (`lan_start`, as
its Mobile Remote and Share dialogs do) and steps the live output.

Measured, in this order (each with the load average of the machine at that moment):
  - phone latency: a phone page (headless Chromium, bench/lan_hold/phone_page.mjs) on the
    remote link; the console steps the slide (`live_command`) and the time from the console's
    clock when it sends to the phone page's clock when its DOM holds the new text;
  - join under a hostile device: one device (10.77.1.66) keeps up to 1,100 idle connections open,
    opens a new one for each the server drops, and sends a request with a foreign Host on some of
    them every 20 s; meanwhile a phone with the PIN (10.77.1.10) joins again and again (WebSocket
    "/ws", until the first state): joins within 2 s, and the join times;
  - sessions that never read: 300 "/ws" sessions (30 from each of 10 addresses) send texts that
    the server answers with 48 KB echoes, and never read them; the application process's
    resident memory before, with them, and after they closed;
  - stalled readers: 1,024 connections (32 from each of 32 addresses) ask for "bytes=0-" of an
    8 MiB file and never read; the memory as above;
  - "New PIN" with 8 old screens: 8 screens (8 addresses) follow "/audience-ws" with the key of
    the audience link; the console restarts the server (`lan_start`); the screens knock again
    with their old key every 1.5 s (a refused handshake dropped, as a browser does) and never
    give up (a page of an older build); phones with the new key, each from a new address, join at
    moments up to a minute after the restart;
  - command flood: a phone with the PIN sends 1,000 commands a second for --flood-seconds; the
    console's answer time (a `system_ping` from the console page, every 250 ms) during the flood
    and after it, and the resident memory of the console's web process and of the application;
  - room under many addresses: 40 addresses (10.77.7.x) each hold 40 connections, reopening
    every one the server closes: idle ones that never show a key, then audience sessions with
    the audience link's key, then stalled range readers with that key; meanwhile a phone joins
    ("/ws" until the first state) 40 times, with the PIN and the remote key in turn: joins
    within 2 s, and the join times;
  - a crowd of commands: 1,000 "/ws" sessions with the PIN from 32 addresses (10.77.8.x) each
    send 5 commands a second for --flood-seconds; the console's key to state time (a
    `live_command` from the console page every 250 ms, until its answer) before and during it;
    then how often the live state moves in 4 s under one session flooding 1,000 blackouts a
    second, and under 20 sessions of one address doing so together;
  - two Host fields: the status of a request with the PIN whose first Host field is the
    server's and whose second is foreign;
  - PIN guessing: one address sends 7 wrong PINs and one request with the audience key, again
    and again, for 10 s (wrong PINs the server compared, and how many were refused 429); then 40
    addresses (10.77.6.x) guess as fast as the server lets them for --guess-seconds: guesses
    compared a minute, and the days that searching the whole space would take at that pace;
    meanwhile, from fresh addresses, what the right typed PIN, the remote link and the audience
    link get. Last, as it spends what the server allows typed PINs.
The items share one application, in this order; against a build whose gate still locked every
new address after 64 wrong PINs from anywhere, the old screens of "New PIN" keep the flooding
phone out as well: measure the flood alone there (--only flood).
Prints the figures as JSON and, with --json, writes them to a file. Exit code 0 when it
measured, 1 when something failed, 77 when a tool is missing.

    python3 bench/lan_hold/lan_hold_bench.py --build build [--only join,flood] [--readers 1024]
        [--guess-seconds 120]
"""
import argparse
import base64
import json
import os
import resource
import select
import shutil
import socket
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "bench", "stage_render"))
from run_e2e import Failure, Rig, log, missing_tools, stop_group, wait_for  # noqa: E402
from stage_render_bench import app_process, children, comm, load_average, percentile  # noqa: E402

IN_NETNS = "VELTO_LAN_BENCH_NETNS"
SERVER = "10.77.0.1"
PORT = 17890
PHONE = "10.77.1.10"
HOSTILE = "10.77.1.66"
SCREENS = [f"10.77.2.{i}" for i in range(1, 9)]
NEW_PHONES = "10.77.3.{}"
READERS = "10.77.4.{}"
FLOODER = "10.77.5.1"
GUESSERS = "10.77.6.{}"
HOLDERS = "10.77.7.{}"
CROWD = "10.77.8.{}"
ITEMS = ("latency", "join", "silent", "readers", "newpin", "flood", "room", "crowd", "hosts",
         "guess")
BIG_FILE = "pptx/bench/big.png"


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def mem_available_mib():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) // 1024
    return 0


def raise_file_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def connect_from(source, timeout=2.0):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(timeout)
    s.bind((source, 0))
    s.connect((SERVER, PORT))
    return s


def http_request(target, host=None, headers=()):
    lines = [f"GET {target} HTTP/1.1", f"Host: {host or f'{SERVER}:{PORT}'}", *headers, "", ""]
    return "\r\n".join(lines).encode()


def ws_join(source, path, key, timeout=2.0):
    """Opens a WebSocket from `source` and waits for the first state; seconds taken, or None."""
    begin = time.monotonic()
    try:
        s = connect_from(source, timeout)
        nonce = base64.b64encode(os.urandom(16)).decode()
        s.sendall(http_request(f"{path}?pin={key}", headers=(
            "Upgrade: websocket", "Connection: Upgrade", f"Sec-WebSocket-Key: {nonce}",
            "Sec-WebSocket-Version: 13")))
        data = b""
        while time.monotonic() - begin < timeout:
            s.settimeout(max(0.01, timeout - (time.monotonic() - begin)))
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
            head, _, rest = data.partition(b"\r\n\r\n")
            if not head.startswith(b"HTTP/1.1 101"):
                if b"\r\n\r\n" in data:
                    break
                continue
            if len(rest) >= 2:  # the first frame's header has arrived: the state is on its way
                s.close()
                return time.monotonic() - begin
        s.close()
    except OSError:
        pass
    return None


def http_status(source, target, timeout=2.0):
    try:
        s = connect_from(source, timeout)
        s.sendall(http_request(target))
        data = s.recv(4096)
        s.close()
        return int(data.split(b" ", 2)[1]) if data.startswith(b"HTTP/1.1 ") else None
    except (OSError, ValueError, IndexError):
        return None


class BenchRig(Rig):
    def start_driver(self):
        super().start_driver()
        self.driver_pid = [p for name, p in self.procs if name == "webdriver"][0].pid

    def value(self, command, args=None, timeout=60):
        reply = self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.__VELTO__.invoke(arguments[0], arguments[1])"
            "  .then(v => done({ok: true, value: v}), e => done({ok: false, error: String(e)}));",
            [command, args or {}])
        if not isinstance(reply, dict) or not reply.get("ok"):
            raise Failure(f"{command} failed: {reply}")
        return reply["value"]

    def web_processes(self):
        app = app_process(self)
        return [p for p in children(app) if comm(p).startswith("WebKitWebProc")] if app else []


def keys_of(status):
    """The keys the console's dialogs hand out: (remote link, audience link). A build without
    link keys put the session PIN in both links."""
    pin = status["sessionPin"]
    return status.get("remoteKey") or pin, status.get("audienceKey") or pin


def measure_latency(rig, status, steps=30):
    remote_key, _ = keys_of(status)
    node = shutil.which("node")
    if not node or not os.access("/usr/bin/chromium", os.X_OK):
        return {"skipped": "node or /usr/bin/chromium is not installed"}
    phone = subprocess.Popen([node, os.path.join(HERE, "phone_page.mjs"),
                              f"http://{SERVER}:{PORT}/?pin={remote_key}"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True, start_new_session=True)
    try:
        def next_line(limit):
            ready, _, _ = select.select([phone.stdout], [], [], limit)
            return json.loads(phone.stdout.readline()) if ready else None
        wait_for("the phone page", lambda: (next_line(5) or {}).get("ready"), 60)
        samples = []
        for i in range(steps):
            command = {"type": "next" if i % 2 == 0 else "prev"}
            sent = rig.execute(
                "const at = performance.timeOrigin + performance.now();"
                "window.__VELTO__.invoke('live_command', {request: {command: arguments[0]}})"
                "  .catch(() => {});"
                "return at;", [command])
            seen = next_line(3)
            if seen and "at" in seen:
                samples.append(seen["at"] - sent)
            time.sleep(0.3)
            while select.select([phone.stdout], [], [], 0)[0]:
                phone.stdout.readline()
        return {"steps": steps, "seen": len(samples),
                "p50_ms": round(percentile(samples, 50), 1) if samples else None,
                "p95_ms": round(percentile(samples, 95), 1) if samples else None,
                "load": load_average()}
    finally:
        phone.stdin.close()
        try:
            phone.wait(10)
        except subprocess.TimeoutExpired:
            stop_group(phone)


class Hostile(threading.Thread):
    """Holds up to `limit` idle connections from one address, opening a new one for each the
    server drops, and sends a request with a foreign Host on some of them every 20 s."""

    def __init__(self, source, limit=1100):
        super().__init__(daemon=True)
        self.source, self.limit = source, limit
        self.running = True
        self.opened = 0
        self.held = []

    def run(self):
        poller = select.poll()
        by_fd = {}
        last_foreign = 0.0
        while self.running:
            while len(by_fd) < self.limit and self.running:
                s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                s.setblocking(False)
                s.bind((self.source, 0))
                s.connect_ex((SERVER, PORT))
                by_fd[s.fileno()] = s
                poller.register(s.fileno(), select.POLLIN)
                self.opened += 1
            for fd, _ in poller.poll(5):
                s = by_fd.pop(fd, None)
                if s:
                    poller.unregister(fd)
                    s.close()
            if time.monotonic() - last_foreign > 20:
                last_foreign = time.monotonic()
                for s in list(by_fd.values())[:10]:
                    try:
                        s.send(http_request("/health", host="evil.example"))
                    except OSError:
                        pass
        for s in by_fd.values():
            s.close()


def established_at_server():
    """Connections the server holds now (its side of each, on the LAN port)."""
    out = subprocess.run(["ss", "-tnH", "state", "established", f"( sport = :{PORT} )"],
                         capture_output=True, text=True).stdout
    return len(out.splitlines())


def measure_join(rig, status, tries=40):
    key, _ = keys_of(status)
    hostile = Hostile(HOSTILE)
    hostile.start()
    # Connections beyond the listener's backlog are established as the kernel retries their
    # SYNs: let the device take all the server lets it hold (and have some of them dropped)
    # before the phone tries.
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and established_at_server() < 1000 and hostile.opened < 5000:
        time.sleep(0.5)
    time.sleep(2)
    held = established_at_server()
    times, joined = [], 0
    for _ in range(tries):
        t = ws_join(PHONE, "/ws", key, timeout=2.0)
        if t is not None:
            joined += 1
            times.append(t * 1000)
        time.sleep(0.5)
    load = load_average()
    hostile.running = False
    hostile.join(10)
    return {"tries": tries, "joined_within_2s": joined, "share": round(joined / tries, 3),
            "p50_ms": round(percentile(times, 50), 1) if times else None,
            "p95_ms": round(percentile(times, 95), 1) if times else None,
            "hostile_connects": hostile.opened, "server_connections_before": held, "load": load}


def measure_readers(rig, status, count, data_root):
    key, _ = keys_of(status)
    media = os.path.join(data_root, "app.velto.desktop", "media", os.path.dirname(BIG_FILE))
    os.makedirs(media, exist_ok=True)
    with open(os.path.join(media, os.path.basename(BIG_FILE)), "wb") as f:
        f.write(os.urandom(8 << 20))
    app = app_process(rig)
    if http_status(PHONE, f"/lan-media/{BIG_FILE}?pin={key}") != 200:
        raise Failure("the benchmark's media file is not served")
    time.sleep(2)
    before = rss_kib(app)
    readers, refused = [], 0
    floor_mib = 2500
    for i in range(count):
        if mem_available_mib() < floor_mib:
            log(f"stalled readers: stopped at {i}, the machine has less than {floor_mib} MiB left")
            break
        source = READERS.format(1 + i // 32)
        try:
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.settimeout(2)
            s.bind((source, 0))
            s.connect((SERVER, PORT))
            s.sendall(http_request(f"/lan-media/{BIG_FILE}?pin={key}", headers=("Range: bytes=0-",)))
            readers.append(s)
        except OSError:
            refused += 1
    time.sleep(5)
    held = rss_kib(app)
    alive = sum(1 for s in readers if still_open(s))
    load = load_average()
    for s in readers:
        s.close()
    time.sleep(3)
    after = rss_kib(app)
    return {"readers": len(readers), "refused": refused, "open_at_end": alive,
            "rss_before_mib": round(before / 1024, 1), "rss_with_mib": round(held / 1024, 1),
            "added_mib": round((held - before) / 1024, 1),
            "held_after_close_mib": round((after - before) / 1024, 1), "load": load}


def still_open(s):
    """True while the server has not closed the connection (what it sent is left unread)."""
    try:
        poller = select.poll()
        poller.register(s.fileno(), select.POLLIN)
        if not poller.poll(0):
            return True
        return bool(s.recv(1, socket.MSG_PEEK))
    except OSError:
        return False


def ws_frame_16(text):
    """A masked text frame of a client, 126 to 65535 bytes of payload."""
    payload = text.encode()
    mask = os.urandom(4)
    head = bytes([0x81, 0x80 | 126]) + len(payload).to_bytes(2, "big") + mask
    return head + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def measure_silent_sessions(rig, status, count=300, texts=32):
    """`count` "/ws" sessions (30 from each address) send texts the server answers with a large
    echo (8,000 control characters: 48 KB of JSON escapes) and never read; the application's
    resident memory before, with them, and after they closed."""
    key, _ = keys_of(status)
    app = app_process(rig)
    time.sleep(2)
    before = rss_kib(app)
    frame = ws_frame_16("\x01" * 8000)
    sessions = []
    for i in range(count):
        try:
            s = connect_from(READERS.format(101 + i // 30), 2)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            nonce = base64.b64encode(os.urandom(16)).decode()
            s.sendall(http_request(f"/ws?pin={key}", headers=(
                "Upgrade: websocket", "Connection: Upgrade", f"Sec-WebSocket-Key: {nonce}",
                "Sec-WebSocket-Version: 13")))
            s.setblocking(False)
            sessions.append([s, frame * texts])
        except OSError:
            pass
    # Send what the server takes, for 10 s; what it does not take stays unsent.
    until = time.monotonic() + 10
    while time.monotonic() < until and any(p for _, p in sessions):
        for entry in sessions:
            if entry[1]:
                try:
                    entry[1] = entry[1][entry[0].send(entry[1]):]
                except (BlockingIOError, InterruptedError):
                    pass
                except OSError:
                    entry[1] = b""
        time.sleep(0.05)
    time.sleep(3)
    held = rss_kib(app)
    load = load_average()
    for s, _ in sessions:
        s.close()
    time.sleep(5)
    after = rss_kib(app)
    return {"sessions": len(sessions), "rss_before_mib": round(before / 1024, 1),
            "added_mib": round((held - before) / 1024, 1),
            "held_after_close_mib": round((after - before) / 1024, 1), "load": load}


class Screen(threading.Thread):
    """An audience screen: follows "/audience-ws" with its key; when the socket ends it knocks
    again every 1.5 s, for ever."""

    def __init__(self, source, key):
        super().__init__(daemon=True)
        self.source, self.key = source, key
        self.running = True
        self.knocks = 0

    def run(self):
        while self.running:
            self.knocks += 1
            try:
                s = connect_from(self.source, 2)
                nonce = base64.b64encode(os.urandom(16)).decode()
                s.sendall(http_request(f"/audience-ws?pin={self.key}", headers=(
                    "Upgrade: websocket", "Connection: Upgrade", f"Sec-WebSocket-Key: {nonce}",
                    "Sec-WebSocket-Version: 13")))
                # A browser drops a socket whose handshake was refused, and tries again later.
                if s.recv(4096).startswith(b"HTTP/1.1 101"):
                    s.settimeout(None)
                    poller = select.poll()
                    poller.register(s.fileno(), select.POLLIN)
                    while self.running:
                        if poller.poll(500) and not s.recv(65536):
                            break
                s.close()
            except OSError:
                pass
            time.sleep(1.5)


def measure_new_pin(rig, status, moments=(1, 5, 10, 15, 20, 30, 45, 60)):
    _, audience_key = keys_of(status)
    screens = [Screen(a, audience_key) for a in SCREENS]
    for s in screens:
        s.start()
    time.sleep(3)
    renewed = rig.value("lan_start")
    key, _ = keys_of(renewed)
    restart = time.monotonic()
    results = []
    for n, at in enumerate(moments):
        time.sleep(max(0, restart + at - time.monotonic()))
        t = ws_join(NEW_PHONES.format(n + 1), "/ws", key, timeout=2.0)
        results.append({"after_s": at, "join_ms": round(t * 1000, 1) if t is not None else None})
    load = load_average()
    for s in screens:
        s.running = False
    for s in screens:
        s.join(5)
    joined = sum(1 for r in results if r["join_ms"] is not None)
    return {"joins": results, "joined": joined, "tries": len(results),
            "screen_knocks": sum(s.knocks for s in screens), "load": load}, renewed


def ws_frame(text):
    """A masked text frame of a client (payload under 126 bytes)."""
    payload = text.encode()
    mask = os.urandom(4)
    return bytes([0x81, 0x80 | len(payload)]) + mask + bytes(
        b ^ mask[i % 4] for i, b in enumerate(payload))


def flood_commands(key, seconds, rate):
    """Sends `rate` commands a second on one "/ws" session for `seconds`; what it read back is
    dropped. The number sent."""
    s = connect_from(FLOODER, 5)
    nonce = base64.b64encode(os.urandom(16)).decode()
    s.sendall(http_request(f"/ws?pin={key}", headers=(
        "Upgrade: websocket", "Connection: Upgrade", f"Sec-WebSocket-Key: {nonce}",
        "Sec-WebSocket-Version: 13")))
    if not s.recv(4096).startswith(b"HTTP/1.1 101"):
        raise Failure("the flooding phone was refused")
    s.setblocking(False)
    frames = [ws_frame('{"v":1,"type":"next"}'), ws_frame('{"v":1,"type":"prev"}')]
    sent = 0
    begin = time.monotonic()
    pending = b""
    while time.monotonic() - begin < seconds:
        target = int((time.monotonic() - begin) * rate)
        while sent < target:
            pending += frames[sent % 2]
            sent += 1
        try:
            if pending:
                pending = pending[s.send(pending):]
            while s.recv(65536):
                pass
        except (BlockingIOError, InterruptedError):
            pass
        except OSError:
            break
        time.sleep(0.002)
    s.close()
    return sent


# The console page pings the back end itself: each `system_ping` is due 250 ms after the answer
# to the one before, and its answer time counts from when it was due, so a page whose main
# thread is busy (its timer late) is measured as well as a slow back end.
PAGE_PINGS_START = (
    "window.__veltoPings = []; window.__veltoPinging = true;"
    "const round = (due) => {"
    "  if (!window.__veltoPinging) return;"
    "  setTimeout(() => window.__VELTO__.invoke('system_ping', {request: {message: 'b'}})"
    "    .finally(() => { const now = performance.now();"
    "      window.__veltoPings.push([performance.timeOrigin + due, now - due]);"
    "      round(now + 250); }),"
    "    Math.max(0, due - performance.now()));"
    "};"
    "round(performance.now()); return performance.now();")
# Reads without taking: a read whose answer the driver gave up on leaves the pings for the next.
PAGE_PINGS_TAKE = "return window.__veltoPings;"
PAGE_PINGS_STOP = "window.__veltoPinging = false; return true;"


def ping_figures(samples):
    values = [ms for _, ms in samples]
    if not values:
        return {"pings": 0}
    return {"pings": len(values), "p50_ms": round(percentile(values, 50), 1),
            "p95_ms": round(percentile(values, 95), 1), "max_ms": round(max(values), 1),
            "over_200ms": sum(1 for v in values if v > 200)}


def measure_flood(rig, status, seconds, rate=1000):
    key, _ = keys_of(status)
    app = app_process(rig)

    def web_rss():
        return sum(rss_kib(p) for p in rig.web_processes())

    web_before, app_before = web_rss(), rss_kib(app)
    rig.execute(PAGE_PINGS_START)
    quiet_from = time.time()
    time.sleep(10)
    quiet_load = load_average()
    result = {}

    def flood():
        try:
            result["sent"] = flood_commands(key, seconds, rate)
        except Exception as e:  # noqa: BLE001
            result["error"] = str(e)

    t = threading.Thread(target=flood, daemon=True)
    flood_from = time.time()
    t.start()
    peak_web, peak_app = web_before, app_before
    while t.is_alive():
        peak_web, peak_app = max(peak_web, web_rss()), max(peak_app, rss_kib(app))
        time.sleep(0.25)
    flood_load = load_average()
    flood_to = time.time()
    # 20 s more, then every ping the page made (a console that is still busy answers the driver
    # late: it is waited for up to three minutes).
    while time.time() - flood_to < 20:
        peak_web, peak_app = max(peak_web, web_rss()), max(peak_app, rss_kib(app))
        time.sleep(0.25)
    pings = None
    give_up = time.time() + 180
    while pings is None and time.time() < give_up:
        try:
            pings = rig.execute(PAGE_PINGS_TAKE)
        except Exception:  # noqa: BLE001 - the driver's call timed out: the page is still busy
            peak_web = max(peak_web, web_rss())
    answered_at = time.time()
    try:
        rig.execute(PAGE_PINGS_STOP)
    except Exception:  # noqa: BLE001
        pass
    pings = pings or []

    def within(a, b):
        return [p for p in pings if a * 1000 <= p[0] < b * 1000]

    last_slow = max((p[0] / 1000 + p[1] / 1000 for p in pings if p[1] > 200), default=None)
    return {
        "seconds": round(flood_to - flood_from, 1), "sent": result.get("sent"),
        "error": result.get("error"),
        "quiet": {**ping_figures(within(quiet_from, flood_from)), "load": quiet_load},
        "during": {**ping_figures(within(flood_from, flood_to)), "load": flood_load},
        "after_20s": ping_figures(within(flood_to, flood_to + 20)),
        "last_answer_over_200ms_after_flood_s":
            round(last_slow - flood_to, 1) if last_slow and last_slow > flood_to else None,
        "pings_taken_after_s": round(answered_at - flood_to, 1),
        "web_rss_before_mib": round(web_before / 1024, 1),
        "web_rss_peak_added_mib": round((peak_web - web_before) / 1024, 1),
        "app_rss_peak_added_mib": round((peak_app - app_before) / 1024, 1),
    }


def ws_upgrade(target):
    nonce = base64.b64encode(os.urandom(16)).decode()
    return http_request(target, headers=(
        "Upgrade: websocket", "Connection: Upgrade", f"Sec-WebSocket-Key: {nonce}",
        "Sec-WebSocket-Version: 13"))


class Holder(threading.Thread):
    """Holds `per_address` connections from each of `sources`, reopening every one the server
    closes. Modes: "idle" sends nothing; "audience" follows "/audience-ws" with the audience key
    and reads what comes; "reader" asks for "bytes=0-" of the big file with the audience key
    and never reads."""

    def __init__(self, sources, per_address, mode, key):
        super().__init__(daemon=True)
        self.sources, self.per_address, self.mode, self.key = sources, per_address, mode, key
        self.running = True
        self.opened = 0
        self.failed = 0

    def request(self):
        if self.mode == "audience":
            return ws_upgrade(f"/audience-ws?pin={self.key}")
        if self.mode == "reader":
            return http_request(f"/lan-media/{BIG_FILE}?pin={self.key}",
                                headers=("Range: bytes=0-",))
        return b""

    def run(self):
        poller = select.poll()
        by_fd = {}
        held = {source: 0 for source in self.sources}
        events = select.POLLRDHUP | select.POLLHUP | select.POLLERR
        if self.mode != "reader":
            events |= select.POLLIN
        request = None

        def drop(fd):
            s, source = by_fd.pop(fd)
            poller.unregister(fd)
            s.close()
            held[source] -= 1

        while self.running:
            for source in self.sources:
                while held[source] < self.per_address and self.running:
                    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                    if self.mode == "reader":
                        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                    s.settimeout(1)
                    try:
                        s.bind((source, 0))
                        s.connect((SERVER, PORT))
                        request = self.request()
                        if request:
                            s.sendall(request)
                    except OSError:
                        s.close()
                        self.failed += 1
                        break
                    s.setblocking(False)
                    by_fd[s.fileno()] = (s, source)
                    poller.register(s.fileno(), events)
                    held[source] += 1
                    self.opened += 1
            for fd, ev in poller.poll(20):
                if fd not in by_fd:
                    continue
                if ev & (select.POLLRDHUP | select.POLLHUP | select.POLLERR):
                    drop(fd)
                    continue
                try:
                    if not by_fd[fd][0].recv(65536):
                        drop(fd)
                except (BlockingIOError, InterruptedError):
                    pass
                except OSError:
                    drop(fd)
        for s, _ in by_fd.values():
            s.close()


def ensure_big_file(status, data_root):
    key, _ = keys_of(status)
    media = os.path.join(data_root, "app.velto.desktop", "media", os.path.dirname(BIG_FILE))
    path = os.path.join(media, os.path.basename(BIG_FILE))
    if not os.path.exists(path):
        os.makedirs(media, exist_ok=True)
        with open(path, "wb") as f:
            f.write(os.urandom(8 << 20))
    if http_status(PHONE, f"/lan-media/{BIG_FILE}?pin={key}") != 200:
        raise Failure("the benchmark's media file is not served")


def measure_room(rig, status, data_root, tries=40, addresses=40, per_address=40):
    """A phone joining, with the PIN and the remote key in turn, while many addresses hold
    connections in each of the three ways of Holder."""
    remote_key, audience_key = keys_of(status)
    pin = status["sessionPin"]
    ensure_big_file(status, data_root)
    sources = [HOLDERS.format(i) for i in range(1, addresses + 1)]
    out = {}
    for mode in ("idle", "audience", "reader"):
        holder = Holder(sources, per_address, mode, audience_key)
        holder.start()
        time.sleep(8)
        held = established_at_server()
        times, joined = [], {"pin": 0, "remote_key": 0}
        for i in range(tries):
            which = "pin" if i % 2 == 0 else "remote_key"
            t = ws_join(PHONE, "/ws", pin if which == "pin" else remote_key, timeout=2.0)
            if t is not None:
                joined[which] += 1
                times.append(t * 1000)
            time.sleep(0.5)
        load = load_average()
        holder.running = False
        holder.join(10)
        out[mode] = {"tries": tries, "joined_within_2s": sum(joined.values()),
                     "with_pin": joined["pin"], "with_remote_key": joined["remote_key"],
                     "share": round(sum(joined.values()) / tries, 3),
                     "p50_ms": round(percentile(times, 50), 1) if times else None,
                     "p95_ms": round(percentile(times, 95), 1) if times else None,
                     "holder_connects": holder.opened, "holder_failed_connects": holder.failed,
                     "server_connections": held, "load": load}
        log(f"room, {mode}: {out[mode]}")
        time.sleep(6)  # the server lets go of what the holder left
    return out


# The console page steps the live output itself: each `live_command` is due 250 ms after the
# answer to the one before, and its time counts from when it was due, until the answer (the
# new state) is back in the page.
PAGE_KEYS_START = (
    "window.__veltoKeys = []; window.__veltoKeying = true; let step = 0;"
    "const round = (due) => {"
    "  if (!window.__veltoKeying) return;"
    "  setTimeout(() => window.__VELTO__.invoke('live_command',"
    "      {request: {command: {type: (step++ % 2) ? 'prev' : 'next'}}})"
    "    .catch(() => {})"
    "    .finally(() => { const now = performance.now();"
    "      window.__veltoKeys.push([performance.timeOrigin + due, now - due]);"
    "      round(now + 250); }),"
    "    Math.max(0, due - performance.now()));"
    "};"
    "round(performance.now()); return performance.now();")
PAGE_KEYS_TAKE = "return window.__veltoKeys;"
PAGE_KEYS_STOP = "window.__veltoKeying = false; return true;"


def open_sessions(sources, key, count):
    """`count` "/ws" sessions, spread over `sources`, non-blocking once upgraded."""
    sessions = []
    for i in range(count):
        try:
            s = connect_from(sources[i % len(sources)], 5)
            s.sendall(ws_upgrade(f"/ws?pin={key}"))
            if not s.recv(4096).startswith(b"HTTP/1.1 101"):
                s.close()
                continue
            s.setblocking(False)
            sessions.append(s)
        except OSError:
            pass
    return sessions


def flood_sessions(sessions, texts, per_second, seconds):
    """Each session sends `per_second` of `texts` (in turn) for `seconds` and reads whatever
    comes; the number sent."""
    frames = [ws_frame(t) for t in texts]
    pending = [b""] * len(sessions)
    due = [0] * len(sessions)
    sent = 0
    begin = time.monotonic()
    while time.monotonic() - begin < seconds:
        elapsed = time.monotonic() - begin
        for i, s in enumerate(sessions):
            # The sessions take turns: each is a little ahead of the one before.
            target = int((elapsed + i / len(sessions) / per_second) * per_second) if per_second else 0
            while due[i] < target:
                pending[i] += frames[due[i] % len(frames)]
                due[i] += 1
                sent += 1
            try:
                if pending[i]:
                    pending[i] = pending[i][s.send(pending[i]):]
                while s.recv(65536):
                    pass
            except (BlockingIOError, InterruptedError):
                pass
            except OSError:
                pending[i] = b""
        time.sleep(0.005)
    return sent


def live_seq(rig):
    return rig.value("live_snapshot")["state"]["seq"]


def measure_crowd(rig, status, seconds, count=1000, addresses=32, per_second=5):
    pin = status["sessionPin"]
    sources = [CROWD.format(i) for i in range(1, addresses + 1)]
    sessions = open_sessions(sources, pin, count)
    rig.execute(PAGE_KEYS_START)
    quiet_from = time.time()
    time.sleep(8)
    quiet_load = load_average()
    flood_from = time.time()
    seq_before = live_seq(rig)
    sent = flood_sessions(sessions, ['{"v":1,"type":"next"}', '{"v":1,"type":"prev"}'],
                          per_second, seconds)
    flood_to = time.time()
    moved = live_seq(rig) - seq_before
    flood_load = load_average()
    for s in sessions:
        s.close()
    time.sleep(3)
    keys = None
    give_up = time.time() + 180
    while keys is None and time.time() < give_up:
        try:
            keys = rig.execute(PAGE_KEYS_TAKE)
        except Exception:  # noqa: BLE001 - the driver's call timed out: the page is still busy
            pass
    try:
        rig.execute(PAGE_KEYS_STOP)
    except Exception:  # noqa: BLE001
        pass
    keys = keys or []

    def within(a, b):
        return [k for k in keys if a * 1000 <= k[0] < b * 1000]

    # How often the live state moves in 4 s: one session, then 20 sessions of one address, each
    # flooding blackouts (every one that passes moves the state).
    moves = {}
    for name, source, n in (("one_session", CROWD.format(201), 1),
                            ("twenty_sessions_one_address", CROWD.format(202), 20)):
        time.sleep(3)
        group = open_sessions([source], pin, n)
        before = live_seq(rig)
        flood_sessions(group, ['{"v":1,"type":"blackout"}'], 1000 / n, 4)
        moves[name] = {"sessions": len(group), "moves_in_4s": live_seq(rig) - before,
                       "load": load_average()}
        for s in group:
            s.close()
    rig.value("live_command", {"request": {"command": {"type": "blackout", "on": False}}})
    return {"sessions": len(sessions), "addresses": addresses, "seconds": round(flood_to - flood_from, 1),
            "commands_sent": sent, "live_moves": moved,
            "quiet": {**ping_figures(within(quiet_from, flood_from)), "load": quiet_load},
            "during": {**ping_figures(within(flood_from, flood_to)), "load": flood_load},
            "moves": moves}


def measure_hosts(status):
    pin = status["sessionPin"]
    try:
        s = connect_from(PHONE, 2)
        s.sendall(http_request(f"/health?pin={pin}", headers=("Host: evil.example",)))
        data = s.recv(4096)
        s.close()
        code = int(data.split(b" ", 2)[1]) if data.startswith(b"HTTP/1.1 ") else None
    except (OSError, ValueError, IndexError):
        code = None
    return {"status_with_two_hosts": code, "load": load_average()}


def wrong_pins(pin):
    """Six-digit guesses, counting up, never the PIN."""
    n = 0
    while True:
        guess = f"{n % 1000000:06d}"
        n += 1
        if guess != pin:
            yield guess


def measure_guess(rig, status, seconds, addresses=40):
    remote_key, audience_key = keys_of(status)
    pin = status["sessionPin"]
    out = {}
    # One address, the audience key after every 7 wrong PINs.
    guesses = wrong_pins(pin)
    source = GUESSERS.format(200)
    answers = {}
    end = time.monotonic() + 10
    while time.monotonic() < end:
        for _ in range(7):
            code = http_status(source, f"/health?pin={next(guesses)}")
            answers[code] = answers.get(code, 0) + 1
        http_status(source, f"/health?pin={audience_key}")
    out["audience_key_between"] = {"seconds": 10, "compared_401": answers.get(401, 0),
                                   "refused_429": answers.get(429, 0), "load": load_average()}
    log(f"guessing, one address with the audience key: {out['audience_key_between']}")

    # Many addresses guessing as fast as they are let.
    lock = threading.Lock()
    compared = []  # monotonic times of answers 401
    refused = [0]
    running = [True]

    def guesser(source, start):
        mine = wrong_pins(pin)
        for _ in range(start * 1000):
            next(mine)
        while running[0]:
            code = http_status(source, f"/health?pin={next(mine)}")
            if code == 401:
                with lock:
                    compared.append(time.monotonic())
            elif code == 429:
                with lock:
                    refused[0] += 1
                time.sleep(0.05)
            else:
                time.sleep(0.05)

    threads = [threading.Thread(target=guesser, args=(GUESSERS.format(i), i), daemon=True)
               for i in range(1, addresses + 1)]
    begin = time.monotonic()
    for t in threads:
        t.start()
    time.sleep(min(20, seconds / 2))
    probes = {
        "right_typed_pin": http_status(GUESSERS.format(201), f"/health?pin={pin}"),
        "audience_link": http_status(GUESSERS.format(202), f"/health?pin={audience_key}"),
        "remote_link_join_ms": (lambda t: round(t * 1000, 1) if t is not None else None)(
            ws_join(GUESSERS.format(203), "/ws", remote_key)),
    }
    time.sleep(max(0, begin + seconds - time.monotonic()))
    running[0] = False
    for t in threads:
        t.join(5)
    per_minute = len(compared) / seconds * 60
    out["many_addresses"] = {
        "addresses": addresses, "seconds": seconds, "compared_401": len(compared),
        "refused_429": refused[0], "compared_per_minute": round(per_minute, 1),
        "days_to_search_all": round(1e6 / per_minute / 1440, 1) if per_minute else None,
        "while_guessing": probes, "load": load_average()}
    return out


def set_up_namespace():
    for command in (["ip", "link", "set", "lo", "up"],
                    ["ip", "addr", "add", f"{SERVER}/32", "dev", "lo"],
                    ["ip", "route", "add", "local", "10.77.1.0/24", "dev", "lo"],
                    ["ip", "route", "add", "local", "10.77.2.0/24", "dev", "lo"],
                    ["ip", "route", "add", "local", "10.77.3.0/24", "dev", "lo"],
                    ["ip", "route", "add", "local", "10.77.4.0/24", "dev", "lo"],
                    ["ip", "route", "add", "local", "10.77.5.0/24", "dev", "lo"],
                    ["ip", "route", "add", "local", "10.77.6.0/24", "dev", "lo"],
                    ["ip", "route", "add", "local", "10.77.7.0/24", "dev", "lo"],
                    ["ip", "route", "add", "local", "10.77.8.0/24", "dev", "lo"]):
        subprocess.run(command, check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build", help="the build folder (holds app/velto)")
    ap.add_argument("--exe", help="the velto executable (default: <build>/app/velto)")
    ap.add_argument("--only", default=",".join(ITEMS), help="items to measure: " + ",".join(ITEMS))
    ap.add_argument("--readers", type=int, default=1024, help="stalled readers (default 1024)")
    ap.add_argument("--flood-seconds", type=float, default=20)
    ap.add_argument("--tries", type=int, default=40, help="phone joins under the hostile device")
    ap.add_argument("--crowd-sessions", type=int, default=1000,
                    help="sessions of the crowd, spread over 32 addresses (default 1000)")
    ap.add_argument("--crowd-rate", type=float, default=5,
                    help="commands a second each session of the crowd sends (default 5)")
    ap.add_argument("--guess-seconds", type=float, default=120,
                    help="how long the many addresses guess the PIN (default 120)")
    ap.add_argument("--json", help="write the figures to this file")
    a = ap.parse_args()
    exe = os.path.abspath(a.exe or os.path.join(a.build, "app", "velto"))
    absent = missing_tools(["Xvfb", "openbox", "xprop", "unshare", "ip", "ss"])
    if absent:
        print(f"[lan_hold] SKIP: missing tools: {', '.join(absent)}")
        return 77
    if not os.access(exe, os.X_OK):
        print(f"[lan_hold] no executable at {exe}")
        return 1
    if not os.environ.get(IN_NETNS):
        if subprocess.run(["unshare", "-n", "true"], capture_output=True).returncode != 0:
            print("[lan_hold] SKIP: network namespaces are unavailable")
            return 77
        env = dict(os.environ, **{IN_NETNS: "1"})
        return subprocess.run(["unshare", "-n", sys.executable, os.path.abspath(__file__),
                               *sys.argv[1:]], env=env).returncode
    set_up_namespace()
    raise_file_limit()
    items = [i for i in a.only.split(",") if i]
    figures = {"executable": exe}
    rig = BenchRig(exe)
    try:
        rig.start_display()
        rig.start_driver()
        rig.start_session()
        wait_for("the console page", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
        wait_for("start-up", lambda: (rig.value("boot_status") or {}).get("kind") == "ready", 60)
        status = rig.value("lan_start")
        log(f"LAN server at {status['listenUrls']}")
        if f"http://{SERVER}:{PORT}" not in status["listenUrls"]:
            raise Failure(f"the server does not listen on {SERVER}: {status['listenUrls']}")
        rig.value("live_command", {"request": {"command": {"type": "next"}}})
        if "latency" in items:
            figures["phone_latency"] = measure_latency(rig, status)
            log(f"phone latency: {figures['phone_latency']}")
        if "join" in items:
            figures["join_under_hostile"] = measure_join(rig, status, a.tries)
            log(f"join under a hostile device: {figures['join_under_hostile']}")
        if "silent" in items:
            figures["silent_sessions"] = measure_silent_sessions(rig, status)
            log(f"sessions that never read: {figures['silent_sessions']}")
        if "readers" in items:
            figures["stalled_readers"] = measure_readers(rig, status, a.readers,
                                                         rig.env["XDG_DATA_HOME"])
            log(f"stalled readers: {figures['stalled_readers']}")
        if "newpin" in items:
            figures["new_pin"], status = measure_new_pin(rig, status)
            log(f"new PIN with 8 old screens: {figures['new_pin']}")
        if "flood" in items:
            figures["command_flood"] = measure_flood(rig, status, a.flood_seconds)
            log(f"command flood: {figures['command_flood']}")
        if "room" in items:
            figures["room_under_many_addresses"] = measure_room(rig, status, rig.env["XDG_DATA_HOME"],
                                                                a.tries)
        if "crowd" in items:
            figures["command_crowd"] = measure_crowd(rig, status, a.flood_seconds,
                                                     count=a.crowd_sessions,
                                                     per_second=a.crowd_rate)
            log(f"a crowd of commands: {figures['command_crowd']}")
        if "hosts" in items:
            figures["two_host_fields"] = measure_hosts(status)
            log(f"two Host fields: {figures['two_host_fields']}")
        if "guess" in items:
            figures["pin_guessing"] = measure_guess(rig, status, a.guess_seconds)
            log(f"PIN guessing: {figures['pin_guessing']}")
    except Failure as e:
        log(f"FAILED: {e}")
        return 1
    finally:
        rig.stop()
    print(json.dumps(figures, indent=2))
    if a.json:
        with open(a.json, "w") as f:
            json.dump(figures, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
