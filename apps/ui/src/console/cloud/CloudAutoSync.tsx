// The console root's automatic cloud sync and its prompt ("Newer cloud backup"), shown when
// another device announced a backup of this workspace. Loading it replaces the local library,
// so it happens only when the operator presses "Load remote backup", and only when the
// announced backup is one the workspace's backup list holds with the same checksum.
import { useEffect, useState } from "react";
import { CloudDownload } from "lucide-react";
import {
  CLOUD_SESSION_CHANGED,
  LOCAL_DATA_MUTATED,
  errorMessage,
  isInsideShell,
  orWhenUnexpected,
} from "../../api/client";
import {
  cloudAutosyncUpload,
  cloudListBackups,
  cloudRealtimeSession,
  cloudRestoreBackup,
} from "../../api/commands";
import { ModalSheet } from "../../controls/ModalSheet";
import { waitForBackendReady } from "../store/bootWait";
import { useShowStore } from "../store/useShow";
import { AutoSync, REMOTE_SYNC_APPLYING, REMOTE_SYNC_PENDING } from "./autoSync";
import type { Announcement } from "./cloudRules";
import {
  NOT_LISTED,
  listedBackup,
  newDeviceIdentity,
  readWorkspaceChoice,
  restoreChecksumMessage,
  workspaceArg,
} from "./cloudRules";
import { joinRealtime } from "./realtimeLink";

const NO_SESSION = { signedIn: false, supabaseUrl: "", supabaseAnonKey: "" };

function startAutoSync(): () => void {
  const sync = new AutoSync({
    deviceId: newDeviceIdentity(),
    // An answer that is no session record counts as signed out: the sync stays off.
    realtimeSession: async () => orWhenUnexpected(cloudRealtimeSession(), NO_SESSION),
    upload: (workspaceId) => cloudAutosyncUpload({ workspaceId }),
    join: joinRealtime,
    readChoice: readWorkspaceChoice,
    announcePending: (a) =>
      window.dispatchEvent(new CustomEvent<Announcement>(REMOTE_SYNC_PENDING, { detail: a })),
    log: (text, failure) => console.error(text, failure),
    setTimer: (run, ms) => window.setTimeout(run, ms),
    clearTimer: (timer) => window.clearTimeout(timer as number),
  });
  const onLocal = () => sync.localChange();
  const onSession = () => void sync.connect();
  const onApplying = (e: Event) =>
    sync.setApplying((e as CustomEvent<{ applying?: unknown }>).detail?.applying === true);
  window.addEventListener(LOCAL_DATA_MUTATED, onLocal);
  window.addEventListener(CLOUD_SESSION_CHANGED, onSession);
  window.addEventListener(REMOTE_SYNC_APPLYING, onApplying);
  // The first connect waits for the back end; a failed start-up leaves the sync off.
  waitForBackendReady().then(
    () => void sync.connect(),
    () => undefined,
  );
  return () => {
    window.removeEventListener(LOCAL_DATA_MUTATED, onLocal);
    window.removeEventListener(CLOUD_SESSION_CHANGED, onSession);
    window.removeEventListener(REMOTE_SYNC_APPLYING, onApplying);
    sync.dispose();
  };
}

function applying(on: boolean) {
  window.dispatchEvent(new CustomEvent(REMOTE_SYNC_APPLYING, { detail: { applying: on } }));
}

export function CloudAutoSync() {
  const store = useShowStore();
  const [pending, setPending] = useState<Announcement | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!isInsideShell()) return;
    const stop = startAutoSync();
    const onPending = (e: Event) => {
      const detail = (e as CustomEvent<Announcement | null>).detail;
      if (!detail || typeof detail.storagePath !== "string" || detail.storagePath === "") return;
      setPending(detail);
      setError(null);
    };
    window.addEventListener(REMOTE_SYNC_PENDING, onPending);
    return () => {
      window.removeEventListener(REMOTE_SYNC_PENDING, onPending);
      stop();
    };
  }, []);

  if (!pending) return null;
  const stop = restoreChecksumMessage(pending.expectedSha256);

  const load = async () => {
    if (loading) return;
    if (stop !== null) {
      setError(stop);
      return;
    }
    setLoading(true);
    setError(null);
    applying(true);
    try {
      // Only a backup the workspace's own list holds, with the announced checksum, is loaded.
      const backups = await cloudListBackups({ workspaceId: workspaceArg(readWorkspaceChoice()) });
      const listed = listedBackup(backups, pending.storagePath, pending.expectedSha256);
      if (!listed) throw new Error(NOT_LISTED);
      await cloudRestoreBackup({
        storagePath: listed.storagePath,
        expectedSha256: listed.sha256,
        catalogSizeBytes: listed.sizeBytes,
      });
      await Promise.all([
        store.refreshSongs(),
        store.refreshPrograms(),
        store.refreshCurrentProgram(),
        store.refreshMediaItems(),
      ]);
      setPending(null);
    } catch (failure) {
      setError(errorMessage(failure));
      console.error("[cloudAutoSync] restore declined or failed:", failure);
    } finally {
      applying(false);
      setLoading(false);
    }
  };

  return (
    <ModalSheet
      label="Cloud sync update available"
      title="Newer cloud backup"
      closeLabel="Close"
      onClose={() => setPending(null)}
      backdropClassName="z-[60] bg-black/75"
      className="w-[28rem] max-w-[calc(100vw-2rem)] gap-3 rounded-sheet border border-line-strong bg-surface-1 p-5 shadow-pop"
    >
      <p className="text-label text-fg-2">
        Another device saved a newer workspace backup. Loading it replaces your open program and
        local workspace data with the cloud copy.
      </p>
      {error !== null ? (
        <p role="alert" className="text-label text-red-400">
          {error}
        </p>
      ) : null}
      <div className="flex justify-end gap-2">
        <button
          type="button"
          disabled={loading}
          onClick={() => setPending(null)}
          className="min-h-hit-min rounded-control border border-line-strong bg-surface-2 px-4 text-label hover:bg-surface-3 disabled:opacity-45"
        >
          Keep local program
        </button>
        <button
          type="button"
          disabled={loading || stop !== null}
          onClick={() => void load()}
          className="inline-flex min-h-hit-min items-center gap-1.5 rounded-control bg-live px-4 text-label font-semibold text-live-on disabled:opacity-50 [&_svg]:size-4"
        >
          <CloudDownload aria-hidden="true" />
          {loading ? "Loading…" : "Load remote backup"}
        </button>
      </div>
    </ModalSheet>
  );
}
