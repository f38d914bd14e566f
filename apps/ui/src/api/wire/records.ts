// The back end's wire records that the pages read, and those the command wrappers
// (./commands) send and answer with, written from the record tables by
// velto_wire_ts (app/schema): do not edit; `cmake --build <build> --target wire_ts`
// writes it again, and the test WireModule.IsCurrent fails while it differs.
// Each record has a type and a reader of the same name: the reader checks a parsed value
// as the back end's reader does and throws a CheckFailure with the back end's text.
// Building a reader has no effect beyond it: the bundle leaves out those no page uses.
import * as w from "../wireReader";

export interface SongBackgroundPayload {
  kind: "preset" | "color" | "media";
  ref: string;
  dim: number;
  blur: number;
  fit: "cover" | "contain";
}
export const SongBackgroundPayload: w.RecordReader<SongBackgroundPayload> = /* @__PURE__ */ w.record("SongBackgroundPayload", 0, [
  ["kind", w.enumeration("preset", "color", "media")],
  ["ref", w.text],
  ["dim", w.unsigned("u8", 255)],
  ["blur", w.unsigned("u8", 255)],
  ["fit", w.enumeration("cover", "contain")],
]);

export interface SlideTextStylePayload {
  fontId: string;
  sizeRem: number;
  weight: number;
  color: string;
  align: "left" | "center" | "right";
  lineHeight: number;
  letterSpacingEm: number;
  uppercase: boolean;
  textCase?: "as_typed" | "uppercase" | "title" | "sentence" | "lowercase" | null;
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
export const SlideTextStylePayload: w.RecordReader<SlideTextStylePayload> = /* @__PURE__ */ w.record("SlideTextStylePayload", 0, [
  ["fontId", w.text],
  ["sizeRem", w.f32],
  ["weight", w.unsigned("u16", 65535)],
  ["color", w.text],
  ["align", w.enumeration("left", "center", "right")],
  ["lineHeight", w.f32],
  ["letterSpacingEm", w.f32],
  ["uppercase", w.boolean],
  ["textCase", w.optional(w.enumeration("as_typed", "uppercase", "title", "sentence", "lowercase")), w.OPTIONAL | w.DEFAULT],
  ["shadowEnabled", w.boolean],
  ["shadowBlurPx", w.unsigned("u8", 255)],
  ["shadowColor", w.text],
  ["outlineEnabled", w.boolean],
  ["outlineWidthPx", w.unsigned("u8", 255)],
  ["outlineColor", w.text],
  ["glowEnabled", w.boolean],
  ["glowBlurPx", w.unsigned("u8", 255)],
  ["glowColor", w.text],
  ["boxEnabled", w.boolean],
  ["boxColor", w.text],
  ["boxOpacity", w.f32],
  ["boxPaddingRem", w.f32],
]);

export interface EffectiveBackgroundView {
  background: SongBackgroundPayload;
  mediaUrl?: string | null;
  mediaKind?: string | null;
  source: string;
}
export const EffectiveBackgroundView: w.RecordReader<EffectiveBackgroundView> = /* @__PURE__ */ w.record("EffectiveBackgroundView", 0, [
  ["background", SongBackgroundPayload],
  ["mediaUrl", w.optional(w.text), w.OPTIONAL],
  ["mediaKind", w.optional(w.text), w.OPTIONAL],
  ["source", w.text],
]);

export interface EffectiveTextStyleView {
  style: SlideTextStylePayload;
  source: string;
}
export const EffectiveTextStyleView: w.RecordReader<EffectiveTextStyleView> = /* @__PURE__ */ w.record("EffectiveTextStyleView", 0, [
  ["style", SlideTextStylePayload],
  ["source", w.text],
]);

export interface PptxRun {
  text: string;
  fontSizePt?: number | null;
  fontFamily?: string | null;
  bold: boolean;
  italic: boolean;
  color?: string | null;
  highlightColor?: string | null;
}
export const PptxRun: w.RecordReader<PptxRun> = /* @__PURE__ */ w.record("PptxRun", 0, [
  ["text", w.text],
  ["fontSizePt", w.optional(w.f64), w.OPTIONAL],
  ["fontFamily", w.optional(w.text), w.OPTIONAL | w.DEFAULT],
  ["bold", w.boolean],
  ["italic", w.boolean],
  ["color", w.optional(w.text), w.OPTIONAL],
  ["highlightColor", w.optional(w.text), w.OPTIONAL | w.DEFAULT],
]);

export interface PptxParagraph {
  align: string;
  bullet?: string | null;
  runs: PptxRun[];
}
export const PptxParagraph: w.RecordReader<PptxParagraph> = /* @__PURE__ */ w.record("PptxParagraph", 0, [
  ["align", w.text],
  ["bullet", w.optional(w.text), w.OPTIONAL],
  ["runs", w.list(PptxRun)],
]);

export interface PptxSlideElement {
  kind: string;
  xPct: number;
  yPct: number;
  wPct: number;
  hPct: number;
  fillColor?: string | null;
  imageUrl?: string | null;
  verticalAlign?: string | null;
  paragraphs: PptxParagraph[];
}
export const PptxSlideElement: w.RecordReader<PptxSlideElement> = /* @__PURE__ */ w.record("PptxSlideElement", 0, [
  ["kind", w.text],
  ["xPct", w.f64],
  ["yPct", w.f64],
  ["wPct", w.f64],
  ["hPct", w.f64],
  ["fillColor", w.optional(w.text), w.OPTIONAL],
  ["imageUrl", w.optional(w.text), w.OPTIONAL],
  ["verticalAlign", w.optional(w.text), w.OPTIONAL | w.DEFAULT],
  ["paragraphs", w.list(PptxParagraph)],
]);

export interface PptxSlideScene {
  backgroundColor?: string | null;
  backgroundImageUrl?: string | null;
  fontScale?: number | null;
  elements: PptxSlideElement[];
}
export const PptxSlideScene: w.RecordReader<PptxSlideScene> = /* @__PURE__ */ w.record("PptxSlideScene", 0, [
  ["backgroundColor", w.optional(w.text), w.OPTIONAL],
  ["backgroundImageUrl", w.optional(w.text), w.OPTIONAL],
  ["fontScale", w.optional(w.f64), w.OPTIONAL | w.DEFAULT],
  ["elements", w.list(PptxSlideElement)],
]);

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
  mediaId?: string | null;
  text?: string | null;
  fontSizePt?: number | null;
  color?: string | null;
  backgroundColor?: string | null;
  backgroundOpacity?: number | null;
  align?: string | null;
  bold?: boolean | null;
}
export const StageOverlayPayload: w.RecordReader<StageOverlayPayload> = /* @__PURE__ */ w.record("StageOverlayPayload", 0, [
  ["id", w.text],
  ["name", w.text],
  ["kind", w.text],
  ["enabled", w.boolean],
  ["xPct", w.f64],
  ["yPct", w.f64],
  ["wPct", w.f64],
  ["hPct", w.f64],
  ["opacity", w.unsigned("u8", 255)],
  ["mediaId", w.optional(w.text), w.OPTIONAL | w.DEFAULT],
  ["text", w.optional(w.text), w.OPTIONAL | w.DEFAULT],
  ["fontSizePt", w.optional(w.f64), w.OPTIONAL | w.DEFAULT],
  ["color", w.optional(w.text), w.OPTIONAL | w.DEFAULT],
  ["backgroundColor", w.optional(w.text), w.OPTIONAL | w.DEFAULT],
  ["backgroundOpacity", w.optional(w.unsigned("u8", 255)), w.OPTIONAL | w.DEFAULT],
  ["align", w.optional(w.text), w.OPTIONAL | w.DEFAULT],
  ["bold", w.optional(w.boolean), w.OPTIONAL | w.DEFAULT],
]);

export interface StageOverlayView {
  id: string;
  name: string;
  kind: string;
  enabled: boolean;
  xPct: number;
  yPct: number;
  wPct: number;
  hPct: number;
  opacity: number;
  mediaId?: string | null;
  mediaUrl?: string | null;
  text?: string | null;
  fontSizePt?: number | null;
  color?: string | null;
  backgroundColor?: string | null;
  backgroundOpacity?: number | null;
  align?: string | null;
  bold?: boolean | null;
}
export const StageOverlayView: w.RecordReader<StageOverlayView> = /* @__PURE__ */ w.record("StageOverlayView", 0, [
  ["id", w.text],
  ["name", w.text],
  ["kind", w.text],
  ["enabled", w.boolean],
  ["xPct", w.f64],
  ["yPct", w.f64],
  ["wPct", w.f64],
  ["hPct", w.f64],
  ["opacity", w.unsigned("u8", 255)],
  ["mediaId", w.optional(w.text), w.OPTIONAL],
  ["mediaUrl", w.optional(w.text), w.OPTIONAL],
  ["text", w.optional(w.text), w.OPTIONAL],
  ["fontSizePt", w.optional(w.f64), w.OPTIONAL],
  ["color", w.optional(w.text), w.OPTIONAL],
  ["backgroundColor", w.optional(w.text), w.OPTIONAL],
  ["backgroundOpacity", w.optional(w.unsigned("u8", 255)), w.OPTIONAL],
  ["align", w.optional(w.text), w.OPTIONAL],
  ["bold", w.optional(w.boolean), w.OPTIONAL],
]);

export interface AudienceViewState {
  blackout: boolean;
  slideCleared: boolean;
  text?: string | null;
  background: EffectiveBackgroundView;
  textStyle: EffectiveTextStyleView;
  seq: number;
  scene?: PptxSlideScene | null;
  overlays: StageOverlayView[];
}
export const AudienceViewState: w.RecordReader<AudienceViewState> = /* @__PURE__ */ w.record("AudienceViewState", 0, [
  ["blackout", w.boolean],
  ["slideCleared", w.boolean],
  ["text", w.optional(w.text), w.OPTIONAL],
  ["background", EffectiveBackgroundView],
  ["textStyle", EffectiveTextStyleView],
  ["seq", w.unsigned("u64", 2 ** 64 - 1)],
  ["scene", w.optional(PptxSlideScene), w.OPTIONAL],
  ["overlays", w.list(StageOverlayView)],
]);

export interface LiveStateView {
  programId?: string | null;
  entryCount: number;
  entryIndex: number;
  slideIndex: number;
  slideCount: number;
  nextEntryIndex: number;
  nextSlideIndex: number;
  blackout: boolean;
  slideCleared: boolean;
  mediaCleared: boolean;
  backgroundOverride?: SongBackgroundPayload | null;
  textOverride?: SlideTextStylePayload | null;
  seq: number;
}
export const LiveStateView: w.RecordReader<LiveStateView> = /* @__PURE__ */ w.record("LiveStateView", 0, [
  ["programId", w.optional(w.text), w.OPTIONAL],
  ["entryCount", w.unsigned("u64", 2 ** 64 - 1)],
  ["entryIndex", w.unsigned("u64", 2 ** 64 - 1)],
  ["slideIndex", w.unsigned("u64", 2 ** 64 - 1)],
  ["slideCount", w.unsigned("u64", 2 ** 64 - 1)],
  ["nextEntryIndex", w.unsigned("u64", 2 ** 64 - 1)],
  ["nextSlideIndex", w.unsigned("u64", 2 ** 64 - 1)],
  ["blackout", w.boolean],
  ["slideCleared", w.boolean],
  ["mediaCleared", w.boolean],
  ["backgroundOverride", w.optional(SongBackgroundPayload), w.OPTIONAL],
  ["textOverride", w.optional(SlideTextStylePayload), w.OPTIONAL],
  ["seq", w.unsigned("u64", 2 ** 64 - 1)],
]);

export interface SlideGroupView {
  id: string;
  name: string;
  color: string;
  slideTexts: string[];
}
export const SlideGroupView: w.RecordReader<SlideGroupView> = /* @__PURE__ */ w.record("SlideGroupView", 0, [
  ["id", w.text],
  ["name", w.text],
  ["color", w.text],
  ["slideTexts", w.list(w.text)],
]);

export interface PresentationSlideView {
  flatIndex: number;
  text: string;
  groupName: string;
  groupColor: string;
  lyricGroupIndex: number;
  lyricSlideIndex: number;
  background?: EffectiveBackgroundView | null;
  scene?: PptxSlideScene | null;
}
export const PresentationSlideView: w.RecordReader<PresentationSlideView> = /* @__PURE__ */ w.record("PresentationSlideView", 0, [
  ["flatIndex", w.unsigned("u64", 2 ** 64 - 1)],
  ["text", w.text],
  ["groupName", w.text],
  ["groupColor", w.text],
  ["lyricGroupIndex", w.unsigned("u64", 2 ** 64 - 1)],
  ["lyricSlideIndex", w.unsigned("u64", 2 ** 64 - 1)],
  ["background", w.optional(EffectiveBackgroundView), w.OPTIONAL],
  ["scene", w.optional(PptxSlideScene), w.OPTIONAL],
]);

export interface LiveCuesView {
  liveText?: string | null;
  liveGroup?: string | null;
  nextText?: string | null;
  nextGroup?: string | null;
  presentationGroups: SlideGroupView[];
  flatSlides: PresentationSlideView[];
  liveScene?: PptxSlideScene | null;
}
export const LiveCuesView: w.RecordReader<LiveCuesView> = /* @__PURE__ */ w.record("LiveCuesView", 0, [
  ["liveText", w.optional(w.text), w.OPTIONAL],
  ["liveGroup", w.optional(w.text), w.OPTIONAL],
  ["nextText", w.optional(w.text), w.OPTIONAL],
  ["nextGroup", w.optional(w.text), w.OPTIONAL],
  ["presentationGroups", w.list(SlideGroupView)],
  ["flatSlides", w.list(PresentationSlideView)],
  ["liveScene", w.optional(PptxSlideScene), w.OPTIONAL],
]);

export interface ProgramEntryView {
  id: string;
  position: number;
  songId: string;
  songTitle: string;
  songArtist?: string | null;
  slideCount: number;
}
export const ProgramEntryView: w.RecordReader<ProgramEntryView> = /* @__PURE__ */ w.record("ProgramEntryView", 0, [
  ["id", w.text],
  ["position", w.signed("i32", -2147483648, 2147483647)],
  ["songId", w.text],
  ["songTitle", w.text],
  ["songArtist", w.optional(w.text), w.OPTIONAL],
  ["slideCount", w.unsigned("u64", 2 ** 64 - 1)],
]);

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
export const LiveSnapshotView: w.RecordReader<LiveSnapshotView> = /* @__PURE__ */ w.record("LiveSnapshotView", 0, [
  ["state", LiveStateView],
  ["programId", w.text],
  ["programTitle", w.text],
  ["entries", w.list(ProgramEntryView)],
  ["cues", LiveCuesView],
  ["background", EffectiveBackgroundView],
  ["textStyle", EffectiveTextStyleView],
  ["overlays", w.list(StageOverlayView)],
]);

export interface LiveCommandPayloadGoTo {
  entry_index: number;
  slide_index: number;
}
export const LiveCommandPayloadGoTo: w.RecordReader<LiveCommandPayloadGoTo> = /* @__PURE__ */ w.record("LiveCommandPayload::GoTo", w.STRUCT_VARIANT, [
  ["entry_index", w.unsigned("u64", 2 ** 64 - 1)],
  ["slide_index", w.unsigned("u64", 2 ** 64 - 1)],
]);

export interface LiveCommandPayloadSetNext {
  entry_index: number;
  slide_index: number;
}
export const LiveCommandPayloadSetNext: w.RecordReader<LiveCommandPayloadSetNext> = /* @__PURE__ */ w.record("LiveCommandPayload::SetNext", w.STRUCT_VARIANT, [
  ["entry_index", w.unsigned("u64", 2 ** 64 - 1)],
  ["slide_index", w.unsigned("u64", 2 ** 64 - 1)],
]);

export interface LiveCommandPayloadBlackout {
  on: boolean;
}
export const LiveCommandPayloadBlackout: w.RecordReader<LiveCommandPayloadBlackout> = /* @__PURE__ */ w.record("LiveCommandPayload::Blackout", w.STRUCT_VARIANT, [
  ["on", w.boolean],
]);

export interface LiveCommandPayloadClearLayer {
  layer: "slide" | "media" | "all";
}
export const LiveCommandPayloadClearLayer: w.RecordReader<LiveCommandPayloadClearLayer> = /* @__PURE__ */ w.record("LiveCommandPayload::ClearLayer", w.STRUCT_VARIANT, [
  ["layer", w.enumeration("slide", "media", "all")],
]);

export type LiveCommandPayload =
  | { type: "next" }
  | { type: "prev" }
  | ({ type: "go_to" } & LiveCommandPayloadGoTo)
  | ({ type: "set_next" } & LiveCommandPayloadSetNext)
  | ({ type: "blackout" } & LiveCommandPayloadBlackout)
  | ({ type: "clear_layer" } & LiveCommandPayloadClearLayer);
export const LiveCommandPayload: w.Reader<LiveCommandPayload> = /* @__PURE__ */ w.tagged("LiveCommandPayload", "type", [
  ["next", null],
  ["prev", null],
  ["go_to", LiveCommandPayloadGoTo],
  ["set_next", LiveCommandPayloadSetNext],
  ["blackout", LiveCommandPayloadBlackout],
  ["clear_layer", LiveCommandPayloadClearLayer],
]);

export interface CreateSongRequest {
  title: string;
  artist?: string | null;
  lyrics: string;
  linesPerSlide?: number | null;
}
export const CreateSongRequest: w.RecordReader<CreateSongRequest> = /* @__PURE__ */ w.record("CreateSongRequest", w.DENY_UNKNOWN_FIELDS, [
  ["title", w.text],
  ["artist", w.optional(w.text), w.OPTIONAL],
  ["lyrics", w.text],
  ["linesPerSlide", w.optional(w.unsigned("u64", 2 ** 64 - 1)), w.OPTIONAL | w.DEFAULT],
]);

export interface UpdateSongRequest {
  id: string;
  title: string;
  artist?: string | null;
  lyrics: string;
  linesPerSlide?: number | null;
}
export const UpdateSongRequest: w.RecordReader<UpdateSongRequest> = /* @__PURE__ */ w.record("UpdateSongRequest", 0, [
  ["id", w.text],
  ["title", w.text],
  ["artist", w.optional(w.text), w.OPTIONAL],
  ["lyrics", w.text],
  ["linesPerSlide", w.optional(w.unsigned("u64", 2 ** 64 - 1)), w.OPTIONAL | w.DEFAULT],
]);

export interface GetSongRequest {
  id: string;
}
export const GetSongRequest: w.RecordReader<GetSongRequest> = /* @__PURE__ */ w.record("GetSongRequest", w.DENY_UNKNOWN_FIELDS, [
  ["id", w.text],
]);

export interface SongSummaryView {
  id: string;
  title: string;
  artist?: string | null;
}
export const SongSummaryView: w.RecordReader<SongSummaryView> = /* @__PURE__ */ w.record("SongSummaryView", 0, [
  ["id", w.text],
  ["title", w.text],
  ["artist", w.optional(w.text), w.OPTIONAL],
]);

export interface SongDetailView {
  id: string;
  title: string;
  artist?: string | null;
  lyrics: string;
  linesPerSlide?: number | null;
  effectiveLinesPerSlide: number;
}
export const SongDetailView: w.RecordReader<SongDetailView> = /* @__PURE__ */ w.record("SongDetailView", 0, [
  ["id", w.text],
  ["title", w.text],
  ["artist", w.optional(w.text), w.OPTIONAL],
  ["lyrics", w.text],
  ["linesPerSlide", w.optional(w.unsigned("u64", 2 ** 64 - 1)), w.OPTIONAL],
  ["effectiveLinesPerSlide", w.unsigned("u64", 2 ** 64 - 1)],
]);

export interface SongPresentationView {
  song: SongSummaryView;
  groups: SlideGroupView[];
  flatSlides: PresentationSlideView[];
  linesPerSlide: number;
  storedLinesPerSlide?: number | null;
}
export const SongPresentationView: w.RecordReader<SongPresentationView> = /* @__PURE__ */ w.record("SongPresentationView", 0, [
  ["song", SongSummaryView],
  ["groups", w.list(SlideGroupView)],
  ["flatSlides", w.list(PresentationSlideView)],
  ["linesPerSlide", w.unsigned("u64", 2 ** 64 - 1)],
  ["storedLinesPerSlide", w.optional(w.unsigned("u64", 2 ** 64 - 1)), w.OPTIONAL],
]);

export interface AutoSliceLyricsView {
  lyrics: string;
  changed: boolean;
}
export const AutoSliceLyricsView: w.RecordReader<AutoSliceLyricsView> = /* @__PURE__ */ w.record("AutoSliceLyricsView", 0, [
  ["lyrics", w.text],
  ["changed", w.boolean],
]);

export interface ProgramView {
  programId: string;
  title: string;
  updatedAt: number;
  entries: ProgramEntryView[];
}
export const ProgramView: w.RecordReader<ProgramView> = /* @__PURE__ */ w.record("ProgramView", 0, [
  ["programId", w.text],
  ["title", w.text],
  ["updatedAt", w.signed("i64", -(2 ** 63), 2 ** 63 - 1)],
  ["entries", w.list(ProgramEntryView)],
]);

export interface ProgramSummaryView {
  programId: string;
  title: string;
  updatedAt: number;
  entryCount: number;
}
export const ProgramSummaryView: w.RecordReader<ProgramSummaryView> = /* @__PURE__ */ w.record("ProgramSummaryView", 0, [
  ["programId", w.text],
  ["title", w.text],
  ["updatedAt", w.signed("i64", -(2 ** 63), 2 ** 63 - 1)],
  ["entryCount", w.unsigned("u64", 2 ** 64 - 1)],
]);

export interface ProgramSavedView {
  updatedAt: number;
}
export const ProgramSavedView: w.RecordReader<ProgramSavedView> = /* @__PURE__ */ w.record("ProgramSavedView", 0, [
  ["updatedAt", w.signed("i64", -(2 ** 63), 2 ** 63 - 1)],
]);

export interface ProgramImportedView {
  programId: string;
  title: string;
}
export const ProgramImportedView: w.RecordReader<ProgramImportedView> = /* @__PURE__ */ w.record("ProgramImportedView", 0, [
  ["programId", w.text],
  ["title", w.text],
]);

export interface MediaItemView {
  id: string;
  kind: string;
  mime: string;
  bytes: number;
  sha256: string;
  url: string;
}
export const MediaItemView: w.RecordReader<MediaItemView> = /* @__PURE__ */ w.record("MediaItemView", 0, [
  ["id", w.text],
  ["kind", w.text],
  ["mime", w.text],
  ["bytes", w.signed("i64", -(2 ** 63), 2 ** 63 - 1)],
  ["sha256", w.text],
  ["url", w.text],
]);

export interface YoutubeImportResultView {
  media: MediaItemView;
  title: string;
}
export const YoutubeImportResultView: w.RecordReader<YoutubeImportResultView> = /* @__PURE__ */ w.record("YoutubeImportResultView", 0, [
  ["media", MediaItemView],
  ["title", w.text],
]);

export interface StageThemeView {
  id: string;
  name: string;
  background: SongBackgroundPayload;
  textStyle: SlideTextStylePayload;
}
export const StageThemeView: w.RecordReader<StageThemeView> = /* @__PURE__ */ w.record("StageThemeView", 0, [
  ["id", w.text],
  ["name", w.text],
  ["background", SongBackgroundPayload],
  ["textStyle", SlideTextStylePayload],
]);

export interface SettingsView {
  maxLinesPerSlide: number;
}
export const SettingsView: w.RecordReader<SettingsView> = /* @__PURE__ */ w.record("SettingsView", 0, [
  ["maxLinesPerSlide", w.unsigned("u64", 2 ** 64 - 1)],
]);

export interface BibleTranslationView {
  abbr: string;
  label: string;
  language: string;
  credits?: string | null;
  licence: string;
}
export const BibleTranslationView: w.RecordReader<BibleTranslationView> = /* @__PURE__ */ w.record("BibleTranslationView", 0, [
  ["abbr", w.text],
  ["label", w.text],
  ["language", w.text],
  ["credits", w.optional(w.text), w.OPTIONAL],
  ["licence", w.text],
]);

export interface BibleBookView {
  slug: string;
  ord: number;
  category: string;
  name: string;
  chapters: number;
}
export const BibleBookView: w.RecordReader<BibleBookView> = /* @__PURE__ */ w.record("BibleBookView", 0, [
  ["slug", w.text],
  ["ord", w.signed("i32", -2147483648, 2147483647)],
  ["category", w.text],
  ["name", w.text],
  ["chapters", w.signed("i32", -2147483648, 2147483647)],
]);

export interface BibleVerseView {
  translation: string;
  book: string;
  bookName: string;
  chapter: number;
  verse: number;
  text: string;
}
export const BibleVerseView: w.RecordReader<BibleVerseView> = /* @__PURE__ */ w.record("BibleVerseView", 0, [
  ["translation", w.text],
  ["book", w.text],
  ["bookName", w.text],
  ["chapter", w.signed("i32", -2147483648, 2147483647)],
  ["verse", w.signed("i32", -2147483648, 2147483647)],
  ["text", w.text],
]);

export interface BibleReferenceView {
  bookSlug: string;
  bookName: string;
  chapter: number;
  verseStart?: number | null;
  verseEnd?: number | null;
}
export const BibleReferenceView: w.RecordReader<BibleReferenceView> = /* @__PURE__ */ w.record("BibleReferenceView", 0, [
  ["bookSlug", w.text],
  ["bookName", w.text],
  ["chapter", w.signed("i32", -2147483648, 2147483647)],
  ["verseStart", w.optional(w.signed("i32", -2147483648, 2147483647)), w.OPTIONAL],
  ["verseEnd", w.optional(w.signed("i32", -2147483648, 2147483647)), w.OPTIONAL],
]);

export interface BibleSendRequest {
  translation: string;
  bookSlug: string;
  chapter: number;
  verses: number[];
  splitMode: string;
  referencePosition: string;
  fontSize: string;
}
export const BibleSendRequest: w.RecordReader<BibleSendRequest> = /* @__PURE__ */ w.record("BibleSendRequest", 0, [
  ["translation", w.text],
  ["bookSlug", w.text],
  ["chapter", w.signed("i32", -2147483648, 2147483647)],
  ["verses", w.list(w.signed("i32", -2147483648, 2147483647))],
  ["splitMode", w.text],
  ["referencePosition", w.text],
  ["fontSize", w.text],
]);

export interface MonitorInfo {
  index: number;
  name?: string | null;
  width: number;
  height: number;
  x: number;
  y: number;
  isPrimary: boolean;
}
export const MonitorInfo: w.RecordReader<MonitorInfo> = /* @__PURE__ */ w.record("MonitorInfo", 0, [
  ["index", w.unsigned("u64", 2 ** 64 - 1)],
  ["name", w.optional(w.text), w.OPTIONAL],
  ["width", w.unsigned("u32", 4294967295)],
  ["height", w.unsigned("u32", 4294967295)],
  ["x", w.signed("i32", -2147483648, 2147483647)],
  ["y", w.signed("i32", -2147483648, 2147483647)],
  ["isPrimary", w.boolean],
]);

export interface AudienceWindowInfo {
  windowLabel: string;
  monitorIndex?: number | null;
}
export const AudienceWindowInfo: w.RecordReader<AudienceWindowInfo> = /* @__PURE__ */ w.record("AudienceWindowInfo", 0, [
  ["windowLabel", w.text],
  ["monitorIndex", w.optional(w.unsigned("u64", 2 ** 64 - 1)), w.OPTIONAL],
]);

export interface OpenAudienceResult {
  windowLabel: string;
  monitorName?: string | null;
}
export const OpenAudienceResult: w.RecordReader<OpenAudienceResult> = /* @__PURE__ */ w.record("OpenAudienceResult", 0, [
  ["windowLabel", w.text],
  ["monitorName", w.optional(w.text), w.OPTIONAL],
]);

export interface AppInfo {
  name: string;
  version: string;
  phase: string;
}
export const AppInfo: w.RecordReader<AppInfo> = /* @__PURE__ */ w.record("AppInfo", 0, [
  ["name", w.text],
  ["version", w.text],
  ["phase", w.text],
]);

export interface PingReply {
  echoed: string;
  seq: number;
}
export const PingReply: w.RecordReader<PingReply> = /* @__PURE__ */ w.record("PingReply", 0, [
  ["echoed", w.text],
  ["seq", w.unsigned("u64", 2 ** 64 - 1)],
]);

export interface LanStatusView {
  running: boolean;
  listenUrls: string[];
  sessionPin: string;
  remoteKey: string;
  audienceKey: string;
}
export const LanStatusView: w.RecordReader<LanStatusView> = /* @__PURE__ */ w.record("LanStatusView", 0, [
  ["running", w.boolean],
  ["listenUrls", w.list(w.text)],
  ["sessionPin", w.text],
  ["remoteKey", w.text],
  ["audienceKey", w.text],
]);

export interface LyricsConfigView {
  enabled: boolean;
  provider: string;
  maxResults: number;
}
export const LyricsConfigView: w.RecordReader<LyricsConfigView> = /* @__PURE__ */ w.record("LyricsConfigView", 0, [
  ["enabled", w.boolean],
  ["provider", w.text],
  ["maxResults", w.unsigned("u8", 255)],
]);

export interface LyricsSearchHitView {
  id: number;
  title: string;
  artist: string;
  album?: string | null;
  lyrics: string;
}
export const LyricsSearchHitView: w.RecordReader<LyricsSearchHitView> = /* @__PURE__ */ w.record("LyricsSearchHitView", 0, [
  ["id", w.signed("i64", -(2 ** 63), 2 ** 63 - 1)],
  ["title", w.text],
  ["artist", w.text],
  ["album", w.optional(w.text), w.OPTIONAL],
  ["lyrics", w.text],
]);

export interface LyricsSearchFailure {
  code: "disabled" | "busy" | "offline" | "no_results" | "validation" | "unavailable";
  message: string;
}
export const LyricsSearchFailure: w.RecordReader<LyricsSearchFailure> = /* @__PURE__ */ w.record("LyricsSearchFailure", 0, [
  ["code", w.enumeration("disabled", "busy", "offline", "no_results", "validation", "unavailable")],
  ["message", w.text],
]);

export interface CloudAuthStatusView {
  signedIn: boolean;
  email?: string | null;
  userId?: string | null;
  supabaseUrl: string;
}
export const CloudAuthStatusView: w.RecordReader<CloudAuthStatusView> = /* @__PURE__ */ w.record("CloudAuthStatusView", 0, [
  ["signedIn", w.boolean],
  ["email", w.optional(w.text), w.OPTIONAL],
  ["userId", w.optional(w.text), w.OPTIONAL],
  ["supabaseUrl", w.text],
]);

export interface CloudRealtimeSessionView {
  signedIn: boolean;
  userId?: string | null;
  supabaseUrl: string;
  supabaseAnonKey: string;
  accessToken?: string | null;
}
export const CloudRealtimeSessionView: w.RecordReader<CloudRealtimeSessionView> = /* @__PURE__ */ w.record("CloudRealtimeSessionView", 0, [
  ["signedIn", w.boolean],
  ["userId", w.optional(w.text), w.OPTIONAL],
  ["supabaseUrl", w.text],
  ["supabaseAnonKey", w.text],
  ["accessToken", w.optional(w.text), w.OPTIONAL],
]);

export interface CloudBackupView {
  id: string;
  userId: string;
  workspaceId?: string | null;
  name: string;
  backupKind: string;
  storagePath: string;
  sizeBytes: number;
  sha256: string;
  deviceName?: string | null;
  appVersion?: string | null;
  createdAt: string;
  updatedAt: string;
}
export const CloudBackupView: w.RecordReader<CloudBackupView> = /* @__PURE__ */ w.record("CloudBackupView", 0, [
  ["id", w.text],
  ["userId", w.text],
  ["workspaceId", w.optional(w.text), w.OPTIONAL],
  ["name", w.text],
  ["backupKind", w.text],
  ["storagePath", w.text],
  ["sizeBytes", w.signed("i64", -(2 ** 63), 2 ** 63 - 1)],
  ["sha256", w.text],
  ["deviceName", w.optional(w.text), w.OPTIONAL],
  ["appVersion", w.optional(w.text), w.OPTIONAL],
  ["createdAt", w.text],
  ["updatedAt", w.text],
]);

export interface CloudWorkspaceView {
  id: string;
  name: string;
  ownerId: string;
  createdAt: string;
}
export const CloudWorkspaceView: w.RecordReader<CloudWorkspaceView> = /* @__PURE__ */ w.record("CloudWorkspaceView", 0, [
  ["id", w.text],
  ["name", w.text],
  ["ownerId", w.text],
  ["createdAt", w.text],
]);

export interface CloudWorkspaceMemberView {
  userId: string;
  email: string;
  fullName?: string | null;
  role: string;
  createdAt: string;
}
export const CloudWorkspaceMemberView: w.RecordReader<CloudWorkspaceMemberView> = /* @__PURE__ */ w.record("CloudWorkspaceMemberView", 0, [
  ["userId", w.text],
  ["email", w.text],
  ["fullName", w.optional(w.text), w.OPTIONAL],
  ["role", w.text],
  ["createdAt", w.text],
]);

export interface CloudInviteResultView {
  status: string;
}
export const CloudInviteResultView: w.RecordReader<CloudInviteResultView> = /* @__PURE__ */ w.record("CloudInviteResultView", 0, [
  ["status", w.text],
]);

export interface LanRemoteState {
  liveText?: string | null;
  nextText?: string | null;
  nextGroup?: string | null;
  blackout: boolean;
  slideCleared: boolean;
  bgKind?: string | null;
  bgRef?: string | null;
  audienceJson?: unknown;
}
export const LanRemoteState: w.RecordReader<LanRemoteState> = /* @__PURE__ */ w.record("LanRemoteState", 0, [
  ["liveText", w.optional(w.text), w.OPTIONAL],
  ["nextText", w.optional(w.text), w.OPTIONAL],
  ["nextGroup", w.optional(w.text), w.OPTIONAL],
  ["blackout", w.boolean],
  ["slideCleared", w.boolean],
  ["bgKind", w.optional(w.text), w.OPTIONAL],
  ["bgRef", w.optional(w.text), w.OPTIONAL],
  ["audienceJson", w.optional(w.any), w.OPTIONAL],
]);

export interface AudienceWindowEvent {
  open: boolean;
  windowLabel?: string | null;
}
export const AudienceWindowEvent: w.RecordReader<AudienceWindowEvent> = /* @__PURE__ */ w.record("AudienceWindowEvent", 0, [
  ["open", w.boolean],
  ["windowLabel", w.optional(w.text), w.OPTIONAL],
]);

export interface StageLookWindowEvent {
  open: boolean;
}
export const StageLookWindowEvent: w.RecordReader<StageLookWindowEvent> = /* @__PURE__ */ w.record("StageLookWindowEvent", 0, [
  ["open", w.boolean],
]);

export interface ProgramPackageEvent {
  phase: string;
  detail?: string | null;
}
export const ProgramPackageEvent: w.RecordReader<ProgramPackageEvent> = /* @__PURE__ */ w.record("ProgramPackageEvent", 0, [
  ["phase", w.text],
  ["detail", w.optional(w.text), w.OPTIONAL],
]);

export interface YoutubeProgressEvent {
  stage: string;
  percent?: number | null;
  message: string;
}
export const YoutubeProgressEvent: w.RecordReader<YoutubeProgressEvent> = /* @__PURE__ */ w.record("YoutubeProgressEvent", 0, [
  ["stage", w.text],
  ["percent", w.optional(w.f32), w.OPTIONAL],
  ["message", w.text],
]);

export interface BootStatusReady {
  serviceInProgress: boolean;
}
export const BootStatusReady: w.RecordReader<BootStatusReady> = /* @__PURE__ */ w.record("BootStatus::Ready", w.STRUCT_VARIANT, [
  ["serviceInProgress", w.boolean],
]);

export interface BootStatusError {
  message: string;
}
export const BootStatusError: w.RecordReader<BootStatusError> = /* @__PURE__ */ w.record("BootStatus::Error", w.STRUCT_VARIANT, [
  ["message", w.text],
]);

export type BootStatus =
  | { kind: "pending" }
  | ({ kind: "ready" } & BootStatusReady)
  | ({ kind: "error" } & BootStatusError);
export const BootStatus: w.Reader<BootStatus> = /* @__PURE__ */ w.tagged("BootStatus", "kind", [
  ["pending", null],
  ["ready", BootStatusReady],
  ["error", BootStatusError],
]);

export interface BootErrorEvent {
  message: string;
}
export const BootErrorEvent: w.RecordReader<BootErrorEvent> = /* @__PURE__ */ w.record("BootErrorEvent", 0, [
  ["message", w.text],
]);

export interface PingCommandRequest {
  message: string;
}
export const PingCommandRequest: w.RecordReader<PingCommandRequest> = /* @__PURE__ */ w.record("PingCommandRequest", 0, [
  ["message", w.text],
]);

export interface SearchSongsRequest {
  query: string;
}
export const SearchSongsRequest: w.RecordReader<SearchSongsRequest> = /* @__PURE__ */ w.record("SearchSongsRequest", 0, [
  ["query", w.text],
]);

export interface DeleteSongRequest {
  id: string;
}
export const DeleteSongRequest: w.RecordReader<DeleteSongRequest> = /* @__PURE__ */ w.record("DeleteSongRequest", 0, [
  ["id", w.text],
]);

export interface SongPreviewRequest {
  lyrics: string;
  linesPerSlide?: number | null;
}
export const SongPreviewRequest: w.RecordReader<SongPreviewRequest> = /* @__PURE__ */ w.record("SongPreviewRequest", 0, [
  ["lyrics", w.text],
  ["linesPerSlide", w.optional(w.unsigned("u64", 2 ** 64 - 1)), w.OPTIONAL | w.DEFAULT],
]);

export interface AutoSliceLyricsRequest {
  lyrics: string;
  linesPerSlide: number;
}
export const AutoSliceLyricsRequest: w.RecordReader<AutoSliceLyricsRequest> = /* @__PURE__ */ w.record("AutoSliceLyricsRequest", 0, [
  ["lyrics", w.text],
  ["linesPerSlide", w.unsigned("u64", 2 ** 64 - 1)],
]);

export interface SongPresentationRequest {
  songId: string;
  arrangementId?: string | null;
}
export const SongPresentationRequest: w.RecordReader<SongPresentationRequest> = /* @__PURE__ */ w.record("SongPresentationRequest", 0, [
  ["songId", w.text],
  ["arrangementId", w.optional(w.text), w.OPTIONAL | w.DEFAULT],
]);

export interface GetSongBackgroundRequest {
  songId: string;
}
export const GetSongBackgroundRequest: w.RecordReader<GetSongBackgroundRequest> = /* @__PURE__ */ w.record("GetSongBackgroundRequest", 0, [
  ["songId", w.text],
]);

export interface SetSongBackgroundRequest {
  songId: string;
  background: SongBackgroundPayload;
}
export const SetSongBackgroundRequest: w.RecordReader<SetSongBackgroundRequest> = /* @__PURE__ */ w.record("SetSongBackgroundRequest", 0, [
  ["songId", w.text],
  ["background", SongBackgroundPayload],
]);

export interface GetSongTextStyleRequest {
  songId: string;
}
export const GetSongTextStyleRequest: w.RecordReader<GetSongTextStyleRequest> = /* @__PURE__ */ w.record("GetSongTextStyleRequest", 0, [
  ["songId", w.text],
]);

export interface SetSongTextStyleRequest {
  songId: string;
  style: SlideTextStylePayload;
}
export const SetSongTextStyleRequest: w.RecordReader<SetSongTextStyleRequest> = /* @__PURE__ */ w.record("SetSongTextStyleRequest", 0, [
  ["songId", w.text],
  ["style", SlideTextStylePayload],
]);

export interface ProgramCreateRequest {
  title: string;
}
export const ProgramCreateRequest: w.RecordReader<ProgramCreateRequest> = /* @__PURE__ */ w.record("ProgramCreateRequest", 0, [
  ["title", w.text],
]);

export interface ProgramOpenRequest {
  programId: string;
}
export const ProgramOpenRequest: w.RecordReader<ProgramOpenRequest> = /* @__PURE__ */ w.record("ProgramOpenRequest", 0, [
  ["programId", w.text],
]);

export interface ProgramRenameRequest {
  programId: string;
  title: string;
}
export const ProgramRenameRequest: w.RecordReader<ProgramRenameRequest> = /* @__PURE__ */ w.record("ProgramRenameRequest", 0, [
  ["programId", w.text],
  ["title", w.text],
]);

export interface ProgramDuplicateRequest {
  programId: string;
}
export const ProgramDuplicateRequest: w.RecordReader<ProgramDuplicateRequest> = /* @__PURE__ */ w.record("ProgramDuplicateRequest", 0, [
  ["programId", w.text],
]);

export interface ProgramDeleteRequest {
  programId: string;
}
export const ProgramDeleteRequest: w.RecordReader<ProgramDeleteRequest> = /* @__PURE__ */ w.record("ProgramDeleteRequest", 0, [
  ["programId", w.text],
]);

export interface AddProgramEntryRequest {
  songId: string;
}
export const AddProgramEntryRequest: w.RecordReader<AddProgramEntryRequest> = /* @__PURE__ */ w.record("AddProgramEntryRequest", 0, [
  ["songId", w.text],
]);

export interface RemoveProgramEntryRequest {
  entryId: string;
}
export const RemoveProgramEntryRequest: w.RecordReader<RemoveProgramEntryRequest> = /* @__PURE__ */ w.record("RemoveProgramEntryRequest", 0, [
  ["entryId", w.text],
]);

export interface ReorderProgramRequest {
  entryIds: string[];
}
export const ReorderProgramRequest: w.RecordReader<ReorderProgramRequest> = /* @__PURE__ */ w.record("ReorderProgramRequest", 0, [
  ["entryIds", w.list(w.text)],
]);

export interface StageThemeCreateRequest {
  name: string;
  background: SongBackgroundPayload;
  textStyle: SlideTextStylePayload;
}
export const StageThemeCreateRequest: w.RecordReader<StageThemeCreateRequest> = /* @__PURE__ */ w.record("StageThemeCreateRequest", 0, [
  ["name", w.text],
  ["background", SongBackgroundPayload],
  ["textStyle", SlideTextStylePayload],
]);

export interface StageThemeRenameRequest {
  id: string;
  name: string;
}
export const StageThemeRenameRequest: w.RecordReader<StageThemeRenameRequest> = /* @__PURE__ */ w.record("StageThemeRenameRequest", 0, [
  ["id", w.text],
  ["name", w.text],
]);

export interface StageThemeDeleteRequest {
  id: string;
}
export const StageThemeDeleteRequest: w.RecordReader<StageThemeDeleteRequest> = /* @__PURE__ */ w.record("StageThemeDeleteRequest", 0, [
  ["id", w.text],
]);

export interface CustomSlideSaveRequest {
  id?: string | null;
  title: string;
  slides: PptxSlideScene[];
}
export const CustomSlideSaveRequest: w.RecordReader<CustomSlideSaveRequest> = /* @__PURE__ */ w.record("CustomSlideSaveRequest", 0, [
  ["id", w.optional(w.text), w.OPTIONAL | w.DEFAULT],
  ["title", w.text],
  ["slides", w.list(PptxSlideScene)],
]);

export interface MediaYoutubeImportRequest {
  url: string;
}
export const MediaYoutubeImportRequest: w.RecordReader<MediaYoutubeImportRequest> = /* @__PURE__ */ w.record("MediaYoutubeImportRequest", 0, [
  ["url", w.text],
]);

export interface MediaAddToProgramRequest {
  mediaId: string;
  title?: string | null;
}
export const MediaAddToProgramRequest: w.RecordReader<MediaAddToProgramRequest> = /* @__PURE__ */ w.record("MediaAddToProgramRequest", 0, [
  ["mediaId", w.text],
  ["title", w.optional(w.text), w.OPTIONAL],
]);

export interface MediaDeleteRequest {
  id: string;
}
export const MediaDeleteRequest: w.RecordReader<MediaDeleteRequest> = /* @__PURE__ */ w.record("MediaDeleteRequest", 0, [
  ["id", w.text],
]);

export interface BibleChapterRequest {
  translation: string;
  bookSlug: string;
  chapter: number;
}
export const BibleChapterRequest: w.RecordReader<BibleChapterRequest> = /* @__PURE__ */ w.record("BibleChapterRequest", 0, [
  ["translation", w.text],
  ["bookSlug", w.text],
  ["chapter", w.signed("i32", -2147483648, 2147483647)],
]);

export interface BibleSearchRequest {
  translation: string;
  query: string;
  limit?: number | null;
}
export const BibleSearchRequest: w.RecordReader<BibleSearchRequest> = /* @__PURE__ */ w.record("BibleSearchRequest", 0, [
  ["translation", w.text],
  ["query", w.text],
  ["limit", w.optional(w.signed("i32", -2147483648, 2147483647)), w.OPTIONAL],
]);

export interface BibleParseRefRequest {
  input: string;
}
export const BibleParseRefRequest: w.RecordReader<BibleParseRefRequest> = /* @__PURE__ */ w.record("BibleParseRefRequest", 0, [
  ["input", w.text],
]);

export interface LyricsSearchRequest {
  title: string;
  artist?: string | null;
}
export const LyricsSearchRequest: w.RecordReader<LyricsSearchRequest> = /* @__PURE__ */ w.record("LyricsSearchRequest", 0, [
  ["title", w.text],
  ["artist", w.optional(w.text), w.OPTIONAL],
]);

export interface LiveCommandRequest {
  command: LiveCommandPayload;
}
export const LiveCommandRequest: w.RecordReader<LiveCommandRequest> = /* @__PURE__ */ w.record("LiveCommandRequest", 0, [
  ["command", LiveCommandPayload],
]);

export interface LiveSetBackgroundRequest {
  background: SongBackgroundPayload;
}
export const LiveSetBackgroundRequest: w.RecordReader<LiveSetBackgroundRequest> = /* @__PURE__ */ w.record("LiveSetBackgroundRequest", 0, [
  ["background", SongBackgroundPayload],
]);

export interface LiveSetTextStyleRequest {
  style: SlideTextStylePayload;
}
export const LiveSetTextStyleRequest: w.RecordReader<LiveSetTextStyleRequest> = /* @__PURE__ */ w.record("LiveSetTextStyleRequest", 0, [
  ["style", SlideTextStylePayload],
]);

export interface OverlaysSaveRequest {
  overlays: StageOverlayPayload[];
}
export const OverlaysSaveRequest: w.RecordReader<OverlaysSaveRequest> = /* @__PURE__ */ w.record("OverlaysSaveRequest", 0, [
  ["overlays", w.list(StageOverlayPayload)],
]);

export interface OpenAudienceRequest {
  monitorIndex?: number | null;
  newInstance?: boolean | null;
}
export const OpenAudienceRequest: w.RecordReader<OpenAudienceRequest> = /* @__PURE__ */ w.record("OpenAudienceRequest", 0, [
  ["monitorIndex", w.optional(w.unsigned("u64", 2 ** 64 - 1)), w.OPTIONAL],
  ["newInstance", w.optional(w.boolean), w.OPTIONAL | w.DEFAULT],
]);

export interface CloudAuthRequest {
  email: string;
  password: string;
}
export const CloudAuthRequest: w.RecordReader<CloudAuthRequest> = /* @__PURE__ */ w.record("CloudAuthRequest", 0, [
  ["email", w.text],
  ["password", w.text],
]);

export interface CloudListBackupsRequest {
  workspaceId?: string | null;
}
export const CloudListBackupsRequest: w.RecordReader<CloudListBackupsRequest> = /* @__PURE__ */ w.record("CloudListBackupsRequest", 0, [
  ["workspaceId", w.optional(w.text), w.OPTIONAL],
]);

export interface CloudSaveBackupRequest {
  name: string;
  backupKind: string;
  includeVideos: boolean;
  workspaceId?: string | null;
}
export const CloudSaveBackupRequest: w.RecordReader<CloudSaveBackupRequest> = /* @__PURE__ */ w.record("CloudSaveBackupRequest", 0, [
  ["name", w.text],
  ["backupKind", w.text],
  ["includeVideos", w.boolean],
  ["workspaceId", w.optional(w.text), w.OPTIONAL],
]);

export interface CloudAutosyncRequest {
  workspaceId?: string | null;
}
export const CloudAutosyncRequest: w.RecordReader<CloudAutosyncRequest> = /* @__PURE__ */ w.record("CloudAutosyncRequest", 0, [
  ["workspaceId", w.optional(w.text), w.OPTIONAL],
]);

export interface CloudRestoreBackupRequest {
  storagePath: string;
  expectedSha256?: string | null;
  catalogSizeBytes?: number | null;
}
export const CloudRestoreBackupRequest: w.RecordReader<CloudRestoreBackupRequest> = /* @__PURE__ */ w.record("CloudRestoreBackupRequest", 0, [
  ["storagePath", w.text],
  ["expectedSha256", w.optional(w.text), w.OPTIONAL],
  ["catalogSizeBytes", w.optional(w.signed("i64", -(2 ** 63), 2 ** 63 - 1)), w.OPTIONAL],
]);

export interface CloudDeleteBackupRequest {
  id: string;
  storagePath: string;
}
export const CloudDeleteBackupRequest: w.RecordReader<CloudDeleteBackupRequest> = /* @__PURE__ */ w.record("CloudDeleteBackupRequest", 0, [
  ["id", w.text],
  ["storagePath", w.text],
]);

export interface CloudCreateWorkspaceRequest {
  name: string;
}
export const CloudCreateWorkspaceRequest: w.RecordReader<CloudCreateWorkspaceRequest> = /* @__PURE__ */ w.record("CloudCreateWorkspaceRequest", 0, [
  ["name", w.text],
]);

export interface CloudWorkspaceIdRequest {
  workspaceId: string;
}
export const CloudWorkspaceIdRequest: w.RecordReader<CloudWorkspaceIdRequest> = /* @__PURE__ */ w.record("CloudWorkspaceIdRequest", 0, [
  ["workspaceId", w.text],
]);

export interface CloudInviteMemberRequest {
  workspaceId: string;
  email: string;
  role: string;
}
export const CloudInviteMemberRequest: w.RecordReader<CloudInviteMemberRequest> = /* @__PURE__ */ w.record("CloudInviteMemberRequest", 0, [
  ["workspaceId", w.text],
  ["email", w.text],
  ["role", w.text],
]);

export interface CloudRemoveMemberRequest {
  workspaceId: string;
  userId: string;
}
export const CloudRemoveMemberRequest: w.RecordReader<CloudRemoveMemberRequest> = /* @__PURE__ */ w.record("CloudRemoveMemberRequest", 0, [
  ["workspaceId", w.text],
  ["userId", w.text],
]);
