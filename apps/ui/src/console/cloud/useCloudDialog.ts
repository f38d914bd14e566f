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
import type { ShowStore } from "../store/showStore";
import { useShowStore } from "../store/useShow";
import type {
  CloudDialogController,
  CloudDialogDeps,
  CloudDialogView,
} from "./cloudDialogController";
import { createCloudDialogController } from "./cloudDialogController";
import { readWorkspaceChoice, writeWorkspaceChoice } from "./cloudRules";

/** The dialog's commands and page services, bound to the back end and the show store. */
export function cloudDialogDeps(store: ShowStore): CloudDialogDeps {
  return {
    authStatus: () => cloudAuthStatus(),
    signIn: (sent) => cloudSignIn(sent),
    signUp: (sent) => cloudSignUp(sent),
    signOut: () => cloudSignOut(),
    listWorkspaces: () => cloudListWorkspaces(),
    listMembers: (workspaceId) => cloudListWorkspaceMembers({ workspaceId }),
    listBackups: (workspaceId) => cloudListBackups({ workspaceId }),
    createWorkspace: (name) => cloudCreateWorkspace({ name }),
    invite: (args) => cloudInviteWorkspaceMember(args),
    removeMember: (args) => cloudRemoveWorkspaceMember(args),
    saveBackup: (args) => cloudSaveBackup(args),
    restoreBackup: (args) => cloudRestoreBackup(args),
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
