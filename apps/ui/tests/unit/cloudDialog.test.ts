import { describe, expect, it } from "vitest";
import type {
  CloudBackupView,
  CloudWorkspaceMemberView,
  CloudWorkspaceView,
} from "../../src/api/types";
import type { CloudDialogDeps } from "../../src/console/cloud/cloudDialogController";
import { createCloudDialogController } from "../../src/console/cloud/cloudDialogController";
import type { AuthStatus } from "../../src/console/cloud/cloudRecords";
import {
  CHECKSUM_INVALID,
  CHECKSUM_REQUIRED,
  SESSION_EXPIRED_NOTICE,
} from "../../src/console/cloud/cloudRules";
import { settle } from "./consoleFixtures";

const SHA = "a".repeat(64);
const ME: AuthStatus = { signedIn: true, email: "me@example.org", userId: "u1" };
const OUT: AuthStatus = { signedIn: false, email: null, userId: null };
const AT = "2024-01-01T00:00:00Z";
const TEAM: CloudWorkspaceView = { id: "ws1", name: "Team", ownerId: "u1", createdAt: AT };
const OWNER: CloudWorkspaceMemberView = {
  userId: "u1",
  email: "me@example.org",
  fullName: "Me",
  role: "owner",
  createdAt: AT,
};
const HELPER: CloudWorkspaceMemberView = {
  userId: "u2",
  email: "helper@example.org",
  fullName: "",
  role: "operator",
  createdAt: AT,
};

function backup(id: string, extra: Partial<CloudBackupView> = {}): CloudBackupView {
  return {
    id,
    userId: "u1",
    name: `Backup ${id}`,
    backupKind: "program",
    storagePath: `u1/${id}.velto`,
    sizeBytes: 2048,
    sha256: SHA,
    deviceName: "Desk",
    createdAt: AT,
    updatedAt: AT,
    ...extra,
  };
}

/** The dialog over a scripted cloud: every call is logged; `fail` makes the next call of a
 *  command reject with its text; `hold` keeps the next call of a command open until released. */
function rig(start: { auth?: AuthStatus; choice?: string; title?: string | null } = {}) {
  const calls: string[] = [];
  const failing = new Map<string, string>();
  const held = new Map<string, () => void>();
  let auth = start.auth ?? ME;
  let choice = start.choice ?? "";
  let title = start.title === undefined ? "Sunday" : start.title;
  let backups = [backup("b1"), backup("b2")];
  let sessionEvents = 0;
  const call = async <T>(name: string, answer: () => T): Promise<T> => {
    calls.push(name);
    if (held.has(name)) {
      await new Promise<void>((release) => held.set(name, release));
      held.delete(name);
    }
    const failure = failing.get(name);
    if (failure !== undefined) {
      failing.delete(name);
      return Promise.reject(failure);
    }
    return answer();
  };
  const deps: CloudDialogDeps = {
    authStatus: () => call("cloud_auth_status", () => auth),
    signIn: (sent) => call(`cloud_sign_in ${sent.email}/${sent.password}`, () => (auth = ME)),
    signUp: (sent) => call(`cloud_sign_up ${sent.email}/${sent.password}`, () => auth),
    signOut: () => call("cloud_sign_out", () => (auth = OUT)),
    listWorkspaces: () => call("cloud_list_workspaces", () => [TEAM]),
    listMembers: (id) => call(`cloud_list_workspace_members ${id}`, () => [OWNER, HELPER]),
    listBackups: (id) => call(`cloud_list_backups ${id}`, () => backups),
    createWorkspace: (name) =>
      call(`cloud_create_workspace ${name}`, () => ({
        id: "ws2",
        name,
        ownerId: "u1",
        createdAt: AT,
      })),
    invite: (a) =>
      call(`cloud_invite_workspace_member ${a.workspaceId} ${a.email} ${a.role}`, () => ({
        status: a.email.startsWith("known") ? "added" : "invited",
      })),
    removeMember: (a) =>
      call(`cloud_remove_workspace_member ${a.workspaceId} ${a.userId}`, () => null),
    saveBackup: (a) =>
      call(
        `cloud_save_backup ${a.name}|${a.backupKind}|${a.includeVideos}|${a.workspaceId}`,
        () => {
          const saved = backup("b3", { name: a.name, sizeBytes: 1536 });
          backups = [saved, ...backups];
          return saved;
        },
      ),
    restoreBackup: (a) =>
      call(
        `cloud_restore_backup ${a.storagePath} ${a.expectedSha256} ${a.catalogSizeBytes}`,
        () => ({ title: "Restored Sunday" }),
      ),
    deleteBackup: (a) => call(`cloud_delete_backup ${a.id} ${a.storagePath}`, () => null),
    refreshAfterRestore: async () => {
      calls.push("refresh songs, programs, current program");
    },
    programTitle: () => title,
    readChoice: () => choice,
    writeChoice: (id) => {
      choice = id;
      calls.push(`store choice "${id}"`);
    },
    sessionChanged: () => sessionEvents++,
  };
  const dialog = createCloudDialogController(deps);
  return {
    dialog,
    calls,
    fail: (name: string, text: string) => failing.set(name, text),
    hold: (name: string) => held.set(name, () => {}),
    release: (name: string) => held.get(name)?.(),
    setTitle: (t: string | null) => (title = t),
    stored: () => choice,
    sessionEvents: () => sessionEvents,
    async opened() {
      dialog.open();
      await settle();
      calls.length = 0;
    },
  };
}

describe("cloud dialog: opening", () => {
  it("signed out (or never signed in): empties the lists, says the session expired, tells the page", async () => {
    const t = rig({ auth: OUT, title: null });
    t.dialog.edit({ name: "old" });
    t.dialog.open();
    await settle();
    expect(t.dialog.view()).toMatchObject({
      auth: OUT,
      name: "Velto Session",
      workspaces: [],
      members: [],
      backups: [],
      notice: SESSION_EXPIRED_NOTICE,
      error: null,
    });
    expect(t.calls).toEqual(["cloud_auth_status"]);
    expect(t.sessionEvents()).toBe(1);
  });

  it("signed in: reads the stored choice, its members and its backups", async () => {
    const t = rig({ choice: "ws1" });
    t.dialog.open();
    await settle();
    expect(t.calls).toEqual([
      "cloud_auth_status",
      "cloud_list_workspaces",
      "cloud_list_backups ws1",
      "cloud_list_workspace_members ws1",
    ]);
    expect(t.dialog.view()).toMatchObject({ choice: "ws1", name: "Sunday", notice: null });
    expect(t.dialog.view().members).toEqual([OWNER, HELPER]);
    expect(t.dialog.view().backups.map((b) => b.id)).toEqual(["b1", "b2"]);
  });

  it("the personal cloud lists its backups with no workspace and has no members", async () => {
    const t = rig();
    t.dialog.open();
    await settle();
    expect(t.calls).toEqual([
      "cloud_auth_status",
      "cloud_list_workspaces",
      "cloud_list_backups null",
    ]);
    expect(t.dialog.view().members).toEqual([]);
  });

  it("clears the last opening's lines, and keeps the fields typed before", async () => {
    const t = rig();
    await t.opened();
    t.dialog.edit({ email: "kept@example.org", kind: "workspace" });
    t.fail("cloud_list_workspaces", "offline");
    await t.dialog.choose("ws1");
    expect(t.dialog.view().error).toBe("offline");
    t.dialog.open();
    expect(t.dialog.view()).toMatchObject({
      error: null,
      email: "kept@example.org",
      kind: "workspace",
    });
  });

  it("takes no answer after the opening ended, and shows a failed status read", async () => {
    const t = rig({ auth: OUT });
    t.hold("cloud_auth_status");
    const end = t.dialog.open();
    await settle();
    end();
    t.release("cloud_auth_status");
    await settle();
    expect(t.dialog.view().auth).toBeNull();
    expect(t.dialog.view().notice).toBeNull();

    t.fail("cloud_auth_status", "Cloud sync is not configured");
    t.dialog.open();
    await settle();
    expect(t.dialog.view().error).toBe("Cloud sync is not configured");
  });
});

describe("cloud dialog: account", () => {
  it("signs in with the typed e-mail and password, forgets the password, reloads", async () => {
    const t = rig({ auth: OUT });
    await t.opened();
    t.dialog.edit({ email: "me@example.org", password: "secret1" });
    await t.dialog.submitAuth();
    expect(t.calls).toEqual([
      "cloud_sign_in me@example.org/secret1",
      "cloud_list_workspaces",
      "cloud_list_backups null",
    ]);
    expect(t.dialog.view()).toMatchObject({ auth: ME, email: "me@example.org", password: "" });
    expect(t.sessionEvents()).toBe(2);
  });

  it("a new account still to be confirmed is a failure: its text shows, the password stays", async () => {
    const t = rig({ auth: OUT });
    await t.opened();
    t.dialog.edit({ mode: "signup", email: "new@example.org", password: "secret1" });
    t.fail(
      "cloud_sign_up new@example.org/secret1",
      "Account created. Please check your email to confirm, then sign in.",
    );
    await t.dialog.submitAuth();
    expect(t.dialog.view()).toMatchObject({
      error: "Account created. Please check your email to confirm, then sign in.",
      password: "secret1",
      busy: false,
      notice: null,
    });
  });

  it("signs out: back to the personal cloud, lists emptied, the notice kept", async () => {
    const t = rig({ choice: "ws1" });
    await t.opened();
    await t.dialog.save();
    await t.dialog.signOut();
    expect(t.stored()).toBe("");
    expect(t.dialog.view()).toMatchObject({
      auth: OUT,
      choice: "",
      workspaces: [],
      members: [],
      backups: [],
      notice: 'Synced "Sunday" (1.5 KB)',
    });
  });
});

describe("cloud dialog: busy flag", () => {
  it("runs one action at a time; the workspace selector is not held back", async () => {
    const t = rig();
    await t.opened();
    t.hold("cloud_save_backup Sunday|program|false|null");
    const first = t.dialog.save();
    expect(t.dialog.view().busy).toBe(true);
    await t.dialog.save();
    await t.dialog.signOut();
    await t.dialog.choose("ws1");
    expect(t.calls.filter((c) => c.startsWith("cloud_save_backup"))).toHaveLength(1);
    expect(t.calls).not.toContain("cloud_sign_out");
    expect(t.calls).toContain("cloud_list_backups ws1");
    t.release("cloud_save_backup Sunday|program|false|null");
    await first;
    expect(t.dialog.view().busy).toBe(false);
  });

  it("a failure shows the command's text, leaves the lists, and frees the dialog", async () => {
    const t = rig();
    await t.opened();
    t.fail("cloud_save_backup Sunday|program|false|null", "Backup too large");
    await t.dialog.save();
    expect(t.dialog.view()).toMatchObject({ error: "Backup too large", busy: false });
    expect(t.dialog.view().backups.map((b) => b.id)).toEqual(["b1", "b2"]);
  });
});

describe("cloud dialog: workspaces", () => {
  it("choosing stores the choice, clears the error and reloads for it; a failure shows", async () => {
    const t = rig();
    await t.opened();
    t.fail("cloud_list_backups ws1", "denied");
    await t.dialog.choose("ws1");
    expect(t.stored()).toBe("ws1");
    expect(t.dialog.view()).toMatchObject({ choice: "ws1", error: "denied" });
    expect(t.dialog.view().members).toEqual([OWNER, HELPER]);
  });

  it("creates a workspace from the trimmed name, selects it, and names it in the notice", async () => {
    const t = rig();
    await t.opened();
    t.dialog.toggleCreating();
    t.dialog.edit({ newName: "   " });
    await t.dialog.createWorkspace();
    expect(t.calls).toEqual([]);
    t.dialog.edit({ newName: "  Youth  " });
    await t.dialog.createWorkspace();
    expect(t.calls.slice(0, 2)).toEqual(["cloud_create_workspace Youth", 'store choice "ws2"']);
    expect(t.dialog.view()).toMatchObject({
      choice: "ws2",
      newName: "",
      creating: false,
      notice: 'Workspace "Youth" created',
    });
  });

  it.each([
    ["known@example.org", "Team member added to workspace"],
    ["new@example.org", "Invite created — user will join automatically on sign-up"],
  ])("inviting %s: %s", async (email, notice) => {
    const t = rig({ choice: "ws1" });
    await t.opened();
    t.dialog.edit({ inviteEmail: ` ${email} `, inviteRole: "viewer" });
    await t.dialog.invite();
    expect(t.calls).toEqual([
      `cloud_invite_workspace_member ws1 ${email} viewer`,
      "cloud_list_workspaces",
      "cloud_list_workspace_members ws1",
    ]);
    expect(t.dialog.view()).toMatchObject({ inviteEmail: "", notice });
  });

  it("invites nobody for the personal cloud or a blank e-mail; removes a member", async () => {
    const t = rig();
    await t.opened();
    t.dialog.edit({ inviteEmail: "x@example.org" });
    await t.dialog.invite();
    await t.dialog.removeMember(HELPER);
    expect(t.calls).toEqual([]);
    await t.dialog.choose("ws1");
    t.calls.length = 0;
    t.dialog.edit({ inviteEmail: "  " });
    await t.dialog.invite();
    await t.dialog.removeMember(HELPER);
    expect(t.calls).toEqual([
      "cloud_remove_workspace_member ws1 u2",
      "cloud_list_workspaces",
      "cloud_list_workspace_members ws1",
    ]);
  });
});

describe("cloud dialog: backups", () => {
  it.each([
    ["", "Sunday", "Sunday"],
    ["", null, "Velto Backup"],
    ["  Easter  ", "Sunday", "Easter"],
  ])(
    "saves typed %j with program %j as %j, to the chosen workspace",
    async (typed, title, name) => {
      const t = rig({ choice: "ws1" });
      await t.opened();
      t.setTitle(title);
      t.dialog.edit({ name: typed, kind: "workspace", includeVideos: true });
      await t.dialog.save();
      expect(t.calls).toEqual([
        `cloud_save_backup ${name}|workspace|true|ws1`,
        "cloud_list_backups ws1",
      ]);
      expect(t.dialog.view().notice).toBe(`Synced "${name}" (1.5 KB)`);
      expect(t.dialog.view().backups[0].id).toBe("b3");
    },
  );

  it.each([
    ["no checksum", "", CHECKSUM_REQUIRED],
    ["an upper-case checksum", "A".repeat(64), CHECKSUM_INVALID],
    ["a 63-character checksum", "a".repeat(63), CHECKSUM_INVALID],
  ])("a backup with %s is not restored: %s", async (_, sha256, message) => {
    const t = rig();
    await t.opened();
    const bad = backup("bad", { sha256 });
    t.dialog.askRestore(bad);
    await t.dialog.restore(bad);
    expect(t.calls).toEqual([]);
    expect(t.dialog.view()).toMatchObject({ error: message, restoring: bad, busy: false });
  });

  it("restores with the checksum and size, re-reads the library, then closes the box", async () => {
    const t = rig();
    await t.opened();
    const chosen = t.dialog.view().backups[1];
    t.dialog.askRestore(chosen);
    await t.dialog.restore(chosen);
    expect(t.calls).toEqual([
      `cloud_restore_backup u1/b2.velto ${SHA} 2048`,
      "refresh songs, programs, current program",
    ]);
    expect(t.dialog.view()).toMatchObject({
      notice: 'Restored "Restored Sunday"',
      restoring: null,
    });
  });

  it("a failed restore or delete keeps its confirmation box", async () => {
    const t = rig();
    await t.opened();
    const chosen = t.dialog.view().backups[0];
    t.dialog.askRestore(chosen);
    t.fail(`cloud_restore_backup u1/b1.velto ${SHA} 2048`, "Checksum mismatch");
    await t.dialog.restore(chosen);
    expect(t.dialog.view()).toMatchObject({ error: "Checksum mismatch", restoring: chosen });
    t.dialog.askRestore(null);
    t.dialog.askDelete(chosen);
    t.fail("cloud_delete_backup b1 u1/b1.velto", "gone");
    await t.dialog.remove(chosen);
    expect(t.dialog.view()).toMatchObject({ error: "gone", deleting: chosen, restoring: null });
    expect(t.dialog.view().backups).toHaveLength(2);
  });

  it("deletes a backup from the list without reloading it", async () => {
    const t = rig();
    await t.opened();
    const chosen = t.dialog.view().backups[0];
    t.dialog.askDelete(chosen);
    await t.dialog.remove(chosen);
    expect(t.calls).toEqual(["cloud_delete_backup b1 u1/b1.velto"]);
    expect(t.dialog.view().backups.map((b) => b.id)).toEqual(["b2"]);
    expect(t.dialog.view().deleting).toBeNull();
  });
});
