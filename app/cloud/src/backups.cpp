/*
 * Uploads exported program packages to cloud storage, records each as a table row, and lists,
 * deletes and restores them. An upload runs export, hash, size check, object, row; a restore runs
 * download, hash check, import, and each stage starts only if the one before it succeeded. The
 * commands that talk to the backend first obtain a session, configuration and client from sign(),
 * then use that one result for all their requests. Packages pass through a PrivateTempFile, whose
 * lifetime bounds how long the plain file stays on disk. Failures travel back as texts in a
 * Result.
 */
#include "velto/app/cloud/backups.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "signed_request.hpp"
#include "velto/app/net/http_client.hpp"
#include "velto/app/net/url.hpp"
#include "velto/app/secrets/secret_box.hpp"
#include "velto/base/utf8.hpp"
#include "velto/core/id.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/json/json.hpp"

namespace velto::app::cloud {
namespace {

// The row body of the upsert, keys in this order; `updated_at` only for automatic uploads.
struct UserBackupUpsert {
  // The key the upsert merges on: an automatic upload puts the id of the row it found here, so
  // that row is updated instead of a second one being added.
  std::string id;
  std::string user_id;
  std::optional<std::string> workspace_id;
  std::string name;
  std::string backup_kind;
  std::string storage_path;
  std::int64_t size_bytes = 0;
  std::string sha256;
  std::optional<std::string> device_name;
  std::string app_version;
  std::optional<std::string> updated_at;
};

// The lookup asks for "select=id", so its rows hold nothing else.
struct IdRow {
  std::string id;
};

}  // namespace
}  // namespace velto::app::cloud

VELTO_DESCRIBE_RECORD(velto::app::cloud::UserBackupUpsert);
VELTO_DESCRIBE_RECORD(velto::app::cloud::IdRow);

namespace json = velto::json;
namespace c = velto::app::cloud;

// These are the column names of the table. cloud_list_backups names the same twelve in its select,
// so a field added here must be added there too.
const json::RecordTable<c::UserBackupRow>& json::Describe<c::UserBackupRow>::table() {
  using R = c::UserBackupRow;
  static const RecordTable<R> t{"UserBackupRow",
                                {
                                    field<&R::id>("id"),
                                    field<&R::user_id>("user_id"),
                                    field<&R::workspace_id>("workspace_id"),
                                    field<&R::name>("name"),
                                    field<&R::backup_kind>("backup_kind"),
                                    field<&R::storage_path>("storage_path"),
                                    field<&R::size_bytes>("size_bytes"),
                                    field<&R::sha256>("sha256"),
                                    field<&R::device_name>("device_name"),
                                    field<&R::app_version>("app_version"),
                                    field<&R::created_at>("created_at"),
                                    field<&R::updated_at>("updated_at"),
                                }};
  return t;
}

// There is no created_at: the upsert does not send it, and its value is read from the row the
// backend returns. With kSkipIfAbsent a manual upload leaves the key updated_at out.
const json::RecordTable<c::UserBackupUpsert>& json::Describe<c::UserBackupUpsert>::table() {
  using R = c::UserBackupUpsert;
  static const RecordTable<R> t{"UserBackupUpsert",
                                {
                                    field<&R::id>("id"),
                                    field<&R::user_id>("user_id"),
                                    field<&R::workspace_id>("workspace_id"),
                                    field<&R::name>("name"),
                                    field<&R::backup_kind>("backup_kind"),
                                    field<&R::storage_path>("storage_path"),
                                    field<&R::size_bytes>("size_bytes"),
                                    field<&R::sha256>("sha256"),
                                    field<&R::device_name>("device_name"),
                                    field<&R::app_version>("app_version"),
                                    field<&R::updated_at>("updated_at", kSkipIfAbsent),
                                }};
  return t;
}

const json::RecordTable<c::IdRow>& json::Describe<c::IdRow>::table() {
  using R = c::IdRow;
  static const RecordTable<R> t{"IdRow", {field<&R::id>("id")}};
  return t;
}

namespace velto::app::cloud {
namespace {

namespace fs = std::filesystem;

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// Tries COMPUTERNAME, then HOSTNAME. A value that is not valid UTF-8 is passed over, as it could
// not go into the JSON row; with neither usable the backup has no device name.
std::optional<std::string> device_name() {
  for (const char* name : {"COMPUTERNAME", "HOSTNAME"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && is_valid_utf8(value)) return std::string(value);
  }
  return std::nullopt;
}

// Now in UTC as RFC 3339 with "+00:00"; the fraction only when not zero, in 3, 6 or 9 digits.
std::string rfc3339_now() {
  const auto now = std::chrono::system_clock::now();
  const auto ns_total =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  std::int64_t secs = ns_total / 1'000'000'000;
  std::int64_t nanos = ns_total % 1'000'000'000;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder. Half a
  // second before the epoch gives secs 0 and nanos -500,000,000, which become -1 and 500,000,000,
  // that is 23:59:59.500 of the day before.
  if (nanos < 0) {
    nanos += 1'000'000'000;
    --secs;
  }
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  // The reentrant form fills the local tm; gmtime would use a buffer shared between threads.
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out = buf;
  if (nanos != 0) {
    char frac[16];
    // The shortest exact form wins: 120,000,000 ns gives ".120", 1,500,000 ns gives ".001500", and
    // 1 ns gives ".000000001". The zero padding keeps the digits in their decimal places.
    if (nanos % 1'000'000 == 0) {
      std::snprintf(frac, sizeof frac, ".%03lld", static_cast<long long>(nanos / 1'000'000));
    } else if (nanos % 1'000 == 0) {
      std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(nanos / 1'000));
    } else {
      std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(nanos));
    }
    out += frac;
  }
  out += "+00:00";
  return out;
}

std::string limit_text(std::uint64_t size) {
  char mb[64];
  std::snprintf(mb, sizeof mb, "%.1f", static_cast<double>(size) / 1048576.0);
  return std::string("Backup is ") + mb +
         " MB, which exceeds the 50 MB cloud file limit. Uncheck 'Include video files' to sync "
         "songs, slides, and images, or switch to 'Active Program + Assets'.";
}

// The origin of an absolute address as (scheme, host, port), the port made explicit.
std::optional<std::tuple<std::string, std::string, std::uint16_t>> origin_of(std::string_view url) {
  auto parsed = net::parse_absolute_url(url);
  // An address with user information has no origin here, so the comparison in upload_backup_object
  // refuses it, as it does one that cannot be parsed.
  if (!parsed || parsed->has_user_info) return std::nullopt;
  std::uint16_t port = parsed->port.value_or(parsed->scheme == "https" ? 443 : 80);
  return std::make_tuple(parsed->scheme, parsed->host, port);
}

// Applied to the Location header before it becomes a request address: control characters such as
// CR and LF, and bytes above 0x7E, are turned down.
bool visible_ascii_or_tab(std::string_view s) {
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7E))) return false;
  }
  return true;
}

// Holds the entire file in memory; upload_backup_object calls it only for files of at most 45 MiB.
Result<std::string, std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return unexpected(errno_text(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return unexpected(std::string("read failed"));
  return bytes;
}

// Stores the object: one request up to 45 MiB, else the TUS resumable protocol.
shell::Task<Result<void, std::string>> upload_backup_object(const Signed& s,
                                                            const std::string& object_path,
                                                            const fs::path& file,
                                                            std::uint64_t size) {
  using R = Result<void, std::string>;
  const std::string base = base_url(s.config);
  // The limit itself still goes in one request: 47,185,920 bytes are sent whole, 47,185,921 take
  // the resumable path. The caller has already refused anything above 50 MiB.
  if (size <= kSingleRequestLimitBytes) {
    auto bytes = read_whole_file(file);
    if (!bytes) co_return R(unexpected(std::move(bytes).error()));
    net::HttpRequest http =
        s.request(net::HttpMethod::kPost,
                  "/storage/v1/object/service-backups/" + encode_storage_path(object_path));
    // Lets the object replace one already at this path, which automatic uploads rely on because
    // their path is the same each time.
    http.headers.emplace_back("x-upsert", "true");
    http.headers.emplace_back("Content-Type", "application/octet-stream");
    http.body = std::move(*bytes);
    auto reply = co_await s.client->send(std::move(http));
    if (!reply) co_return R(unexpected("storage upload failed: " + transport_error(reply.error())));
    if (reply->success()) co_return R();
    co_return R(unexpected("storage upload error (" + status_text(reply->status) +
                           "): " + body_text(*reply)));
  }

  // TUS metadata is a comma-separated list of a key, a space and the Base64 of the value, so the
  // encoding keeps commas and spaces in a path from breaking the list.
  const std::string metadata = "bucketName " + secrets::base64_encode(kBackupBucket) +
                               ",objectName " + secrets::base64_encode(object_path) +
                               ",contentType " + secrets::base64_encode("application/octet-stream");
  // Creating the upload transfers no package bytes. It announces the total length, and the reply's
  // Location names the address the pieces are sent to.
  net::HttpRequest create = s.request(net::HttpMethod::kPost, "/storage/v1/upload/resumable");
  create.headers.emplace_back("Tus-Resumable", "1.0.0");
  create.headers.emplace_back("Upload-Length", std::to_string(size));
  create.headers.emplace_back("Upload-Metadata", metadata);
  create.headers.emplace_back("x-upsert", "true");
  auto created = co_await s.client->send(std::move(create));
  if (!created) co_return R(unexpected("TUS init failed: " + transport_error(created.error())));
  if (!created->success()) {
    co_return R(unexpected("TUS init error (" + status_text(created->status) +
                           "): " + body_text(*created)));
  }
  std::optional<std::string> location = created->header("location");
  if (!location || !visible_ascii_or_tab(*location)) {
    co_return R(unexpected(std::string("missing TUS upload location")));
  }
  // The service may answer with a full address or a path; a path such as "/storage/x" is appended
  // to the base address.
  const std::string upload_url = location->rfind("http", 0) == 0 ? *location : base + *location;
  // The pieces carry the bearer token: they go to the backend's own origin only.
  const auto backend = origin_of(base);
  const auto target = origin_of(upload_url);
  // The joined address is compared as well, because text appended directly to the base could
  // change its host or port. Scheme, host and port must all match, and an origin that cannot be
  // determined counts as different.
  if (!backend || !target || *backend != *target) {
    co_return R(unexpected(std::string("TUS upload location is not on the cloud backend")));
  }

  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) co_return R(unexpected(errno_text(errno)));
  struct Closer {
    int fd;
    // Closes the descriptor on every way out, including the early returns between pieces and the
    // destruction of a suspended coroutine.
    ~Closer() { ::close(fd); }
  } closer{fd};
  // One buffer serves all pieces. A 50 MiB package takes nine: eight of 6,291,456 bytes and a last
  // one of 2,097,152.
  std::string piece(kResumablePieceBytes, '\0');
  std::uint64_t offset = 0;
  while (offset < size) {
    // Reading at an explicit offset ties the bytes to the Upload-Offset sent with them. A short
    // read just makes a smaller piece, since the offset advances by what was read.
    const ssize_t n = ::pread(fd, piece.data(), piece.size(), static_cast<off_t>(offset));
    if (n < 0) co_return R(unexpected(errno_text(errno)));
    if (n == 0) break;
    const auto count = static_cast<std::uint64_t>(n);
    net::HttpRequest patch;
    patch.method = net::HttpMethod::kPatch;
    patch.url = upload_url;
    // The address is already complete here, so the request is built by hand with the user's
    // headers.
    patch.headers = user_headers(s.config, s.session);
    patch.headers.emplace_back("Tus-Resumable", "1.0.0");
    patch.headers.emplace_back("Upload-Offset", std::to_string(offset));
    patch.headers.emplace_back("Content-Type", "application/offset+octet-stream");
    // Copies the bytes read and no more; behind them the buffer may still hold data of the
    // previous piece.
    patch.body.assign(piece.data(), static_cast<std::size_t>(n));
    auto reply = co_await s.client->send(std::move(patch));
    if (!reply) {
      co_return R(unexpected("TUS chunk upload failed: " + transport_error(reply.error())));
    }
    if (!reply->success()) {
      co_return R(
          unexpected("TUS chunk error (" + status_text(reply->status) + "): " + body_text(*reply)));
    }
    const std::string expected = std::to_string(offset + count);
    const std::optional<std::string> acknowledged = reply->header("upload-offset");
    // A missing header also compares unequal. After the first full piece the reply must say
    // "6291456", after the second "12582912"; otherwise going on would leave a gap or overlap in
    // the object.
    if (acknowledged != expected) {
      co_return R(unexpected("TUS chunk error: the backend acknowledged offset " +
                             acknowledged.value_or("(none)") + ", expected " + expected));
    }
    offset += count;
  }
  co_return R();
}

// The id of the row already stored for `object_path`, or none on any failure.
shell::Task<std::optional<std::string>> find_backup_row_id(const Signed& s,
                                                           const std::string& object_path) {
  // The path is encoded as one query value, so its "/" becomes "%2F", unlike in a storage address,
  // where the separators stay.
  net::HttpRequest lookup =
      s.request(net::HttpMethod::kGet, "/rest/v1/user_backups?storage_path=eq." +
                                           url_encode(object_path) + "&select=id&limit=1");
  auto reply = co_await s.client->send(std::move(lookup));
  // Failure and absence look the same to the caller, which then keeps its newly made id; a lookup
  // problem alone does not stop the backup.
  if (!reply || !reply->success()) co_return std::nullopt;
  auto rows = json::from_text<std::vector<IdRow>>(reply->body);
  if (!rows || rows->empty()) co_return std::nullopt;
  std::optional<std::string> id = std::move(rows->front().id);
  co_return id;
}

}  // namespace

// The initialisers are positional and must follow the member order of CloudBackupView. The row's
// strings are moved out, so the row must not be read afterwards.
protocol::CloudBackupView backup_view_of(UserBackupRow&& row) {
  return {std::move(row.id),
          std::move(row.user_id),
          std::move(row.workspace_id),
          std::move(row.name),
          std::move(row.backup_kind),
          std::move(row.storage_path),
          row.size_bytes,
          std::move(row.sha256),
          std::move(row.device_name),
          std::move(row.app_version),
          std::move(row.created_at),
          std::move(row.updated_at)};
}

// Exports, uploads and then records one package. `packages` is held by reference across the
// suspensions, so it must live until the task has finished. The order matters: the row is written
// only once the object is stored, so a failed upload records no row.
shell::Task<Result<protocol::CloudBackupView, std::string>> upload_cloud_backup(
    CloudServices cloud, BackupPackages& packages, UploadParams params) {
  using R = Result<protocol::CloudBackupView, std::string>;
  std::optional<std::string> workspace;
  // A blank id counts as none and makes the backup personal; any other id is kept as given,
  // without trimming.
  if (params.workspace_id && !core::is_blank(*params.workspace_id)) workspace = params.workspace_id;
  // The workspace id becomes part of the object's path.
  if (workspace && !is_safe_path_segment(*workspace)) {
    co_return R(unexpected(std::string("Invalid workspace id")));
  }

  auto s = co_await sign(cloud);
  if (!s) co_return R(unexpected(std::move(s).error()));
  const std::optional<std::string>& program = params.program_id;
  if (!program) co_return R(unexpected(std::string("no program")));
  // Checked only now because the user id comes from the session, and only without a workspace,
  // since only then does it become part of the path.
  if (!workspace && !is_safe_path_segment(s->session.userId)) {
    co_return R(unexpected(std::string("Invalid user id")));
  }

  // Automatic uploads are of kind "workspace", whatever was passed; any manual kind other than
  // "workspace" is recorded as "program". The kind then decides whether the whole library or just
  // the current program is exported.
  const std::string kind =
      params.automatic || params.backup_kind == "workspace" ? "workspace" : "program";
  // Videos are left out of automatic uploads even if the parameters ask for them.
  BackupPackages::Export request{*program, kind == "workspace",
                                 !params.automatic && params.include_videos};
  // Serves as the temporary file's name, the object name of a manual backup and, unless an
  // existing row is reused, the row's id.
  const std::string backup_id = core::new_id();
  auto temp = PrivateTempFile::create("velto-sync-" + backup_id + ".velto");
  if (!temp) co_return R(unexpected(std::move(temp).error()));
  // The export gets a path and not a descriptor, so the one left open by create() is not needed.
  temp->close_fd();
  if (auto written = packages.export_to_file(request, temp->path()); !written) {
    co_return R(unexpected(std::move(written).error()));
  }
  // Size and digest are taken from the finished package, the same file that is uploaded below, so
  // the row describes the bytes actually sent.
  auto hashed = sha256_file_hex(temp->path());
  if (!hashed) co_return R(unexpected(std::move(hashed).error()));
  const auto [size, checksum] = *hashed;
  // Exactly 52,428,800 bytes pass; one more is refused before anything is sent to storage.
  if (size > kCloudFileLimitBytes) co_return R(unexpected(limit_text(size)));

  const std::string& scope = workspace ? *workspace : s->session.userId;
  const std::string prefix = workspace ? "workspaces/" + *workspace + "/" : s->session.userId + "/";
  // An automatic backup of workspace w1 goes to "workspaces/w1/autosync-w1.velto" and one of user
  // u1 to "u1/autosync-u1.velto". Manual backups end in their own id, so they do not replace each
  // other.
  const std::string object_path =
      prefix + (params.automatic ? "autosync-" + scope : backup_id) + ".velto";

  std::string row_id = backup_id;
  if (params.automatic) {
    std::optional<std::string> found = co_await find_backup_row_id(*s, object_path);
    if (found) row_id = std::move(*found);
  }
  auto stored = co_await upload_backup_object(*s, object_path, temp->path(), size);
  // Removed before the result is looked at, so the package is gone after success and failure alike
  // and does not wait on disk for the row request.
  temp->remove();
  if (!stored) co_return R(unexpected(std::move(stored).error()));

  UserBackupUpsert row;
  row.id = row_id;
  row.user_id = s->session.userId;
  row.workspace_id = workspace;
  const std::string name(core::trim_white_space(params.name));
  // A name of nothing but white space counts as empty and gets the default.
  row.name = name.empty() ? "Velto Backup" : name;
  row.backup_kind = kind;
  row.storage_path = object_path;
  row.size_bytes = static_cast<std::int64_t>(size);
  row.sha256 = checksum;
  row.device_name = device_name();
  row.app_version = kAppVersion;
  if (params.automatic) row.updated_at = rfc3339_now();

  net::HttpRequest http = s->request(net::HttpMethod::kPost, "/rest/v1/user_backups");
  // "merge-duplicates" turns the insert into an upsert, and "return=representation" makes the
  // backend send back the written row, from which the view is built.
  http.headers.emplace_back("Prefer", "return=representation,resolution=merge-duplicates");
  http.headers.emplace_back("Content-Type", "application/json");
  http.body = json::to_compact(row);
  auto reply = co_await s->client->send(std::move(http));
  if (!reply) {
    co_return R(unexpected("save backup metadata failed: " + transport_error(reply.error())));
  }
  const std::string text = body_text(*reply);
  if (!reply->success()) {
    co_return R(
        unexpected("save backup metadata error (" + status_text(reply->status) + "): " + text));
  }
  // The reply is an array even for one row; an empty one is an error because there would be
  // nothing to show.
  auto rows = json::from_text<std::vector<UserBackupRow>>(text);
  if (!rows) co_return R(unexpected("parse saved backup: " + rows.error().to_string()));
  if (rows->empty()) co_return R(unexpected(std::string("empty backup response")));
  co_return R(backup_view_of(std::move(rows->front())));
}

// Not a coroutine itself: it moves the request into the parameters and hands back the upload's
// task, so `packages` must outlive that task and not just this call.
shell::Task<Result<protocol::CloudBackupView, std::string>> cloud_save_backup(
    CloudServices cloud, BackupPackages& packages, std::optional<std::string> program_id,
    protocol::CloudSaveBackupRequest request) {
  return upload_cloud_backup(
      cloud, packages,
      UploadParams{std::move(program_id), std::move(request.name), std::move(request.backupKind),
                   request.includeVideos, std::move(request.workspaceId), false});
}

// Awaits the upload instead of returning its task, because the outcome has to be logged first; the
// caller still receives it unchanged.
shell::Task<Result<protocol::CloudBackupView, std::string>> cloud_autosync_upload(
    CloudServices cloud, BackupPackages& packages, std::optional<std::string> program_id,
    protocol::CloudAutosyncRequest request) {
  UploadParams params{std::move(program_id), "Auto-Sync", "workspace", false,
                      request.workspaceId,   true};
  auto result = co_await upload_cloud_backup(cloud, packages, std::move(params));
  if (!result) cloud_log()->warn("cloud autosync upload failed: {}", result.error());
  co_return result;
}

shell::Task<Result<std::vector<protocol::CloudBackupView>, std::string>> cloud_list_backups(
    CloudServices cloud, std::optional<protocol::CloudListBackupsRequest> request) {
  using R = Result<std::vector<protocol::CloudBackupView>, std::string>;
  auto s = co_await sign(cloud);
  if (!s) co_return R(unexpected(std::move(s).error()));
  // Personal backups have a null workspace, which an "eq." filter cannot match, hence "is.null".
  // This is also the choice when there is no request at all.
  const std::string filter = request && request->workspaceId
                                 ? "&workspace_id=eq." + url_encode(*request->workspaceId)
                                 : std::string("&workspace_id=is.null");
  net::HttpRequest http = s->request(
      net::HttpMethod::kGet,
      "/rest/v1/user_backups?select=id,user_id,workspace_id,name,backup_kind,storage_path,"
      "size_bytes,sha256,device_name,app_version,created_at,updated_at" +
          filter + "&order=updated_at.desc");
  auto reply = co_await s->client->send(std::move(http));
  if (!reply) co_return R(unexpected("fetch backups failed: " + transport_error(reply.error())));
  const std::string text = body_text(*reply);
  if (!reply->success()) {
    co_return R(unexpected("fetch backups error (" + status_text(reply->status) + "): " + text));
  }
  auto rows = json::from_text<std::vector<UserBackupRow>>(text);
  if (!rows) co_return R(unexpected("parse backups: " + rows.error().to_string()));
  std::vector<protocol::CloudBackupView> out;
  out.reserve(rows->size());
  for (auto& row : *rows) out.push_back(backup_view_of(std::move(row)));
  co_return R(std::move(out));
}

shell::Task<Result<void, std::string>> cloud_delete_backup(
    CloudServices cloud, protocol::CloudDeleteBackupRequest request) {
  using R = Result<void, std::string>;
  // Checked before signing in, so a path with a "." or ".." segment causes no request, not even a
  // session refresh.
  if (!is_safe_storage_path(request.storagePath)) {
    co_return R(unexpected(std::string("Invalid backup storage path")));
  }
  auto s = co_await sign(cloud);
  if (!s) co_return R(unexpected(std::move(s).error()));
  // The object first; whatever becomes of it, the row follows.
  net::HttpRequest object =
      s->request(net::HttpMethod::kDelete,
                 "/storage/v1/object/service-backups/" + encode_storage_path(request.storagePath));
  (void)co_await s->client->send(std::move(object));
  // The row is addressed by the request's id and the object by its path. This result alone decides
  // what the caller is told.
  net::HttpRequest row =
      s->request(net::HttpMethod::kDelete, "/rest/v1/user_backups?id=eq." + url_encode(request.id));
  auto reply = co_await s->client->send(std::move(row));
  if (!reply) co_return R(unexpected("delete backup failed: " + transport_error(reply.error())));
  if (reply->success()) co_return R();
  co_return R(
      unexpected("delete backup error (" + status_text(reply->status) + "): " + body_text(*reply)));
}

Result<std::string, std::string> check_restore_checksum(const std::optional<std::string>& value) {
  const std::string_view trimmed = value ? core::trim_white_space(*value) : std::string_view();
  // A missing value and one of white space are told apart from a malformed one, as reloading the
  // list can help only with the former.
  if (trimmed.empty()) {
    return unexpected(std::string(
        "Backup SHA-256 checksum is required to restore. Reload your backup list and try again."));
  }
  bool hex = trimmed.size() == 64;
  // Upper-case digits are refused because verify_backup_checksum compares text with a lower-case
  // digest; 63 digits or a "g" fail as well.
  for (char ch : trimmed) hex = hex && ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'));
  if (!hex) {
    return unexpected(
        std::string("This backup has no valid checksum, re-save it from the device that made it"));
  }
  // Copies the digits out, since the view points into the caller's string.
  return std::string(trimmed);
}

Result<void, std::string> verify_backup_checksum(const fs::path& file, const std::string& expected,
                                                 const std::string& storage_path,
                                                 std::optional<std::int64_t> catalog_size) {
  auto hashed = sha256_file_hex(file);
  if (!hashed) return unexpected(std::move(hashed).error());
  // The digest alone decides. The catalogue size is never compared; it appears in the warning to
  // help tell a cut-off download from different contents.
  if (hashed->second == expected) return {};
  cloud_log()->warn(
      "cloud backup checksum mismatch storage_path={} expected={} actual={} "
      "downloaded_size_bytes={} catalog_size_bytes={}",
      storage_path, expected, hashed->second, hashed->first,
      catalog_size ? std::to_string(*catalog_size) : std::string("unknown"));
  return unexpected(std::string("backup SHA-256 checksum mismatch"));
}

// Path, session and checksum are checked before the download, so no bytes are fetched that could
// not be verified later. As with uploads, `packages` must live until the task ends.
shell::Task<Result<protocol::ProgramImportedView, std::string>> restore_cloud_backup(
    CloudServices cloud, BackupPackages& packages, protocol::CloudRestoreBackupRequest request) {
  using R = Result<protocol::ProgramImportedView, std::string>;
  if (!is_safe_storage_path(request.storagePath)) {
    co_return R(unexpected(std::string("Invalid backup storage path")));
  }
  auto s = co_await sign(cloud);
  if (!s) co_return R(unexpected(std::move(s).error()));
  auto expected = check_restore_checksum(request.expectedSha256);
  if (!expected) co_return R(unexpected(std::move(expected).error()));

  auto temp = PrivateTempFile::create("velto-restore-" + core::new_id() + ".velto");
  if (!temp) co_return R(unexpected(std::move(temp).error()));
  // The download goes straight into the private file, up to the import's size limit.
  auto write_errno = std::make_shared<int>(0);
  net::HttpRequest http =
      s->request(net::HttpMethod::kGet, "/storage/v1/object/authenticated/service-backups/" +
                                            encode_storage_path(request.storagePath));
  // Runs while the client receives the body, so the temporary file must stay open until send() has
  // finished. The error number is shared because the sink moves away with the request while this
  // function still needs to read it.
  http.body_sink = [fd = temp->fd(), write_errno](std::string_view piece) {
    while (!piece.empty()) {
      // write() may take only part of a piece; the loop drops what was written and continues with
      // the rest, and repeats a call interrupted by a signal.
      const ssize_t n = ::write(fd, piece.data(), piece.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        *write_errno = errno;
        // Ends the transfer; the cause is kept in write_errno, as the client's error does not
        // carry it.
        return false;
      }
      piece.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  };
  http.sink_max_bytes = kRestoreMaxBytes;
  auto reply = co_await s->client->send(std::move(http));
  if (!reply) {
    const net::HttpError& e = reply.error();
    // Asked first: a failed local write also surfaces as a request error, and a full disk should
    // be reported as that and not as a network problem.
    if (*write_errno != 0) co_return R(unexpected(errno_text(*write_errno)));
    if (e.kind == net::HttpErrorKind::kTooLarge) {
      co_return R(unexpected(std::string("archive exceeds size limit")));
    }
    // A success status in the error means the reply had begun and its body broke off, which gets a
    // different text from a download that never started.
    if (e.status && *e.status >= 200 && *e.status <= 299) {
      co_return R(unexpected("read backup bytes: " + transport_error(e)));
    }
    co_return R(unexpected("download backup failed: " + transport_error(e)));
  }
  if (!reply->success()) {
    co_return R(unexpected("download backup error (" + status_text(reply->status) +
                           "): " + body_text(*reply)));
  }
  // Forces the data out, so that a write error the system had held back shows up here and not as a
  // checksum mismatch.
  if (::fsync(temp->fd()) != 0) co_return R(unexpected(errno_text(errno)));
  temp->close_fd();

  // The lambda joins both failures into one outcome, so removal and logging stand once below. The
  // import runs only on a file whose digest matched.
  Result<protocol::ProgramImportedView, std::string> outcome = [&]() -> R {
    auto verified = verify_backup_checksum(temp->path(), *expected, request.storagePath,
                                           request.catalogSizeBytes);
    if (!verified) return unexpected(std::move(verified).error());
    return packages.import_from_file(temp->path());
  }();
  // Must follow the import, which reads the archive from this path.
  temp->remove();
  if (!outcome) cloud_log()->warn("cloud restore backup failed: {}", outcome.error());
  co_return outcome;
}

}  // namespace velto::app::cloud
