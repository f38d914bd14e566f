// Page tests of the console's mobile remote and shareable audience view (bridge mocked): the
// link with the PIN, the QR code that the qrcode library draws (decoded from the screen with
// Debian zbar-tools' zbarimg), and the LAN server left running as it is when a panel opens.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { readyBackend } from "./fixtures.mjs";

const ZBARIMG = "/usr/bin/zbarimg";
const LOOPBACK = "http://127.0.0.1:17890";
const WIFI = "http://192.168.1.20:17890";

// The keys a server start draws besides the PIN: the remote link's and the audience link's.
const REMOTE_KEY = "Rk4x_9fLq2-ZpW7sTn0bYc";
const AUDIENCE_KEY = "Ak7m-2Qr8_JvX5hLd3eWsu";
const status = (pin, urls = [LOOPBACK, WIFI], keys = [REMOTE_KEY, AUDIENCE_KEY]) => ({
  running: true,
  listenUrls: urls,
  sessionPin: pin,
  remoteKey: keys[0],
  audienceKey: keys[1],
});

/** The text the QR code on screen encodes (its picture as drawn, read by zbarimg). */
async function decodeQr(page) {
  if (!existsSync(ZBARIMG)) throw new Error(`${ZBARIMG} is missing: install zbar-tools`);
  const png = await page.locator("img[alt^='QR code for']").screenshot();
  const dir = mkdtempSync(join(tmpdir(), "velto-qr-"));
  try {
    writeFileSync(join(dir, "qr.png"), png);
    return execFileSync(ZBARIMG, ["--raw", "-q", join(dir, "qr.png")], { encoding: "utf8" }).trim();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const lanCalls = (page) =>
  page.evaluate(() =>
    window.__veltoTest.calls.map((c) => c.cmd).filter((c) => c === "lan_start" || c === "lan_stop"),
  );

async function openConsole(openPage, WAIT, answers) {
  const opened = await openPage("index.html", {
    label: "operator",
    width: 1366,
    height: 768,
    answers: readyBackend(answers),
  });
  await opened.page
    .locator("[data-program-id]")
    .filter({ hasText: "Sunday Service" })
    .waitFor({ timeout: WAIT });
  await opened.page.locator(".vt-splash").waitFor({ state: "detached", timeout: WAIT });
  return opened;
}

export async function runLanPanelTests({ test, assert, openPage, shot, WAIT }) {
  await test("console: the share panel's QR code decodes to the audience link it shows, which carries the audience key and not the PIN", async () => {
    const { page, context, errors } = await openConsole(openPage, WAIT, {
      lan_start: status("482913"),
    });
    await page.getByRole("button", { name: "Share" }).click();
    const dialog = page.getByRole("dialog", { name: "Shareable Audience View" });
    await dialog.waitFor({ timeout: WAIT });
    const link = `http://192.168.1.20:17890/audience?pin=${AUDIENCE_KEY}`;
    await dialog.locator(`img[alt='QR code for ${link}']`).waitFor({ timeout: WAIT });
    assert((await dialog.getByTestId("share-link").textContent()) === link, "link shown");
    assert(
      (await dialog.getByTestId("session-pin").count()) === 0,
      "the share panel shows the PIN, which gives control",
    );
    assert((await decodeQr(page)) === link, "the QR code does not encode the link shown");
    await shot(page, "console-share-panel");

    // Another local address: the link and the code follow.
    await dialog.getByLabel("Local network address").selectOption(LOOPBACK);
    const loopLink = `http://127.0.0.1:17890/audience?pin=${AUDIENCE_KEY}`;
    await dialog.locator(`img[alt='QR code for ${loopLink}']`).waitFor({ timeout: WAIT });
    assert((await decodeQr(page)) === loopLink, "the QR code did not follow the address");

    // A public address is used only once the risk is acknowledged.
    await dialog.getByLabel("I understand the risks").check();
    await dialog.getByPlaceholder("e.g. https://screen.yourchurch.org").fill("screen.example.org");
    const publicLink = `https://screen.example.org/audience?pin=${AUDIENCE_KEY}`;
    await dialog.locator(`img[alt='QR code for ${publicLink}']`).waitFor({ timeout: WAIT });
    assert((await dialog.getByLabel("Local network address").count()) === 0, "address list shown");
    const stored = await page.evaluate(() =>
      window.localStorage.getItem("velto.audiencePublicBaseUrl"),
    );
    assert(stored === "screen.example.org", `stored public address ${stored}`);
    await dialog.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached", timeout: WAIT });
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
    await context.close();
  });

  await test("console: opening the panels keeps the running server and its PIN; a new PIN is asked for", async () => {
    const { page, context, errors } = await openConsole(openPage, WAIT, {
      lan_start: status("482913"),
    });
    await page.getByRole("button", { name: "Share" }).click();
    const share = page.getByRole("dialog", { name: "Shareable Audience View" });
    await share.getByTestId("share-link").waitFor({ timeout: WAIT });
    await share.getByRole("button", { name: "Done" }).click();

    await page.getByRole("button", { name: "Remote", exact: true }).click();
    const remote = page.getByRole("dialog", { name: "Mobile Remote Control" });
    const button = page.getByRole("button", { name: "Remote", exact: true });
    assert((await button.getAttribute("aria-expanded")) === "true", "Remote button state");
    assert((await button.getAttribute("aria-pressed")) === null, "Remote is no toggle");
    const link = `http://192.168.1.20:17890/?pin=${REMOTE_KEY}`;
    await remote.locator(`img[alt='QR code for ${link}']`).waitFor({ timeout: WAIT });
    assert((await decodeQr(page)) === link, "the remote's QR code does not encode its link");
    assert(
      JSON.stringify(await lanCalls(page)) === JSON.stringify(["lan_start"]),
      `opening the second panel restarted the server: ${JSON.stringify(await lanCalls(page))}`,
    );
    await shot(page, "console-remote-panel");
    await remote.getByRole("button", { name: "Done" }).click();
    await page.getByRole("button", { name: "Remote", exact: true }).click();
    await remote.getByTestId("session-pin").waitFor({ timeout: WAIT });
    assert((await lanCalls(page)).length === 1, "reopening restarted the server");

    await page.evaluate(() => {
      window.__veltoTest.answers.lan_start = {
        running: true,
        listenUrls: ["http://127.0.0.1:17890", "http://192.168.1.20:17890"],
        sessionPin: "907144",
        remoteKey: "Nw2_remoteKey-after-new",
        audienceKey: "Nw2_audienceKey-after-n",
      };
    });
    await remote.getByRole("button", { name: "New PIN" }).click();
    await remote.getByTestId("session-pin").filter({ hasText: "907144" }).waitFor({
      timeout: WAIT,
    });
    const renewed = "http://192.168.1.20:17890/?pin=Nw2_remoteKey-after-new";
    await remote.locator(`img[alt='QR code for ${renewed}']`).waitFor({ timeout: WAIT });
    assert((await decodeQr(page)) === renewed, "the QR code kept the old PIN");

    await remote.getByRole("button", { name: "Stop Remote" }).click();
    await remote.waitFor({ state: "detached", timeout: WAIT });
    assert(
      JSON.stringify(await lanCalls(page)) ===
        JSON.stringify(["lan_start", "lan_start", "lan_stop"]),
      `calls ${JSON.stringify(await lanCalls(page))}`,
    );
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
    await context.close();
  });

  await test("console: a failed start shows each panel's failure and no PIN", async () => {
    const { page, context } = await openConsole(openPage, WAIT, {
      lan_start: { __error: "io: no private interface could bind" },
    });
    await page.getByRole("button", { name: "Remote", exact: true }).click();
    const remote = page.getByRole("dialog", { name: "Mobile Remote Control" });
    await remote.getByRole("alert").filter({ hasText: "Failed to start remote server" }).waitFor({
      timeout: WAIT,
    });
    assert((await remote.getByTestId("session-pin").count()) === 0, "a PIN was shown");
    await remote.getByRole("button", { name: "Done" }).click();
    await page.getByRole("button", { name: "Share" }).click();
    const share = page.getByRole("dialog", { name: "Shareable Audience View" });
    await share
      .getByRole("alert")
      .filter({ hasText: "Failed to start audience share server" })
      .waitFor({ timeout: WAIT });
    assert((await lanCalls(page)).length === 2, "a failed start is tried again on opening");
    await context.close();
  });
}
