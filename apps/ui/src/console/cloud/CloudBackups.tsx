// The cloud account dialog's backups: the save box and the list of cloud backups with their
// restore and delete buttons.
import { CloudDownload, CloudUpload, RefreshCw, Trash2 } from "lucide-react";
import { IconButton } from "../../controls/IconButton";
import { BOX, FIELD, PRIMARY, QUIET } from "./cloudDialogWidgets";
import { sizeText, workspaceArg } from "./cloudRules";
import type { CloudDialogPanel } from "./useCloudDialog";

const BACKUP_KINDS = [
  ["program", "Active Program + Assets"],
  ["workspace", "Full Workspace (All Songs & Media)"],
] as const;

export function CloudSaveBox({ panel }: { panel: CloudDialogPanel }) {
  const { choice, name, kind, includeVideos, busy, edit } = panel;
  return (
    <div className={BOX}>
      <span className="text-label font-semibold">
        Save &amp; Sync{" "}
        {workspaceArg(choice) !== null ? "to Shared Workspace" : "to Personal Cloud"}
      </span>
      <input
        aria-label="Backup name"
        placeholder="Backup name"
        value={name}
        onChange={(e) => edit({ name: e.target.value })}
        className={FIELD}
      />
      <select
        aria-label="Backup kind"
        value={kind}
        onChange={(e) => edit({ kind: e.target.value })}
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
          onChange={(e) => edit({ includeVideos: e.target.checked })}
        />
        Include video files (uncheck for fast lightweight sync)
      </label>
      <button type="button" disabled={busy} onClick={() => void panel.save()} className={PRIMARY}>
        <CloudUpload aria-hidden="true" />
        {busy ? "Syncing…" : "Save & Sync"}
      </button>
    </div>
  );
}

export function CloudBackupList({ panel }: { panel: CloudDialogPanel }) {
  const { backups, busy } = panel;
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center justify-between gap-2">
        <span className="text-label font-semibold">Cloud Backups ({backups.length})</span>
        <button
          type="button"
          disabled={busy}
          onClick={() => void panel.refreshBackups()}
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
                onClick={() => panel.askRestore(b)}
                className={QUIET}
              >
                <CloudDownload aria-hidden="true" />
                Restore
              </button>
              <IconButton
                label={`Delete backup ${b.name}`}
                icon={<Trash2 />}
                disabled={busy}
                onClick={() => panel.askDelete(b)}
              />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function localTime(iso: string): string {
  const t = Date.parse(iso);
  return Number.isNaN(t) ? iso : new Date(t).toLocaleString();
}
