import { describe, expect, it } from "vitest";
import { AutoSync } from "../../src/console/cloud/autoSync";
import type {
  AutoSyncDeps,
  RealtimeSession,
  RealtimeTarget,
} from "../../src/console/cloud/autoSync";
import type { Announcement } from "../../src/console/cloud/cloudRules";

const SHA = "c".repeat(64);
const SESSION: RealtimeSession = {
  signedIn: true,
  userId: "user-1",
  supabaseUrl: "https://backend.example",
  supabaseAnonKey: "anon",
  accessToken: "token",
};

/** The sync over a manual clock, a scripted backend and an in-memory channel. */
function rig(session: RealtimeSession = SESSION) {
  let now = 0;
  const timers = new Map<number, { at: number; run: () => void }>();
  let nextTimer = 1;
  const uploads: Array<string | null> = [];
  const finishers: Array<() => void> = [];
  const sent: Array<{ event: string; payload: Record<string, unknown> }> = [];
  const joined: RealtimeTarget[] = [];
  const closed: string[] = [];
  const pending: Announcement[] = [];
  const logs: string[] = [];
  let hear: ((payload: unknown) => void) | null = null;
  let choice = "";
  let holdUploads = false;
  const deps: AutoSyncDeps = {
    deviceId: "device-self",
    realtimeSession: () => Promise.resolve(session),
    upload: (workspaceId) => {
      uploads.push(workspaceId);
      const answer = { storagePath: `autosync-${uploads.length}`, sha256: SHA };
      if (!holdUploads) return Promise.resolve(answer);
      return new Promise((resolve) => finishers.push(() => resolve(answer)));
    },
    join: (target, _event, onBroadcast) => {
      joined.push(target);
      hear = onBroadcast;
      return Promise.resolve({
        send: (event, payload) => {
          sent.push({ event, payload });
          return Promise.resolve();
        },
        close: () => closed.push(target.channel),
      });
    },
    readChoice: () => choice,
    announcePending: (a) => pending.push(a),
    log: (text) => logs.push(text),
    setTimer: (run, ms) => {
      const id = nextTimer++;
      timers.set(id, { at: now + ms, run });
      return id;
    },
    clearTimer: (id) => timers.delete(id as number),
  };
  const settle = async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  };
  const advance = async (ms: number) => {
    now += ms;
    for (const [id, t] of [...timers]) {
      if (t.at <= now) {
        timers.delete(id);
        t.run();
      }
    }
    await settle();
  };
  const sync = new AutoSync(deps);
  return {
    sync,
    uploads,
    sent,
    joined,
    closed,
    pending,
    logs,
    advance,
    settle,
    hear: (payload: unknown) => hear?.(payload),
    choose: (id: string) => (choice = id),
    hold: () => (holdUploads = true),
    finishUpload: async () => {
      finishers.shift()?.();
      await settle();
    },
  };
}

describe("automatic cloud sync", () => {
  it("uploads once, 2500 ms after the last of several changes, and announces it", async () => {
    const r = rig();
    await r.sync.connect();
    expect(r.joined.map((j) => j.channel)).toEqual(["velto-sync-user-user-1"]);
    for (let i = 0; i < 3; i++) {
      r.sync.localChange();
      await r.advance(1000);
    }
    expect(r.uploads).toEqual([]);
    await r.advance(1499);
    expect(r.uploads).toEqual([]);
    await r.advance(1);
    expect(r.uploads).toEqual([null]);
    expect(r.sent).toEqual([
      {
        event: "sync_updated",
        payload: { sender: "device-self", storagePath: "autosync-1", sha256: SHA },
      },
    ]);
  });

  it("runs exactly one more upload when countdowns end during an upload", async () => {
    const r = rig();
    await r.sync.connect();
    r.hold();
    r.sync.localChange();
    await r.advance(2500);
    expect(r.uploads.length).toBe(1);
    r.sync.localChange();
    await r.advance(2500);
    r.sync.localChange();
    await r.advance(2500);
    expect(r.uploads.length).toBe(1);
    await r.finishUpload();
    expect(r.uploads.length).toBe(2);
    await r.finishUpload();
    expect(r.uploads.length).toBe(2);
  });

  it("does nothing while signed out or with an incomplete session", async () => {
    for (const session of [
      { ...SESSION, signedIn: false },
      { ...SESSION, accessToken: null },
      { ...SESSION, supabaseAnonKey: "" },
    ]) {
      const r = rig(session);
      await r.sync.connect();
      r.sync.localChange();
      await r.advance(5000);
      expect(r.uploads).toEqual([]);
      expect(r.joined).toEqual([]);
    }
  });

  it("offers another device's announcement, cancelling the countdown; its own and pathless ones are ignored", async () => {
    const r = rig();
    await r.sync.connect();
    r.hear({ sender: "device-self", storagePath: "autosync-x", sha256: SHA });
    r.hear({ sender: "other" });
    expect(r.pending).toEqual([]);
    r.sync.localChange();
    r.hear({ sender: "other", storagePath: "autosync-x", sha256: SHA });
    expect(r.pending).toEqual([{ storagePath: "autosync-x", expectedSha256: SHA }]);
    await r.advance(5000);
    expect(r.uploads).toEqual([]);
    r.sync.localChange();
    await r.advance(2500);
    expect(r.uploads).toEqual([null]);
  });

  it("uploads nothing and hears nothing while a remote backup is being loaded", async () => {
    const r = rig();
    await r.sync.connect();
    r.sync.localChange();
    r.sync.setApplying(true);
    r.sync.localChange();
    r.hear({ sender: "other", storagePath: "autosync-y", sha256: SHA });
    await r.advance(5000);
    expect(r.uploads).toEqual([]);
    expect(r.pending).toEqual([]);
    r.sync.setApplying(false);
    r.sync.localChange();
    await r.advance(2500);
    expect(r.uploads).toEqual([null]);
  });

  it("moves to the new workspace's channel on a reconnect and uploads there", async () => {
    const r = rig();
    await r.sync.connect();
    r.choose("ws-7");
    await r.sync.connect();
    expect(r.closed).toEqual(["velto-sync-user-user-1"]);
    expect(r.joined.map((j) => j.channel)).toEqual([
      "velto-sync-user-user-1",
      "velto-sync-ws-ws-7",
    ]);
    r.sync.localChange();
    await r.advance(2500);
    expect(r.uploads).toEqual(["ws-7"]);
    r.sync.dispose();
    expect(r.closed).toEqual(["velto-sync-user-user-1", "velto-sync-ws-ws-7"]);
    r.sync.localChange();
    await r.advance(2500);
    expect(r.uploads).toEqual(["ws-7"]);
  });
});
