// The two outside programs of the online video import: the downloader "yt-dlp", without which
// no import runs, and the media tool "ffmpeg", which lets the downloader merge separate video and
// audio streams. Both are looked for before every import, first in the tools folder "bin" beside
// the media folder, where the operator may place copies and where a fetched downloader goes, then
// through the program search (PATH; Debian's packages "yt-dlp" and "ffmpeg"). When no working
// downloader is found, one is fetched from its project's latest release over HTTPS, verified
// against the SHA-256 list that the release publishes, and installed there. The media tool is
// never fetched.
//
// Thread-safety: blocking functions over the file system and child processes, safe from any
// thread; they keep no state. Two imports may install at once: each writes a temporary file of
// its own and the renames replace the program atomically.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "velto/app/net/http_client.hpp"
#include "velto/base/result.hpp"

namespace velto::app {

// Reports a stage ("preparing", "downloading", "importing"), a percent when one is known and a
// message to the operator.
using YoutubeProgress = std::function<void(std::string_view stage, std::optional<float> percent,
                                           std::string_view message)>;

inline constexpr std::string_view kDownloaderName = "yt-dlp";
inline constexpr std::string_view kMediaToolName = "ffmpeg";
// The release's file for this platform (a Python zip application) and its checksum list.
inline constexpr std::string_view kDownloaderReleasePath =
    "/yt-dlp/yt-dlp/releases/latest/download/yt-dlp";
inline constexpr std::string_view kDownloaderChecksumsPath =
    "/yt-dlp/yt-dlp/releases/latest/download/SHA2-256SUMS";
inline constexpr std::string_view kInstallingMessage =
    "Installing YouTube downloader (first-time setup)...";

// The limits of a download of the downloader.
inline constexpr std::chrono::seconds kDownloaderFetchTimeout{120};
inline constexpr std::size_t kDownloaderMaxBytes = 64u << 20;
inline constexpr std::size_t kChecksumListMaxBytes = 64u << 10;
// How long a probe ("--version") may run before it counts as failed.
inline constexpr std::chrono::seconds kProbeTimeout{30};

// Where a missing downloader comes from.
struct DownloaderSource {
  // The client maker; null: every fetch fails as "http client: …".
  const net::HttpConnector* http = nullptr;
  // The HTTPS origin of the release downloads (no path, no trailing slash).
  std::string release_root;
};

// The origin this build fetches releases from (the CMake setting VELTO_BUILTIN_YTDLP_RELEASE_ROOT).
std::string builtin_downloader_release_root();

// "bin" in the folder that holds the media folder. Nothing when the media folder has no parent
// (a file system root, a bare relative name): the tools folder is never inside the media folder.
std::optional<std::filesystem::path> downloader_tools_dir(const std::filesystem::path& media_root);

// Starts `program` (a path, or a bare name found through the program search) with `flag` alone,
// output discarded, and answers whether it exited with code 0 within kProbeTimeout. A probe that
// runs longer is ended.
bool probe_tool_version(const std::filesystem::path& program, std::string_view flag = "--version");

// The downloader to run: the tools folder's "yt-dlp" when it is a regular file (links followed)
// that answers "--version", else "yt-dlp" when the program search finds a working one, else a
// fresh installation (after reporting "preparing" with kInstallingMessage), used without a
// further probe. The error is the installation's.
velto::Result<std::filesystem::path, std::string> locate_downloader(
    const std::filesystem::path& media_root, const DownloaderSource& source,
    const YoutubeProgress& progress);

// Fetches the release's downloader and its checksum list, and installs the downloader as
// `tools_dir`/"yt-dlp" (mode 0755) when its SHA-256 is the list's entry for "yt-dlp". Errors in
// the order checked: "create bin dir: …", "http client: …", "failed to download yt-dlp: …"
// (the transfer, or "HTTP {code} {reason}"), "read yt-dlp binary: …", "verify yt-dlp binary: …",
// "write yt-dlp binary: …", "finalize yt-dlp binary: …". On any error nothing new is left in
// the tools folder.
velto::Result<void, std::string> install_downloader(const std::filesystem::path& tools_dir,
                                                    const DownloaderSource& source);

// The media tool: the tools folder's "ffmpeg" when it is a regular file (not probed), else
// "ffmpeg" when the program search finds one that exits with 0 for "-version", else nothing.
std::optional<std::filesystem::path> locate_ffmpeg(const std::filesystem::path& media_root);

}  // namespace velto::app
