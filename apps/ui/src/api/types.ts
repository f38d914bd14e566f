// JSON records exchanged with the back end, restricted to the fields some page
// touches (plus the fields it writes). Optional values arrive as null.

export type Opt<T> = T | null | undefined;

/** One of the known texts, or another text the back end may send (kept as sent). */
export type KnownOr<T extends string> = T | (string & {});

export type BootStatus =
  | { kind: "pending" }
  | { kind: "ready"; serviceInProgress: boolean }
  | { kind: "error"; message: string };

export type TextCase = "as_typed" | "uppercase" | "title" | "sentence" | "lowercase";
export type TextAlign = "left" | "center" | "right";

export interface SlideTextStylePayload {
  fontId: string;
  sizeRem: number;
  weight: number;
  color: string;
  align: TextAlign;
  lineHeight: number;
  letterSpacingEm: number;
  uppercase: boolean;
  textCase?: Opt<TextCase>;
  shadowEnabled: boolean;
  shadowBlurPx: number;
  shadowColor: string;
  outlineEnabled: boolean;
  outlineWidthPx: number;
  outlineColor: string;
  glowEnabled: boolean;
  glowBlurPx: number;
  glowColor: string;
  boxEnabled: boolean;
  boxColor: string;
  boxOpacity: number;
  boxPaddingRem: number;
}

export type BackgroundKind = "preset" | "color" | "media";
export type BackgroundFit = "cover" | "contain";

export interface SongBackgroundPayload {
  kind: BackgroundKind;
  ref: string;
  dim?: Opt<number>;
  blur?: Opt<number>;
  fit?: Opt<BackgroundFit>;
}

export type MediaKind = "image" | "video" | "audio";

export interface EffectiveBackgroundView {
  background: SongBackgroundPayload;
  mediaUrl: Opt<string>;
  mediaKind: Opt<string>;
  source: string;
}

export interface EffectiveTextStyleView {
  style: SlideTextStylePayload;
  source: string;
}

export interface PptxRun {
  text: string;
  fontSizePt?: Opt<number>;
  fontFamily?: Opt<string>;
  bold: boolean;
  italic: boolean;
  color?: Opt<string>;
  highlightColor?: Opt<string>;
}

export interface PptxParagraph {
  align: string;
  bullet?: Opt<string>;
  runs: PptxRun[];
}

export interface PptxSlideElement {
  kind: string;
  xPct: number;
  yPct: number;
  wPct: number;
  hPct: number;
  fillColor?: Opt<string>;
  imageUrl?: Opt<string>;
  verticalAlign?: Opt<string>;
  paragraphs: PptxParagraph[];
}

export interface PptxSlideScene {
  backgroundColor?: Opt<string>;
  backgroundImageUrl?: Opt<string>;
  fontScale?: Opt<number>;
  elements: PptxSlideElement[];
}

export interface StageOverlayPayload {
  id: string;
  name: string;
  kind: string;
  enabled: boolean;
  xPct: number;
  yPct: number;
  wPct: number;
  hPct: number;
  opacity: number;
  mediaId?: Opt<string>;
  text?: Opt<string>;
  fontSizePt?: Opt<number>;
  color?: Opt<string>;
  backgroundColor?: Opt<string>;
  backgroundOpacity?: Opt<number>;
  align?: Opt<string>;
  bold?: Opt<boolean>;
}

export interface StageOverlayView extends StageOverlayPayload {
  mediaUrl?: Opt<string>;
}

export interface AudienceViewState {
  blackout: boolean;
  slideCleared: boolean;
  text?: Opt<string>;
  background?: Opt<EffectiveBackgroundView>;
  textStyle?: Opt<EffectiveTextStyleView>;
  seq: number;
  scene?: Opt<PptxSlideScene>;
  overlays?: Opt<StageOverlayView[]>;
}

export interface AudienceWindowEvent {
  open: boolean;
  windowLabel: string;
}
export interface StageLookWindowEvent {
  open: boolean;
}
export interface ProgramPackageEvent {
  phase: KnownOr<"exporting" | "importing" | "idle">;
  detail?: Opt<string>;
}
export interface YoutubeProgressEvent {
  stage: KnownOr<"preparing" | "downloading" | "importing">;
  percent?: Opt<number>;
  message: string;
}
export interface BootErrorEvent {
  message: string;
}
export interface VideoMuteEvent {
  muted?: Opt<boolean>;
}

export interface SongSummaryView {
  id: string;
  title: string;
  artist?: Opt<string>;
}
export interface SongDetailView extends SongSummaryView {
  lyrics: string;
  linesPerSlide?: Opt<number>;
  effectiveLinesPerSlide: number;
}
export interface SlideGroupView {
  id: string;
  name: string;
  color: string;
  slideTexts: string[];
}
export interface PresentationSlideView {
  flatIndex: number;
  text: string;
  groupName: string;
  groupColor: string;
  lyricGroupIndex: number;
  lyricSlideIndex: number;
  background?: Opt<EffectiveBackgroundView>;
  scene?: Opt<PptxSlideScene>;
}
export interface SongPresentationView {
  song: SongSummaryView;
  groups: SlideGroupView[];
  flatSlides: PresentationSlideView[];
  linesPerSlide: number;
  storedLinesPerSlide?: Opt<number>;
}
export interface AutoSliceLyricsView {
  lyrics: string;
  changed: boolean;
}

export interface ProgramEntryView {
  id: string;
  songId: string;
  songTitle: string;
  position?: number;
  songArtist?: Opt<string>;
  slideCount?: number;
}
export interface ProgramView {
  programId: string;
  title: string;
  updatedAt: number;
  entries: ProgramEntryView[];
}
export interface ProgramSummaryView {
  programId: string;
  title: string;
  updatedAt: number;
  entryCount: number;
}
export interface ProgramSavedView {
  updatedAt: number;
}
export interface ProgramImportedView {
  programId: string;
  title: string;
}

export interface LiveStateView {
  programId?: Opt<string>;
  entryCount: number;
  entryIndex: number;
  slideIndex: number;
  nextEntryIndex: number;
  nextSlideIndex: number;
  blackout: boolean;
  slideCleared: boolean;
  seq: number;
  slideCount?: number;
  mediaCleared?: boolean;
}
export interface LiveCuesView {
  liveText?: Opt<string>;
  nextText?: Opt<string>;
  nextGroup?: Opt<string>;
  flatSlides: PresentationSlideView[];
  liveScene?: Opt<PptxSlideScene>;
}
export interface LiveSnapshotView {
  state: LiveStateView;
  programId: string;
  programTitle: string;
  entries: ProgramEntryView[];
  cues: LiveCuesView;
  background: EffectiveBackgroundView;
  textStyle: EffectiveTextStyleView;
  overlays: StageOverlayView[];
}

export type LiveCommandPayload =
  | { type: "next" }
  | { type: "prev" }
  | { type: "go_to"; entry_index: number; slide_index: number }
  | { type: "set_next"; entry_index: number; slide_index: number }
  | { type: "blackout"; on: boolean }
  | { type: "clear_layer"; layer: "slide" | "media" | "all" };

export interface MediaItemView {
  id: string;
  kind: KnownOr<MediaKind>;
  sha256: string;
  url: string;
  bytes: number;
  mime?: string;
}
export interface YoutubeImportResultView {
  media: MediaItemView;
  title: string;
}

export interface MonitorInfo {
  index: number;
  name: string;
  width: number;
  height: number;
  x: number;
  y: number;
  isPrimary: boolean;
}
export interface OpenAudienceResult {
  windowLabel: string;
  monitorName: string;
}

export interface SettingsView {
  maxLinesPerSlide: number;
}
export interface StageThemeView {
  id: string;
  name: string;
  background: SongBackgroundPayload;
  textStyle: SlideTextStylePayload;
}

export interface BibleTranslationView {
  abbr: string;
  label: string;
  language?: string;
  credits?: Opt<string>;
  licence?: string;
}
export interface BibleBookView {
  slug: string;
  ord: number;
  category: string;
  name: string;
  chapters: number;
}
export interface BibleVerseView {
  translation: string;
  book: string;
  bookName: string;
  chapter: number;
  verse: number;
  text: string;
}
export interface BibleReferenceView {
  bookSlug: string;
  bookName: string;
  chapter: number;
  verseStart?: Opt<number>;
  verseEnd?: Opt<number>;
}
export type BibleSplitMode = "auto" | "one_per_slide" | "combined";
export interface BibleSendRequest {
  translation: string;
  bookSlug: string;
  chapter: number;
  verses: number[];
  splitMode: BibleSplitMode;
  referencePosition: "top" | "bottom";
  fontSize: "s" | "m" | "l" | "xl" | "xxl";
}

export interface LanStatusView {
  running: boolean;
  listenUrls: string[];
  /** Six digits, for typing; full control. */
  sessionPin: string;
  /** The long key the remote-control link and its QR code carry instead of the PIN. */
  remoteKey: string;
  /** The audience link's key: it follows the audience picture and never controls it. */
  audienceKey: string;
}

export interface LyricsConfigView {
  enabled: boolean;
  provider: string;
  maxResults?: number;
}
export interface LyricsSearchHitView {
  id: number;
  title: string;
  artist: string;
  album?: Opt<string>;
  lyrics: string;
}
export interface LyricsSearchFailure {
  code: "disabled" | "validation" | "offline" | "no_results" | "busy" | "unavailable";
  message: string;
}

export interface CloudAuthStatusView {
  signedIn: boolean;
  email?: Opt<string>;
  userId?: Opt<string>;
  supabaseUrl?: string;
}
export interface CloudBackupView {
  id: string;
  name: string;
  backupKind: string;
  storagePath: string;
  sha256: string;
  sizeBytes: number;
  deviceName?: Opt<string>;
  updatedAt: string;
}
export interface CloudWorkspaceView {
  id: string;
  name: string;
  ownerId: string;
}
export interface CloudWorkspaceMemberView {
  userId: string;
  email: string;
  role: string;
  fullName?: Opt<string>;
}
export interface CloudInviteResultView {
  status: string;
}
export interface CloudRealtimeSessionView {
  signedIn: boolean;
  userId?: Opt<string>;
  supabaseUrl: string;
  supabaseAnonKey: string;
  accessToken?: Opt<string>;
}

export interface PingReply {
  echoed: string;
  seq: number;
}
export interface AppInfo {
  name: string;
  version: string;
  phase: string;
}
