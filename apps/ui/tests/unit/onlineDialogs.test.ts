import { beforeEach, describe, expect, it } from "vitest";
import { check } from "../../src/api/readers";
import type { CloudBackupView, LyricsSearchHitView } from "../../src/api/types";
import {
  authStatus,
  backupList,
  importedProgram,
  memberList,
} from "../../src/console/cloud/cloudRecords";
import {
  CHECKSUM_INVALID,
  CHECKSUM_REQUIRED,
  WORKSPACE_KEY,
  backupName,
  channelName,
  inviteNotice,
  listedBackup,
  newDeviceIdentity,
  readAnnouncement,
  readWorkspaceChoice,
  realtimeEndpoint,
  restoreChecksumMessage,
  sizeText,
  switchBackup,
  workspaceArg,
  writeWorkspaceChoice,
} from "../../src/console/cloud/cloudRules";
import {
  REPLACE_LYRICS_QUESTION,
  UNAVAILABLE_MESSAGE,
  answeredStatus,
  insertedFields,
  maxHeightFor,
  movedHighlight,
  previewText,
  readDialogSize,
  resizedDialog,
  searchFailure,
  searchHits,
  searchRequest,
} from "../../src/console/lyricsSearch/lyricsSearchRules";
import {
  STARTING_PROGRESS,
  canDownload,
  progressWidth,
  readProgress,
} from "../../src/console/youtube/youtubeRules";

const SHA = "a".repeat(64);

function backup(storagePath: string, over: Partial<CloudBackupView> = {}): CloudBackupView {
  return {
    id: storagePath,
    userId: "u1",
    workspaceId: null,
    name: storagePath,
    backupKind: "workspace",
    storagePath,
    sizeBytes: 10,
    sha256: SHA,
    deviceName: null,
    appVersion: null,
    createdAt: "2026-12-17T03:00:00Z",
    updatedAt: "2026-12-17T03:00:00Z",
    ...over,
  };
}

describe("video download rules", () => {
  it("draws the bar within 4..100 percent, 35 while no share is known", () => {
    const cases: Array<[number | null, number]> = [
      [null, 35],
      [1, 4],
      [0, 4],
      [57.5, 57.5],
      [120, 100],
    ];
    for (const [percent, width] of cases)
      expect(progressWidth(percent), String(percent)).toBe(width);
    expect(STARTING_PROGRESS).toEqual({
      stage: "preparing",
      percent: null,
      message: "Starting YouTube download...",
    });
  });

  it("starts only from a non-blank address while nothing runs", () => {
    expect(canDownload("   ", false)).toBe(false);
    expect(canDownload("https://youtu.be/x", true)).toBe(false);
    expect(canDownload(" https://youtu.be/x ", false)).toBe(true);
  });

  it("takes a progress report only when it is one", () => {
    expect(
      readProgress({ stage: "downloading", percent: 42, message: "Downloading (42%)" }),
    ).toEqual({ stage: "downloading", percent: 42, message: "Downloading (42%)" });
    expect(readProgress({ stage: "importing", message: "Importing" })?.percent).toBeNull();
    expect(readProgress({ stage: "uploading", percent: 1, message: "x" })).toBeNull();
    expect(readProgress("Downloading")).toBeNull();
  });
});

describe("lyrics search rules", () => {
  it("sends nothing for a blank title and null for a blank artist", () => {
    expect(searchRequest("   ", "Someone")).toBeNull();
    expect(searchRequest(" Amazing Grace ", "   ")).toEqual({
      title: "Amazing Grace",
      artist: null,
    });
    expect(searchRequest("Grace", " John Newton ")).toEqual({
      title: "Grace",
      artist: "John Newton",
    });
  });

  it("reads a failure record, its JSON text, or anything else as unavailable", () => {
    const offline = {
      code: "offline",
      message: "You are offline. Connect to the internet or paste lyrics manually",
    };
    expect(searchFailure(offline)).toEqual(offline);
    expect(
      searchFailure(
        JSON.stringify({ code: "busy", message: "Lyrics search is busy. Try again in a minute" }),
      ),
    ).toEqual({
      code: "busy",
      message: "Lyrics search is busy. Try again in a minute",
    });
    for (const other of [
      "connection to the back end lost",
      new Error("boom"),
      { message: "no code" },
      null,
    ]) {
      expect(searchFailure(other)).toEqual({ code: "unavailable", message: UNAVAILABLE_MESSAGE });
    }
  });

  it("keeps well-formed matches and tells results from an empty answer", () => {
    const hits = searchHits([
      { id: 1, title: "Grace", artist: "A", album: null, lyrics: "x" },
      { title: "no id" },
      { id: 2, title: "Grace 2", artist: "B", lyrics: "y" },
    ]);
    expect(hits.map((h) => h.id)).toEqual([1, 2]);
    expect(answeredStatus(hits).kind).toBe("results");
    expect(answeredStatus([])).toEqual({ kind: "empty" });
    expect(searchHits("nonsense")).toEqual([]);
  });

  it("previews the first six non-blank lines, or (no preview)", () => {
    expect(previewText("\n  one \n\n two\nthree\nfour\nfive\nsix\nseven")).toBe(
      "one\ntwo\nthree\nfour\nfive\nsix",
    );
    expect(previewText(" \n\n   \n")).toBe("(no preview)");
  });

  it("moves the highlight within the list", () => {
    let at = 0;
    for (let i = 0; i < 5; i++) at = movedHighlight(at, 1, 3);
    expect(at).toBe(2);
    expect(movedHighlight(0, -1, 3)).toBe(0);
  });

  it("keeps the dialog's height within 360 and 70% of the window as it was at load", () => {
    const max = maxHeightFor(1000);
    expect(max).toBe(700);
    expect(maxHeightFor(null)).toBe(700);
    const start = { width: 640, height: 560 };
    expect(resizedDialog(start, 0, -1000, "height", max).height).toBe(360);
    expect(resizedDialog(start, 0, 1000, "both", max)).toEqual({ width: 640, height: 700 });
    expect(resizedDialog(start, -1000, 0, "width", max)).toEqual({ width: 480, height: 560 });
    expect(resizedDialog(start, 1000, 50, "width", max)).toEqual({ width: 960, height: 560 });
    localStorage.setItem("velto.findLyrics.height", "5000");
    localStorage.setItem("velto.findLyrics.width", "1200");
    expect(readDialogSize(max)).toEqual({ width: 1200, height: 700 });
    localStorage.clear();
  });

  it("inserts into an empty song with its title and artist, and asks before replacing lyrics", () => {
    const match: LyricsSearchHitView = {
      id: 7,
      title: "Amazing Grace",
      artist: "John Newton",
      album: null,
      lyrics: "Amazing grace\nhow sweet the sound\n\n  ",
    };
    const asked: string[] = [];
    const yes = (q: string) => (asked.push(q), true);
    const no = (q: string) => (asked.push(q), false);
    expect(insertedFields({ title: "", artist: "", lyrics: "[Verse 1]\n" }, match, no)).toEqual({
      title: "Amazing Grace",
      artist: "John Newton",
      lyrics: "Amazing grace\nhow sweet the sound",
    });
    expect(asked).toEqual([]);
    expect(insertedFields({ title: "Mine", artist: "", lyrics: "my words" }, match, no)).toBeNull();
    expect(insertedFields({ title: "Mine", artist: "", lyrics: "my words" }, match, yes)).toEqual({
      title: "Mine",
      artist: "John Newton",
      lyrics: "Amazing grace\nhow sweet the sound",
    });
    expect(asked).toEqual([REPLACE_LYRICS_QUESTION, REPLACE_LYRICS_QUESTION]);
  });
});

describe("cloud rules", () => {
  beforeEach(() => localStorage.clear());

  it("checks a backup's checksum before a restore", () => {
    const cases: Array<[string | null | undefined, string | null]> = [
      [undefined, CHECKSUM_REQUIRED],
      ["   ", CHECKSUM_REQUIRED],
      ["A".repeat(64), CHECKSUM_INVALID],
      ["a".repeat(63), CHECKSUM_INVALID],
      [` ${SHA} `, null],
      [SHA, null],
    ];
    for (const [sha, message] of cases)
      expect(restoreChecksumMessage(sha), String(sha)).toBe(message);
  });

  it("writes sizes in B, KB and MB", () => {
    expect(sizeText(1023)).toBe("1023 B");
    expect(sizeText(1536)).toBe("1.5 KB");
    expect(sizeText(5242880)).toBe("5.00 MB");
  });

  it("names a backup, and words the invitation's outcome", () => {
    expect(backupName("  ", null)).toBe("Velto Backup");
    expect(backupName("", "Sunday Service")).toBe("Sunday Service");
    expect(backupName(" Easter ", "Sunday Service")).toBe("Easter");
    expect(inviteNotice("added")).toBe("Team member added to workspace");
    expect(inviteNotice("invited")).toBe(
      "Invite created — user will join automatically on sign-up",
    );
  });

  it("stores the workspace choice, removes it for the personal cloud, and tells the page", () => {
    let told = 0;
    const onChange = () => told++;
    window.addEventListener("velto:cloud-session-changed", onChange);
    writeWorkspaceChoice("ws-1");
    expect(localStorage.getItem(WORKSPACE_KEY)).toBe("ws-1");
    expect(readWorkspaceChoice()).toBe("ws-1");
    writeWorkspaceChoice("");
    expect(localStorage.getItem(WORKSPACE_KEY)).toBeNull();
    expect(readWorkspaceChoice()).toBe("");
    window.removeEventListener("velto:cloud-session-changed", onChange);
    expect(told).toBe(2);
    expect(workspaceArg("  ")).toBeNull();
    expect(workspaceArg(" ws-2 ")).toBe("ws-2");
  });

  it("reads the cloud's answers by their tables; a list drops only the records that do not read", () => {
    const noChecksum: Partial<CloudBackupView> = backup("u/b");
    delete noChecksum.sha256;
    const listed = check(
      [backup("u/a"), noChecksum, { ...backup("u/c"), sizeBytes: "10" }, backup("u/d")],
      backupList,
    );
    expect(listed.ok && listed.value.map((b) => b.id)).toEqual(["u/a", "u/d"]);
    const member = { userId: "u2", email: "a@b.c", role: "editor", createdAt: "2026-12-17" };
    const members = check([member, { ...member, role: null }], memberList);
    expect(members.ok && members.value).toEqual([{ ...member, fullName: null }]);

    const refusals: Array<[string, unknown, (v: unknown, p: string) => unknown, string]> = [
      [
        "a status without its address",
        { signedIn: true },
        authStatus,
        "missing field `supabaseUrl`",
      ],
      [
        "an import without the program",
        { title: "Easter" },
        importedProgram,
        "missing field `programId`",
      ],
      ["a list that is none", { 0: backup("u/a") }, backupList, "expected a list"],
    ];
    for (const [name, value, reader, text] of refusals) {
      const read = check(value, reader);
      expect(read.ok ? "" : read.error.text, name).toBe(text);
    }
  });

  it("loads the first automatic backup on a switch, else the first", () => {
    const list = [backup("u/manual-1"), backup("u/autosync-ws"), backup("u/autosync-old")];
    expect(switchBackup(list)?.storagePath).toBe("u/autosync-ws");
    expect(switchBackup([backup("u/manual-2"), backup("u/manual-3")])?.storagePath).toBe(
      "u/manual-2",
    );
    expect(switchBackup([])).toBeNull();
  });

  it("finds an announced backup only in the list with the same checksum", () => {
    const list = [backup("u/autosync-1")];
    expect(listedBackup(list, "u/autosync-1", SHA)?.id).toBe("u/autosync-1");
    expect(listedBackup(list, "u/autosync-1", "b".repeat(64))).toBeNull();
    expect(listedBackup(list, "../other/autosync-1", SHA)).toBeNull();
  });

  it("names the channel by workspace, else by user, and the socket by the backend", () => {
    expect(channelName(" ws-9 ", "user-1")).toBe("velto-sync-ws-ws-9");
    expect(channelName("", "user-1")).toBe("velto-sync-user-user-1");
    expect(realtimeEndpoint("https://abc.example.co/")).toBe("wss://abc.example.co/realtime/v1");
  });

  it("ignores its own announcements and ones without a path", () => {
    expect(readAnnouncement({ sender: "me", storagePath: "p", sha256: SHA }, "me")).toBeNull();
    expect(readAnnouncement({ sender: "other", sha256: SHA }, "me")).toBeNull();
    expect(readAnnouncement({ sender: "other", storagePath: "p", sha256: 5 }, "me")).toEqual({
      storagePath: "p",
      expectedSha256: null,
    });
  });

  it("makes a device identity without a UUID source", () => {
    expect(newDeviceIdentity({ randomUUID: () => "uuid-1" })).toBe("uuid-1");
    expect(newDeviceIdentity({}, () => 42)).toMatch(/^desktop-[0-9a-z]+-42$/);
  });
});
