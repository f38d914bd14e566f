#!/usr/bin/env python3
"""End-to-end test of the Remote and Share dialogs on a computer with no network address.

The whole test (Xvfb, openbox, WebKitWebDriver, the real `velto` executable and this script)
runs in a network namespace of its own (`unshare -n`, as root) holding only the loopback
interface: the LAN server then finds no private address and listens on 127.0.0.1 alone. Both
dialogs must say that no address phones can reach was found, and their links must still work
from this computer: the remote link and the audience link are fetched and answer their pages.
Each dialog is kept as a screenshot in <build folder>/e2e-artifacts/.
Exit code 0: passed; 1: a check failed; 77: a required tool or network namespaces are missing.
"""
import os
import subprocess
import sys
import urllib.request

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from console_rig import build_folder, remove_stale  # noqa: E402
from run_e2e import (Failure, Rig, check, drive, log, missing_tools, script_args,  # noqa: E402
                     skip_tour, wait_for)

IN_NETNS = "VELTO_E2E_IN_NETNS"
NOTICE = "No network address that phones can reach was found (loopback only)"
WAIT_S = 20
SCREENSHOTS = ("lan-loopback-remote.png", "lan-loopback-share.png")


def ok_value(reply, what):
    if not isinstance(reply, dict) or not reply.get("ok"):
        raise Failure(f"{what} failed: {reply}")
    return reply["value"]


def click_button(rig, text):
    """Clicks the first visible button whose own text is `text`."""
    clicked = rig.execute(
        "const b = [...document.querySelectorAll('button')]"
        "  .find(e => e.textContent.trim() === arguments[0] && e.offsetParent !== null);"
        "if (b) b.click(); return !!b;", [text])
    if not clicked:
        raise Failure(f"no button {text!r} on the console")


def dialog_state(rig, label):
    """The text, link and QR picture's description of the open dialog `label`, or None."""
    return rig.execute(
        "const d = [...document.querySelectorAll('[role=dialog]')]"
        "  .find(e => (e.getAttribute('aria-label') || '') === arguments[0]"
        "          || (e.getAttribute('aria-labelledby') &&"
        "              (document.getElementById(e.getAttribute('aria-labelledby')) || {}).textContent"
        "                === arguments[0]));"
        "if (!d) return null;"
        "const link = d.querySelector('[data-testid=share-link]');"
        "const qr = d.querySelector('img[alt^=\"QR code for \"]');"
        "return {text: d.innerText, link: link ? link.textContent : '', qr: qr ? qr.alt : ''};",
        [label])


def fetch(url):
    with urllib.request.urlopen(url, timeout=10) as resp:
        return resp.status, resp.read().decode("utf-8", "replace")


def check_dialog(rig, opener, label, what, screenshot):
    click_button(rig, opener)
    state = wait_for(f"the {what} dialog with its link",
                     lambda: (lambda s: s if s and s["link"] and s["qr"] else None)(dialog_state(rig, label)),
                     WAIT_S)
    log(f"{what} dialog: link {state['link']}")
    check(NOTICE in state["text"], f"the {what} dialog says no address phones can reach was found")
    check(state["link"].startswith("http://127.0.0.1:"), f"its link is the loopback one ({state['link']})")
    check(state["qr"] == "QR code for " + state["link"], "and its QR code is drawn for it")
    rig.screenshot(screenshot)
    return state["link"]


def run_checks(rig):
    wait_for("the console page to load", lambda: rig.cmd("GET", "/url").startswith("velto://localhost/"), 30)
    wait_for("start-up to finish",
             lambda: (ok_value(rig.invoke("boot_status"), "boot_status") or {}).get("kind") == "ready", 60)
    skip_tour(rig)

    remote = check_dialog(rig, "Remote", "Mobile Remote Control", "Mobile Remote", SCREENSHOTS[0])
    status, page = fetch(remote)
    check(status == 200 and "<html" in page.lower(), f"the remote link still opens the remote page here ({status})")
    click_button(rig, "Done")
    wait_for("the remote dialog to close", lambda: dialog_state(rig, "Mobile Remote Control") is None, WAIT_S)

    audience = check_dialog(rig, "Share", "Shareable Audience View", "Share", SCREENSHOTS[1])
    status, page = fetch(audience)
    check(status == 200 and "<html" in page.lower(), f"the audience link still opens the audience page here ({status})")
    click_button(rig, "Stop Stream")


def set_up_namespace():
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    addresses = subprocess.run(["ip", "-4", "-o", "addr"], capture_output=True, text=True).stdout
    log("addresses: " + " | ".join(line.split()[3] for line in addresses.splitlines()))


def main():
    a, rc = script_args(lambda: missing_tools(("Xvfb", "openbox", "xprop", "unshare", "ip")))
    if a is None:
        return rc
    if not os.environ.get(IN_NETNS):
        if subprocess.run(["unshare", "-n", "true"], capture_output=True).returncode != 0:
            print("[e2e] SKIP: network namespaces are unavailable")
            return 77
        env = dict(os.environ, **{IN_NETNS: "1"})
        return subprocess.run(["unshare", "-n", sys.executable, os.path.abspath(__file__), *sys.argv[1:]],
                              env=env).returncode
    set_up_namespace()
    rig = Rig(a.exe)
    rig.artifacts = os.path.join(build_folder(a.exe), "e2e-artifacts")
    remove_stale(rig.artifacts, SCREENSHOTS)
    rc = drive(rig, run_checks, a.keep, failures=(OSError,))
    if rc == 0:
        log("with loopback only, the Remote and Share dialogs say so and their links work here")
    return rc


if __name__ == "__main__":
    sys.exit(main())
