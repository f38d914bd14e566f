// JSON records exchanged with the back end. The records the back end describes by a table are
// the generated ones (./wire/records), re-exported here; the names below them are parts of
// those records and the few payloads no table describes.

export type {
  AppInfo,
  AudienceViewState,
  AudienceWindowEvent,
  AudienceWindowInfo,
  AutoSliceLyricsView,
  BibleBookView,
  BibleReferenceView,
  BibleSendRequest,
  BibleTranslationView,
  BibleVerseView,
  BootErrorEvent,
  BootStatus,
  CloudAuthStatusView,
  CloudBackupView,
  CloudInviteResultView,
  CloudRealtimeSessionView,
  CloudWorkspaceMemberView,
  CloudWorkspaceView,
  EffectiveBackgroundView,
  EffectiveTextStyleView,
  LanStatusView,
  LiveCommandPayload,
  LiveCuesView,
  LiveSnapshotView,
  LiveStateView,
  LyricsConfigView,
  LyricsSearchFailure,
  LyricsSearchHitView,
  MediaItemView,
  MonitorInfo,
  OpenAudienceResult,
  PingReply,
  PptxParagraph,
  PptxRun,
  PptxSlideElement,
  PptxSlideScene,
  PresentationSlideView,
  ProgramEntryView,
  ProgramImportedView,
  ProgramPackageEvent,
  ProgramSavedView,
  ProgramSummaryView,
  ProgramView,
  SettingsView,
  SlideGroupView,
  SlideTextStylePayload,
  SongBackgroundPayload,
  SongDetailView,
  SongPresentationView,
  SongSummaryView,
  StageLookWindowEvent,
  StageOverlayPayload,
  StageOverlayView,
  StageThemeView,
  YoutubeImportResultView,
  YoutubeProgressEvent,
} from "./wire/records";
import type { SlideTextStylePayload, SongBackgroundPayload } from "./wire/records";

export type Opt<T> = T | null | undefined;

/** One of the known texts, or another text the back end may send (kept as sent). */
export type KnownOr<T extends string> = T | (string & {});

export type TextCase = NonNullable<SlideTextStylePayload["textCase"]>;
export type TextAlign = SlideTextStylePayload["align"];

export type BackgroundKind = SongBackgroundPayload["kind"];
export type BackgroundFit = SongBackgroundPayload["fit"];

export type MediaKind = "image" | "video" | "audio";

export interface VideoMuteEvent {
  muted?: Opt<boolean>;
}

export type BibleSplitMode = "auto" | "one_per_slide" | "combined";
