#!/usr/bin/env python3
"""End-to-end test of the audience windows on a desktop with two monitors.

Plain Xvfb gives GDK one monitor, so this test runs TigerVNC's X server (Xvnc, Debian
tigervnc-standalone-server) instead: it starts with one RandR output, and a VNC client's
SetDesktopSize request with two screens makes it create a second output, which GDK reports as a
second monitor. The test plays that client itself (a few bytes of the RFB protocol over
loopback). Everything else is the rig of run_e2e.py: openbox, WebKitWebDriver and the real
`velto` executable.

Checks: the monitor list names two monitors; an audience window opens centred on the second
monitor, goes full screen there and back, moves to the first monitor, closes, and the operator
window comes forward; opening it again on the same monitor replaces it (one window on screen,
never none or two, and the operator hears the old one close before the new one opens); a "New
Output" on the second monitor with nothing open (labelled audience-0) is reported on the second
monitor, and the console's per-monitor controls open and close by the monitor each window is on,
not by the number in its label. Window geometry is read from the X server with xwininfo. Without
Xvnc the same checks run on one Xvfb monitor (the second-monitor checks are skipped and said so).
Exit code 0: passed; 1: a check failed; 77: a required tool is missing.
"""
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import (DRIVER, Failure, Rig, check, drive, free_port, log,  # noqa: E402
                     missing_tools, read_display_number, script_args, wait_for)

MONITOR_W, MONITOR_H = 1920, 1080


class NotWired(Exception):
    """The executable does not offer the commands under test (the test is skipped)."""


def recv_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise Failure("the VNC server closed the connection during the layout request")
        data += chunk
    return data


def set_vnc_layout(port, screens, applied):
    """Asks Xvnc for a desktop of several screens (x, y, w, h) through RFB SetDesktopSize and
    waits until `applied()` gives a true value, which it returns."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        recv_exact(s, 12)                       # server version
        s.sendall(b"RFB 003.008\n")
        count = recv_exact(s, 1)[0]
        if 1 not in recv_exact(s, count):       # security type None
            raise Failure("Xvnc does not offer the security type None")
        s.sendall(b"\x01")
        if struct.unpack(">I", recv_exact(s, 4))[0] != 0:
            raise Failure("Xvnc refused the VNC handshake")
        s.sendall(b"\x01")                      # ClientInit, shared
        recv_exact(s, 4 + 16)                   # width, height, pixel format
        recv_exact(s, struct.unpack(">I", recv_exact(s, 4))[0])  # desktop name
        # SetEncodings: raw and the ExtendedDesktopSize pseudo-encoding.
        s.sendall(struct.pack(">BxHii", 2, 2, 0, -308))
        width = max(x + w for x, y, w, h in screens)
        height = max(y + h for x, y, w, h in screens)
        msg = struct.pack(">BxHHBx", 251, width, height, len(screens))
        for i, (x, y, w, h) in enumerate(screens):
            msg += struct.pack(">IHHHHI", i + 1, x, y, w, h, 0)
        s.sendall(msg)
        s.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, width, height))  # update request
        # The connection stays open until the X server shows the new layout.
        return wait_for("the new screen layout", applied, 10)


class TwoMonitorRig(Rig):
    def __init__(self, exe):
        super().__init__(exe)
        self.two_monitors = shutil.which("Xvnc") is not None

    def start_x_server(self):
        if not self.two_monitors:
            log("Xvnc is missing: running on one Xvfb monitor")
            return super().start_x_server()
        rfb_port = free_port()
        r, w = os.pipe()
        p = self.spawn("xvnc", ["Xvnc", "-displayfd", str(w), "-geometry", f"{MONITOR_W}x{MONITOR_H}",
                                "-depth", "24", "-SecurityTypes", "None", "-localhost",
                                "-rfbport", str(rfb_port), "-nolisten", "tcp"], pass_fds=(w,))
        os.close(w)
        self.display = read_display_number(r, p, "Xvnc", f"{self.tmp}/xvnc.log")
        self.env["DISPLAY"] = self.display
        log(f"Xvnc on display {self.display}, RFB port {rfb_port}")
        wait_for("the RFB port", lambda: socket.create_connection(("127.0.0.1", rfb_port), 1).close() or True, 10)
        def two_monitors():
            monitors = self.x(["xrandr", "--listmonitors"])
            return monitors if monitors.startswith("Monitors: 2") else None
        try:
            monitors = set_vnc_layout(
                rfb_port, [(0, 0, MONITOR_W, MONITOR_H), (MONITOR_W, 0, MONITOR_W, MONITOR_H)],
                two_monitors)
        except Failure:
            monitors = self.x(["xrandr", "--listmonitors"])
        log("xrandr: " + " | ".join(monitors.strip().splitlines()))
        if not monitors.startswith("Monitors: 2"):
            raise Failure(f"Xvnc did not take the two-screen layout: {monitors}")

    def x(self, args):
        return subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=10).stdout

    def geometry(self, title):
        """The client area of the top-level window titled `title`: (x, y, w, h), or None."""
        out = subprocess.run(["xwininfo", "-name", title], env=self.env, capture_output=True,
                             text=True, timeout=10)
        if out.returncode != 0:
            return None
        def num(key):
            m = re.search(rf"{key}:\s+(-?\d+)", out.stdout)
            return int(m.group(1)) if m else None
        return (num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"))

    def windows_titled(self, title):
        """The top-level windows titled exactly `title` that are on screen (mapped)."""
        out = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True,
                             text=True, timeout=10).stdout
        ids = re.findall(rf'(0x[0-9a-f]+) "{re.escape(title)}":', out)
        mapped = []
        for wid in ids:
            info = subprocess.run(["xwininfo", "-id", wid], env=self.env, capture_output=True,
                                  text=True, timeout=10).stdout
            if "IsViewable" in info:
                mapped.append(wid)
        return mapped

    def window_id(self, title):
        out = subprocess.run(["xwininfo", "-name", title], env=self.env, capture_output=True,
                             text=True, timeout=10)
        m = re.search(r"Window id: (0x[0-9a-f]+)", out.stdout)
        return int(m.group(1), 16) if m else None

    def operator_window_id(self):
        """The operator window's X id, found by its title (the console keeps it in step with what
        is live, so it is read from the window first)."""
        title = ok_value(self.invoke("plugin:window|title", {"label": "operator"}), "the operator window's title")
        return self.window_id(title)

    def active_window(self):
        out = self.x(["xprop", "-root", "_NET_ACTIVE_WINDOW"])
        m = re.search(r"window id # (0x[0-9a-f]+)", out)
        return int(m.group(1), 16) if m else None


def ok_value(reply, what):
    if not isinstance(reply, dict) or not reply.get("ok"):
        raise Failure(f"{what} failed: {reply}")
    return reply["value"]


def near(a, b, slack):
    return a is not None and abs(a - b) <= slack


def run_checks(rig):
    wait_for("the console page to load", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    wait_for("start-up to finish",
             lambda: (ok_value(rig.invoke("boot_status"), "boot_status") or {}).get("kind") == "ready", 30)
    rig.execute("window.__audienceEvents = [];"
                "window.__VELTO__.listen('windows://audience', e => window.__audienceEvents.push(e.payload));"
                "return true;")

    listed = rig.invoke("windows_list_monitors")
    if listed == {"ok": False, "error": "Command windows_list_monitors not found"}:
        raise NotWired("the window commands are not in the command table yet")
    monitors = ok_value(listed, "windows_list_monitors")
    log(f"monitors: {json.dumps(monitors)}")
    target = 1 if rig.two_monitors else 0
    if rig.two_monitors:
        check(len(monitors) == 2, "the shell reports two monitors")
        check(monitors[1]["x"] == MONITOR_W and monitors[1]["width"] == MONITOR_W
              and monitors[1]["height"] == MONITOR_H, "the second monitor lies right of the first")
        check(monitors[0]["isPrimary"] and not monitors[1]["isPrimary"], "the first monitor is the primary one")
    else:
        check(len(monitors) == 1, "the shell reports one monitor")
    mon = monitors[target]

    opened = ok_value(rig.invoke("windows_open_audience", {"request": {"monitorIndex": target}}),
                      "windows_open_audience")
    label = f"audience-{target}"
    check(opened == {"windowLabel": label, "monitorName": mon["name"]},
          f"the audience window opens on monitor {target} ({opened})")
    expect_x = mon["x"] + max(mon["width"] - 1280, 0) // 2
    expect_y = mon["y"] + max(mon["height"] - 720, 0) // 2
    geo = wait_for("the audience window on screen", lambda: rig.geometry("Velto Audience"), 10)
    log(f"audience window client area: {geo}")
    # xwininfo gives the client area; the frame's corner is where the window was placed.
    check(near(geo[0], expect_x, 12) and near(geo[1], expect_y, 40) and geo[2] == 1280 and geo[3] == 720,
          f"the 1280x720 window is centred on monitor {target} near ({expect_x}, {expect_y})")
    check(ok_value(rig.invoke("windows_audience_is_open"), "windows_audience_is_open") is True,
          "windows_audience_is_open answers true")
    check(ok_value(rig.invoke("windows_open_audience_monitors"), "windows_open_audience_monitors") == [target],
          "windows_open_audience_monitors lists the window's number")

    full = ok_value(rig.invoke("windows_toggle_audience_fullscreen", {"label": label}),
                    "windows_toggle_audience_fullscreen")
    check(full is True, "the toggle answers full screen")
    geo = wait_for("full screen on the monitor",
                   lambda: (lambda g: g if g == (mon["x"], mon["y"], mon["width"], mon["height"]) else None)(
                       rig.geometry("Velto Audience")), 10)
    check(True, f"the window covers monitor {target} exactly ({geo})")

    left = ok_value(rig.invoke("windows_exit_audience_fullscreen"), "windows_exit_audience_fullscreen")
    check(left is True, "windows_exit_audience_fullscreen answers that it left full screen")
    geo = wait_for("the window back in its box",
                   lambda: (lambda g: g if g and g[2] == 1280 and g[3] == 720 else None)(
                       rig.geometry("Velto Audience")), 10)
    check(near(geo[0], expect_x, 12) and near(geo[1], expect_y, 40), f"the window is back at its place ({geo})")

    if rig.two_monitors:
        ok_value(rig.invoke("windows_move_audience", {"label": label, "monitorIndex": 0}), "windows_move_audience")
        geo = wait_for("the window on the first monitor",
                       lambda: (lambda g: g if g and g[0] < MONITOR_W else None)(rig.geometry("Velto Audience")), 10)
        check(near(geo[0], 320, 12) and near(geo[1], 180, 40), f"the window moved to the first monitor ({geo})")

    operator_id = rig.operator_window_id()
    # Awaited: the close runs on the main thread, and the window's close request emits to the
    # operator from there; the call must come back and the X window must go.
    reply = rig.invoke("windows_close_audience", {"label": label})
    check(reply == {"ok": True, "value": None}, f"windows_close_audience answers null ({reply})")
    wait_for("the audience window to go", lambda: rig.geometry("Velto Audience") is None, 10)
    check(True, "the audience window is closed")
    check(ok_value(rig.invoke("windows_audience_is_open"), "windows_audience_is_open") is False,
          "windows_audience_is_open answers false")
    active = wait_for("the operator window to be active",
                      lambda: rig.active_window() if rig.active_window() == operator_id else None, 10)
    check(active == operator_id, "the operator window comes forward")
    events = rig.execute("return window.__audienceEvents;")
    check({"open": True, "windowLabel": label} in events and {"open": False, "windowLabel": label} in events,
          f"the operator heard the window open and close ({events})")
    log_text = rig.read_log()
    check(f"audience window opened label={label}" in log_text and f"audience window closed label={label}" in log_text,
          "the open and the close were logged")

    # The driver closes an audience window itself: the close must finish and the operator come forward.
    ok_value(rig.invoke("windows_open_audience", {"request": {"monitorIndex": target}}), "windows_open_audience")
    wait_for("the audience window on screen again", lambda: rig.geometry("Velto Audience"), 10)
    operator_handle = rig.cmd("GET", "/window")
    others = wait_for("the audience window among the driver's windows",
                      lambda: [h for h in rig.cmd("GET", "/window/handles") if h != operator_handle], 10)
    rig.cmd("POST", "/window", {"handle": others[0]})
    rig.cmd("DELETE", "/window", timeout=20)
    rig.cmd("POST", "/window", {"handle": operator_handle})
    wait_for("the audience window to go after the driver's close", lambda: rig.geometry("Velto Audience") is None, 10)
    check(True, "the driver's close of the audience window finishes and the window goes")
    active = wait_for("the operator window to be active",
                      lambda: rig.active_window() if rig.active_window() == operator_id else None, 10)
    check(active == operator_id, "the operator window comes forward after the driver's close")
    check(ok_value(rig.invoke("windows_audience_is_open"), "windows_audience_is_open") is False,
          "windows_audience_is_open answers false after the driver's close")

    reopen_on_the_same_monitor(rig, target)
    if rig.two_monitors:
        console_follows_the_monitors(rig)
    else:
        log("one monitor: the console's per-monitor controls are not shown; skipped")


def reopen_on_the_same_monitor(rig, target):
    """Opening the audience again on its monitor replaces the window: never two, never none."""
    label = f"audience-{target}"
    ok_value(rig.invoke("windows_open_audience", {"request": {"monitorIndex": target}}), "windows_open_audience")
    first = wait_for("the audience window on screen", lambda: rig.windows_titled("Velto Audience"), 10)
    rig.execute("window.__audienceEvents = []; return true;")
    again = rig.invoke("windows_open_audience", {"request": {"monitorIndex": target}})
    check(again.get("ok") and again["value"]["windowLabel"] == label,
          f"opening the audience again on monitor {target} succeeds ({again})")
    shown = wait_for("one audience window on screen",
                     lambda: (lambda w: w if len(w) == 1 and w != first else None)(rig.windows_titled("Velto Audience")),
                     10)
    check(len(shown) == 1, f"exactly one audience window is on screen, a new one ({first} -> {shown})")
    check(ok_value(rig.invoke("windows_open_audience_monitors"), "windows_open_audience_monitors") == [target],
          "and the back end lists it")
    events = wait_for("the operator to hear the old window go and the new one come",
                      lambda: (lambda e: e if len(e) >= 3 else None)(rig.execute("return window.__audienceEvents;")), 10)
    closed = {"open": False, "windowLabel": label}
    opened = {"open": True, "windowLabel": label}
    # The window manager's placing of the new window may be heard as more opens (a move reports
    # the window open where it now is); what matters is that every close comes first.
    first_open = events.index(opened) if opened in events else len(events)
    check(first_open >= 1 and all(e == closed for e in events[:first_open])
          and all(e == opened for e in events[first_open:]) and events[-1] == opened,
          f"the operator hears the old window close before the new one opens ({events})")
    check(wait_for("the console's list to show the window",
                   lambda: rig.execute("return document.body.innerText.includes('Audience Outputs (1)');"), 10),
          "the console shows one open audience output")
    reply = rig.invoke("windows_close_audience", {"label": label})
    check(reply == {"ok": True, "value": None}, f"and it closes ({reply})")
    wait_for("the audience window to go", lambda: not rig.windows_titled("Velto Audience"), 10)


def click_labelled(rig, name):
    """Clicks the console's button whose accessible name is `name`."""
    clicked = rig.execute(
        "const b = [...document.querySelectorAll('button')].find(e => e.getAttribute('aria-label') === arguments[0]);"
        "if (b) b.click(); return !!b;", [name])
    if not clicked:
        raise Failure(f"no button {name!r} on the console")


def console_follows_the_monitors(rig):
    """A "New Output" on the second monitor, with nothing open, is audience-0: the console learns
    from the back end that it is on the second monitor, and its per-monitor controls act on the
    window that is on each monitor, not on the one whose label carries the monitor's number."""
    first_label = "Display 1 (1920×1080, primary)"
    second_label = "Display 2 (1920×1080)"
    rig.execute("document.querySelector('#output-screen-select').value = '1';"
                "document.querySelector('#output-screen-select').dispatchEvent(new Event('change', {bubbles: true}));"
                "return true;")
    new_output = (
        "const b = [...document.querySelectorAll('button')].find(e => e.textContent.trim() === 'New Output');"
        "if (b) b.click(); return !!b;")
    check(rig.execute(new_output), "the console's New Output button is there")
    wait_for("the new output on the second monitor",
             lambda: (lambda g: g if g and g[0] >= MONITOR_W else None)(rig.geometry("Velto Audience")), 10)
    placed = ok_value(rig.invoke("windows_list_audience"), "windows_list_audience")
    check(placed == [{"windowLabel": "audience-0", "monitorIndex": 1}],
          f"the back end reports audience-0 on the second monitor ({placed})")
    wait_for("the console to show the output on the second monitor",
             lambda: rig.execute("return !!document.querySelector(`button[aria-label='Close output on "
                                 + second_label + "']`);"), 10)
    check(True, "the console offers to close the output on the second monitor")
    # Opening the first monitor's output must leave the window on the second monitor alone.
    click_labelled(rig, f"Open output on {first_label}")
    wait_for("two audience windows on screen", lambda: len(rig.windows_titled("Velto Audience")) == 1
             and len(rig.windows_titled("Velto Audience 2")) == 1, 10)
    placed = sorted(ok_value(rig.invoke("windows_list_audience"), "windows_list_audience"),
                    key=lambda w: w["monitorIndex"])
    check([w["monitorIndex"] for w in placed] == [0, 1] and placed[1]["windowLabel"] == "audience-0",
          f"a window opens on the first monitor and audience-0 stays on the second ({placed})")
    wait_for("the console to show both monitors' outputs",
             lambda: rig.execute("return !!document.querySelector(`button[aria-label='Close output on "
                                 + first_label + "']`) && !!document.querySelector(`button[aria-label="
                                 "'Close output on " + second_label + "']`);"), 10)
    # Closing the second monitor's output closes audience-0, the window that is there.
    click_labelled(rig, f"Close output on {second_label}")
    wait_for("the second monitor's window to go",
             lambda: [w["windowLabel"] for w in ok_value(rig.invoke("windows_list_audience"), "windows_list_audience")]
             == [placed[0]["windowLabel"]], 10)
    left = wait_for("one window left on screen",
                    lambda: (lambda g: g if g and g[0] < MONITOR_W else None)(
                        rig.geometry("Velto Audience") or rig.geometry("Velto Audience 2")), 10)
    check(left[0] < MONITOR_W, f"the window on the first monitor stays ({left})")


def missing_monitor_tools():
    missing = missing_tools(("openbox", "xwininfo", "xprop", "xrandr"))
    if shutil.which("Xvnc") is None and shutil.which("Xvfb") is None:
        missing.append("Xvnc or Xvfb")
    return missing


def main():
    a, rc = script_args(missing_monitor_tools)
    if a is None:
        return rc
    rc = drive(TwoMonitorRig(a.exe), run_checks, a.keep, skip=NotWired)
    if rc == 0:
        log("all audience-monitor checks passed")
    return rc


if __name__ == "__main__":
    sys.exit(main())
