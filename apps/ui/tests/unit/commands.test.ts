import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as commands from "../../src/api/commands";
import {
  CLOUD_SESSION_CHANGED,
  LOCAL_DATA_MUTATED,
  emitEvent,
  errorMessage,
  ignoringCancel,
  invokeCommand,
  isCancelError,
  isInsideShell,
  listenEvent,
  UnexpectedAnswer,
} from "../../src/api/client";
import type { ShellEventEnvelope } from "../../src/api/client";
import { installFakeShell, removeFakeShell } from "./shellMock";
import type { FakeShell } from "./shellMock";

let fake: FakeShell;
let notices: string[];
const record = (event: Event) => notices.push(event.type);

beforeEach(() => {
  fake = installFakeShell();
  notices = [];
  window.addEventListener(LOCAL_DATA_MUTATED, record);
  window.addEventListener(CLOUD_SESSION_CHANGED, record);
});
afterEach(() => {
  window.removeEventListener(LOCAL_DATA_MUTATED, record);
  window.removeEventListener(CLOUD_SESSION_CHANGED, record);
  removeFakeShell();
});

describe("command wrappers", () => {
  it("send their command's exact name and argument keys and raise its notice", async () => {
    fake.respond((cmd) => (cmd === "library_delete_song" ? null : true));
    await commands.libraryDeleteSong({ id: "s" });
    await commands.windowsToggleAudienceFullscreen({ monitorIndex: 1 });
    await commands.cloudSignOut();
    expect(fake.calls.map((c) => [c.cmd, c.args])).toStrictEqual([
      ["library_delete_song", { request: { id: "s" } }],
      ["windows_toggle_audience_fullscreen", { monitorIndex: 1 }],
      ["cloud_sign_out", {}],
    ]);
    expect(notices).toEqual([LOCAL_DATA_MUTATED, CLOUD_SESSION_CHANGED]);
  });

  it("leaves out optional named arguments the caller did not give", async () => {
    fake.respond((cmd) => (cmd === "windows_toggle_audience_fullscreen" ? false : null));
    await commands.windowsCloseAudience({ monitorIndex: 0 });
    await commands.windowsToggleAudienceFullscreen({ label: undefined, monitorIndex: 3 });
    expect(fake.calls.map((c) => c.args)).toStrictEqual([{ monitorIndex: 0 }, { monitorIndex: 3 }]);
  });

  it("sends a given null newInstance and media title unchanged", async () => {
    fake.respond((cmd) =>
      cmd === "windows_open_audience"
        ? { windowLabel: "audience-0", monitorName: null }
        : cmd === "media_add_to_program"
          ? { id: "s", title: "m", artist: null }
          : [],
    );
    await commands.windowsOpenAudience({ monitorIndex: 0, newInstance: true });
    await commands.mediaAddToProgram({ mediaId: "m", title: null });
    await commands.cloudListBackups({ workspaceId: "w" });
    expect(fake.calls.map((c) => c.args)).toStrictEqual([
      { request: { monitorIndex: 0, newInstance: true } },
      { request: { mediaId: "m", title: null } },
      { request: { workspaceId: "w" } },
    ]);
  });

  it("raises no notice when a data-changing command fails and passes the error text through", async () => {
    fake.respond(() => Promise.reject("a program with this name already exists"));
    await expect(commands.programCreate({ title: "P" })).rejects.toBe(
      "a program with this name already exists",
    );
    expect(notices).toEqual([]);
  });

  it("raises the notice before the caller sees a null result", async () => {
    fake.respond(() => null);
    const seen: string[] = [];
    await commands
      .libraryDeleteSong({ id: "s" })
      .then((result) => seen.push(`result:${String(result)}|${notices.length}`));
    expect(seen).toEqual(["result:null|1"]);
  });

  it("passes a lyrics search failure record through unchanged", async () => {
    const failure = {
      code: "offline",
      message: "You are offline. Connect to the internet or paste lyrics manually",
    };
    fake.respond(() => Promise.reject(failure));
    await expect(commands.lyricsSearch({ title: "x" })).rejects.toBe(failure);
  });

  it("reads the answer with its record's reader and refuses one that does not read", async () => {
    const summary = { id: "s1", title: "Grace", artist: null, extra: 1 };
    fake.respond(() => summary);
    await expect(commands.libraryCreateSong({ title: "Grace", lyrics: "" })).resolves.toEqual({
      id: "s1",
      title: "Grace",
      artist: null,
    });
    fake.respond(() => ({ id: "s1" }));
    const refused = commands.libraryCreateSong({ title: "Grace", lyrics: "" });
    await expect(refused).rejects.toBeInstanceOf(UnexpectedAnswer);
    await expect(refused).rejects.toThrow(
      "library_create_song answered unexpectedly (value: missing field `title`)",
    );
    // The command did succeed: its notice is raised all the same.
    expect(notices).toEqual([LOCAL_DATA_MUTATED, LOCAL_DATA_MUTATED]);
    fake.respond(() => [1, "x"]);
    await expect(commands.windowsOpenAudienceMonitors()).rejects.toThrow(
      'windows_open_audience_monitors answered unexpectedly ([1]: invalid type: string "x", expected u64)',
    );
  });

  it("hands a hot list's elements over as sent, but refuses an answer that is no list", async () => {
    const songs = [{ id: "s1", title: "Grace" }];
    fake.respond(() => songs);
    await expect(commands.libraryListSongs()).resolves.toBe(songs);
    fake.respond(() => null);
    await expect(commands.librarySearchSongs({ query: "g" })).rejects.toThrow(
      "library_search_songs answered unexpectedly (value: invalid type: null, expected a sequence)",
    );
  });
});

describe("client", () => {
  it("reports inside the shell only when the marker is true", () => {
    expect(isInsideShell()).toBe(true);
    removeFakeShell();
    expect(isInsideShell()).toBe(false);
    Object.defineProperty(window, "__VELTO__", {
      configurable: true,
      get() {
        throw new Error("boom");
      },
    });
    expect(isInsideShell()).toBe(false);
    delete (window as { __VELTO__?: unknown }).__VELTO__;
  });

  it("rejects a command outside the shell instead of throwing synchronously", async () => {
    removeFakeShell();
    await expect(invokeCommand("live_snapshot")).rejects.toBeInstanceOf(Error);
  });

  it("turns rejections into messages and ignores cancelled dialogs", async () => {
    expect(errorMessage("import cancelled")).toBe("import cancelled");
    expect(errorMessage(new Error("boom"))).toBe("boom");
    expect(
      errorMessage({ code: "busy", message: "Lyrics search is busy. Try again in a minute" }),
    ).toBe("Lyrics search is busy. Try again in a minute");
    expect(isCancelError("Export Cancelled")).toBe(true);
    expect(isCancelError("invalid archive: x")).toBe(false);
    fake.respond(() => Promise.reject("import cancelled"));
    await expect(ignoringCancel(commands.programImportDialog())).resolves.toBeUndefined();
    fake.respond(() => Promise.reject("invalid archive: bad"));
    await expect(ignoringCancel(commands.programImportDialog())).rejects.toBe(
      "invalid archive: bad",
    );
  });

  it("delivers event payloads until unsubscribed, then drops the listener at the shell", async () => {
    const handler = vi.fn<(envelope: ShellEventEnvelope) => void>();
    const unlisten = await listenEvent("live://state", handler);
    fake.push("live://state", { seq: 1 });
    await unlisten();
    fake.push("live://state", { seq: 2 });
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler.mock.calls[0][0].payload).toEqual({ seq: 1 });
    expect(fake.unlistened).toEqual(["live://state"]);
  });

  it("emits to every window through the shell", async () => {
    await emitEvent("live://video-mute", { muted: true });
    expect(fake.emits).toEqual([{ event: "live://video-mute", payload: { muted: true } }]);
  });
});

describe("typed subscriptions", () => {
  it("hand each handler the payload of its event", async () => {
    const subs = await import("../../src/api/subscriptions");
    const seen: unknown[] = [];
    const cases: Array<[keyof typeof subs, string]> = [
      ["onLiveState", "live://state"],
      ["onLiveAudience", "live://audience"],
      ["onAudienceWindow", "windows://audience"],
      ["onStageLookWindow", "windows://stage-look"],
      ["onProgramPackage", "program://package"],
      ["onYoutubeProgress", "media://youtube-progress"],
      ["onBootError", "velto://boot-error"],
      ["onVideoMute", "live://video-mute"],
    ];
    for (const [name, event] of cases) {
      await (subs[name] as (h: (p: unknown) => void) => Promise<unknown>)((p) =>
        seen.push([event, p]),
      );
      fake.push(event, { from: event });
    }
    let ready = 0;
    await subs.onReady(() => ready++);
    fake.push("velto://ready", null);
    expect(seen).toEqual(cases.map(([, event]) => [event, { from: event }]));
    expect(ready).toBe(1);
  });
});
