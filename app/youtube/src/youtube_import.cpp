#include "velto/app/youtube/youtube_import.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

#include "child_process.hpp"
#include "velto/app/media/media_sniff.hpp"
#include "velto/app/media/media_work.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/app/youtube/youtube_url.hpp"
#include "velto/base/utf8.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Output is read through buffers of this size.
constexpr std::size_t kReadBytes = 8192;
// A longer line is dropped whole: no marker or progress line comes near it.
constexpr std::size_t kMaxLineBytes = 64u << 10;
// How often the reader looks at the clock and the work folder while the downloader is silent.
constexpr std::chrono::milliseconds kPollSlice{200};
constexpr std::chrono::milliseconds kSizeCheckEvery{1000};

std::string system_text(std::string_view prefix, int err) {
  return std::string(prefix) + std::strerror(err);
}

// Cuts a byte stream into lines: a line ends at "\n", which goes with one "\r" before it. A line
// that is not UTF-8 ends the stream, as a failed read does.
class LineSplitter {
 public:
  // Hands each complete line to `on_line`; false once a line was not UTF-8.
  template <class F>
  bool feed(std::string_view bytes, F&& on_line) {
    while (!bytes.empty()) {
      const std::size_t nl = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, nl);
      if (!overlong_) {
        pending_.append(piece);
        if (pending_.size() > kMaxLineBytes) {
          overlong_ = true;
          pending_.clear();
        }
      }
      if (nl == std::string_view::npos) return true;
      bytes.remove_prefix(nl + 1);
      if (!take(on_line)) return false;
    }
    return true;
  }
  // The last line, when the stream ended without "\n" after it.
  template <class F>
  void finish(F&& on_line) {
    if (!pending_.empty() && !overlong_) (void)take(on_line, /*had_newline=*/false);
    pending_.clear();
  }

 private:
  template <class F>
  bool take(F& on_line, bool had_newline = true) {
    const bool dropped = std::exchange(overlong_, false);
    std::string line = std::move(pending_);
    pending_.clear();
    if (dropped) return true;
    if (had_newline && !line.empty() && line.back() == '\r') line.pop_back();
    if (!is_valid_utf8(line)) return false;
    on_line(std::string_view(line));
    return true;
  }
  std::string pending_;
  bool overlong_ = false;
};

// The last moment either output of the downloader said something.
class Activity {
 public:
  Activity() { touch(); }
  void touch() { last_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed); }
  Clock::duration quiet_for() const {
    return Clock::now() - Clock::time_point(Clock::duration(last_.load(std::memory_order_relaxed)));
  }

 private:
  std::atomic<Clock::rep> last_{0};
};

// Reads the downloader's error output on a thread of its own and keeps its last line that is
// not blank. Finishing waits for the end of the output, or, once the downloader has ended, for a
// quiet moment (so that a leftover process holding the pipe cannot keep the import waiting).
class ErrorOutput {
 public:
  ErrorOutput(int fd, Activity& activity)
      : fd_(fd), activity_(activity), thread_([this] { run(); }) {}
  ~ErrorOutput() { (void)finish(); }
  ErrorOutput(const ErrorOutput&) = delete;
  ErrorOutput& operator=(const ErrorOutput&) = delete;

  std::string finish() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    return last_;
  }

 private:
  void run() {
    LineSplitter lines;
    auto keep = [this](std::string_view line) {
      if (!core::is_blank(line)) last_ = std::string(line);
    };
    char buffer[kReadBytes];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(kPollSlice.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) break;
      if (ready == 0) {
        if (stop_.load()) break;
        continue;
      }
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        lines.finish(keep);
        break;
      }
      activity_.touch();
      if (!lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)), keep)) break;
    }
  }

  int fd_;
  Activity& activity_;
  std::atomic<bool> stop_{false};
  std::string last_;  // written by the thread, read after it has been joined
  std::thread thread_;
};

// What the standard output has said so far.
struct OutputState {
  std::optional<std::string> title;
  std::optional<fs::path> file;
};

// True for an absolute path of a regular file (not a link) whose real path lies inside
// `work_dir` (itself a real path).
bool is_file_in_work_dir(const fs::path& candidate, const fs::path& work_dir) {
  if (!candidate.is_absolute()) return false;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(candidate, ec)) || ec) return false;
  const fs::path real = fs::canonical(candidate, ec);
  if (ec) return false;
  auto [dir_it, real_it] =
      std::mismatch(work_dir.begin(), work_dir.end(), real.begin(), real.end());
  return dir_it == work_dir.end() && real_it != real.end();
}

void handle_output_line(std::string_view line, OutputState& state, const fs::path& work_dir,
                        const YoutubeProgress& progress) {
  if (line.starts_with(kTitleMarker)) {
    const std::string_view title = core::trim_white_space(line.substr(kTitleMarker.size()));
    if (title.empty()) return;
    state.title = std::string(title);
    progress("downloading", 0.0f, "Downloading: " + *state.title);
    return;
  }
  if (line.starts_with(kFileMarker)) {
    const fs::path file(std::string(core::trim_white_space(line.substr(kFileMarker.size()))));
    if (is_file_in_work_dir(file, work_dir)) state.file = file;
    return;
  }
  if (auto percent = parse_download_percent(line)) {
    progress("downloading", *percent, download_progress_message(state.title, *percent));
  }
}

// The first regular file (not a link) the folder lists, or nothing.
std::optional<fs::path> first_regular_file(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code st_ec;
    if (fs::is_regular_file(it->symlink_status(st_ec)) && !st_ec) return it->path();
  }
  return std::nullopt;
}

// True when a regular file anywhere in the folder is larger than `limit`.
bool holds_file_over(const fs::path& dir, std::uint64_t limit) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code st_ec;
    const fs::file_status st = it->symlink_status(st_ec);
    if (st_ec || !fs::is_regular_file(st)) continue;
    const std::uintmax_t size = it->file_size(st_ec);
    if (!st_ec && size > limit) return true;
  }
  return false;
}

// A work folder and the claim on it, taken before it was made, so that the start-up clean-up
// never takes it for the leftover of an earlier run.
struct WorkDir {
  fs::path path;
  MediaWorkClaim claim;
};

// Creates the work folder ".tmp-yt-{nanoseconds since the epoch}" in the media folder, only for
// this import (a folder of that name already there is an error), readable by its owner alone.
velto::Result<WorkDir, std::string> create_work_dir(const fs::path& media_root) {
  std::error_code ec;
  fs::create_directories(media_root, ec);
  if (ec) return velto::unexpected("create temp dir: " + ec.message());
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  fs::path dir = media_root / (std::string(kWorkDirPrefix) + std::to_string(nanos < 0 ? 0 : nanos));
  MediaWorkClaim claim = claim_media_work(dir);
  if (::mkdir(dir.c_str(), 0700) != 0)
    return velto::unexpected(system_text("create temp dir: ", errno));
  return WorkDir{std::move(dir), std::move(claim)};
}

// The downloaded file's kind as its first bytes (or, failing those, its name) tell it; nothing
// when it cannot be read or recognised, which the media store then reports.
std::optional<std::string> sniffed_kind(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string head(kSniffPrefixBytes, '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  head.resize(got);
  std::optional<MediaSniff> sniff = sniff_media_kind(head);
  if (!sniff) sniff = sniff_media_extension(file);
  if (!sniff) return std::nullopt;
  return sniff->kind;
}

std::string stall_text(std::chrono::milliseconds timeout) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
  return "YouTube download stalled: no output for " + std::to_string(seconds) + " seconds";
}

}  // namespace

std::vector<std::string> youtube_downloader_args(const std::string& address,
                                                 const fs::path& work_dir,
                                                 const std::optional<fs::path>& ffmpeg) {
  std::vector<std::string> args = {"--no-playlist",
                                   "--no-part",
                                   "--force-overwrites",
                                   "--newline",
                                   "--progress",
                                   "--print",
                                   std::string(kTitleMarker) + "%(title)s",
                                   "--print",
                                   "after_move:" + std::string(kFileMarker) + "%(filepath)s"};
  if (ffmpeg) {
    if (!ffmpeg->parent_path().empty()) {
      args.insert(args.end(), {"--ffmpeg-location", ffmpeg->parent_path().string()});
    }
    args.insert(args.end(), {"-f",
                             "bv*[ext=mp4][vcodec^=avc1]+ba[ext=m4a]/bv*[ext=mp4]+ba[ext=m4a]/"
                             "b[ext=mp4]/bv*+ba/b",
                             "--merge-output-format", "mp4"});
  } else {
    args.insert(args.end(), {"-f", "b[ext=mp4]/b"});
  }
  args.insert(args.end(), {"-o", (work_dir / "video.%(ext)s").string(), address});
  return args;
}

std::optional<float> parse_download_percent(std::string_view line) {
  const std::size_t marker = line.find("[download]");
  if (marker == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(marker + std::string_view("[download]").size());
  const std::size_t percent_sign = rest.find('%');
  if (percent_sign == std::string_view::npos) return std::nullopt;
  std::string_view number = core::trim_white_space(rest.substr(0, percent_sign));
  if (number.starts_with('+')) number.remove_prefix(1);
  if (number.empty() || number.starts_with('-') || number.starts_with('+')) {
    return std::nullopt;
  }
  float value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  if (!(value >= 0.0f && value <= 100.0f)) return std::nullopt;
  return value;
}

bool is_offline_error(std::string_view line) {
  // The texts of the resolver and the socket layer that the downloader passes on, on Linux,
  // macOS and Windows ("[Errno 11001] getaddrinfo failed", "[WinError 10051] … unreachable
  // network"), and the name-resolution failure of its HTTP library.
  static constexpr std::string_view kSigns[] = {
      "Name or service not known",
      "Temporary failure in name resolution",
      "No address associated with hostname",
      "nodename nor servname provided",
      "getaddrinfo failed",
      "Failed to resolve",
      "Network is unreachable",
      "unreachable network",
      "No route to host",
  };
  return std::any_of(std::begin(kSigns), std::end(kSigns),
                     [line](std::string_view sign) { return line.find(sign) != line.npos; });
}

std::string download_progress_message(const std::optional<std::string>& title, float percent) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%.0f", static_cast<double>(std::nearbyint(percent)));
  if (title) return "Downloading " + *title + " (" + digits + "%)";
  return std::string("Downloading (") + digits + "%)";
}

void emit_youtube_progress(shell::Shell& shell, std::string_view stage,
                           std::optional<float> percent, std::string_view message) {
  const protocol::YoutubeProgressEvent event{std::string(stage), percent, std::string(message)};
  (void)shell.emit(std::string(kYoutubeProgressEvent), json::to_compact(event));
}

void remove_download_dir(const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
}

velto::Result<YoutubeImport, std::string> import_youtube_video(const YoutubeImportContext& ctx,
                                                               std::string_view typed_url) {
  auto address = check_youtube_url(typed_url);
  if (!address) return velto::unexpected(std::move(address).error());
  return import_video_from_address(ctx, *address);
}

velto::Result<YoutubeImport, std::string> import_video_from_address(const YoutubeImportContext& ctx,
                                                                    const std::string& address) {
  const YoutubeProgress progress = [&ctx](std::string_view stage, std::optional<float> percent,
                                          std::string_view message) {
    if (ctx.progress) ctx.progress(stage, percent, message);
  };

  auto downloader = locate_downloader(ctx.media_root, ctx.source, progress);
  if (!downloader) return velto::unexpected(std::move(downloader).error());
  const std::optional<fs::path> ffmpeg = locate_ffmpeg(ctx.media_root);

  auto created = create_work_dir(ctx.media_root);
  if (!created) return velto::unexpected(std::move(created).error());
  const DownloadDirGuard guard(created->path);  // goes before the claim is let go
  std::error_code ec;
  const fs::path work_dir = fs::canonical(guard.path(), ec);
  if (ec) return velto::unexpected("create temp dir: " + ec.message());

  progress("downloading", 0.0f, kFetchingMessage);
  auto child = ChildProcess::start(*downloader, youtube_downloader_args(address, work_dir, ffmpeg),
                                   ChildProcess::Output::kPipe);
  if (!child)
    return velto::unexpected(system_text("failed to start YouTube downloader: ", child.error()));

  Activity activity;
  // A thread that cannot be made throws: the command reports the failed task.
  ErrorOutput errors(child->stderr_fd(), activity);

  // The downloader's standard output, read until it ends; the clock and the work folder are
  // looked at in between so that a silent or runaway download is ended.
  std::optional<std::string> ended_by_us;
  OutputState state;
  auto on_line = [&](std::string_view line) {
    handle_output_line(line, state, work_dir, progress);
  };
  auto watch = [&, last_size_check = Clock::now()]() mutable {
    if (activity.quiet_for() > ctx.limits.stall_timeout) {
      ended_by_us = stall_text(ctx.limits.stall_timeout);
    } else if (Clock::now() - last_size_check >= kSizeCheckEvery) {
      last_size_check = Clock::now();
      if (holds_file_over(work_dir, ctx.limits.max_file_bytes)) {
        ended_by_us = *media_size_error("video", kMaxVideoBytes + 1);
      }
    }
    if (ended_by_us) child->kill_group();
    return !ended_by_us;
  };
  {
    LineSplitter lines;
    char buffer[kReadBytes];
    const int fd = child->stdout_fd();
    // One read of the output: kMore after some bytes, kNothing when none came, kEnd at its end,
    // after a failed read or a line that is not UTF-8. `wait`: wait a slice for output, or take
    // only what is there already.
    enum class Read { kMore, kNothing, kEnd };
    auto read_once = [&](bool wait) {
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, wait ? static_cast<int>(kPollSlice.count()) : 0);
      if (ready < 0) return errno == EINTR ? Read::kNothing : Read::kEnd;
      if (ready == 0) return Read::kNothing;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) return Read::kMore;
      if (n <= 0) {
        lines.finish(on_line);
        return Read::kEnd;
      }
      activity.touch();
      const bool utf8 = lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)), on_line);
      return utf8 ? Read::kMore : Read::kEnd;
    };
    for (;;) {
      if (read_once(true) == Read::kEnd || !watch()) break;
      // The downloader has ended, but something it started may hold the output open: what the
      // downloader printed is in the pipe by now, so that is read and nothing is waited for.
      auto ended = child->wait_ended_for(std::chrono::milliseconds(0));
      if (ended && *ended) {
        child->kill_group();
        Read r = Read::kMore;
        while (r == Read::kMore) r = read_once(false);
        break;
      }
    }
    child->close_stdout();
  }

  // The downloader's end, still watched: its standard output may have ended before it did.
  for (;;) {
    auto ended = child->wait_ended_for(kPollSlice);
    if (!ended) {
      (void)errors.finish();
      return velto::unexpected(system_text("YouTube download process error: ", ended.error()));
    }
    if (*ended) break;
    (void)watch();
  }
  // Whatever the downloader left running in its group ends with it: its outcome decides.
  child->kill_group();
  auto code = child->wait();
  if (!code) {
    (void)errors.finish();
    return velto::unexpected(system_text("YouTube download process error: ", code.error()));
  }
  const std::string last_error_line = errors.finish();
  if (ended_by_us) return velto::unexpected(std::move(*ended_by_us));
  if (*code != 0) {
    if (is_offline_error(last_error_line)) {
      // The operator is told plainly; the downloader's own words stay in the log.
      shell::logger(std::string(kYoutubeLogTarget))
          ->warn("youtube_download_offline downloader_error={}", last_error_line);
      return velto::unexpected(std::string(kOfflineMessage));
    }
    return velto::unexpected(last_error_line.empty() ? std::string(kDownloadFailed)
                                                     : last_error_line);
  }

  std::optional<fs::path> file = state.file ? state.file : first_regular_file(work_dir);
  if (!file) return velto::unexpected(std::string(kNoDownloadedFile));
  if (auto kind = sniffed_kind(*file); kind && *kind != "video") {
    return velto::unexpected(std::string(kNotAVideo));
  }

  progress("importing", 100.0f, kImportingMessage);
  auto row = import_media_file(ctx.db, ctx.workspace_id, ctx.media_root, *file);
  if (!row) return velto::unexpected(std::move(row).error());
  if (row->kind != "video") return velto::unexpected(std::string(kNotAVideo));
  return YoutubeImport{std::move(*row), state.title.value_or(std::string(kYoutubeDefaultTitle))};
}

}  // namespace velto::app
