// The cloud account dialog ("Cloud Account & Sync"): sign in or create an account, sign out,
// choose the workspace, create shared workspaces and manage their members, save a backup, and
// list, restore and delete backups. The page keeps no credentials: the password lives in the
// form only until it is sent. The dialog is hidden, not destroyed, when closed, so its fields
// stay between openings; each opening re-reads the account. Its state and actions are
// cloudDialogController's; the views here only draw them.
import { Cloud, LogOut } from "lucide-react";
import { ModalSheet } from "../../controls/ModalSheet";
import { CloudBackupList, CloudSaveBox } from "./CloudBackups";
import { CloudSignInForm } from "./CloudSignInForm";
import { CloudWorkspaceBox } from "./CloudWorkspaceBox";
import { Confirm, QUIET } from "./cloudDialogWidgets";
import type { CloudDialogPanel } from "./useCloudDialog";
import { useCloudDialog } from "./useCloudDialog";

export function CloudDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const panel = useCloudDialog(open);
  if (!open) return null;
  const { restoring, deleting, error, notice, busy } = panel;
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
            onCancel={() => panel.askRestore(null)}
            onConfirm={() => void panel.restore(restoring)}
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
            onCancel={() => panel.askDelete(null)}
            onConfirm={() => void panel.remove(deleting)}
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
        {panel.auth?.signedIn === true ? (
          <SignedIn panel={panel} />
        ) : (
          <CloudSignInForm panel={panel} />
        )}
      </div>
    </ModalSheet>
  );
}

function SignedIn({ panel }: { panel: CloudDialogPanel }) {
  return (
    <>
      <div className="flex items-center justify-between gap-2">
        <div className="flex flex-col">
          <span className="text-body font-semibold">{panel.auth?.email ?? ""}</span>
          <span className="text-label text-fg-3">Synced to Velto Cloud</span>
        </div>
        <button
          type="button"
          disabled={panel.busy}
          onClick={() => void panel.signOut()}
          className={QUIET}
        >
          <LogOut aria-hidden="true" />
          Sign Out
        </button>
      </div>
      <CloudWorkspaceBox panel={panel} />
      <CloudSaveBox panel={panel} />
      <CloudBackupList panel={panel} />
    </>
  );
}
