// The console's automatic cloud sync, apart from React: after local changes settle it uploads
// the library as the workspace's automatic backup and announces it on the realtime channel;
// announcements of other devices become a "velto:remote-sync-pending" notice for the prompt.
// While a remote backup is being loaded nothing is uploaded, so it is not sent back.
//
// Everything outside (commands, the realtime service, timers, the page's events) comes in
// through AutoSyncDeps, so the sync's behaviour is tested without a browser or a network.
import type { CloudRealtimeSessionView } from "../../api/types";
import type { Announcement } from "./cloudRules";
import { AUTOSYNC_DELAY_MS, SYNC_EVENT, channelName, readAnnouncement } from "./cloudRules";

export const REMOTE_SYNC_PENDING = "velto:remote-sync-pending";
export const REMOTE_SYNC_APPLYING = "velto:remote-sync-applying";

/** The realtime service's address and the account's access, as "cloud_realtime_session" answers. */
export type RealtimeSession = CloudRealtimeSessionView;

/** A joined broadcast channel. */
export interface RealtimeLink {
  send(event: string, payload: Record<string, unknown>): Promise<void>;
  close(): void;
}

export interface RealtimeTarget {
  supabaseUrl: string;
  anonKey: string;
  accessToken: string;
  channel: string;
}

export interface AutoSyncDeps {
  deviceId: string;
  realtimeSession(): Promise<RealtimeSession>;
  upload(workspaceId: string | null): Promise<{ storagePath: string; sha256: string }>;
  /** Opens the connection, joins the channel and hands its broadcasts of `event` over. */
  join(
    target: RealtimeTarget,
    event: string,
    onBroadcast: (payload: unknown) => void,
  ): Promise<RealtimeLink>;
  readChoice(): string;
  announcePending(announcement: Announcement): void;
  log(text: string, failure: unknown): void;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export class AutoSync {
  private disposed = false;
  private enabled = false;
  private link: RealtimeLink | null = null;
  private workspaceId: string | null = null;
  private countdown: unknown = null;
  private inFlight = false;
  private again = false;
  private applying = false;
  private generation = 0;

  constructor(private readonly deps: AutoSyncDeps) {}

  /** Builds the connection afresh (at start and on every session change). */
  async connect(): Promise<void> {
    this.tearDown();
    const generation = ++this.generation;
    try {
      const session = await this.deps.realtimeSession();
      if (this.disposed || generation !== this.generation) return;
      const { userId, accessToken, supabaseUrl, supabaseAnonKey } = session;
      if (!session.signedIn || !userId || !accessToken || !supabaseUrl || !supabaseAnonKey) return;
      const choice = this.deps.readChoice().trim();
      this.workspaceId = choice === "" ? null : choice;
      this.enabled = true;
      const link = await this.deps.join(
        {
          supabaseUrl,
          anonKey: supabaseAnonKey,
          accessToken,
          channel: channelName(choice, userId),
        },
        SYNC_EVENT,
        (payload) => this.heard(payload),
      );
      if (this.disposed || generation !== this.generation) {
        link.close();
        return;
      }
      this.link = link;
    } catch (failure) {
      this.deps.log("[cloudAutoSync] realtime connect failed:", failure);
    }
  }

  localChange(): void {
    if (this.disposed || !this.enabled || this.applying) return;
    this.cancelCountdown();
    this.countdown = this.deps.setTimer(() => {
      this.countdown = null;
      void this.upload();
    }, AUTOSYNC_DELAY_MS);
  }

  setApplying(applying: boolean): void {
    this.applying = applying;
    if (applying) this.cancelCountdown();
  }

  dispose(): void {
    this.disposed = true;
    this.tearDown();
  }

  /** What a test or a view may read. */
  get state() {
    return {
      enabled: this.enabled,
      counting: this.countdown !== null,
      uploading: this.inFlight,
      joined: this.link !== null,
    };
  }

  private async upload(): Promise<void> {
    if (this.disposed || !this.enabled || this.applying) return;
    if (this.inFlight) {
      this.again = true;
      return;
    }
    this.inFlight = true;
    try {
      const backup = await this.deps.upload(this.workspaceId);
      if (!this.disposed && this.link) {
        await this.link.send(SYNC_EVENT, {
          sender: this.deps.deviceId,
          storagePath: backup.storagePath,
          sha256: backup.sha256,
        });
      }
    } catch (failure) {
      this.deps.log("[cloudAutoSync] upload/broadcast failed:", failure);
    } finally {
      this.inFlight = false;
    }
    if (this.again && this.enabled && !this.disposed && !this.applying) {
      this.again = false;
      await this.upload();
    }
  }

  private heard(payload: unknown): void {
    const announcement = readAnnouncement(payload, this.deps.deviceId);
    if (!announcement || this.disposed || this.applying) return;
    this.cancelCountdown();
    this.deps.announcePending(announcement);
  }

  private cancelCountdown(): void {
    if (this.countdown !== null) this.deps.clearTimer(this.countdown);
    this.countdown = null;
  }

  private tearDown(): void {
    this.cancelCountdown();
    const link = this.link;
    this.link = null;
    this.enabled = false;
    this.again = false;
    if (link) link.close();
  }
}
