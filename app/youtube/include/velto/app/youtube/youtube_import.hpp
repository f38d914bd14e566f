// The online video import behind the command `media_import_youtube`: the address is checked
// (youtube_url.hpp), the downloader and the media tool are found (downloader_tools.hpp), the
// downloader fetches the video into a work folder of its own inside the media folder while its
// output is turned into progress reports, and the file it made is imported into the media store
// (import_media_file). The work folder is removed whatever the outcome.
//
// What the downloader prints is outside input: a "VELTO_FILE:" line counts only for a regular
// file (not a link) inside the work folder, the file is recognised from its first bytes before it
// is imported, and the download is ended when a file in the work folder grows past the store's
// video limit or the downloader prints nothing (on either output) for the stall timeout. Once
// the downloader itself has ended, its exit code and file line decide: what it started and left
// running in its process group is ended, and an output it held open is not waited for.
//
// Thread-safety: import_youtube_video blocks (it belongs on the runtime's blocking pool); several
// may run at once, each with its own work folder. Each starts one thread that reads the
// downloader's error output while the calling thread reads its standard output. Progress is
// reported from the calling thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/app/media/media_import.hpp"
#include "velto/app/youtube/downloader_tools.hpp"
#include "velto/base/result.hpp"
#include "velto/db/database.hpp"
#include "velto/db/repo/media.hpp"
#include "velto/shell/shell.hpp"

namespace velto::app {

inline constexpr std::string_view kYoutubeDefaultTitle = "YouTube Video";
inline constexpr std::string_view kFetchingMessage = "Fetching YouTube stream...";
inline constexpr std::string_view kImportingMessage = "Importing video into Velto library...";
inline constexpr std::string_view kDownloadFailed = "YouTube download failed";
inline constexpr std::string_view kNoDownloadedFile = "Downloaded video file was not created.";
// What the operator reads when the downloader could not reach the network; its own text goes to
// the log (target kYoutubeLogTarget).
inline constexpr std::string_view kOfflineMessage =
    "You are offline. Connect to the internet and try the download again.";
inline constexpr std::string_view kYoutubeLogTarget = "velto_lib::youtube";
inline constexpr std::string_view kNotAVideo =
    "Downloaded stream was not a supported video format.";
// The output markers the downloader is told to print.
inline constexpr std::string_view kTitleMarker = "VELTO_TITLE:";
inline constexpr std::string_view kFileMarker = "VELTO_FILE:";
// The work folder's name before its clock reading. A work folder is claimed (media_work.hpp)
// before it is made, so the start-up clean-up passes over it.
inline constexpr std::string_view kWorkDirPrefix = ".tmp-yt-";

struct YoutubeLimits {
  // The download is ended when the downloader prints nothing for this long.
  std::chrono::milliseconds stall_timeout{std::chrono::minutes(5)};
  // The download is ended when a file in the work folder grows past this.
  std::uint64_t max_file_bytes = kMaxVideoBytes;
};

// What one import works with. The database handle is shared; the rest is copied per import.
struct YoutubeImportContext {
  db::Database db;
  std::string workspace_id;
  std::filesystem::path media_root;
  DownloaderSource source;
  YoutubeProgress progress;  // may be empty
  YoutubeLimits limits;
};

struct YoutubeImport {
  db::MediaItemRow item;
  std::string title;
};

// Checks `typed_url` and imports the video it names. Errors: the address texts of
// youtube_url.hpp (before anything else happens), the downloader tools' texts, "create temp dir:
// …", "failed to start YouTube downloader: …", "YouTube download process error: …", the
// downloader's last non-blank error line (kOfflineMessage in its place when the line says the
// network could not be reached) or "YouTube download failed" when it exits with another code
// than 0, "YouTube download stalled: no output for {n} seconds", "video exceeds 2GB limit",
// "Downloaded video file was not created.", "Downloaded stream was not a supported video
// format.", or import_media_file's texts unchanged.
velto::Result<YoutubeImport, std::string> import_youtube_video(const YoutubeImportContext& ctx,
                                                               std::string_view typed_url);

// The same import for an address that has been checked already: it is handed to the downloader
// as it is. import_youtube_video calls it after the check; tests call it with an address on
// loopback, which the check would refuse.
velto::Result<YoutubeImport, std::string> import_video_from_address(const YoutubeImportContext& ctx,
                                                                    const std::string& address);

// The downloader's arguments: the fixed options and markers, "--ffmpeg-location" with the media
// tool's folder when the tool is a path (not a bare name found by the program search), the
// formats with or without merging, the output template in `work_dir` and the address last.
std::vector<std::string> youtube_downloader_args(
    const std::string& address, const std::filesystem::path& work_dir,
    const std::optional<std::filesystem::path>& ffmpeg);

// The percent of a downloader progress line: the text after its first "[download]", up to the
// first "%", trimmed and read as a decimal number from 0 to 100. Nothing for any other line.
std::optional<float> parse_download_percent(std::string_view line);

// Whether a line of the downloader's error output says the network could not be reached: the
// site's name did not resolve, or no network or route leads there.
bool is_offline_error(std::string_view line);

// "Downloading {title} ({p}%)" or "Downloading ({p}%)", p rounded to a whole number (ties to
// even).
std::string download_progress_message(const std::optional<std::string>& title, float percent);

inline constexpr std::string_view kYoutubeProgressEvent = "media://youtube-progress";

// Sends "media://youtube-progress" {stage, percent (null when absent), message} to every window.
// A failed send is dropped: the import goes on and nothing is logged.
void emit_youtube_progress(shell::Shell& shell, std::string_view stage,
                           std::optional<float> percent, std::string_view message);

// Removes the work folder with everything in it; errors are ignored.
void remove_download_dir(const std::filesystem::path& dir);

// Owns a work folder: removes it when it goes.
class DownloadDirGuard {
 public:
  explicit DownloadDirGuard(std::filesystem::path dir) : dir_(std::move(dir)) {}
  ~DownloadDirGuard() { remove_download_dir(dir_); }
  DownloadDirGuard(const DownloadDirGuard&) = delete;
  DownloadDirGuard& operator=(const DownloadDirGuard&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace velto::app
