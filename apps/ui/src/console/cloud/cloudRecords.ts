// Readers of the cloud commands' answers: each record is read by the reader written from the
// back end's record table (../../api/wire/records), with the back end's refusal texts; a list
// keeps the records that read and drops the others.
import { listKeeping } from "../../api/readers";
import type { Reader } from "../../api/readers";
import type { CloudAuthStatusView } from "../../api/types";
import * as wire from "../../api/wire/records";

/** What the console shows of an account. */
export type AuthStatus = Pick<CloudAuthStatusView, "signedIn" | "email" | "userId">;
export const authStatus: Reader<AuthStatus> = wire.CloudAuthStatusView;

export const SIGNED_OUT: AuthStatus = { signedIn: false, email: null, userId: null };

export const backupRecord = wire.CloudBackupView;
export const backupList = listKeeping(wire.CloudBackupView);

export const workspaceRecord = wire.CloudWorkspaceView;
export const workspaceList = listKeeping(wire.CloudWorkspaceView);

export const memberList = listKeeping(wire.CloudWorkspaceMemberView);

export const inviteResult = wire.CloudInviteResultView;
export const importedProgram = wire.ProgramImportedView;

export const realtimeSession = wire.CloudRealtimeSessionView;
