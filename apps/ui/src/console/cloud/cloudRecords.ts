// Checking readers of the cloud commands' answers.
import type {
  CloudAuthStatusView,
  CloudBackupView,
  CloudRealtimeSessionView,
  CloudWorkspaceMemberView,
  CloudWorkspaceView,
} from "../../api/types";
import { finite, flag, listKeeping, optional, orElse, record, text } from "../store/checks";

export type AuthStatus = Pick<CloudAuthStatusView, "signedIn" | "email" | "userId">;
export const authStatus = record<AuthStatus>({
  signedIn: flag,
  email: orElse(optional(text), null),
  userId: orElse(optional(text), null),
});

export const SIGNED_OUT: AuthStatus = { signedIn: false, email: null, userId: null };

export const backupRecord = record<CloudBackupView>({
  id: text,
  name: orElse(text, ""),
  backupKind: orElse(text, ""),
  storagePath: text,
  sha256: orElse(text, ""),
  sizeBytes: orElse(finite, 0),
  deviceName: orElse(optional(text), null),
  updatedAt: orElse(text, ""),
});
export const backupList = listKeeping(backupRecord);

export const workspaceRecord = record<CloudWorkspaceView>({
  id: text,
  name: orElse(text, ""),
  ownerId: orElse(text, ""),
});
export const workspaceList = listKeeping(workspaceRecord);

export const memberList = listKeeping(
  record<CloudWorkspaceMemberView>({
    userId: text,
    email: orElse(text, ""),
    role: orElse(text, ""),
    fullName: orElse(optional(text), null),
  }),
);

export const inviteResult = record({ status: orElse(text, "") });
export const importedProgram = record({ title: orElse(text, "") });

export const realtimeSession = record<CloudRealtimeSessionView>({
  signedIn: flag,
  userId: orElse(optional(text), null),
  supabaseUrl: orElse(text, ""),
  supabaseAnonKey: orElse(text, ""),
  accessToken: orElse(optional(text), null),
});
