// The back end's commands as the pages call them, written from the command table by
// velto_wire_ts (app/schema): do not edit; `cmake --build <build> --target wire_ts`
// writes it again, and the test WireModule.IsCurrent fails while it differs.
// One wrapper per command, named after it: a lone `request` key takes the record itself
// (an optional one left off is sent as null); named keys come as one object, and an
// optional key left undefined is left out. A wrapper raises the command's change notice
// once it succeeded. Results are typed by the back end's tables but not checked: a page
// that must not trust one reads it through its reader (./records).
import { call, namedArgs } from "../client";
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
  call<BootStatus>("boot_status", {});
export const splashTimingMark = ({ name, tMs }: { name: string; tMs: number }) =>
  call<null>("splash_timing_mark", { name, tMs });
export const systemPing = (request: PingCommandRequest) =>
  call<PingReply>("system_ping", { request });
export const systemGetAppInfo = () =>
  call<AppInfo>("system_get_app_info", {});
export const systemUiReady = () =>
  call<null>("system_ui_ready", {});
export const systemStageLookPreviewReady = ({ width, height, scale, hasSnapshot, frameW, frameH, stageW, stageH }: { width: number; height: number; scale: number; hasSnapshot: boolean; frameW: number; frameH: number; stageW: number; stageH: number }) =>
  call<null>("system_stage_look_preview_ready", { width, height, scale, hasSnapshot, frameW, frameH, stageW, stageH });
export const systemConsoleUiAfterAudience = () =>
  call<null>("system_console_ui_after_audience", {});
export const libraryListSongs = () =>
  call<SongSummaryView[]>("library_list_songs", {});
export const librarySearchSongs = (request: SearchSongsRequest) =>
  call<SongSummaryView[]>("library_search_songs", { request });
export const libraryCreateSong = (request: CreateSongRequest) =>
  call<SongSummaryView>("library_create_song", { request }, "data");
export const libraryUpdateSong = (request: UpdateSongRequest) =>
  call<SongSummaryView>("library_update_song", { request }, "data");
export const libraryDeleteSong = (request: DeleteSongRequest) =>
  call<null>("library_delete_song", { request }, "data");
export const libraryGetSong = (request: GetSongRequest) =>
  call<SongDetailView>("library_get_song", { request });
export const libraryPreviewLyrics = (request: SongPreviewRequest) =>
  call<SlideGroupView[]>("library_preview_lyrics", { request });
export const libraryAutoSliceLyrics = (request: AutoSliceLyricsRequest) =>
  call<AutoSliceLyricsView>("library_auto_slice_lyrics", { request });
export const librarySongPresentation = (request: SongPresentationRequest) =>
  call<SongPresentationView>("library_song_presentation", { request });
export const libraryGetSongBackground = (request: GetSongBackgroundRequest) =>
  call<SongBackgroundPayload>("library_get_song_background", { request });
export const librarySetSongBackground = (request: SetSongBackgroundRequest) =>
  call<SongBackgroundPayload>("library_set_song_background", { request }, "data");
export const libraryGetSongTextStyle = (request: GetSongTextStyleRequest) =>
  call<SlideTextStylePayload>("library_get_song_text_style", { request });
export const librarySetSongTextStyle = (request: SetSongTextStyleRequest) =>
  call<SlideTextStylePayload>("library_set_song_text_style", { request }, "data");
export const settingsGet = () =>
  call<SettingsView>("settings_get", {});
export const programList = () =>
  call<ProgramSummaryView[]>("program_list", {});
export const programGetCurrent = () =>
  call<ProgramView>("program_get_current", {});
export const programCreate = (request: ProgramCreateRequest) =>
  call<ProgramView>("program_create", { request }, "data");
export const programOpen = (request: ProgramOpenRequest) =>
  call<ProgramView>("program_open", { request });
export const programRename = (request: ProgramRenameRequest) =>
  call<ProgramView>("program_rename", { request }, "data");
export const programDuplicate = (request: ProgramDuplicateRequest) =>
  call<ProgramView>("program_duplicate", { request }, "data");
export const programDelete = (request: ProgramDeleteRequest) =>
  call<ProgramView>("program_delete", { request }, "data");
export const programAddEntry = (request: AddProgramEntryRequest) =>
  call<ProgramView>("program_add_entry", { request }, "data");
export const programRemoveEntry = (request: RemoveProgramEntryRequest) =>
  call<ProgramView>("program_remove_entry", { request }, "data");
export const programReorderEntries = (request: ReorderProgramRequest) =>
  call<ProgramView>("program_reorder_entries", { request }, "data");
export const programSave = () =>
  call<ProgramSavedView>("program_save", {});
export const stageThemeCreate = (request: StageThemeCreateRequest) =>
  call<StageThemeView>("stage_theme_create", { request }, "data");
export const stageThemeRename = (request: StageThemeRenameRequest) =>
  call<StageThemeView>("stage_theme_rename", { request }, "data");
export const stageThemeDelete = (request: StageThemeDeleteRequest) =>
  call<null>("stage_theme_delete", { request }, "data");
export const stageThemesList = () =>
  call<StageThemeView[]>("stage_themes_list", {});
export const customSlideSave = (request: CustomSlideSaveRequest) =>
  call<SongSummaryView>("custom_slide_save", { request }, "data");
export const mediaList = () =>
  call<MediaItemView[]>("media_list", {});
export const mediaImportDialog = () =>
  call<MediaItemView>("media_import_dialog", {}, "data");
export const mediaImportPptxDialog = () =>
  call<SongSummaryView>("media_import_pptx_dialog", {}, "data");
export const mediaImportYoutube = (request: MediaYoutubeImportRequest) =>
  call<YoutubeImportResultView>("media_import_youtube", { request }, "data");
export const mediaAddToProgram = (request: MediaAddToProgramRequest) =>
  call<SongSummaryView>("media_add_to_program", { request }, "data");
export const mediaDelete = (request: MediaDeleteRequest) =>
  call<null>("media_delete", { request }, "data");
export const bibleListTranslations = () =>
  call<BibleTranslationView[]>("bible_list_translations", {});
export const bibleListBooks = () =>
  call<BibleBookView[]>("bible_list_books", {});
export const bibleChapterVerses = (request: BibleChapterRequest) =>
  call<BibleVerseView[]>("bible_chapter_verses", { request });
export const bibleSearch = (request: BibleSearchRequest) =>
  call<BibleVerseView[]>("bible_search", { request });
export const bibleParseRef = (request: BibleParseRefRequest) =>
  call<BibleReferenceView | null>("bible_parse_ref", { request });
export const bibleSendLive = (request: BibleSendRequest) =>
  call<LiveSnapshotView>("bible_send_live", { request });
export const bibleClearLive = () =>
  call<LiveSnapshotView>("bible_clear_live", {});
export const bibleAddToPlaylist = (request: BibleSendRequest) =>
  call<SongSummaryView>("bible_add_to_playlist", { request }, "data");
export const lyricsSearch = (request: LyricsSearchRequest) =>
  call<LyricsSearchHitView[]>("lyrics_search", { request });
export const lyricsConfigGet = () =>
  call<LyricsConfigView>("lyrics_config_get", {});
export const lanStart = () =>
  call<LanStatusView>("lan_start", {});
export const lanStop = () =>
  call<null>("lan_stop", {});
export const liveSnapshot = () =>
  call<LiveSnapshotView>("live_snapshot", {});
export const liveCommand = (request: LiveCommandRequest) =>
  call<LiveSnapshotView>("live_command", { request });
export const liveRefreshAfterProgramChange = () =>
  call<LiveSnapshotView>("live_refresh_after_program_change", {});
export const liveSetBackground = (request: LiveSetBackgroundRequest) =>
  call<LiveSnapshotView>("live_set_background", { request });
export const liveClearBackground = () =>
  call<LiveSnapshotView>("live_clear_background", {});
export const liveSetTextStyle = (request: LiveSetTextStyleRequest) =>
  call<LiveSnapshotView>("live_set_text_style", { request });
export const liveClearTextStyle = () =>
  call<LiveSnapshotView>("live_clear_text_style", {});
export const overlaysSave = (request: OverlaysSaveRequest) =>
  call<LiveSnapshotView>("overlays_save", { request }, "data");
export const overlaysList = () =>
  call<StageOverlayView[]>("overlays_list", {});
export const windowsOpenAudience = (request: OpenAudienceRequest) =>
  call<OpenAudienceResult>("windows_open_audience", { request });
export const windowsOpenStageLook = () =>
  call<null>("windows_open_stage_look", {});
export const windowsStageLookIsOpen = () =>
  call<boolean>("windows_stage_look_is_open", {});
export const windowsListMonitors = () =>
  call<MonitorInfo[]>("windows_list_monitors", {});
export const windowsOpenAudienceMonitors = () =>
  call<number[]>("windows_open_audience_monitors", {});
export const windowsAudienceIsOpen = () =>
  call<boolean>("windows_audience_is_open", {});
export const windowsListAudience = () =>
  call<AudienceWindowInfo[]>("windows_list_audience", {});
export const windowsCloseAudience = ({ monitorIndex, label }: { monitorIndex?: number | null; label?: string | null } = {}) =>
  call<null>("windows_close_audience", namedArgs({ monitorIndex, label }));
export const windowsMoveAudience = ({ label, monitorIndex }: { label: string; monitorIndex: number }) =>
  call<null>("windows_move_audience", { label, monitorIndex });
export const windowsToggleAudienceFullscreen = ({ monitorIndex, label }: { monitorIndex?: number | null; label?: string | null } = {}) =>
  call<boolean>("windows_toggle_audience_fullscreen", namedArgs({ monitorIndex, label }));
export const windowsExitAudienceFullscreen = () =>
  call<boolean>("windows_exit_audience_fullscreen", {});
export const systemAudienceReady = () =>
  call<null>("system_audience_ready", {});
export const programExportDialog = () =>
  call<null>("program_export_dialog", {});
export const programImportDialog = () =>
  call<ProgramImportedView>("program_import_dialog", {}, "data");
export const cloudSignIn = (request: CloudAuthRequest) =>
  call<CloudAuthStatusView>("cloud_sign_in", { request }, "cloud");
export const cloudSignUp = (request: CloudAuthRequest) =>
  call<CloudAuthStatusView>("cloud_sign_up", { request }, "cloud");
export const cloudSignOut = () =>
  call<null>("cloud_sign_out", {}, "cloud");
export const cloudAuthStatus = () =>
  call<CloudAuthStatusView>("cloud_auth_status", {});
export const cloudRealtimeSession = () =>
  call<CloudRealtimeSessionView>("cloud_realtime_session", {});
export const cloudListBackups = (request?: CloudListBackupsRequest | null) =>
  call<CloudBackupView[]>("cloud_list_backups", { request: request ?? null });
export const cloudSaveBackup = (request: CloudSaveBackupRequest) =>
  call<CloudBackupView>("cloud_save_backup", { request });
export const cloudAutosyncUpload = (request: CloudAutosyncRequest) =>
  call<CloudBackupView>("cloud_autosync_upload", { request });
export const cloudRestoreBackup = (request: CloudRestoreBackupRequest) =>
  call<ProgramImportedView>("cloud_restore_backup", { request });
export const cloudDeleteBackup = (request: CloudDeleteBackupRequest) =>
  call<null>("cloud_delete_backup", { request });
export const cloudListWorkspaces = () =>
  call<CloudWorkspaceView[]>("cloud_list_workspaces", {});
export const cloudCreateWorkspace = (request: CloudCreateWorkspaceRequest) =>
  call<CloudWorkspaceView>("cloud_create_workspace", { request });
export const cloudListWorkspaceMembers = (request: CloudWorkspaceIdRequest) =>
  call<CloudWorkspaceMemberView[]>("cloud_list_workspace_members", { request });
export const cloudInviteWorkspaceMember = (request: CloudInviteMemberRequest) =>
  call<CloudInviteResultView>("cloud_invite_workspace_member", { request });
export const cloudRemoveWorkspaceMember = (request: CloudRemoveMemberRequest) =>
  call<null>("cloud_remove_workspace_member", { request });
