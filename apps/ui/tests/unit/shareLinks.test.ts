import { describe, expect, it, vi } from "vitest";
import type { LanStatusView } from "../../src/api/types";
import { createLanSession } from "../../src/console/remote/lanSession";
import {
  audienceLink,
  keptAddress,
  loopbackOnly,
  preferredAddress,
  remoteLink,
  shareLink,
} from "../../src/console/remote/shareLinks";
import type { ShareInputs } from "../../src/console/remote/shareLinks";
import { shareFailureText } from "../../src/console/remote/ShareAudienceDialog";

const LOOP = "http://127.0.0.1:17890";
const WIFI = "http://192.168.1.20:17890";
const WIRED = "http://10.0.0.5:17890";

describe("remote link", () => {
  it("prefers the first address that is not loopback; a kept choice must still be listed", () => {
    expect(preferredAddress([LOOP, WIFI])).toBe(WIFI);
    expect(preferredAddress([LOOP])).toBe(LOOP);
    expect(preferredAddress([])).toBe("");
    expect(keptAddress(WIRED, [WIRED, WIFI])).toBe(WIRED);
    expect(keptAddress(WIRED, [LOOP, WIFI])).toBe(WIFI);
  });

  it.each([
    [WIFI, "012345", "http://192.168.1.20:17890/?pin=012345"],
    [`${WIFI}/?pin=111111&x=1`, " 012345 ", "http://192.168.1.20:17890/?pin=012345&x=1"],
    ["not a url", "012345", "not a url?pin=012345"],
    ["not a url?x=1", "012345", "not a url?x=1&pin=012345"],
    [` ${WIFI} `, "", WIFI],
    ["", "012345", ""],
  ])("remoteLink(%j, %j) is %j", (address, pin, expected) => {
    expect(remoteLink(address, pin)).toBe(expected);
  });
});

describe("loopback only", () => {
  // The server binds 127.0.0.1 alone exactly when it found no private address: then no phone
  // can reach any of its links, and the dialogs say so.
  it.each([
    [[LOOP], true],
    [["http://localhost:17890"], true],
    [["http://127.1.2.3:17890", "http://[::1]:17890"], true],
    [[LOOP, WIFI], false],
    [[WIRED], false],
    [["http://127.0.0.1.example:17890"], false],
    [["not a url"], false],
    [[], false],
  ])("%j: %s", (urls, expected) => {
    expect(loopbackOnly(urls)).toBe(expected);
  });
});

describe("share link", () => {
  const inputs = (over: Partial<ShareInputs>): ShareInputs => ({
    urls: [LOOP, WIFI],
    pin: "012345",
    chosen: "",
    custom: "",
    acknowledged: false,
    ...over,
  });

  it.each([
    ["the local address in use", {}, "http://192.168.1.20:17890/audience?pin=012345"],
    ["only loopback", { urls: [LOOP] }, "http://127.0.0.1:17890/audience?pin=012345"],
    ["the chosen address", { chosen: LOOP }, "http://127.0.0.1:17890/audience?pin=012345"],
    ["no PIN", { pin: "" }, ""],
    ["no address", { urls: [] }, ""],
    [
      "a custom address not acknowledged",
      { custom: "screen.example.org" },
      "http://192.168.1.20:17890/audience?pin=012345",
    ],
    [
      "a bare custom host, acknowledged",
      { custom: "screen.example.org", acknowledged: true },
      "https://screen.example.org/audience?pin=012345",
    ],
    [
      "a custom address ending in /audience/",
      { custom: "HTTP://tunnel.example/audience/", acknowledged: true },
      "http://tunnel.example/audience?pin=012345",
    ],
    [
      "a custom address without a PIN",
      { custom: "screen.example.org", acknowledged: true, pin: "" },
      "https://screen.example.org/audience",
    ],
  ])("%s", (_name, over, expected) => {
    expect(shareLink(inputs(over))).toBe(expected);
  });

  it("lists each local address as its audience link", () => {
    expect(audienceLink(WIRED, "")).toBe("http://10.0.0.5:17890/audience");
    expect(audienceLink(`${WIRED}/`, "7")).toBe("http://10.0.0.5:17890/audience?pin=7");
  });

  it("shows a command's text error as the fixed failure text, an Error's own message", () => {
    expect(shareFailureText("io: no private interface could bind")).toBe(
      "Failed to start audience share server",
    );
    expect(shareFailureText(new Error("boom"))).toBe("boom");
  });
});

describe("LAN session", () => {
  const status = (pin: string): LanStatusView => ({
    running: true,
    listenUrls: [WIFI],
    sessionPin: pin,
    remoteKey: `remote-${pin}`,
    audienceKey: `audience-${pin}`,
  });
  const fakeCommands = () => {
    const pins = ["111111", "222222", "333333"];
    return {
      start: vi.fn(() => Promise.resolve(status(pins.shift() ?? "999999"))),
      stop: vi.fn(() => Promise.resolve(null)),
    };
  };

  it("opening a panel again does not restart a running server or change its PIN", async () => {
    const commands = fakeCommands();
    const session = createLanSession(commands);
    await session.ensureRunning();
    await session.ensureRunning();
    expect(commands.start).toHaveBeenCalledTimes(1);
    expect(session.view().status?.sessionPin).toBe("111111");
  });

  it("two panels opened while a start is under way share that one start", async () => {
    const commands = fakeCommands();
    const session = createLanSession(commands);
    const first = session.ensureRunning();
    expect(session.view().starting).toBe(true);
    await Promise.all([first, session.ensureRunning()]);
    expect(commands.start).toHaveBeenCalledTimes(1);
  });

  it("a new PIN is an explicit restart; stop forgets the server", async () => {
    const commands = fakeCommands();
    const session = createLanSession(commands);
    await session.ensureRunning();
    await session.renewPin();
    expect(session.view().status?.sessionPin).toBe("222222");
    session.stop();
    expect(commands.stop).toHaveBeenCalledTimes(1);
    expect(session.view().status).toBeNull();
    await session.ensureRunning();
    expect(session.view().status?.sessionPin).toBe("333333");
  });

  it("a failed start leaves no server shown; an answer that arrives after a stop is dropped", async () => {
    let answer: (value: LanStatusView) => void = () => undefined;
    const start = vi
      .fn<() => Promise<LanStatusView>>()
      .mockResolvedValueOnce(status("111111"))
      .mockRejectedValueOnce("io: no private interface could bind")
      .mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const session = createLanSession({ start, stop: () => Promise.resolve(null) });
    await session.ensureRunning();
    await session.renewPin();
    expect(session.view()).toMatchObject({
      status: null,
      starting: false,
      error: "io: no private interface could bind",
    });
    const late = session.ensureRunning();
    session.stop();
    answer(status("444444"));
    await late;
    expect(session.view().status).toBeNull();
  });

  it("keeps each panel's chosen address apart", () => {
    const session = createLanSession(fakeCommands());
    session.choose("remote", WIRED);
    expect(session.view().chosen).toEqual({ remote: WIRED, share: "" });
  });
});
