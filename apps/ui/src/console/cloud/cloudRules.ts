// Rules of the cloud account dialog, the workspace menu and the automatic sync: the stored
// workspace choice, the restore checksum check, texts, the backup a switch loads, the realtime
// channel's name, and the announcements other devices send.
import { CLOUD_SESSION_CHANGED } from "../../api/client";
import type { CloudBackupView } from "../../api/types";
import { readSetting, writeSetting } from "../storage";

export const WORKSPACE_KEY = "velto.cloud.workspaceId";
export const SESSION_EXPIRED_NOTICE = "Your cloud session expired. Sign in again to sync.";
export const CHECKSUM_REQUIRED =
  "Backup SHA-256 checksum is required to restore. Reload your backup list and try again.";
export const CHECKSUM_INVALID =
  "This backup has no valid checksum, re-save it from the device that made it";
export const NOT_LISTED =
  "This backup is not in the workspace's backup list. Reload your backups and try again.";
export const SWITCH_QUESTION =
  "Switching workspace loads its latest cloud backup, which replaces your open program and local library. Switch?";
export const SYNC_EVENT = "sync_updated";
export const AUTOSYNC_DELAY_MS = 2500;

/** The stored workspace choice: an identifier, or "" for the personal cloud. */
export function readWorkspaceChoice(): string {
  return readSetting(WORKSPACE_KEY) ?? "";
}

/** Stores the choice ("" removes the key) and tells every cloud piece of the page. */
export function writeWorkspaceChoice(id: string): void {
  writeSetting(WORKSPACE_KEY, id === "" ? null : id);
  if (typeof window !== "undefined") window.dispatchEvent(new Event(CLOUD_SESSION_CHANGED));
}

/** The workspace argument of a command: the trimmed choice, null for the personal cloud. */
export function workspaceArg(choice: string): string | null {
  const id = choice.trim();
  return id === "" ? null : id;
}

/** The message that stops a restore, or null when the checksum is usable. */
export function restoreChecksumMessage(sha256: string | null | undefined): string | null {
  const value = (sha256 ?? "").trim();
  if (value === "") return CHECKSUM_REQUIRED;
  return /^[0-9a-f]{64}$/.test(value) ? null : CHECKSUM_INVALID;
}

/** A backup's size: bytes below 1 KiB, KB with one decimal below 1 MiB, else MB with two. */
export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(2)} MB`;
}

/** The name a saved backup gets. */
export function backupName(typed: string, programTitle: string | null | undefined): string {
  const name = typed.trim();
  if (name !== "") return name;
  return programTitle && programTitle !== "" ? programTitle : "Velto Backup";
}

/** The notice after an invitation. */
export function inviteNotice(status: string): string {
  return status === "added"
    ? "Team member added to workspace"
    : "Invite created — user will join automatically on sign-up";
}

/** The backup a workspace switch loads: the first automatic one, else the first. */
export function switchBackup(backups: readonly CloudBackupView[]): CloudBackupView | null {
  return backups.find((b) => b.storagePath.includes("autosync-")) ?? backups[0] ?? null;
}

/** The listed backup an announcement names (same path and checksum), or null. */
export function listedBackup(
  backups: readonly CloudBackupView[],
  storagePath: string,
  sha256: string | null,
): CloudBackupView | null {
  return backups.find((b) => b.storagePath === storagePath && b.sha256 === sha256) ?? null;
}

/** The realtime channel of the workspace choice, or of the user for the personal cloud. */
export function channelName(choice: string, userId: string): string {
  const id = choice.trim();
  return id !== "" ? `velto-sync-ws-${id}` : `velto-sync-user-${userId}`;
}

/** One identity per page load, to ignore the page's own announcements. */
export function newDeviceIdentity(
  cryptoLike: { randomUUID?: () => string } | undefined = globalThis.crypto,
  now: () => number = Date.now,
): string {
  if (cryptoLike && typeof cryptoLike.randomUUID === "function") return cryptoLike.randomUUID();
  return `desktop-${Math.random().toString(36).slice(2)}-${now()}`;
}

export interface Announcement {
  storagePath: string;
  expectedSha256: string | null;
}

/** An announcement worth offering: another sender, a storage path; else null. */
export function readAnnouncement(payload: unknown, self: string): Announcement | null {
  if (!payload || typeof payload !== "object") return null;
  const p = payload as Record<string, unknown>;
  if (typeof p.storagePath !== "string" || p.storagePath === "") return null;
  if (p.sender === self) return null;
  return {
    storagePath: p.storagePath,
    expectedSha256: typeof p.sha256 === "string" ? p.sha256 : null,
  };
}

/** The realtime service's socket address for a backend address (https → wss). */
export function realtimeEndpoint(supabaseUrl: string): string {
  const base = supabaseUrl.replace(/\/+$/, "");
  return `${base.replace(/^http/i, "ws")}/realtime/v1`;
}
