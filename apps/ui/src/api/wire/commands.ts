// The back end's commands as the pages call them, written from the command table by
// velto_wire_ts (app/schema): do not edit; `cmake --build <build> --target wire_ts`
// writes it again, and the test WireModule.IsCurrent fails while it differs.
// One wrapper per command, named after it: a lone `request` key takes the record itself
// (an optional one left off is sent as null); named keys come as one object, and an
// optional key left undefined is left out. A wrapper raises the command's change notice
// once it succeeded, and reads the answer with its record's reader (./records): an
// answer that does not read rejects with "<command> answered unexpectedly (…)".
import { call, namedArgs } from "../client";
import * as w from "../wireReader";
import * as r from "./records";
import type {
  AddProgramEntryRequest,
  AppInfo,
  AudienceWindowInfo,
  AutoSliceLyricsRequest,
  AutoSliceLyricsView,
  BibleBookView,
  BibleChapterRequest,
  BibleParseRefRequest,
  BibleReferenceView,
  BibleSearchRequest,
  BibleSendRequest,
  BibleTranslationView,
  BibleVerseView,
  BootStatus,
  CloudAuthRequest,
  CloudAuthStatusView,
  CloudAutosyncRequest,
  CloudBackupView,
  CloudCreateWorkspaceRequest,
  CloudDeleteBackupRequest,
  CloudInviteMemberRequest,
  CloudInviteResultView,
  CloudListBackupsRequest,
  CloudRealtimeSessionView,
  CloudRemoveMemberRequest,
  CloudRestoreBackupRequest,
  CloudSaveBackupRequest,
  CloudWorkspaceIdRequest,
  CloudWorkspaceMemberView,
  CloudWorkspaceView,
  CreateSongRequest,
  CustomSlideSaveRequest,
  DeleteSongRequest,
  GetSongBackgroundRequest,
  GetSongRequest,
  GetSongTextStyleRequest,
  LanStatusView,
  LiveCommandRequest,
  LiveSetBackgroundRequest,
  LiveSetTextStyleRequest,
  LiveSnapshotView,
  LyricsConfigView,
  LyricsSearchHitView,
  LyricsSearchRequest,
  MediaAddToProgramRequest,
  MediaDeleteRequest,
  MediaItemView,
  MediaYoutubeImportRequest,
  MonitorInfo,
  OpenAudienceRequest,
  OpenAudienceResult,
  OverlaysSaveRequest,
  PingCommandRequest,
  PingReply,
  ProgramCreateRequest,
  ProgramDeleteRequest,
  ProgramDuplicateRequest,
  ProgramImportedView,
  ProgramOpenRequest,
  ProgramRenameRequest,
  ProgramSavedView,
  ProgramSummaryView,
  ProgramView,
  RemoveProgramEntryRequest,
  ReorderProgramRequest,
  SearchSongsRequest,
  SetSongBackgroundRequest,
  SetSongTextStyleRequest,
  SettingsView,
  SlideGroupView,
  SlideTextStylePayload,
  SongBackgroundPayload,
  SongDetailView,
  SongPresentationRequest,
  SongPresentationView,
  SongPreviewRequest,
  SongSummaryView,
  StageOverlayView,
  StageThemeCreateRequest,
  StageThemeDeleteRequest,
  StageThemeRenameRequest,
  StageThemeView,
  UpdateSongRequest,
  YoutubeImportResultView,
} from "./records";

export const bootStatus = () =>
  call<BootStatus>("boot_status", {}, { read: r.BootStatus });
export const splashTimingMark = ({ name, tMs }: { name: string; tMs: number }) =>
  call<null>("splash_timing_mark", { name, tMs });
export const systemPing = (request: PingCommandRequest) =>
  call<PingReply>("system_ping", { request }, { read: r.PingReply });
export const systemGetAppInfo = () =>
  call<AppInfo>("system_get_app_info", {}, { read: r.AppInfo });
export const systemUiReady = () =>
  call<null>("system_ui_ready", {});
export const systemStageLookPreviewReady = ({ width, height, scale, hasSnapshot, frameW, frameH, stageW, stageH }: { width: number; height: number; scale: number; hasSnapshot: boolean; frameW: number; frameH: number; stageW: number; stageH: number }) =>
  call<null>("system_stage_look_preview_ready", { width, height, scale, hasSnapshot, frameW, frameH, stageW, stageH });
export const systemConsoleUiAfterAudience = () =>
  call<null>("system_console_ui_after_audience", {});
// Its elements are taken as sent: a hot list whose reading would cost more than it
// guards.
export const libraryListSongs = () =>
  call<SongSummaryView[]>("library_list_songs", {}, { read: w.listAsSent() });
// Its elements are taken as sent: a hot list whose reading would cost more than it
// guards.
export const librarySearchSongs = (request: SearchSongsRequest) =>
  call<SongSummaryView[]>("library_search_songs", { request }, { read: w.listAsSent() });
export const libraryCreateSong = (request: CreateSongRequest) =>
  call<SongSummaryView>("library_create_song", { request }, { notice: "data", read: r.SongSummaryView });
export const libraryUpdateSong = (request: UpdateSongRequest) =>
  call<SongSummaryView>("library_update_song", { request }, { notice: "data", read: r.SongSummaryView });
export const libraryDeleteSong = (request: DeleteSongRequest) =>
  call<null>("library_delete_song", { request }, { notice: "data" });
export const libraryGetSong = (request: GetSongRequest) =>
  call<SongDetailView>("library_get_song", { request }, { read: r.SongDetailView });
export const libraryPreviewLyrics = (request: SongPreviewRequest) =>
  call<SlideGroupView[]>("library_preview_lyrics", { request }, { read: w.list(r.SlideGroupView) });
export const libraryAutoSliceLyrics = (request: AutoSliceLyricsRequest) =>
  call<AutoSliceLyricsView>("library_auto_slice_lyrics", { request }, { read: r.AutoSliceLyricsView });
export const librarySongPresentation = (request: SongPresentationRequest) =>
  call<SongPresentationView>("library_song_presentation", { request }, { read: r.SongPresentationView });
export const libraryGetSongBackground = (request: GetSongBackgroundRequest) =>
  call<SongBackgroundPayload>("library_get_song_background", { request }, { read: r.SongBackgroundPayload });
export const librarySetSongBackground = (request: SetSongBackgroundRequest) =>
  call<SongBackgroundPayload>("library_set_song_background", { request }, { notice: "data", read: r.SongBackgroundPayload });
export const libraryGetSongTextStyle = (request: GetSongTextStyleRequest) =>
  call<SlideTextStylePayload>("library_get_song_text_style", { request }, { read: r.SlideTextStylePayload });
export const librarySetSongTextStyle = (request: SetSongTextStyleRequest) =>
  call<SlideTextStylePayload>("library_set_song_text_style", { request }, { notice: "data", read: r.SlideTextStylePayload });
export const settingsGet = () =>
  call<SettingsView>("settings_get", {}, { read: r.SettingsView });
export const programList = () =>
  call<ProgramSummaryView[]>("program_list", {}, { read: w.list(r.ProgramSummaryView) });
export const programGetCurrent = () =>
  call<ProgramView>("program_get_current", {}, { read: r.ProgramView });
export const programCreate = (request: ProgramCreateRequest) =>
  call<ProgramView>("program_create", { request }, { notice: "data", read: r.ProgramView });
export const programOpen = (request: ProgramOpenRequest) =>
  call<ProgramView>("program_open", { request }, { read: r.ProgramView });
export const programRename = (request: ProgramRenameRequest) =>
  call<ProgramView>("program_rename", { request }, { notice: "data", read: r.ProgramView });
export const programDuplicate = (request: ProgramDuplicateRequest) =>
  call<ProgramView>("program_duplicate", { request }, { notice: "data", read: r.ProgramView });
export const programDelete = (request: ProgramDeleteRequest) =>
  call<ProgramView>("program_delete", { request }, { notice: "data", read: r.ProgramView });
export const programAddEntry = (request: AddProgramEntryRequest) =>
  call<ProgramView>("program_add_entry", { request }, { notice: "data", read: r.ProgramView });
export const programRemoveEntry = (request: RemoveProgramEntryRequest) =>
  call<ProgramView>("program_remove_entry", { request }, { notice: "data", read: r.ProgramView });
export const programReorderEntries = (request: ReorderProgramRequest) =>
  call<ProgramView>("program_reorder_entries", { request }, { notice: "data", read: r.ProgramView });
export const programSave = () =>
  call<ProgramSavedView>("program_save", {}, { read: r.ProgramSavedView });
export const stageThemeCreate = (request: StageThemeCreateRequest) =>
  call<StageThemeView>("stage_theme_create", { request }, { notice: "data", read: r.StageThemeView });
export const stageThemeRename = (request: StageThemeRenameRequest) =>
  call<StageThemeView>("stage_theme_rename", { request }, { notice: "data", read: r.StageThemeView });
export const stageThemeDelete = (request: StageThemeDeleteRequest) =>
  call<null>("stage_theme_delete", { request }, { notice: "data" });
export const stageThemesList = () =>
  call<StageThemeView[]>("stage_themes_list", {}, { read: w.list(r.StageThemeView) });
export const customSlideSave = (request: CustomSlideSaveRequest) =>
  call<SongSummaryView>("custom_slide_save", { request }, { notice: "data", read: r.SongSummaryView });
export const mediaList = () =>
  call<MediaItemView[]>("media_list", {}, { read: w.list(r.MediaItemView) });
export const mediaImportDialog = () =>
  call<MediaItemView>("media_import_dialog", {}, { notice: "data", read: r.MediaItemView });
export const mediaImportPptxDialog = () =>
  call<SongSummaryView>("media_import_pptx_dialog", {}, { notice: "data", read: r.SongSummaryView });
export const mediaImportYoutube = (request: MediaYoutubeImportRequest) =>
  call<YoutubeImportResultView>("media_import_youtube", { request }, { notice: "data", read: r.YoutubeImportResultView });
export const mediaAddToProgram = (request: MediaAddToProgramRequest) =>
  call<SongSummaryView>("media_add_to_program", { request }, { notice: "data", read: r.SongSummaryView });
export const mediaDelete = (request: MediaDeleteRequest) =>
  call<null>("media_delete", { request }, { notice: "data" });
export const bibleListTranslations = () =>
  call<BibleTranslationView[]>("bible_list_translations", {}, { read: w.list(r.BibleTranslationView) });
export const bibleListBooks = () =>
  call<BibleBookView[]>("bible_list_books", {}, { read: w.list(r.BibleBookView) });
export const bibleChapterVerses = (request: BibleChapterRequest) =>
  call<BibleVerseView[]>("bible_chapter_verses", { request }, { read: w.list(r.BibleVerseView) });
export const bibleSearch = (request: BibleSearchRequest) =>
  call<BibleVerseView[]>("bible_search", { request }, { read: w.list(r.BibleVerseView) });
export const bibleParseRef = (request: BibleParseRefRequest) =>
  call<BibleReferenceView | null>("bible_parse_ref", { request }, { read: w.optional(r.BibleReferenceView) });
export const bibleSendLive = (request: BibleSendRequest) =>
  call<LiveSnapshotView>("bible_send_live", { request }, { read: r.LiveSnapshotView });
export const bibleClearLive = () =>
  call<LiveSnapshotView>("bible_clear_live", {}, { read: r.LiveSnapshotView });
export const bibleAddToPlaylist = (request: BibleSendRequest) =>
  call<SongSummaryView>("bible_add_to_playlist", { request }, { notice: "data", read: r.SongSummaryView });
export const lyricsSearch = (request: LyricsSearchRequest) =>
  call<LyricsSearchHitView[]>("lyrics_search", { request }, { read: w.list(r.LyricsSearchHitView) });
export const lyricsConfigGet = () =>
  call<LyricsConfigView>("lyrics_config_get", {}, { read: r.LyricsConfigView });
export const lanStart = () =>
  call<LanStatusView>("lan_start", {}, { read: r.LanStatusView });
export const lanStop = () =>
  call<null>("lan_stop", {});
export const liveSnapshot = () =>
  call<LiveSnapshotView>("live_snapshot", {}, { read: r.LiveSnapshotView });
export const liveCommand = (request: LiveCommandRequest) =>
  call<LiveSnapshotView>("live_command", { request }, { read: r.LiveSnapshotView });
export const liveRefreshAfterProgramChange = () =>
  call<LiveSnapshotView>("live_refresh_after_program_change", {}, { read: r.LiveSnapshotView });
export const liveSetBackground = (request: LiveSetBackgroundRequest) =>
  call<LiveSnapshotView>("live_set_background", { request }, { read: r.LiveSnapshotView });
export const liveClearBackground = () =>
  call<LiveSnapshotView>("live_clear_background", {}, { read: r.LiveSnapshotView });
export const liveSetTextStyle = (request: LiveSetTextStyleRequest) =>
  call<LiveSnapshotView>("live_set_text_style", { request }, { read: r.LiveSnapshotView });
export const liveClearTextStyle = () =>
  call<LiveSnapshotView>("live_clear_text_style", {}, { read: r.LiveSnapshotView });
export const overlaysSave = (request: OverlaysSaveRequest) =>
  call<LiveSnapshotView>("overlays_save", { request }, { notice: "data", read: r.LiveSnapshotView });
export const overlaysList = () =>
  call<StageOverlayView[]>("overlays_list", {}, { read: w.list(r.StageOverlayView) });
export const windowsOpenAudience = (request: OpenAudienceRequest) =>
  call<OpenAudienceResult>("windows_open_audience", { request }, { read: r.OpenAudienceResult });
export const windowsOpenStageLook = () =>
  call<null>("windows_open_stage_look", {});
export const windowsStageLookIsOpen = () =>
  call<boolean>("windows_stage_look_is_open", {}, { read: w.boolean });
export const windowsListMonitors = () =>
  call<MonitorInfo[]>("windows_list_monitors", {}, { read: w.list(r.MonitorInfo) });
export const windowsOpenAudienceMonitors = () =>
  call<number[]>("windows_open_audience_monitors", {}, { read: w.list(w.unsigned("u64", 2 ** 64 - 1)) });
export const windowsAudienceIsOpen = () =>
  call<boolean>("windows_audience_is_open", {}, { read: w.boolean });
export const windowsListAudience = () =>
  call<AudienceWindowInfo[]>("windows_list_audience", {}, { read: w.list(r.AudienceWindowInfo) });
export const windowsCloseAudience = ({ monitorIndex, label }: { monitorIndex?: number | null; label?: string | null } = {}) =>
  call<null>("windows_close_audience", namedArgs({ monitorIndex, label }));
export const windowsMoveAudience = ({ label, monitorIndex }: { label: string; monitorIndex: number }) =>
  call<null>("windows_move_audience", { label, monitorIndex });
export const windowsToggleAudienceFullscreen = ({ monitorIndex, label }: { monitorIndex?: number | null; label?: string | null } = {}) =>
  call<boolean>("windows_toggle_audience_fullscreen", namedArgs({ monitorIndex, label }), { read: w.boolean });
export const windowsExitAudienceFullscreen = () =>
  call<boolean>("windows_exit_audience_fullscreen", {}, { read: w.boolean });
export const systemAudienceReady = () =>
  call<null>("system_audience_ready", {});
export const programExportDialog = () =>
  call<null>("program_export_dialog", {});
export const programImportDialog = () =>
  call<ProgramImportedView>("program_import_dialog", {}, { notice: "data", read: r.ProgramImportedView });
export const cloudSignIn = (request: CloudAuthRequest) =>
  call<CloudAuthStatusView>("cloud_sign_in", { request }, { notice: "cloud", read: r.CloudAuthStatusView });
export const cloudSignUp = (request: CloudAuthRequest) =>
  call<CloudAuthStatusView>("cloud_sign_up", { request }, { notice: "cloud", read: r.CloudAuthStatusView });
export const cloudSignOut = () =>
  call<null>("cloud_sign_out", {}, { notice: "cloud" });
export const cloudAuthStatus = () =>
  call<CloudAuthStatusView>("cloud_auth_status", {}, { read: r.CloudAuthStatusView });
export const cloudRealtimeSession = () =>
  call<CloudRealtimeSessionView>("cloud_realtime_session", {}, { read: r.CloudRealtimeSessionView });
export const cloudListBackups = (request?: CloudListBackupsRequest | null) =>
  call<CloudBackupView[]>("cloud_list_backups", { request: request ?? null }, { read: w.list(r.CloudBackupView) });
export const cloudSaveBackup = (request: CloudSaveBackupRequest) =>
  call<CloudBackupView>("cloud_save_backup", { request }, { read: r.CloudBackupView });
export const cloudAutosyncUpload = (request: CloudAutosyncRequest) =>
  call<CloudBackupView>("cloud_autosync_upload", { request }, { read: r.CloudBackupView });
export const cloudRestoreBackup = (request: CloudRestoreBackupRequest) =>
  call<ProgramImportedView>("cloud_restore_backup", { request }, { read: r.ProgramImportedView });
export const cloudDeleteBackup = (request: CloudDeleteBackupRequest) =>
  call<null>("cloud_delete_backup", { request });
export const cloudListWorkspaces = () =>
  call<CloudWorkspaceView[]>("cloud_list_workspaces", {}, { read: w.list(r.CloudWorkspaceView) });
export const cloudCreateWorkspace = (request: CloudCreateWorkspaceRequest) =>
  call<CloudWorkspaceView>("cloud_create_workspace", { request }, { read: r.CloudWorkspaceView });
export const cloudListWorkspaceMembers = (request: CloudWorkspaceIdRequest) =>
  call<CloudWorkspaceMemberView[]>("cloud_list_workspace_members", { request }, { read: w.list(r.CloudWorkspaceMemberView) });
export const cloudInviteWorkspaceMember = (request: CloudInviteMemberRequest) =>
  call<CloudInviteResultView>("cloud_invite_workspace_member", { request }, { read: r.CloudInviteResultView });
export const cloudRemoveWorkspaceMember = (request: CloudRemoveMemberRequest) =>
  call<null>("cloud_remove_workspace_member", { request });
