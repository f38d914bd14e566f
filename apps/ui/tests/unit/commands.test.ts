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
} from "../../src/api/client";
import type { ShellEventEnvelope } from "../../src/api/client";
import manifest from "../../../../app/context/command_manifest.json";
import { installFakeShell, removeFakeShell } from "./shellMock";
import type { FakeShell } from "./shellMock";

const style = { fontId: "inter" } as never;
const bg = { kind: "preset", ref: "void", dim: 0, blur: 0, fit: "cover" } as const;
const bible = {
  translation: "KJV",
  bookSlug: "jn",
  chapter: 3,
  verses: [16],
  splitMode: "auto",
  referencePosition: "bottom",
  fontSize: "m",
} as const;

type Row = [
  wrapper: keyof typeof commands,
  args: unknown[],
  command: string,
  sent: Record<string, unknown>,
  notice?: "data" | "cloud",
];

// Every back-end command: wrapper, what the page passes, the exact name and
// argument object sent, and the change notice raised on success.
const table: Row[] = [
  ["bootStatus", [], "boot_status", {}],
  [
    "splashTimingMark",
    [{ name: "paint", tMs: 12 }],
    "splash_timing_mark",
    { name: "paint", tMs: 12 },
  ],
  ["systemPing", [{ message: "hi" }], "system_ping", { request: { message: "hi" } }],
  ["systemGetAppInfo", [], "system_get_app_info", {}],
  ["systemUiReady", [], "system_ui_ready", {}],
  ["systemConsoleUiAfterAudience", [], "system_console_ui_after_audience", {}],
  ["systemAudienceReady", [], "system_audience_ready", {}],
  [
    "systemStageLookPreviewReady",
    [
      {
        width: 1,
        height: 2,
        scale: 0.5,
        hasSnapshot: true,
        frameW: 3,
        frameH: 4,
        stageW: 5,
        stageH: 6,
      },
    ],
    "system_stage_look_preview_ready",
    {
      width: 1,
      height: 2,
      scale: 0.5,
      hasSnapshot: true,
      frameW: 3,
      frameH: 4,
      stageW: 5,
      stageH: 6,
    },
  ],
  ["windowsListMonitors", [], "windows_list_monitors", {}],
  [
    "windowsOpenAudience",
    [{ monitorIndex: 1 }],
    "windows_open_audience",
    { request: { monitorIndex: 1 } },
  ],
  ["windowsOpenAudienceMonitors", [], "windows_open_audience_monitors", {}],
  ["windowsListAudience", [], "windows_list_audience", {}],
  [
    "windowsCloseAudience",
    [{ label: "audience-2" }],
    "windows_close_audience",
    { label: "audience-2" },
  ],
  [
    "windowsMoveAudience",
    [{ label: "audience-0", monitorIndex: 1 }],
    "windows_move_audience",
    { label: "audience-0", monitorIndex: 1 },
  ],
  ["windowsToggleAudienceFullscreen", [], "windows_toggle_audience_fullscreen", {}],
  ["windowsExitAudienceFullscreen", [], "windows_exit_audience_fullscreen", {}],
  ["windowsAudienceIsOpen", [], "windows_audience_is_open", {}],
  ["windowsOpenStageLook", [], "windows_open_stage_look", {}],
  ["windowsStageLookIsOpen", [], "windows_stage_look_is_open", {}],
  ["lanStart", [], "lan_start", {}],
  ["lanStop", [], "lan_stop", {}],
  ["libraryListSongs", [], "library_list_songs", {}],
  [
    "librarySearchSongs",
    [{ query: "grace" }],
    "library_search_songs",
    { request: { query: "grace" } },
  ],
  [
    "libraryCreateSong",
    [{ title: "T", artist: null, lyrics: "L", linesPerSlide: null }],
    "library_create_song",
    { request: { title: "T", artist: null, lyrics: "L", linesPerSlide: null } },
    "data",
  ],
  [
    "libraryUpdateSong",
    [{ id: "s", title: "T", artist: "A", lyrics: "L", linesPerSlide: 2 }],
    "library_update_song",
    { request: { id: "s", title: "T", artist: "A", lyrics: "L", linesPerSlide: 2 } },
    "data",
  ],
  ["libraryGetSong", [{ id: "s" }], "library_get_song", { request: { id: "s" } }],
  ["libraryDeleteSong", [{ id: "s" }], "library_delete_song", { request: { id: "s" } }, "data"],
  [
    "libraryPreviewLyrics",
    [{ lyrics: "L" }],
    "library_preview_lyrics",
    { request: { lyrics: "L" } },
  ],
  [
    "libraryAutoSliceLyrics",
    [{ lyrics: "L", linesPerSlide: 2 }],
    "library_auto_slice_lyrics",
    { request: { lyrics: "L", linesPerSlide: 2 } },
  ],
  [
    "librarySongPresentation",
    [{ songId: "s", arrangementId: null }],
    "library_song_presentation",
    { request: { songId: "s", arrangementId: null } },
  ],
  [
    "libraryGetSongBackground",
    [{ songId: "s" }],
    "library_get_song_background",
    { request: { songId: "s" } },
  ],
  [
    "librarySetSongBackground",
    [{ songId: "s", background: bg }],
    "library_set_song_background",
    { request: { songId: "s", background: bg } },
    "data",
  ],
  [
    "libraryGetSongTextStyle",
    [{ songId: "s" }],
    "library_get_song_text_style",
    { request: { songId: "s" } },
  ],
  [
    "librarySetSongTextStyle",
    [{ songId: "s", style }],
    "library_set_song_text_style",
    { request: { songId: "s", style } },
    "data",
  ],
  ["programList", [], "program_list", {}],
  ["programGetCurrent", [], "program_get_current", {}],
  ["programCreate", [{ title: "P" }], "program_create", { request: { title: "P" } }, "data"],
  ["programOpen", [{ programId: "p" }], "program_open", { request: { programId: "p" } }],
  [
    "programRename",
    [{ programId: "p", title: "Q" }],
    "program_rename",
    { request: { programId: "p", title: "Q" } },
    "data",
  ],
  [
    "programDuplicate",
    [{ programId: "p" }],
    "program_duplicate",
    { request: { programId: "p" } },
    "data",
  ],
  [
    "programDelete",
    [{ programId: "p" }],
    "program_delete",
    { request: { programId: "p" } },
    "data",
  ],
  ["programAddEntry", [{ songId: "s" }], "program_add_entry", { request: { songId: "s" } }, "data"],
  [
    "programRemoveEntry",
    [{ entryId: "e" }],
    "program_remove_entry",
    { request: { entryId: "e" } },
    "data",
  ],
  [
    "programReorderEntries",
    [{ entryIds: ["b", "a"] }],
    "program_reorder_entries",
    { request: { entryIds: ["b", "a"] } },
    "data",
  ],
  ["programSave", [], "program_save", {}],
  ["programExportDialog", [], "program_export_dialog", {}],
  ["programImportDialog", [], "program_import_dialog", {}, "data"],
  ["liveSnapshot", [], "live_snapshot", {}],
  [
    "liveCommand",
    [{ command: { type: "go_to", entry_index: 1, slide_index: 2 } }],
    "live_command",
    { request: { command: { type: "go_to", entry_index: 1, slide_index: 2 } } },
  ],
  ["liveRefreshAfterProgramChange", [], "live_refresh_after_program_change", {}],
  [
    "liveSetBackground",
    [{ background: bg }],
    "live_set_background",
    { request: { background: bg } },
  ],
  ["liveClearBackground", [], "live_clear_background", {}],
  ["liveSetTextStyle", [{ style }], "live_set_text_style", { request: { style } }],
  ["liveClearTextStyle", [], "live_clear_text_style", {}],
  ["settingsGet", [], "settings_get", {}],
  [
    "lyricsSearch",
    [{ title: "T", artist: null }],
    "lyrics_search",
    { request: { title: "T", artist: null } },
  ],
  ["lyricsConfigGet", [], "lyrics_config_get", {}],
  ["mediaList", [], "media_list", {}],
  ["mediaImportDialog", [], "media_import_dialog", {}, "data"],
  ["mediaImportPptxDialog", [], "media_import_pptx_dialog", {}, "data"],
  [
    "mediaImportYoutube",
    [{ url: "https://y" }],
    "media_import_youtube",
    { request: { url: "https://y" } },
    "data",
  ],
  [
    "mediaAddToProgram",
    [{ mediaId: "m" }],
    "media_add_to_program",
    { request: { mediaId: "m" } },
    "data",
  ],
  ["mediaDelete", [{ id: "m" }], "media_delete", { request: { id: "m" } }, "data"],
  ["stageThemesList", [], "stage_themes_list", {}],
  [
    "stageThemeCreate",
    [{ name: "N", background: bg, textStyle: style }],
    "stage_theme_create",
    { request: { name: "N", background: bg, textStyle: style } },
    "data",
  ],
  [
    "stageThemeRename",
    [{ id: "t", name: "N" }],
    "stage_theme_rename",
    { request: { id: "t", name: "N" } },
    "data",
  ],
  ["stageThemeDelete", [{ id: "t" }], "stage_theme_delete", { request: { id: "t" } }, "data"],
  ["overlaysList", [], "overlays_list", {}],
  ["overlaysSave", [{ overlays: [] }], "overlays_save", { request: { overlays: [] } }, "data"],
  [
    "customSlideSave",
    [{ id: null, title: "Deck", slides: [] }],
    "custom_slide_save",
    { request: { id: null, title: "Deck", slides: [] } },
    "data",
  ],
  ["bibleListTranslations", [], "bible_list_translations", {}],
  ["bibleListBooks", [], "bible_list_books", {}],
  [
    "bibleChapterVerses",
    [{ translation: "KJV", bookSlug: "jn", chapter: 3 }],
    "bible_chapter_verses",
    { request: { translation: "KJV", bookSlug: "jn", chapter: 3 } },
  ],
  [
    "bibleSearch",
    [{ translation: "KJV", query: "love", limit: 60 }],
    "bible_search",
    { request: { translation: "KJV", query: "love", limit: 60 } },
  ],
  ["bibleParseRef", [{ input: "jn 3:16" }], "bible_parse_ref", { request: { input: "jn 3:16" } }],
  ["bibleSendLive", [bible], "bible_send_live", { request: bible }],
  ["bibleClearLive", [], "bible_clear_live", {}],
  ["bibleAddToPlaylist", [bible], "bible_add_to_playlist", { request: bible }, "data"],
  ["cloudAuthStatus", [], "cloud_auth_status", {}],
  [
    "cloudSignIn",
    [{ email: "e", password: "p" }],
    "cloud_sign_in",
    { request: { email: "e", password: "p" } },
    "cloud",
  ],
  [
    "cloudSignUp",
    [{ email: "e", password: "p" }],
    "cloud_sign_up",
    { request: { email: "e", password: "p" } },
    "cloud",
  ],
  ["cloudSignOut", [], "cloud_sign_out", {}, "cloud"],
  ["cloudListBackups", [], "cloud_list_backups", { request: null }],
  [
    "cloudSaveBackup",
    [{ name: "B", backupKind: "program", includeVideos: false, workspaceId: null }],
    "cloud_save_backup",
    { request: { name: "B", backupKind: "program", includeVideos: false, workspaceId: null } },
  ],
  [
    "cloudRestoreBackup",
    [{ storagePath: "p", expectedSha256: "x" }],
    "cloud_restore_backup",
    { request: { storagePath: "p", expectedSha256: "x" } },
  ],
  [
    "cloudDeleteBackup",
    [{ id: "b", storagePath: "p" }],
    "cloud_delete_backup",
    { request: { id: "b", storagePath: "p" } },
  ],
  ["cloudListWorkspaces", [], "cloud_list_workspaces", {}],
  ["cloudCreateWorkspace", [{ name: "W" }], "cloud_create_workspace", { request: { name: "W" } }],
  [
    "cloudInviteWorkspaceMember",
    [{ workspaceId: "w", email: "e", role: "viewer" }],
    "cloud_invite_workspace_member",
    { request: { workspaceId: "w", email: "e", role: "viewer" } },
  ],
  [
    "cloudListWorkspaceMembers",
    [{ workspaceId: "w" }],
    "cloud_list_workspace_members",
    { request: { workspaceId: "w" } },
  ],
  [
    "cloudRemoveWorkspaceMember",
    [{ workspaceId: "w", userId: "u" }],
    "cloud_remove_workspace_member",
    { request: { workspaceId: "w", userId: "u" } },
  ],
  ["cloudRealtimeSession", [], "cloud_realtime_session", {}],
  [
    "cloudAutosyncUpload",
    [{ workspaceId: null }],
    "cloud_autosync_upload",
    { request: { workspaceId: null } },
  ],
];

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
  it("cover the command manifest's commands exactly once", () => {
    const names = table.map((row) => row[2]);
    expect(new Set(names).size).toBe(names.length);
    expect([...names].sort()).toEqual(manifest.map((entry) => entry.name).sort());
    const wrappers = Object.entries(commands).filter(([, value]) => typeof value === "function");
    expect(wrappers.map(([key]) => key).sort()).toEqual(table.map((row) => row[0]).sort());
  });

  it.each(table)(
    "%s sends %s with its exact argument keys",
    async (wrapper, args, command, sent, notice) => {
      const fn = commands[wrapper] as (...a: unknown[]) => Promise<unknown>;
      await fn(...args);
      expect(fake.calls).toHaveLength(1);
      expect(fake.calls[0].cmd).toBe(command);
      expect(fake.calls[0].args).toStrictEqual(sent);
      const expected =
        notice === "data"
          ? [LOCAL_DATA_MUTATED]
          : notice === "cloud"
            ? [CLOUD_SESSION_CHANGED]
            : [];
      expect(notices).toEqual(expected);
    },
  );

  it.each(table)(
    "%s is named after its command and sends only the payload keys the manifest lists for it",
    (wrapper, _args, command, sent, notice) => {
      expect(wrapper).toBe(command.replace(/_([a-z])/g, (_m, c: string) => c.toUpperCase()));
      const entry = manifest.find((e) => e.name === command);
      expect(entry).toBeDefined();
      expect((entry as { notice?: string } | undefined)?.notice).toBe(notice);
      const keys = (entry?.args ?? []).filter((a) => a !== "app" && a !== "state" && a !== "boot");
      const required = keys.filter((k) => !k.endsWith("?"));
      const allowed = keys.map((k) => k.replace(/\?$/, ""));
      for (const key of Object.keys(sent)) expect(allowed).toContain(key);
      for (const key of required) expect(Object.keys(sent)).toContain(key);
    },
  );

  it("leaves out optional named arguments the caller did not give", async () => {
    await commands.windowsCloseAudience({ monitorIndex: 0 });
    await commands.windowsToggleAudienceFullscreen({ label: undefined, monitorIndex: 3 });
    expect(fake.calls.map((c) => c.args)).toStrictEqual([{ monitorIndex: 0 }, { monitorIndex: 3 }]);
  });

  it("sends a given null newInstance and media title unchanged", async () => {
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
