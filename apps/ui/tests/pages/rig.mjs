// What the page-test runners share (run.mjs, online.mjs, lanServer.mjs): where the pages and
// screenshots are, the shell's content security policy, the built pages served on loopback
// under it, headless Chromium, the test()/assert() runner and the "tour seen" start.
import { existsSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const uiRoot = resolve(here, "../..");
export const dist = resolve(process.env.VELTO_UI_DIST || join(uiRoot, "dist"));
export const shotsDir = resolve(process.env.VELTO_UI_SCREENSHOTS || join(here, "screenshots"));
// VELTO_CHROMIUM points elsewhere only to check the skip path.
export const CHROMIUM = process.env.VELTO_CHROMIUM || "/usr/bin/chromium";
/** The exit status CTest reads as "skipped". */
export const SKIP = 77;

// The policy the desktop shell sends with every page.
export const POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: velto-media: http://velto-media.localhost; media-src 'self' velto-media: http://velto-media.localhost; font-src 'self'; connect-src ipc: http://ipc.localhost 'self'; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".png": "image/png",
};

/**
 * Serves the built pages on 127.0.0.1 (a free port); every page carries the policy
 * `policyFor(url)` gives for its address. Resolves to {server, origin}.
 */
export function serveDist(policyFor = () => POLICY) {
  const server = createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    const path = decodeURIComponent(url.pathname);
    if (path === "/favicon.ico") {
      res.writeHead(204).end();
      return;
    }
    const file = normalize(join(dist, path === "/" ? "index.html" : path));
    if (!file.startsWith(dist) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end("not found");
      return;
    }
    const headers = { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" };
    if (file.endsWith(".html")) headers["Content-Security-Policy"] = policyFor(url);
    res.writeHead(200, headers).end(readFileSync(file));
  });
  return new Promise((ok) =>
    server.listen(0, "127.0.0.1", () =>
      ok({ server, origin: `http://127.0.0.1:${server.address().port}` }),
    ),
  );
}

/** Headless Debian Chromium, with nothing of its own going to the network. */
export async function launchChromium() {
  const { chromium } = await import("playwright-core");
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

/** The page starts on a console whose operator has seen the walkthrough tour. */
export function skipTour(page) {
  return page.addInitScript(() => localStorage.setItem("velto.walkthrough.completed.v1", "true"));
}

/**
 * The runner: test(name, fn) runs fn and records how it ended (a failure is printed, then
 * `onFailure` runs); only the tests whose name holds `only` run when it is given.
 */
export function testRunner({ only = "", onFailure = () => undefined } = {}) {
  const results = [];
  async function test(name, fn) {
    if (only && !name.includes(only)) return;
    try {
      await fn();
      results.push([name, null]);
      console.log(`ok - ${name}`);
    } catch (error) {
      results.push([name, error]);
      console.log(`FAILED - ${name}\n  ${error?.stack ?? error}`);
      onFailure();
    }
  }
  const failed = () => results.filter(([, error]) => error).length;
  return { test, results, failed };
}

export function assert(condition, message) {
  if (!condition) throw new Error(message);
}
