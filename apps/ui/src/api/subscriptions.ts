// Typed subscriptions to the shell events the pages listen to. Each resolves
// with the unsubscribe function; handlers receive the payload only. Payloads come
// from outside: views that keep them in state check them first.
import { listenEvent } from "./client";
import {
  BOOT_ERROR_EVENT,
  LIVE_AUDIENCE_EVENT,
  LIVE_STATE_EVENT,
  PROGRAM_PACKAGE_EVENT,
  READY_EVENT,
  VIDEO_MUTE_EVENT,
  WINDOWS_AUDIENCE_EVENT,
  WINDOWS_STAGE_LOOK_EVENT,
  YOUTUBE_PROGRESS_EVENT,
} from "./events";
import type {
  AudienceViewState,
  AudienceWindowEvent,
  BootErrorEvent,
  LiveSnapshotView,
  ProgramPackageEvent,
  StageLookWindowEvent,
  VideoMuteEvent,
  YoutubeProgressEvent,
} from "./types";

type Unlisten = () => Promise<void>;

function on<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  return listenEvent<T>(event, (envelope) => handler(envelope.payload));
}

export const onLiveState = (handler: (snapshot: LiveSnapshotView) => void) =>
  on(LIVE_STATE_EVENT, handler);
export const onLiveAudience = (handler: (view: AudienceViewState) => void) =>
  on(LIVE_AUDIENCE_EVENT, handler);
export const onAudienceWindow = (handler: (event: AudienceWindowEvent) => void) =>
  on(WINDOWS_AUDIENCE_EVENT, handler);
export const onStageLookWindow = (handler: (event: StageLookWindowEvent) => void) =>
  on(WINDOWS_STAGE_LOOK_EVENT, handler);
export const onProgramPackage = (handler: (event: ProgramPackageEvent) => void) =>
  on(PROGRAM_PACKAGE_EVENT, handler);
export const onYoutubeProgress = (handler: (event: YoutubeProgressEvent) => void) =>
  on(YOUTUBE_PROGRESS_EVENT, handler);
export const onReady = (handler: () => void) => on<unknown>(READY_EVENT, () => handler());
export const onBootError = (handler: (event: BootErrorEvent) => void) =>
  on(BOOT_ERROR_EVENT, handler);
export const onVideoMute = (handler: (event: VideoMuteEvent) => void) =>
  on(VIDEO_MUTE_EVENT, handler);
