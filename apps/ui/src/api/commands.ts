// One thin wrapper per back-end command: the single place where each command's
// name and argument keys are written. Records travel under `request`; a few
// commands take named top-level arguments. Results come back unchanged.
import { call, namedArgs } from "./client";
import type {
  AppInfo,
  AutoSliceLyricsView,
  BibleBookView,
  BibleReferenceView,
  BibleSendRequest,
  BibleTranslationView,
  BibleVerseView,
  BootStatus,
  CloudAuthStatusView,
  CloudBackupView,
  CloudInviteResultView,
  CloudRealtimeSessionView,
  CloudWorkspaceMemberView,
  CloudWorkspaceView,
  LanStatusView,
  LiveCommandPayload,
  LiveSnapshotView,
  LyricsConfigView,
  LyricsSearchHitView,
  MediaItemView,
  MonitorInfo,
  OpenAudienceResult,
  PingReply,
  PptxSlideScene,
  ProgramImportedView,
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
  StageOverlayPayload,
  StageThemeView,
  YoutubeImportResultView,
} from "./types";

const req = (request: unknown) => ({ request });
const none = {};

// ---- system -------------------------------------------------------------
export const bootStatus = () => call<BootStatus>("boot_status", none);
export const splashTimingMark = (name: string, tMs: number) =>
  call<null>("splash_timing_mark", { name, tMs });
export const systemPing = (request: { message: string }) =>
  call<PingReply>("system_ping", req(request));
export const systemGetAppInfo = () => call<AppInfo>("system_get_app_info", none);
export const systemUiReady = () => call<unknown>("system_ui_ready", none);
export const systemConsoleUiAfterAudience = () =>
  call<null>("system_console_ui_after_audience", none);
export const systemAudienceReady = () => call<null>("system_audience_ready", none);
export interface StageLookPreviewMetrics {
  width: number;
  height: number;
  scale: number;
  hasSnapshot: boolean;
  frameW: number;
  frameH: number;
  stageW: number;
  stageH: number;
}
export const systemStageLookPreviewReady = (m: StageLookPreviewMetrics) =>
  call<null>(
    "system_stage_look_preview_ready",
    namedArgs({
      width: m.width,
      height: m.height,
      scale: m.scale,
      hasSnapshot: m.hasSnapshot,
      frameW: m.frameW,
      frameH: m.frameH,
      stageW: m.stageW,
      stageH: m.stageH,
    }),
  );

// ---- windows ------------------------------------------------------------
export const windowsListMonitors = () => call<MonitorInfo[]>("windows_list_monitors", none);
export const windowsOpenAudience = (request: {
  monitorIndex: number;
  newInstance?: boolean | null;
}) =>
  call<OpenAudienceResult>(
    "windows_open_audience",
    req({ ...request, newInstance: request.newInstance ?? null }),
  );
export const windowsOpenAudienceMonitors = () =>
  call<number[]>("windows_open_audience_monitors", none);
export const windowsCloseAudience = (target: { monitorIndex?: number; label?: string } = {}) =>
  call<null>(
    "windows_close_audience",
    namedArgs({ monitorIndex: target.monitorIndex, label: target.label }),
  );
export const windowsMoveAudience = (label: string, monitorIndex: number) =>
  call<null>("windows_move_audience", { label, monitorIndex });
export const windowsToggleAudienceFullscreen = (
  target: { monitorIndex?: number; label?: string } = {},
) =>
  call<boolean>(
    "windows_toggle_audience_fullscreen",
    namedArgs({ monitorIndex: target.monitorIndex, label: target.label }),
  );
export const windowsExitAudienceFullscreen = () =>
  call<boolean>("windows_exit_audience_fullscreen", none);
export const windowsAudienceIsOpen = () => call<boolean>("windows_audience_is_open", none);
export const windowsOpenStageLook = () => call<unknown>("windows_open_stage_look", none);
export const windowsStageLookIsOpen = () => call<boolean>("windows_stage_look_is_open", none);

// ---- LAN remote -----------------------------------------------------------
export const lanStart = () => call<LanStatusView>("lan_start", none);
export const lanStop = () => call<null>("lan_stop", none);

// ---- library ---------------------------------------------------------------
export const libraryListSongs = () => call<SongSummaryView[]>("library_list_songs", none);
export const librarySearchSongs = (request: { query: string }) =>
  call<SongSummaryView[]>("library_search_songs", req(request));
export interface CreateSongRequest {
  title: string;
  artist: string | null;
  lyrics: string;
  linesPerSlide: number | null;
}
export const libraryCreateSong = (request: CreateSongRequest) =>
  call<SongSummaryView>("library_create_song", req(request), "data");
export const libraryUpdateSong = (request: CreateSongRequest & { id: string }) =>
  call<SongSummaryView>("library_update_song", req(request), "data");
export const libraryGetSong = (request: { id: string }) =>
  call<SongDetailView>("library_get_song", req(request));
export const libraryDeleteSong = (request: { id: string }) =>
  call<null>("library_delete_song", req(request), "data");
export const libraryPreviewLyrics = (request: { lyrics: string; linesPerSlide?: number | null }) =>
  call<SlideGroupView[]>("library_preview_lyrics", req(request));
export const libraryAutoSliceLyrics = (request: { lyrics: string; linesPerSlide: number }) =>
  call<AutoSliceLyricsView>("library_auto_slice_lyrics", req(request));
export const librarySongPresentation = (request: {
  songId: string;
  arrangementId?: string | null;
}) => call<SongPresentationView>("library_song_presentation", req(request));
export const libraryGetSongBackground = (request: { songId: string }) =>
  call<SongBackgroundPayload>("library_get_song_background", req(request));
export const librarySetSongBackground = (request: {
  songId: string;
  background: SongBackgroundPayload;
}) => call<SongBackgroundPayload>("library_set_song_background", req(request), "data");
export const libraryGetSongTextStyle = (request: { songId: string }) =>
  call<SlideTextStylePayload>("library_get_song_text_style", req(request));
export const librarySetSongTextStyle = (request: {
  songId: string;
  style: SlideTextStylePayload;
}) => call<SlideTextStylePayload>("library_set_song_text_style", req(request), "data");

// ---- programs ----------------------------------------------------------------
export const programList = () => call<ProgramSummaryView[]>("program_list", none);
export const programGetCurrent = () => call<ProgramView>("program_get_current", none);
export const programCreate = (request: { title: string }) =>
  call<ProgramView>("program_create", req(request), "data");
export const programOpen = (request: { programId: string }) =>
  call<ProgramView>("program_open", req(request));
export const programRename = (request: { programId: string; title: string }) =>
  call<ProgramView>("program_rename", req(request), "data");
export const programDuplicate = (request: { programId: string }) =>
  call<ProgramView>("program_duplicate", req(request), "data");
export const programDelete = (request: { programId: string }) =>
  call<ProgramView>("program_delete", req(request), "data");
export const programAddEntry = (request: { songId: string }) =>
  call<ProgramView>("program_add_entry", req(request), "data");
export const programRemoveEntry = (request: { entryId: string }) =>
  call<ProgramView>("program_remove_entry", req(request), "data");
export const programReorderEntries = (request: { entryIds: string[] }) =>
  call<ProgramView>("program_reorder_entries", req(request), "data");
export const programSave = () => call<ProgramSavedView>("program_save", none);
export const programExportDialog = () => call<unknown>("program_export_dialog", none);
export const programImportDialog = () =>
  call<ProgramImportedView>("program_import_dialog", none, "data");

// ---- live ----------------------------------------------------------------------
export const liveSnapshot = () => call<LiveSnapshotView>("live_snapshot", none);
export const liveCommand = (request: { command: LiveCommandPayload }) =>
  call<LiveSnapshotView>("live_command", req(request));
export const liveRefreshAfterProgramChange = () =>
  call<LiveSnapshotView>("live_refresh_after_program_change", none);
export const liveSetBackground = (request: { background: SongBackgroundPayload }) =>
  call<LiveSnapshotView>("live_set_background", req(request));
export const liveClearBackground = () => call<LiveSnapshotView>("live_clear_background", none);
export const liveSetTextStyle = (request: { style: SlideTextStylePayload }) =>
  call<LiveSnapshotView>("live_set_text_style", req(request));
export const liveClearTextStyle = () => call<LiveSnapshotView>("live_clear_text_style", none);

// ---- settings and lyrics search -----------------------------------------------
export const settingsGet = () => call<SettingsView>("settings_get", none);
/** Rejects with a `LyricsSearchFailure` record (or its JSON text), not a plain text. */
export const lyricsSearch = (request: { title: string; artist?: string | null }) =>
  call<LyricsSearchHitView[]>("lyrics_search", req(request));
export const lyricsConfigGet = () => call<LyricsConfigView>("lyrics_config_get", none);

// ---- media -------------------------------------------------------------------------
export const mediaList = () => call<MediaItemView[]>("media_list", none);
export const mediaImportDialog = () => call<MediaItemView[]>("media_import_dialog", none, "data");
export const mediaImportPptxDialog = () =>
  call<SongSummaryView>("media_import_pptx_dialog", none, "data");
export const mediaImportYoutube = (request: { url: string }) =>
  call<YoutubeImportResultView>("media_import_youtube", req(request), "data");
export const mediaAddToProgram = (request: { mediaId: string; title?: string | null }) =>
  call<SongSummaryView>(
    "media_add_to_program",
    req(
      request.title === undefined
        ? { mediaId: request.mediaId }
        : { mediaId: request.mediaId, title: request.title },
    ),
    "data",
  );
export const mediaDelete = (request: { id: string }) =>
  call<null>("media_delete", req(request), "data");

// ---- stage themes, overlays, custom slides ---------------------------------------------
export const stageThemesList = () => call<StageThemeView[]>("stage_themes_list", none);
export const stageThemeCreate = (request: {
  name: string;
  background: SongBackgroundPayload;
  textStyle: SlideTextStylePayload;
}) => call<StageThemeView>("stage_theme_create", req(request), "data");
export const stageThemeRename = (request: { id: string; name: string }) =>
  call<StageThemeView>("stage_theme_rename", req(request), "data");
export const stageThemeDelete = (request: { id: string }) =>
  call<null>("stage_theme_delete", req(request), "data");
export const overlaysList = () => call<StageOverlayPayload[]>("overlays_list", none);
export const overlaysSave = (request: { overlays: StageOverlayPayload[] }) =>
  call<LiveSnapshotView>("overlays_save", req(request), "data");
export const customSlideSave = (request: {
  id: string | null;
  title: string;
  slides: PptxSlideScene[];
}) => call<SongSummaryView>("custom_slide_save", req(request), "data");

// ---- Bible -----------------------------------------------------------------------------
export const bibleListTranslations = () =>
  call<BibleTranslationView[]>("bible_list_translations", none);
export const bibleListBooks = () => call<BibleBookView[]>("bible_list_books", none);
export const bibleChapterVerses = (request: {
  translation: string;
  bookSlug: string;
  chapter: number;
}) => call<BibleVerseView[]>("bible_chapter_verses", req(request));
export const bibleSearch = (request: {
  translation: string;
  query: string;
  limit?: number | null;
}) => call<BibleVerseView[]>("bible_search", req(request));
export const bibleParseRef = (request: { input: string }) =>
  call<BibleReferenceView | null>("bible_parse_ref", req(request));
export const bibleSendLive = (request: BibleSendRequest) =>
  call<LiveSnapshotView>("bible_send_live", req(request));
export const bibleClearLive = () => call<LiveSnapshotView>("bible_clear_live", none);
export const bibleAddToPlaylist = (request: BibleSendRequest) =>
  call<SongSummaryView>("bible_add_to_playlist", req(request), "data");

// ---- cloud ---------------------------------------------------------------------------------
export const cloudAuthStatus = () => call<CloudAuthStatusView>("cloud_auth_status", none);
export const cloudSignIn = (request: { email: string; password: string }) =>
  call<CloudAuthStatusView>("cloud_sign_in", req(request), "cloud");
export const cloudSignUp = (request: { email: string; password: string }) =>
  call<CloudAuthStatusView>("cloud_sign_up", req(request), "cloud");
export const cloudSignOut = () => call<null>("cloud_sign_out", none, "cloud");
export const cloudListBackups = (request?: { workspaceId?: string | null } | null) =>
  call<CloudBackupView[]>("cloud_list_backups", req(request ?? null));
export const cloudSaveBackup = (request: {
  name: string;
  backupKind: string;
  includeVideos: boolean;
  workspaceId?: string | null;
}) => call<CloudBackupView>("cloud_save_backup", req(request));
export const cloudRestoreBackup = (request: {
  storagePath: string;
  expectedSha256?: string | null;
  catalogSizeBytes?: number | null;
}) => call<ProgramImportedView>("cloud_restore_backup", req(request));
export const cloudDeleteBackup = (request: { id: string; storagePath: string }) =>
  call<unknown>("cloud_delete_backup", req(request));
export const cloudListWorkspaces = () => call<CloudWorkspaceView[]>("cloud_list_workspaces", none);
export const cloudCreateWorkspace = (request: { name: string }) =>
  call<CloudWorkspaceView>("cloud_create_workspace", req(request));
export const cloudInviteWorkspaceMember = (request: {
  workspaceId: string;
  email: string;
  role: string;
}) => call<CloudInviteResultView>("cloud_invite_workspace_member", req(request));
export const cloudListWorkspaceMembers = (request: { workspaceId: string }) =>
  call<CloudWorkspaceMemberView[]>("cloud_list_workspace_members", req(request));
export const cloudRemoveWorkspaceMember = (request: { workspaceId: string; userId: string }) =>
  call<unknown>("cloud_remove_workspace_member", req(request));
export const cloudRealtimeSession = () =>
  call<CloudRealtimeSessionView>("cloud_realtime_session", none);
export const cloudAutosyncUpload = (request: { workspaceId: string | null }) =>
  call<CloudBackupView>("cloud_autosync_upload", req(request));
