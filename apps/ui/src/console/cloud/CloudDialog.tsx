// The cloud account dialog ("Cloud Account & Sync"): sign in or create an account, sign out,
// choose the workspace, create shared workspaces and manage their members, save a backup, and
// list, restore and delete backups. The page keeps no credentials: the password lives in the
// form only until it is sent. The dialog is hidden, not destroyed, when closed, so its fields
// stay between openings; each opening re-reads the account.
import { useEffect, useRef, useState } from "react";
import type { FormEvent, ReactNode } from "react";
import {
  Cloud,
  CloudDownload,
  CloudUpload,
  LogOut,
  Plus,
  RefreshCw,
  Trash2,
  UserPlus,
  Users,
} from "lucide-react";
import { CLOUD_SESSION_CHANGED, errorMessage } from "../../api/client";
import {
  cloudAuthStatus,
  cloudCreateWorkspace,
  cloudDeleteBackup,
  cloudInviteWorkspaceMember,
  cloudListBackups,
  cloudListWorkspaceMembers,
  cloudListWorkspaces,
  cloudRemoveWorkspaceMember,
  cloudRestoreBackup,
  cloudSaveBackup,
  cloudSignIn,
  cloudSignOut,
  cloudSignUp,
} from "../../api/commands";
import type {
  CloudBackupView,
  CloudWorkspaceMemberView,
  CloudWorkspaceView,
} from "../../api/types";
import { IconButton } from "../../controls/IconButton";
import { ModalSheet } from "../../controls/ModalSheet";
import { useShow, useShowStore } from "../store/useShow";
import {
  SESSION_EXPIRED_NOTICE,
  backupName,
  inviteNotice,
  readWorkspaceChoice,
  restoreChecksumMessage,
  sizeText,
  workspaceArg,
  writeWorkspaceChoice,
} from "./cloudRules";
import type { AuthStatus } from "./cloudRecords";
import { SIGNED_OUT } from "./cloudRecords";

const BACKUP_KINDS = [
  ["program", "Active Program + Assets"],
  ["workspace", "Full Workspace (All Songs & Media)"],
] as const;
const ROLES = [
  ["operator", "Operator"],
  ["viewer", "Viewer"],
] as const;

const BOX = "flex flex-col gap-2 rounded-card border border-line bg-surface-2/60 p-3";
const FIELD =
  "min-h-hit-min rounded-control border border-line bg-surface-2 px-3 text-body text-fg";
const QUIET =
  "inline-flex min-h-hit-min items-center gap-1.5 rounded-control border border-line bg-surface-2 px-3 text-label text-fg-2 hover:bg-surface-3 disabled:opacity-45 [&_svg]:size-4";
const PRIMARY =
  "inline-flex min-h-hit-min items-center justify-center gap-1.5 rounded-control bg-live px-4 text-label font-semibold text-live-on disabled:opacity-50 [&_svg]:size-4";

export function CloudDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const store = useShowStore();
  const programTitle = useShow((s) => s.program?.title ?? null);
  const [auth, setAuth] = useState<AuthStatus | null>(null);
  const [mode, setMode] = useState<"signin" | "signup">("signin");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [choice, setChoice] = useState(readWorkspaceChoice);
  const [workspaces, setWorkspaces] = useState<CloudWorkspaceView[]>([]);
  const [members, setMembers] = useState<CloudWorkspaceMemberView[]>([]);
  const [backups, setBackups] = useState<CloudBackupView[]>([]);
  const [creating, setCreating] = useState(false);
  const [newName, setNewName] = useState("");
  const [inviteEmail, setInviteEmail] = useState("");
  const [inviteRole, setInviteRole] = useState("operator");
  const [name, setName] = useState("");
  const [kind, setKind] = useState("program");
  const [includeVideos, setIncludeVideos] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [restoring, setRestoring] = useState<CloudBackupView | null>(null);
  const [deleting, setDeleting] = useState<CloudBackupView | null>(null);
  const busyRef = useRef(false);

  const reloadWorkspaces = async (selected: string) => {
    setWorkspaces(await cloudListWorkspaces());
    const id = workspaceArg(selected);
    setMembers(id === null ? [] : await cloudListWorkspaceMembers({ workspaceId: id }));
  };
  const reloadBackups = async (selected: string) => {
    setBackups(await cloudListBackups({ workspaceId: workspaceArg(selected) }));
  };
  const reloadAll = (selected: string) =>
    Promise.all([reloadWorkspaces(selected), reloadBackups(selected)]);

  // Each opening: fresh lines, the backup name, the stored choice, the account.
  useEffect(() => {
    if (!open) return;
    let current = true;
    const selected = readWorkspaceChoice();
    (async () => {
      await Promise.resolve();
      if (!current) return;
      setError(null);
      setNotice(null);
      setName(programTitle ?? "Velto Session");
      setChoice(selected);
      const status = await cloudAuthStatus();
      if (!current) return;
      setAuth(status);
      if (!status.signedIn) {
        setWorkspaces([]);
        setMembers([]);
        setBackups([]);
        setNotice(SESSION_EXPIRED_NOTICE);
        window.dispatchEvent(new Event(CLOUD_SESSION_CHANGED));
        return;
      }
      await reloadAll(selected);
    })().catch((failure) => current && setError(errorMessage(failure)));
    return () => {
      current = false;
    };
    // Only an opening re-reads; the program title is read at that moment.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  /** Runs a busy action: one at a time, the error line cleared (and the notice when asked). */
  const act = async (work: () => Promise<void>, clearNotice = true) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setError(null);
    if (clearNotice) setNotice(null);
    try {
      await work();
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  const submitAuth = (e: FormEvent) => {
    e.preventDefault();
    void act(async () => {
      const sent = { email, password };
      const status = await (mode === "signin" ? cloudSignIn(sent) : cloudSignUp(sent));
      setAuth(status);
      setPassword("");
      window.dispatchEvent(new Event(CLOUD_SESSION_CHANGED));
      if (status.signedIn) await reloadAll(choice);
    });
  };

  const signOut = () =>
    act(async () => {
      await cloudSignOut();
      setAuth(SIGNED_OUT);
      setWorkspaces([]);
      setChoice("");
      writeWorkspaceChoice("");
      setMembers([]);
      setBackups([]);
    }, false);

  const choose = (id: string) => {
    setChoice(id);
    writeWorkspaceChoice(id);
    setError(null);
    reloadAll(id).catch((failure) => setError(errorMessage(failure)));
  };

  const createWorkspace = (e: FormEvent) => {
    e.preventDefault();
    if (newName.trim() === "") return;
    void act(async () => {
      const made = await cloudCreateWorkspace({ name: newName.trim() });
      setNewName("");
      setCreating(false);
      setChoice(made.id);
      writeWorkspaceChoice(made.id);
      await reloadAll(made.id);
      setNotice(`Workspace "${made.name}" created`);
    });
  };

  const invite = (e: FormEvent) => {
    e.preventDefault();
    const id = workspaceArg(choice);
    if (id === null || inviteEmail.trim() === "") return;
    void act(async () => {
      const answer = await cloudInviteWorkspaceMember({
        workspaceId: id,
        email: inviteEmail.trim(),
        role: inviteRole,
      });
      setInviteEmail("");
      await reloadWorkspaces(choice);
      setNotice(inviteNotice(answer.status));
    });
  };

  const removeMember = (member: CloudWorkspaceMemberView) => {
    const id = workspaceArg(choice);
    if (id === null) return;
    void act(async () => {
      await cloudRemoveWorkspaceMember({ workspaceId: id, userId: member.userId });
      await reloadWorkspaces(choice);
    }, false);
  };

  const save = () =>
    act(async () => {
      const saved = await cloudSaveBackup({
        name: backupName(name, programTitle),
        backupKind: kind,
        includeVideos,
        workspaceId: workspaceArg(choice),
      });
      setNotice(`Synced "${saved.name}" (${sizeText(saved.sizeBytes)})`);
      await reloadBackups(choice);
    });

  const restore = (backup: CloudBackupView) => {
    const stop = restoreChecksumMessage(backup.sha256);
    if (stop !== null) {
      setError(stop);
      return;
    }
    void act(async () => {
      const imported = await cloudRestoreBackup({
        storagePath: backup.storagePath,
        expectedSha256: backup.sha256,
        catalogSizeBytes: backup.sizeBytes,
      });
      await store.refreshSongs();
      await store.refreshPrograms();
      // The restored program is the current one now: the setlist shows it, not the old one.
      await store.refreshCurrentProgram();
      setNotice(`Restored "${imported.title}"`);
      setRestoring(null);
    });
  };

  const remove = (backup: CloudBackupView) =>
    act(async () => {
      await cloudDeleteBackup({ id: backup.id, storagePath: backup.storagePath });
      setBackups((list) => list.filter((b) => b.id !== backup.id));
      setDeleting(null);
    }, false);

  if (!open) return null;
  const signedIn = auth?.signedIn === true;
  const shared = workspaceArg(choice) !== null;
  return (
    <ModalSheet
      label="Cloud Sync"
      icon={<Cloud aria-hidden="true" />}
      title="Cloud Account & Sync"
      closeLabel="Close cloud sync"
      onClose={onClose}
      onBackdropPress={onClose}
      className="max-h-[88vh] w-[42rem] max-w-[calc(100vw-2rem)] rounded-sheet border border-line-strong bg-surface-1 shadow-pop"
      headerClassName="border-b border-line px-5 py-3"
    >
      <div className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto p-5">
        {restoring ? (
          <Confirm
            tone="live"
            busy={busy}
            action="Restore backup"
            onCancel={() => setRestoring(null)}
            onConfirm={() => restore(restoring)}
          >
            Restore <strong>{restoring.name}</strong>? This replaces your open program and local
            data with the cloud backup.
          </Confirm>
        ) : null}
        {deleting ? (
          <Confirm
            tone="warn"
            busy={busy}
            action="Delete permanently"
            onCancel={() => setDeleting(null)}
            onConfirm={() => void remove(deleting)}
          >
            Delete <strong>{deleting.name}</strong> from cloud storage? This cannot be undone.
          </Confirm>
        ) : null}
        {error !== null ? (
          <p role="alert" className="rounded-control bg-warn-bg px-3 py-2 text-label text-warn-fg">
            {error}
          </p>
        ) : null}
        {notice !== null ? (
          <p role="status" className="rounded-control bg-live-bg px-3 py-2 text-label text-live-fg">
            {notice}
          </p>
        ) : null}
        {signedIn ? (
          <>
            <div className="flex items-center justify-between gap-2">
              <div className="flex flex-col">
                <span className="text-body font-semibold">{auth?.email ?? ""}</span>
                <span className="text-label text-fg-3">Synced to Velto Cloud</span>
              </div>
              <button
                type="button"
                disabled={busy}
                onClick={() => void signOut()}
                className={QUIET}
              >
                <LogOut aria-hidden="true" />
                Sign Out
              </button>
            </div>
            <div className={BOX}>
              <div className="flex items-center justify-between gap-2">
                <span className="flex items-center gap-2 text-label font-semibold [&_svg]:size-4">
                  <Users aria-hidden="true" />
                  Workspace
                </span>
                <button type="button" onClick={() => setCreating((c) => !c)} className={QUIET}>
                  <Plus aria-hidden="true" />
                  New Workspace
                </button>
              </div>
              <select
                aria-label="Select workspace"
                value={choice}
                onChange={(e) => choose(e.target.value)}
                className={FIELD}
              >
                <option value="">Personal</option>
                {workspaces.map((w) => (
                  <option key={w.id} value={w.id}>
                    {w.name}
                  </option>
                ))}
              </select>
              {creating ? (
                <form onSubmit={createWorkspace} className="flex gap-2">
                  <input
                    aria-label="Workspace name"
                    placeholder="Church / team workspace name"
                    value={newName}
                    onChange={(e) => setNewName(e.target.value)}
                    className={`${FIELD} min-w-0 flex-1`}
                  />
                  <button type="submit" disabled={busy || newName.trim() === ""} className={QUIET}>
                    Create
                  </button>
                </form>
              ) : null}
              {shared ? (
                <>
                  <span className="text-label text-fg-2">Team Members ({members.length})</span>
                  <ul className="flex flex-col gap-1">
                    {members.map((m) => (
                      <li key={m.userId} className="flex items-center gap-2 text-label">
                        <span className="min-w-0 flex-1 truncate">
                          {m.fullName || m.email}
                          {m.fullName ? <span className="text-fg-3"> {m.email}</span> : null}
                        </span>
                        <span className="rounded-chip bg-surface-3 px-1.5 text-micro uppercase">
                          {m.role}
                        </span>
                        {m.role !== "owner" ? (
                          <button
                            type="button"
                            disabled={busy}
                            onClick={() => removeMember(m)}
                            className="text-label text-warn-fg hover:underline disabled:opacity-45"
                          >
                            Remove
                          </button>
                        ) : null}
                      </li>
                    ))}
                  </ul>
                  <form onSubmit={invite} className="flex gap-2">
                    <input
                      type="email"
                      required
                      aria-label="Invite email"
                      placeholder="Invite teammate by email…"
                      value={inviteEmail}
                      onChange={(e) => setInviteEmail(e.target.value)}
                      className={`${FIELD} min-w-0 flex-1`}
                    />
                    <select
                      aria-label="Invite role"
                      value={inviteRole}
                      onChange={(e) => setInviteRole(e.target.value)}
                      className={FIELD}
                    >
                      {ROLES.map(([value, label]) => (
                        <option key={value} value={value}>
                          {label}
                        </option>
                      ))}
                    </select>
                    <button type="submit" disabled={busy} className={QUIET}>
                      <UserPlus aria-hidden="true" />
                      Invite
                    </button>
                  </form>
                </>
              ) : null}
            </div>
            <div className={BOX}>
              <span className="text-label font-semibold">
                Save &amp; Sync {shared ? "to Shared Workspace" : "to Personal Cloud"}
              </span>
              <input
                aria-label="Backup name"
                placeholder="Backup name"
                value={name}
                onChange={(e) => setName(e.target.value)}
                className={FIELD}
              />
              <select
                aria-label="Backup kind"
                value={kind}
                onChange={(e) => setKind(e.target.value)}
                className={FIELD}
              >
                {BACKUP_KINDS.map(([value, label]) => (
                  <option key={value} value={value}>
                    {label}
                  </option>
                ))}
              </select>
              <label className="flex items-center gap-2 text-label text-fg-2">
                <input
                  type="checkbox"
                  checked={includeVideos}
                  onChange={(e) => setIncludeVideos(e.target.checked)}
                />
                Include video files (uncheck for fast lightweight sync)
              </label>
              <button type="button" disabled={busy} onClick={() => void save()} className={PRIMARY}>
                <CloudUpload aria-hidden="true" />
                {busy ? "Syncing…" : "Save & Sync"}
              </button>
            </div>
            <div className="flex flex-col gap-2">
              <div className="flex items-center justify-between gap-2">
                <span className="text-label font-semibold">Cloud Backups ({backups.length})</span>
                <button
                  type="button"
                  disabled={busy}
                  onClick={() => void act(() => reloadBackups(choice), false)}
                  className={QUIET}
                >
                  <RefreshCw aria-hidden="true" />
                  Refresh
                </button>
              </div>
              {backups.length === 0 ? (
                <p className="text-label text-fg-3">No cloud backups yet.</p>
              ) : (
                <ul aria-label="Cloud backups" className="flex flex-col gap-1.5">
                  {backups.map((b) => (
                    <li
                      key={b.id}
                      className="flex items-center gap-2 rounded-control border border-line bg-surface-2 px-3 py-2"
                    >
                      <div className="flex min-w-0 flex-1 flex-col">
                        <div className="flex min-w-0 items-center gap-2">
                          <span className="truncate text-body font-semibold">{b.name}</span>
                          <span className="rounded-chip bg-surface-3 px-1.5 text-micro uppercase">
                            {b.backupKind}
                          </span>
                        </div>
                        <span className="text-micro text-fg-3">
                          {sizeText(b.sizeBytes)}
                          {b.deviceName ? ` · ${b.deviceName}` : ""}
                          {` · ${localTime(b.updatedAt)}`}
                        </span>
                      </div>
                      <button
                        type="button"
                        disabled={busy}
                        onClick={() => setRestoring(b)}
                        className={QUIET}
                      >
                        <CloudDownload aria-hidden="true" />
                        Restore
                      </button>
                      <IconButton
                        label={`Delete backup ${b.name}`}
                        icon={<Trash2 />}
                        disabled={busy}
                        onClick={() => setDeleting(b)}
                      />
                    </li>
                  ))}
                </ul>
              )}
            </div>
          </>
        ) : (
          <form onSubmit={submitAuth} className="flex flex-col gap-3">
            <div className="flex gap-2">
              {(
                [
                  ["signin", "Sign In"],
                  ["signup", "Create Account"],
                ] as const
              ).map(([value, label]) => (
                <button
                  key={value}
                  type="button"
                  aria-pressed={mode === value}
                  onClick={() => setMode(value)}
                  className={`flex-1 rounded-control border px-3 py-2 text-label ${mode === value ? "border-live bg-live/15 text-live-fg" : "border-line bg-surface-2 text-fg-2"}`}
                >
                  {label}
                </button>
              ))}
            </div>
            <input
              type="email"
              required
              aria-label="Email address"
              placeholder="Email address"
              autoComplete="email"
              value={email}
              onChange={(e) => setEmail(e.target.value)}
              className={FIELD}
            />
            <input
              type="password"
              required
              minLength={6}
              aria-label="Password"
              placeholder="Password"
              autoComplete={mode === "signin" ? "current-password" : "new-password"}
              value={password}
              onChange={(e) => setPassword(e.target.value)}
              className={FIELD}
            />
            <button type="submit" disabled={busy} className={PRIMARY}>
              {busy ? "Please wait…" : mode === "signin" ? "Sign In" : "Create Account"}
            </button>
          </form>
        )}
      </div>
    </ModalSheet>
  );
}

function localTime(iso: string): string {
  const t = Date.parse(iso);
  return Number.isNaN(t) ? iso : new Date(t).toLocaleString();
}

function Confirm({
  tone,
  busy,
  action,
  onCancel,
  onConfirm,
  children,
}: {
  tone: "live" | "warn";
  busy: boolean;
  action: string;
  onCancel: () => void;
  onConfirm: () => void;
  children: ReactNode;
}) {
  return (
    <div
      role="alertdialog"
      aria-label={action}
      className={`flex flex-col gap-2 rounded-card border p-3 text-label ${tone === "warn" ? "border-warn bg-warn-bg text-warn-fg" : "border-live/50 bg-live-bg text-fg"}`}
    >
      <p>{children}</p>
      <div className="flex justify-end gap-2">
        <button type="button" onClick={onCancel} className={QUIET}>
          Cancel
        </button>
        <button
          type="button"
          disabled={busy}
          onClick={onConfirm}
          className={tone === "warn" ? `${QUIET} border-warn text-warn-fg` : PRIMARY}
        >
          {action}
        </button>
      </div>
    </div>
  );
}
