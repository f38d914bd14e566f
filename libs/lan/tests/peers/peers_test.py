#!/usr/bin/python3
"""The LAN server against real peers: curl for the routes and byte ranges, Python websockets
(Debian python3-websockets) for the state feed. Usage: peers_test.py <velto_lan_peer_server>.
Exits 77 (skipped) when curl or websockets is missing. Only loopback traffic.

Every failing PIN check below counts against 127.0.0.1; the script stays under the lock-out.
"""
import asyncio
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

try:
    import websockets
except ImportError:
    print("skipped: Debian python3-websockets is not installed")
    sys.exit(77)
if shutil.which("curl") is None:
    print("skipped: curl is not installed")
    sys.exit(77)

PIN = "123456"
CSP = ("default-src 'self'; connect-src 'self' ws: wss:; img-src 'self' data: blob:; "
       "media-src 'self' blob:; script-src 'self' 'unsafe-inline'; style-src 'self' "
       "'unsafe-inline'")
EMPTY_STATE = ('{"payload":{"audienceJson":null,"bgKind":null,"bgRef":null,"blackout":false,'
               '"liveText":null,"nextGroup":null,"nextText":null,"slideCleared":false},'
               '"type":"state","v":1}')


def clip_bytes(n):
    return bytes((i * 7 + i // 251) % 256 for i in range(n))


class Peers(unittest.TestCase):
    server = None
    base = None
    ws_base = None

    @classmethod
    def setUpClass(cls):
        cls.media = tempfile.mkdtemp(prefix="velto-lan-peers-")
        cls.clip = clip_bytes(5 * 1024 * 1024 + 123)
        with open(os.path.join(cls.media, "clip.mp4"), "wb") as f:
            f.write(cls.clip)
        open(os.path.join(cls.media, "empty.PNG"), "wb").close()
        cls.server = subprocess.Popen([SERVER, cls.media], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, text=True)
        port = int(cls.server.stdout.readline())
        cls.base = f"http://127.0.0.1:{port}"
        cls.ws_base = f"ws://127.0.0.1:{port}"

    @classmethod
    def tearDownClass(cls):
        cls.server.stdin.close()
        cls.server.wait(timeout=10)
        shutil.rmtree(cls.media)

    def tell(self, line):
        self.server.stdin.write(line + "\n")
        self.server.stdin.flush()
        return self.server.stdout.readline().rstrip("\n")

    def curl(self, path, *args):
        """(status, headers with lower-case names, body bytes) of one curl exchange."""
        dump = [] if "-I" in args else ["-D", "-"]  # -I writes the headers itself
        out = subprocess.run(["curl", "-s", *dump, "--max-time", "10", *args, self.base + path],
                             capture_output=True, check=True).stdout
        head, _, body = out.partition(b"\r\n\r\n")
        lines = head.decode().split("\r\n")
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        return int(lines[0].split()[1]), headers, body

    # ---- routes

    def test_health(self):
        status, headers, body = self.curl(f"/health?pin={PIN}")
        self.assertEqual(status, 200)
        self.assertEqual(body, b'{"status":"ok","service":"velto-lan"}')
        self.assertEqual(headers["content-type"], "application/json")
        self.assertEqual(headers["content-security-policy"], CSP)
        self.assertEqual(headers["x-content-type-options"], "nosniff")

    def test_gate_and_unknown_paths(self):
        status, headers, body = self.curl("/health")
        self.assertEqual((status, body), (401, b""))
        self.assertNotIn("www-authenticate", headers)
        self.assertEqual(headers["x-content-type-options"], "nosniff")
        self.assertEqual(self.curl("/nothing-here")[0], 401)
        self.assertEqual(self.curl(f"/nothing-here?pin={PIN}")[:3:2], (404, b""))
        self.assertEqual(self.curl("/health", "-H", f"x-velto-pin: {PIN}")[0], 200)
        status, headers, _ = self.curl(f"/health?pin={PIN}", "-X", "DELETE")
        self.assertEqual((status, headers["allow"]), (405, "GET, HEAD"))
        status, _, body = self.curl(f"/health?pin={PIN}", "-H", "Host: evil.example")
        self.assertEqual((status, body), (403, b"host not allowed"))

    def test_head_of_the_page(self):
        status, headers, body = self.curl(f"/?pin={PIN}", "-I")
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "text/html; charset=utf-8")
        self.assertEqual(headers["content-length"],
                         str(len("<!doctype html><title>Velto Remote</title>")))
        self.assertEqual(body, b"")

    # ---- media and byte ranges

    def test_whole_file(self):
        status, headers, body = self.curl(f"/lan-media/clip.mp4?pin={PIN}")
        self.assertEqual(status, 200)
        self.assertEqual(body, self.clip)
        self.assertEqual(headers["content-type"], "video/mp4")
        self.assertEqual(headers["accept-ranges"], "bytes")
        self.assertEqual(headers["access-control-allow-origin"], "*")

    def test_ranges(self):
        n = len(self.clip)
        cases = [("0-99", 0, 99), ("100-", 100, 100 + 4194303), ("-500", n - 500, n - 1),
                 ("0-99,200-299", 0, 99)]
        for asked, first, last in cases:
            status, headers, body = self.curl(f"/lan-media/clip.mp4?pin={PIN}", "-r", asked)
            self.assertEqual(status, 206, asked)
            self.assertEqual(headers["content-range"], f"bytes {first}-{last}/{n}", asked)
            self.assertEqual(body, self.clip[first:last + 1], asked)

    def test_unsatisfiable_and_missing(self):
        n = len(self.clip)
        status, headers, body = self.curl(f"/lan-media/clip.mp4?pin={PIN}", "-r", f"{n}-")
        self.assertEqual((status, headers["content-range"], body), (416, f"bytes */{n}", b""))
        self.assertNotIn("content-type", headers)
        status, headers, _ = self.curl(f"/lan-media/empty.PNG?pin={PIN}", "-r", "0-")
        self.assertEqual((status, headers["content-range"]), (416, "bytes */0"))
        status, headers, body = self.curl(f"/lan-media/empty.PNG?pin={PIN}")
        self.assertEqual((status, headers["content-type"], body), (200, "image/png", b""))
        status, _, body = self.curl(f"/lan-media/none.png?pin={PIN}")
        self.assertEqual((status, body), (404, b"media not found"))

    # ---- the WebSocket feed

    def test_remote_session(self):
        async def run():
            async with websockets.connect(f"{self.ws_base}/ws?pin={PIN}") as ws:
                first = await asyncio.wait_for(ws.recv(), 5)
                self.assertEqual(json.loads(first)["type"], "state")
                self.assertEqual(self.tell("publish Amazing grace"), "published")
                while True:
                    state = json.loads(await asyncio.wait_for(ws.recv(), 5))
                    if state["payload"]["liveText"] == "Amazing grace":
                        break
                await ws.send('{"v":1,"type":"next"}')
                await ws.send('{"type":"blackout"}')
                await ws.send("x" * 8193)
                self.assertEqual(await asyncio.wait_for(ws.recv(), 5),
                                 '{"v":1,"type":"error","payload":{"code":"bad_request",'
                                 '"message":"too large"}}')
                await ws.send('{"type":"NEXT"}')
                self.assertEqual(await asyncio.wait_for(ws.recv(), 5),
                                 '{"v":1,"type":"echo","payload":{"text":"{\\"type\\":\\"NEXT\\"}"}}')
            self.assertEqual(self.tell("commands"), "next blackout")
        asyncio.run(run())

    def test_audience_session_and_refused_upgrades(self):
        async def run():
            async with websockets.connect(f"{self.ws_base}/audience-ws?pin={PIN}") as ws:
                first = json.loads(await asyncio.wait_for(ws.recv(), 5))
                self.assertEqual(first["type"], "state")
                await ws.send('{"type":"next"}')
                with self.assertRaises(asyncio.TimeoutError):
                    await asyncio.wait_for(ws.recv(), 0.5)
            with self.assertRaises(websockets.InvalidStatusCode) as refused:
                await websockets.connect(f"{self.ws_base}/ws?pin=000000")
            self.assertEqual(refused.exception.status_code, 401)
            with self.assertRaises(websockets.InvalidStatusCode) as foreign:
                await websockets.connect(f"{self.ws_base}/ws?pin={PIN}",
                                         origin="http://evil.example")
            self.assertEqual(foreign.exception.status_code, 403)
        asyncio.run(run())
        self.assertEqual(self.tell("commands"), "")


if __name__ == "__main__":
    SERVER = sys.argv.pop(1)
    unittest.main(verbosity=2)
