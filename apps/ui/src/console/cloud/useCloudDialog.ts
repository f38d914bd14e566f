// The cloud account dialog's controller for React: one for the console's life (the dialog is
// hidden, not destroyed, so its fields stay between openings), each opening re-reading the
// account. The commands' answers are read by the cloud records' readers.
import { useEffect, useState, useSyncExternalStore } from "react";
import { CLOUD_SESSION_CHANGED } from "../../api/client";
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
import { checked } from "../store/storeCore";
import type { ShowStore } from "../store/showStore";
import { useShowStore } from "../store/useShow";
import type {
  CloudDialogController,
  CloudDialogDeps,
  CloudDialogView,
} from "./cloudDialogController";
import { createCloudDialogController } from "./cloudDialogController";
import {
  authStatus,
  backupList,
  backupRecord,
  importedProgram,
  inviteResult,
  memberList,
  workspaceList,
  workspaceRecord,
} from "./cloudRecords";
import { readWorkspaceChoice, writeWorkspaceChoice } from "./cloudRules";

/** The dialog's commands and page services, bound to the back end and the show store. */
export function cloudDialogDeps(store: ShowStore): CloudDialogDeps {
  return {
    authStatus: () => checked("cloud_auth_status", cloudAuthStatus(), authStatus),
    signIn: (sent) => checked("cloud_sign_in", cloudSignIn(sent), authStatus),
    signUp: (sent) => checked("cloud_sign_up", cloudSignUp(sent), authStatus),
    signOut: () => cloudSignOut(),
    listWorkspaces: () => checked("cloud_list_workspaces", cloudListWorkspaces(), workspaceList),
    listMembers: (workspaceId) =>
      checked(
        "cloud_list_workspace_members",
        cloudListWorkspaceMembers({ workspaceId }),
        memberList,
      ),
    listBackups: (workspaceId) =>
      checked("cloud_list_backups", cloudListBackups({ workspaceId }), backupList),
    createWorkspace: (name) =>
      checked("cloud_create_workspace", cloudCreateWorkspace({ name }), workspaceRecord),
    invite: (args) =>
      checked("cloud_invite_workspace_member", cloudInviteWorkspaceMember(args), inviteResult),
    removeMember: (args) => cloudRemoveWorkspaceMember(args),
    saveBackup: (args) => checked("cloud_save_backup", cloudSaveBackup(args), backupRecord),
    restoreBackup: (args) =>
      checked("cloud_restore_backup", cloudRestoreBackup(args), importedProgram),
    deleteBackup: (args) => cloudDeleteBackup(args),
    async refreshAfterRestore() {
      await store.refreshSongs();
      await store.refreshPrograms();
      // The restored program is the current one now: the setlist shows it, not the old one.
      await store.refreshCurrentProgram();
    },
    programTitle: () => store.getState().program?.title ?? null,
    readChoice: readWorkspaceChoice,
    writeChoice: writeWorkspaceChoice,
    sessionChanged: () => window.dispatchEvent(new Event(CLOUD_SESSION_CHANGED)),
  };
}

export type CloudDialogPanel = CloudDialogController & CloudDialogView;

export function useCloudDialog(open: boolean): CloudDialogPanel {
  const store = useShowStore();
  const [controller] = useState(() => createCloudDialogController(cloudDialogDeps(store)));
  const view = useSyncExternalStore(controller.subscribe, controller.view, controller.view);
  useEffect(() => (open ? controller.open() : undefined), [controller, open]);
  return { ...controller, ...view };
}
