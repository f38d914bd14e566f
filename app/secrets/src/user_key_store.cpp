/*
 * Finds or creates the per-user key, in the keyring when it answers and otherwise in a private
 * file. UserStore asks the keyring first and falls back to its KeyFileStore, which checks the
 * folder, reads the file, and creates it only when it is absent. Both places hold the key as the
 * same Base64 text, so a key can move from the file to the keyring. Creating a file ends with
 * reading it back, so the key returned is the one on disk.
 */
#include "velto/app/secrets/user_key_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "keyring.hpp"

namespace velto::app::secrets {
namespace {

namespace fs = std::filesystem;

std::string errno_text(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

// Strips line ends first, because the key file is written with a trailing newline and the decoder
// would refuse it. Text that does not decode to exactly 32 bytes is no key.
std::optional<SecretKey> key_from_text(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  const auto raw = base64_decode(text);
  if (!raw || raw->size() != kSecretKeyBytes) return std::nullopt;
  SecretKey key{};
  std::memcpy(key.data(), raw->data(), key.size());
  return key;
}

std::string key_to_text(const SecretKey& key) {
  return base64_encode(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

// Creates `dir` (and its parents) and makes sure it is a real folder of ours
// with mode 0700.
Result<void, std::string> ensure_private_dir(const fs::path& dir) {
  std::error_code ec;
  // The error code is not looked at here: if a parent is missing, the mkdir below fails and
  // reports it.
  fs::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return unexpected(errno_text("create", dir));
  struct stat st {};
  // lstat does not follow links, so a symbolic link in place of the folder is refused even when it
  // points to a real one.
  if (::lstat(dir.c_str(), &st) != 0) return unexpected(errno_text("stat", dir));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    return unexpected("key folder " + dir.string() + " is not a folder owned by the user");
  }
  if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
    return unexpected(errno_text("chmod", dir));
  }
  return {};
}

// Reads an existing key file. None when there is no file.
Result<std::optional<SecretKey>, std::string> read_key_file(const fs::path& file) {
  // O_NOFOLLOW makes a symbolic link an open error. Only a missing file reads as none; other
  // failures are errors, so the caller does not go on to create a key.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<SecretKey>{};
    return unexpected(errno_text("open", file));
  }
  struct stat st {};
  // Checked on the open descriptor, so the answer is about the very file that is read below.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return unexpected("key file " + file.string() + " is not a regular file owned by the user");
  }
  if ((st.st_mode & 0077) != 0) ::fchmod(fd, 0600);  // tighten a loosened file
  // Ample for a key: 44 Base64 characters and a newline are 45 bytes.
  char buf[128];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n < 0) return unexpected(errno_text("read", file));
  auto key = key_from_text(std::string_view(buf, static_cast<std::size_t>(n)));
  if (!key) return unexpected("key file " + file.string() + " holds no key");
  return std::optional<SecretKey>(*key);
}

Result<void, std::string> write_new_key_file(const fs::path& file, const SecretKey& key) {
  // Placed beside the target because link() works only within one file system. mkstemp replaces
  // the six X characters in this string, so later uses of tmp_name see the real name.
  std::string tmp_name = (file.parent_path() / (file.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = ::mkstemp(tmp_name.data());  // mode 0600
  if (fd < 0) return unexpected(errno_text("create", tmp_name));
  ::fchmod(fd, 0600);
  const std::string text = key_to_text(key) + "\n";
  // A short write counts as failure. The sync comes before the link, so the final name does not
  // appear before the key's bytes have been flushed.
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                  ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    ::unlink(tmp_name.c_str());
    return unexpected(errno_text("write", tmp_name));
  }
  // link() never replaces: a key made meanwhile by another process wins.
  const int linked = ::link(tmp_name.c_str(), file.c_str());
  // Kept because unlink may change errno; it is put back below for errno_text. EEXIST counts as
  // success, and the caller then reads the other process's key.
  const int link_errno = errno;
  ::unlink(tmp_name.c_str());
  if (linked != 0 && link_errno != EEXIST) {
    errno = link_errno;
    return unexpected(errno_text("create", file));
  }
  return {};
}

class KeyFileStore final : public UserKeyStore {
 public:
  explicit KeyFileStore(fs::path file) : file_(std::move(file)) {}

  Result<SecretKey, std::string> load_or_create() override {
    if (file_.empty())
      return unexpected(
          std::string("no place for the key file: neither XDG_DATA_HOME nor HOME is set"));
    VELTO_TRY_VOID(ensure_private_dir(file_.parent_path()));
    // An unreadable or damaged file ends here with an error and is not replaced, since a new key
    // could not open what was sealed under the old one.
    VELTO_TRY(auto existing, read_key_file(file_));
    if (existing) return *existing;
    VELTO_TRY(auto key, generate_secret_key());
    VELTO_TRY_VOID(write_new_key_file(file_, key));
    // If two processes both find no file, both write one, but only the first link succeeds.
    // Reading again gives both the same key, and the loser's own key is dropped.
    VELTO_TRY(auto stored, read_key_file(file_));  // the key that won a race
    if (!stored) return unexpected("key file " + file_.string() + " vanished");
    return *stored;
  }

 private:
  fs::path file_;
};

class UserStore final : public UserKeyStore {
 public:
  // file_ is built from file_path_, so file_path_ must stay declared before it: members are
  // initialized in declaration order.
  explicit UserStore(std::chrono::milliseconds timeout)
      : timeout_(timeout), file_path_(default_key_file_path()), file_(file_path_) {}

  Result<SecretKey, std::string> load_or_create() override {
    // Whatever goes wrong with the keyring (no bus, no answer, text that is no key, a store that
    // fails) falls through to the key file. With a lookup and a store, the keyring can take up to
    // twice the timeout, 6 seconds by default.
    if (keyring_available()) {
      if (auto text = keyring_lookup(timeout_)) {
        if (!text->has_value()) {
          // The keyring answered and holds no key yet: carry over a key kept
          // in the key file before, so a stored session stays readable.
          std::optional<SecretKey> key;
          if (!file_path_.empty()) {
            if (auto existing = read_key_file(file_path_); existing && existing->has_value())
              key = **existing;
          }
          if (!key) {
            if (auto fresh = generate_secret_key()) key = *fresh;
          }
          // The key is returned only once the keyring has kept it; otherwise a fresh one would be
          // lost and its box could not be opened later.
          if (key && keyring_store(key_to_text(*key), timeout_)) return *key;
        } else if (auto key = key_from_text(**text)) {
          return *key;
        }
      }
    }
    return file_.load_or_create();
  }

 private:
  std::chrono::milliseconds timeout_;
  fs::path file_path_;
  KeyFileStore file_;
};

}  // namespace

std::unique_ptr<UserKeyStore> make_key_file_store(std::filesystem::path file) {
  return std::make_unique<KeyFileStore>(std::move(file));
}

std::unique_ptr<UserKeyStore> make_user_key_store(std::chrono::milliseconds keyring_timeout) {
  return std::make_unique<UserStore>(keyring_timeout);
}

std::filesystem::path default_key_file_path() {
  fs::path base;
  // Only an absolute XDG_DATA_HOME counts; a relative one is passed over for HOME. With /data the
  // result is /data/app.velto.desktop/secrets/session.key.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = fs::path(home) / ".local" / "share";
  } else {
    // The empty path is the signal KeyFileStore turns into its "no place for the key file" error.
    return {};
  }
  return base / "app.velto.desktop" / "secrets" / "session.key";
}

}  // namespace velto::app::secrets
