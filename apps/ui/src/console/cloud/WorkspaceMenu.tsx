// The header's workspace menu: shows the cloud workspace in use and switches between the
// personal cloud and shared workspaces. A switch loads the chosen workspace's latest backup
// (its automatic one first) into the local library, after the operator agreed to replace it.
import { useEffect, useRef, useState } from "react";
import { Check, ChevronDown, Cloud, Plus, Settings, User, Users } from "lucide-react";
import { CLOUD_SESSION_CHANGED, isInsideShell } from "../../api/client";
import {
  cloudAuthStatus,
  cloudListBackups,
  cloudListWorkspaces,
  cloudRestoreBackup,
} from "../../api/commands";
import type { CloudWorkspaceView } from "../../api/types";
import { waitForBackendReady } from "../store/bootWait";
import { useShowStore } from "../store/useShow";
import {
  SWITCH_QUESTION,
  readWorkspaceChoice,
  restoreChecksumMessage,
  switchBackup,
  workspaceArg,
  writeWorkspaceChoice,
} from "./cloudRules";
import type { AuthStatus } from "./cloudRecords";

export function WorkspaceMenu({ onOpenDialog }: { onOpenDialog: () => void }) {
  const store = useShowStore();
  const [auth, setAuth] = useState<AuthStatus | null>(null);
  const [choice, setChoice] = useState(readWorkspaceChoice);
  const [workspaces, setWorkspaces] = useState<CloudWorkspaceView[]>([]);
  const [open, setOpen] = useState(false);
  const [switching, setSwitching] = useState(false);
  const switchingRef = useRef(false);
  const rootRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!isInsideShell()) return;
    let current = true;
    const refresh = async () => {
      const selected = readWorkspaceChoice();
      try {
        const status = await cloudAuthStatus();
        const list = status.signedIn ? await cloudListWorkspaces() : [];
        if (!current) return;
        setChoice(selected);
        setAuth(status);
        setWorkspaces(list);
      } catch {
        // the last known state stays
      }
    };
    waitForBackendReady().then(
      () => void refresh(),
      () => undefined,
    );
    const onChange = () => void refresh();
    window.addEventListener(CLOUD_SESSION_CHANGED, onChange);
    return () => {
      current = false;
      window.removeEventListener(CLOUD_SESSION_CHANGED, onChange);
    };
  }, []);

  useEffect(() => {
    if (!open) return;
    const onPointer = (e: PointerEvent) => {
      if (!rootRef.current?.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(false);
    };
    window.addEventListener("pointerdown", onPointer);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("pointerdown", onPointer);
      window.removeEventListener("keydown", onKey);
    };
  }, [open]);

  const switchTo = async (id: string) => {
    setOpen(false);
    if (id === readWorkspaceChoice() || switchingRef.current) return;
    switchingRef.current = true;
    setSwitching(true);
    try {
      const backups = await cloudListBackups({ workspaceId: workspaceArg(id) });
      const latest = switchBackup(backups);
      const usable = latest && restoreChecksumMessage(latest.sha256) === null ? latest : null;
      // Loading the workspace replaces the local library: the operator agrees first.
      if (usable && !window.confirm(SWITCH_QUESTION)) return;
      writeWorkspaceChoice(id);
      setChoice(id);
      if (usable) {
        await cloudRestoreBackup({
          storagePath: usable.storagePath,
          expectedSha256: usable.sha256,
          catalogSizeBytes: usable.sizeBytes,
        });
        await Promise.all([
          store.refreshSongs(),
          store.refreshPrograms(),
          store.refreshCurrentProgram(),
          store.refreshMediaItems(),
        ]);
      }
    } catch (failure) {
      console.error("[WorkspaceSwitcher] hydrate on switch failed:", failure);
      if (readWorkspaceChoice() !== id) {
        writeWorkspaceChoice(id);
        setChoice(id);
      }
    } finally {
      switchingRef.current = false;
      setSwitching(false);
    }
  };

  if (!auth?.signedIn) {
    return (
      <button
        type="button"
        aria-label="Sign in / Workspace"
        data-tooltip="Sign in to Velto Cloud & switch workspaces"
        onClick={onOpenDialog}
        className="flex min-h-hit-min items-center gap-1.5 rounded-control border border-line bg-surface-2 px-2.5 text-label text-fg-2 hover:bg-surface-3 [&_svg]:size-4"
      >
        <Cloud aria-hidden="true" />
        <span className="hidden md:inline">Sign in / Workspace</span>
      </button>
    );
  }
  const current = workspaces.find((w) => w.id === choice) ?? null;
  const item =
    "flex w-full items-center gap-2 rounded-control px-2 py-1.5 text-left text-label hover:bg-surface-3 [&_svg]:size-4";
  return (
    <div ref={rootRef} className="relative">
      <button
        type="button"
        aria-label="Workspace switcher"
        aria-haspopup="menu"
        aria-expanded={open}
        data-tooltip="Switch cloud workspace"
        onClick={() => setOpen((o) => !o)}
        className={`flex min-h-hit-min items-center gap-1.5 rounded-control border px-2.5 text-label [&_svg]:size-4 ${current ? "border-live/50 text-live-fg" : "border-line text-fg-2"} bg-surface-2 hover:bg-surface-3`}
      >
        {current ? <Users aria-hidden="true" /> : <User aria-hidden="true" />}
        <span className="max-w-[7rem] truncate">
          {switching ? "Syncing…" : (current?.name ?? "Personal")}
        </span>
        <ChevronDown aria-hidden="true" className={open ? "rotate-180" : ""} />
      </button>
      {open ? (
        <div
          role="menu"
          aria-label="Workspaces"
          className="velto-popover-enter absolute top-full right-0 z-50 mt-1 flex w-[16rem] flex-col gap-0.5 rounded-card border border-line bg-surface-1 p-1.5 shadow-pop"
        >
          <span className="px-2 py-1 text-micro font-semibold tracking-caps text-fg-3">
            Workspace
          </span>
          <button
            type="button"
            role="menuitemradio"
            aria-checked={choice === ""}
            onClick={() => void switchTo("")}
            className={item}
          >
            <User aria-hidden="true" />
            <span className="flex-1">Personal</span>
            {choice === "" ? <Check aria-hidden="true" /> : null}
          </button>
          {workspaces.length > 0 ? (
            <>
              <hr className="my-1 border-line" />
              <span className="px-2 py-1 text-micro font-semibold tracking-caps text-fg-3">
                Shared Workspaces
              </span>
              {workspaces.map((w) => (
                <button
                  key={w.id}
                  type="button"
                  role="menuitemradio"
                  aria-checked={choice === w.id}
                  onClick={() => void switchTo(w.id)}
                  className={item}
                >
                  <Users aria-hidden="true" />
                  <span className="min-w-0 flex-1 truncate">{w.name}</span>
                  <span className="rounded-chip bg-surface-3 px-1.5 text-micro">
                    {w.ownerId === auth.userId ? "Owner" : "Member"}
                  </span>
                  {choice === w.id ? <Check aria-hidden="true" /> : null}
                </button>
              ))}
            </>
          ) : null}
          <hr className="my-1 border-line" />
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              onOpenDialog();
            }}
            className={item}
          >
            <Plus aria-hidden="true" />
            Create Workspace…
          </button>
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              onOpenDialog();
            }}
            className={item}
          >
            <Settings aria-hidden="true" />
            Manage Workspaces &amp; Cloud Sync…
          </button>
        </div>
      ) : null}
    </div>
  );
}
