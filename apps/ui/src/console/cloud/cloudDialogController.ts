// The cloud account dialog's controller, in plain TypeScript: the dialog's fields, lists and
// lines, and every action with its one-at-a-time busy flag. The commands, the show store's
// re-reads and the page's stored workspace choice come in through CloudDialogDeps, so the
// dialog's flows are tested without a browser or a back end.
import { errorMessage } from "../../api/client";
import type {
  CloudBackupView,
  CloudWorkspaceMemberView,
  CloudWorkspaceView,
} from "../../api/types";
import type { AuthStatus } from "./cloudRecords";
import { SIGNED_OUT } from "./cloudRecords";
import {
  SESSION_EXPIRED_NOTICE,
  backupName,
  inviteNotice,
  restoreChecksumMessage,
  sizeText,
  workspaceArg,
} from "./cloudRules";

export type AuthMode = "signin" | "signup";

/** What the operator types and picks; kept between openings. */
export interface CloudDialogFields {
  mode: AuthMode;
  email: string;
  password: string;
  newName: string;
  inviteEmail: string;
  inviteRole: string;
  name: string;
  kind: string;
  includeVideos: boolean;
}

export interface CloudDialogView extends CloudDialogFields {
  auth: AuthStatus | null;
  /** The workspace choice: an identifier, or "" for the personal cloud. */
  choice: string;
  workspaces: readonly CloudWorkspaceView[];
  members: readonly CloudWorkspaceMemberView[];
  backups: readonly CloudBackupView[];
  /** The new-workspace form is shown. */
  creating: boolean;
  busy: boolean;
  error: string | null;
  notice: string | null;
  /** The backups awaiting the restore and the delete confirmation. */
  restoring: CloudBackupView | null;
  deleting: CloudBackupView | null;
}

export interface CloudDialogDeps {
  authStatus(): Promise<AuthStatus>;
  signIn(sent: { email: string; password: string }): Promise<AuthStatus>;
  signUp(sent: { email: string; password: string }): Promise<AuthStatus>;
  signOut(): Promise<unknown>;
  listWorkspaces(): Promise<CloudWorkspaceView[]>;
  listMembers(workspaceId: string): Promise<CloudWorkspaceMemberView[]>;
  listBackups(workspaceId: string | null): Promise<CloudBackupView[]>;
  createWorkspace(name: string): Promise<CloudWorkspaceView>;
  invite(args: { workspaceId: string; email: string; role: string }): Promise<{ status: string }>;
  removeMember(args: { workspaceId: string; userId: string }): Promise<unknown>;
  saveBackup(args: {
    name: string;
    backupKind: string;
    includeVideos: boolean;
    workspaceId: string | null;
  }): Promise<CloudBackupView>;
  restoreBackup(args: {
    storagePath: string;
    expectedSha256: string;
    catalogSizeBytes: number;
  }): Promise<{ title: string }>;
  deleteBackup(args: { id: string; storagePath: string }): Promise<unknown>;
  /** The show store's re-reads after a restore: songs, then programs, then the current program. */
  refreshAfterRestore(): Promise<void>;
  programTitle(): string | null;
  readChoice(): string;
  /** Stores the choice; the store tells every cloud piece of the page. */
  writeChoice(id: string): void;
  /** Tells every cloud piece of the page that the sign-in state changed. */
  sessionChanged(): void;
}

export interface CloudDialogController {
  view: () => CloudDialogView;
  subscribe: (listener: () => void) => () => void;
  /** An opening: fresh lines, the backup name, the stored choice, the account; the returned
   *  function ends the opening (an answer arriving after it is not taken). */
  open: () => () => void;
  edit: (fields: Partial<CloudDialogFields>) => void;
  toggleCreating: () => void;
  /** Sign in or create an account, by the form's mode. */
  submitAuth: () => Promise<void>;
  signOut: () => Promise<void>;
  /** The workspace selector: not held back by the busy flag. */
  choose: (id: string) => Promise<void>;
  createWorkspace: () => Promise<void>;
  invite: () => Promise<void>;
  removeMember: (member: CloudWorkspaceMemberView) => Promise<void>;
  save: () => Promise<void>;
  refreshBackups: () => Promise<void>;
  askRestore: (backup: CloudBackupView | null) => void;
  restore: (backup: CloudBackupView) => Promise<void>;
  askDelete: (backup: CloudBackupView | null) => void;
  remove: (backup: CloudBackupView) => Promise<void>;
}

export function initialCloudDialogView(choice: string): CloudDialogView {
  return {
    auth: null,
    mode: "signin",
    email: "",
    password: "",
    choice,
    workspaces: [],
    members: [],
    backups: [],
    creating: false,
    newName: "",
    inviteEmail: "",
    inviteRole: "operator",
    name: "",
    kind: "program",
    includeVideos: false,
    busy: false,
    error: null,
    notice: null,
    restoring: null,
    deleting: null,
  };
}

export function createCloudDialogController(deps: CloudDialogDeps): CloudDialogController {
  const listeners = new Set<() => void>();
  let view = initialCloudDialogView(deps.readChoice());

  const set = (patch: Partial<CloudDialogView>) => {
    view = { ...view, ...patch };
    for (const listener of [...listeners]) listener();
  };

  const reloadWorkspaces = async (choice: string) => {
    set({ workspaces: await deps.listWorkspaces() });
    const id = workspaceArg(choice);
    set({ members: id === null ? [] : await deps.listMembers(id) });
  };
  const reloadBackups = async (choice: string) => {
    set({ backups: await deps.listBackups(workspaceArg(choice)) });
  };
  const reloadAll = async (choice: string) => {
    await Promise.all([reloadWorkspaces(choice), reloadBackups(choice)]);
  };

  /** Runs a busy action: one at a time, the error line cleared (and the notice when asked);
   *  a failure's text goes to the error line and leaves the rest as it was. */
  const act = async (work: () => Promise<void>, clearNotice = true) => {
    if (view.busy) return;
    set(clearNotice ? { busy: true, error: null, notice: null } : { busy: true, error: null });
    try {
      await work();
    } catch (failure) {
      set({ error: errorMessage(failure) });
    } finally {
      set({ busy: false });
    }
  };

  return {
    view: () => view,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    open() {
      let current = true;
      const choice = deps.readChoice();
      set({ error: null, notice: null, name: deps.programTitle() ?? "Velto Session", choice });
      (async () => {
        const status = await deps.authStatus();
        if (!current) return;
        set({ auth: status });
        if (!status.signedIn) {
          set({ workspaces: [], members: [], backups: [], notice: SESSION_EXPIRED_NOTICE });
          deps.sessionChanged();
          return;
        }
        await reloadAll(choice);
      })().catch((failure) => {
        if (current) set({ error: errorMessage(failure) });
      });
      return () => {
        current = false;
      };
    },
    edit: (fields) => set(fields),
    toggleCreating: () => set({ creating: !view.creating }),
    submitAuth: () =>
      act(async () => {
        const { mode, email, password, choice } = view;
        const sent = { email, password };
        const status = await (mode === "signin" ? deps.signIn(sent) : deps.signUp(sent));
        set({ auth: status, password: "" });
        deps.sessionChanged();
        if (status.signedIn) await reloadAll(choice);
      }),
    signOut: () =>
      act(async () => {
        await deps.signOut();
        set({ auth: SIGNED_OUT, workspaces: [], choice: "" });
        deps.writeChoice("");
        set({ members: [], backups: [] });
      }, false),
    async choose(id) {
      set({ choice: id });
      deps.writeChoice(id);
      set({ error: null });
      try {
        await reloadAll(id);
      } catch (failure) {
        set({ error: errorMessage(failure) });
      }
    },
    async createWorkspace() {
      const name = view.newName.trim();
      if (name === "") return;
      await act(async () => {
        const made = await deps.createWorkspace(name);
        set({ newName: "", creating: false, choice: made.id });
        deps.writeChoice(made.id);
        await reloadAll(made.id);
        set({ notice: `Workspace "${made.name}" created` });
      });
    },
    async invite() {
      const { choice, inviteEmail, inviteRole } = view;
      const workspaceId = workspaceArg(choice);
      if (workspaceId === null || inviteEmail.trim() === "") return;
      await act(async () => {
        const answer = await deps.invite({
          workspaceId,
          email: inviteEmail.trim(),
          role: inviteRole,
        });
        set({ inviteEmail: "" });
        await reloadWorkspaces(choice);
        set({ notice: inviteNotice(answer.status) });
      });
    },
    async removeMember(member) {
      const { choice } = view;
      const workspaceId = workspaceArg(choice);
      if (workspaceId === null) return;
      await act(async () => {
        await deps.removeMember({ workspaceId, userId: member.userId });
        await reloadWorkspaces(choice);
      }, false);
    },
    save: () =>
      act(async () => {
        const { name, kind, includeVideos, choice } = view;
        const saved = await deps.saveBackup({
          name: backupName(name, deps.programTitle()),
          backupKind: kind,
          includeVideos,
          workspaceId: workspaceArg(choice),
        });
        set({ notice: `Synced "${saved.name}" (${sizeText(saved.sizeBytes)})` });
        await reloadBackups(choice);
      }),
    refreshBackups: () => act(() => reloadBackups(view.choice), false),
    askRestore: (backup) => set({ restoring: backup }),
    async restore(backup) {
      // An unusable checksum stops the restore before anything is sent.
      const stop = restoreChecksumMessage(backup.sha256);
      if (stop !== null) {
        set({ error: stop });
        return;
      }
      await act(async () => {
        const imported = await deps.restoreBackup({
          storagePath: backup.storagePath,
          expectedSha256: backup.sha256,
          catalogSizeBytes: backup.sizeBytes,
        });
        await deps.refreshAfterRestore();
        set({ notice: `Restored "${imported.title}"`, restoring: null });
      });
    },
    askDelete: (backup) => set({ deleting: backup }),
    remove: (backup) =>
      act(async () => {
        await deps.deleteBackup({ id: backup.id, storagePath: backup.storagePath });
        set({ backups: view.backups.filter((b) => b.id !== backup.id), deleting: null });
      }, false),
  };
}
