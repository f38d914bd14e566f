// What every call to the cloud backend shares: the client each operation builds for itself (120 s
// on the whole request), the request conventions (the base URL without its trailing "/", the
// "apikey" header, the bearer token of a signed-in user), status texts, the value and storage
// path encodings, the checks that keep outside text from steering a request's path, the
// private temporary files of backups, and the streamed SHA-256 of a file.
//
// Safety: tokens, passwords and keys are never logged; every log line of the cloud client goes
// to the target "velto_lib::commands::cloud_sync".
//
// Thread-safety: pure functions, apart from the file helpers, which touch only their own files.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

#include "velto/app/context/single_flight.hpp"
#include "velto/app/net/http_client.hpp"
#include "velto/app/protocol/settings_records.hpp"
#include "velto/base/result.hpp"
#include "velto/db/database.hpp"

namespace velto::app::secrets {
class UserKeyStore;  // velto/app/secrets/user_key_store.hpp
}  // namespace velto::app::secrets

namespace velto::app::cloud {

using protocol::StoredSession;
using protocol::SupabasePublicConfig;

// The one session refresh in flight (session.hpp).
using SessionRefresh = SingleFlight<Result<StoredSession, std::string>>;

// What the cloud client works with, lent for one call: the library database (the backend
// settings in force and the stored session), where HTTPS clients come from, the key store that
// protects the stored session, and the session refresh in flight. A small value: copy it.
// REQUIRES: each lives as long as the call (the application state holds them to the end).
struct CloudServices {
  const db::Database& db;
  const net::HttpConnector* http;  // null: no client can be made
  secrets::UserKeyStore* keys;     // null: signed out, and no session can be stored
  SessionRefresh& refresh;
};

inline constexpr std::chrono::seconds kCloudRequestTimeout{120};
// The largest reply body read as text (listings, rows, error bodies).
inline constexpr std::size_t kCloudReplyMaxBytes = 16u << 20;
inline constexpr const char* kCloudLogTarget = "velto_lib::commands::cloud_sync";
inline constexpr const char* kAppVersion = "0.1.6";

std::shared_ptr<spdlog::logger> cloud_log();

// A new client of the connector with the cloud timeout; the connector's error text when none can
// be made (also when there is no connector).
Result<std::unique_ptr<net::HttpClient>, std::string> cloud_http_client(
    const net::HttpConnector* http);

// The configured URL with every trailing "/" removed.
std::string base_url(const SupabasePublicConfig& config);

// "404 Not Found", or "599 <unknown status code>".
std::string status_text(int status);

// The error text of a request that got no reply: the client's description.
std::string transport_error(const net::HttpError& error);

// The reply body as text: invalid UTF-8 sequences become U+FFFD.
std::string body_text(const net::HttpResponse& response);

// Percent-encoding of one URL value: ASCII letters, digits, "-", ".", "_" and "~" stay; every
// other byte becomes "%" and two upper-case hexadecimal digits.
std::string url_encode(std::string_view text);

// The object path as storage addresses carry it: leading "/" removed, each "/"-separated segment
// (empty ones kept) encoded as url_encode does, joined with "/".
std::string encode_storage_path(std::string_view path);

// A storage path that may be placed in a storage address: none of its "/"-separated segments is
// "." or ".." (which a server could fold into another object's path).
bool is_safe_storage_path(std::string_view path);
// A workspace or user id that may be placed in a storage path: no "/" and not "." or "..".
bool is_safe_path_segment(std::string_view id);

// The file's size (from its metadata, before reading) and its SHA-256 as 64 lower-case
// hexadecimal digits, read through one 64 KiB buffer; the file system's error text.
Result<std::pair<std::uint64_t, std::string>, std::string> sha256_file_hex(
    const std::filesystem::path& path);

// A private place for one temporary package: a new folder (mode 0700) in the per-user temporary
// directory holding the file name `name`, created empty with exclusive create (mode 0600). The
// folder and the file go when the object does.
class PrivateTempFile {
 public:
  static Result<PrivateTempFile, std::string> create(const std::string& name);
  PrivateTempFile(PrivateTempFile&& other) noexcept;
  PrivateTempFile& operator=(PrivateTempFile&&) = delete;
  PrivateTempFile(const PrivateTempFile&) = delete;
  PrivateTempFile& operator=(const PrivateTempFile&) = delete;
  ~PrivateTempFile();

  const std::filesystem::path& path() const { return file_; }
  // The open descriptor of the file (write end), or -1 once closed.
  int fd() const { return fd_; }
  void close_fd();
  // Removes the file and its folder now (failures ignored).
  void remove();

 private:
  PrivateTempFile(std::filesystem::path dir, std::filesystem::path file, int fd)
      : dir_(std::move(dir)), file_(std::move(file)), fd_(fd) {}
  std::filesystem::path dir_;
  std::filesystem::path file_;
  int fd_ = -1;
};

// Requests for a signed-in user carry both headers; the authentication calls the key alone.
net::HttpHeaders key_headers(const SupabasePublicConfig& config);
net::HttpHeaders user_headers(const SupabasePublicConfig& config, const StoredSession& session);

// Seconds since the Unix epoch; 0 when the clock reads earlier.
std::int64_t unix_seconds_now();

}  // namespace velto::app::cloud
