// A phone for the LAN benchmark: opens a LAN page in headless Chromium (a phone-sized
// viewport) and reports on standard output, one JSON line each, when the page's slide text
// changes: {"at": <ms since the epoch, the page's clock>, "text": "<the new text>"}. The first
// line is {"ready": true} once the page shows a slide. Ends when its standard input closes.
//
//   node bench/lan_hold/phone_page.mjs <page address>
import { createInterface } from "node:readline";
import { launchChromium } from "../../apps/ui/tests/pages/rig.mjs";

const url = process.argv[2];
const browser = await launchChromium();
const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
const page = await context.newPage();
await page.exposeFunction("__veltoBenchReport", (line) => console.log(line));
await page.addInitScript(() => {
  const text = () => document.querySelector(".velto-slide-lyric-text")?.textContent ?? "";
  let last = null;
  const note = () => {
    const now = text();
    if (now === last) return;
    last = now;
    const at = performance.timeOrigin + performance.now();
    window.__veltoBenchReport(JSON.stringify({ at, text: now }));
  };
  new MutationObserver(note).observe(document, {
    subtree: true,
    childList: true,
    characterData: true,
  });
});
await page.goto(url);
await page.locator(".velto-slide-lyric-text").waitFor({ timeout: 30000 });
console.log(JSON.stringify({ ready: true }));
createInterface({ input: process.stdin }).on("close", async () => {
  await browser.close();
  process.exit(0);
});
