/*
 * Checks the path a signed-in session takes to storage and back: base64 text, sealing under a
 * secret key, the stores that supply that key, and finally a settings row in a library database.
 * Tests built on the fixture get their own home folder without a session bus, so their key lands
 * in a file below that folder. The recurring contract is uneven by design: protecting a session
 * without a key returns an error, while reading one that cannot be opened or understood gives
 * nullopt, the same as nobody signed in.
 */
#include "velto/app/secrets/stored_session.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "velto/app/secrets/secret_box.hpp"
#include "velto/app/secrets/user_key_store.hpp"
#include "velto/db/repo/settings.hpp"

namespace velto::app::secrets {
namespace {

namespace fs = std::filesystem;

// Points HOME and XDG_DATA_HOME at a fresh folder and hides the session bus,
// restoring all three afterwards.
class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/velto-protocol-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // The three values are recorded before the first setenv; recorded later, they would be the
    // temporary ones, and TearDown would put those back.
    save("HOME");
    save("XDG_DATA_HOME");
    save("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      // An empty optional means the variable did not exist, so it is removed again and not set to
      // an empty text.
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void save(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    // The value is copied because a later setenv may invalidate the pointer from getenv. Unset
    // becomes nullopt, while set but empty stays an empty string.
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  static unsigned mode_of(const fs::path& p) {
    struct stat st {};
    // lstat looks at the path itself, so a symbolic link would show its own mode and not that of
    // its target.
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    // The mask drops the file type and the special bits: a regular file's 0100600 becomes 0600.
    return st.st_mode & 0777;
  }

  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A key store that never answers, as when no place for a key exists.
class BrokenKeyStore final : public UserKeyStore {
 public:
  Result<SecretKey, std::string> load_or_create() override {
    // The text matters: a later test expects protect_stored_session to pass it on unchanged.
    return unexpected(std::string("no key"));
  }
};

StoredSession session() {
  // Tests search stored text for these literals and compare whole sessions with this value, so a
  // change here must also be made in those searches and in the plain JSON record below.
  return StoredSession{"access-token-xyz", "refresh-token-abc", 1700000000, "user-1", "a@b.c"};
}

TEST(SecretBox, Base64MatchesTheStandardAlphabetWithPadding) {
  // Lengths cover every remainder modulo 3, hence two, one or no padding signs. The last case has
  // an explicit length so its zero byte counts: FF FE 00 splits into the six-bit values 63, 63,
  // 56, 0, which gives "//4A".
  const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"foobar", "Zm9vYmFy"},
                                                       {std::string("\xff\xfe\x00", 3), "//4A"}};
  for (const auto& [raw, text] : cases) {
    EXPECT_EQ(base64_encode(raw), text);
    EXPECT_EQ(base64_decode(text), raw) << text;
  }
  // In order: wrong length, missing padding, too much padding, padding in the middle, a character
  // outside the alphabet, and padding at the front.
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zg==Zg==", "Zm9v!A==", "=AAA"}) {
    EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
  }
}

TEST(SecretBox, OpensOnlyWithTheSameKeyAndUnalteredBytes) {
  const SecretKey key = *generate_secret_key();
  const SecretKey other = *generate_secret_key();
  const auto sealed = seal_secret("hello secret", key);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(sealed->find("hello"), std::string::npos);
  EXPECT_EQ(open_secret(*sealed, key), "hello secret");
  EXPECT_FALSE(open_secret(*sealed, other).has_value());
  EXPECT_NE(*seal_secret("hello secret", key), *sealed);  // fresh nonce every time

  const std::string raw = *base64_decode(*sealed);
  // One bit is flipped in each byte in turn, so no part of the sealed form may change unnoticed.
  // The flip is made on the decoded bytes and encoded again; altering the text itself could fail
  // in the base64 decoder and prove nothing about the seal.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    std::string altered = raw;
    altered[i] = static_cast<char>(altered[i] ^ 0x01);
    EXPECT_FALSE(open_secret(base64_encode(altered), key).has_value()) << "byte " << i;
  }
  // The remaining refusals come from shape: one byte cut off the end, text that does not decode,
  // and no text at all.
  EXPECT_FALSE(open_secret(base64_encode(raw.substr(0, raw.size() - 1)), key).has_value());
  EXPECT_FALSE(open_secret("not base64!", key).has_value());
  EXPECT_FALSE(open_secret("", key).has_value());
}

TEST_F(TempHome, KeyFileIsCreatedUserOnlyAndReusedAfterwards) {
  const fs::path file = default_key_file_path();
  EXPECT_EQ(file, root_ / "data" / "app.velto.desktop" / "secrets" / "session.key");
  auto store = make_key_file_store(file);
  const auto first = store->load_or_create();
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);
  // A second store object is made so that the equal key has to come from the file and not from
  // anything the first object remembers.
  const auto second = make_key_file_store(file)->load_or_create();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*first, *second);
  // No temporary file is left beside the key.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) ++entries;
  // The count covers the whole folder: a leftover next to session.key would make it 2.
  EXPECT_EQ(entries, 1u);
}

TEST_F(TempHome, LoosenedKeyFileAndFolderAreTightened) {
  const fs::path file = default_key_file_path();
  ASSERT_TRUE(make_key_file_store(file)->load_or_create().has_value());
  // Both modes are loosened after the key exists, so the next load meets an existing file; it must
  // still succeed and restrict the modes as a side effect.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(file.parent_path().c_str(), 0755), 0);
  ASSERT_TRUE(make_key_file_store(file)->load_or_create().has_value());
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);
}

TEST_F(TempHome, KeyFileThatIsALinkOrHoldsNoKeyIsRefused) {
  const fs::path dir = root_ / "keys";
  fs::create_directories(dir);
  ::chmod(dir.c_str(), 0700);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before a store looks at it.
  std::ofstream(root_ / "elsewhere") << "whatever";
  fs::create_symlink(root_ / "elsewhere", dir / "link.key");
  EXPECT_FALSE(make_key_file_store(dir / "link.key")->load_or_create().has_value());
  std::ofstream(dir / "bad.key") << "not a key";
  const auto bad = make_key_file_store(dir / "bad.key")->load_or_create();
  ASSERT_FALSE(bad.has_value());
  // The message is checked as well, so a refusal for another reason, such as a missing file, does
  // not pass.
  EXPECT_NE(bad.error().find("holds no key"), std::string::npos);
}

TEST_F(TempHome, SessionIsStoredProtectedAndReadBack) {
  auto keys = make_user_key_store();  // no session bus: the key file
  const auto stored = protect_stored_session(session(), *keys);
  ASSERT_TRUE(stored.has_value()) << stored.error();
  ASSERT_TRUE(stored->is_string());
  // The search runs on the serialized value, the text a settings row would hold, so a secret
  // anywhere in it would be found.
  const std::string text = json::write_compact(*stored);
  EXPECT_EQ(text.find("access-token-xyz"), std::string::npos);
  EXPECT_EQ(text.find("refresh-token-abc"), std::string::npos);
  EXPECT_EQ(text.find("a@b.c"), std::string::npos);
  EXPECT_EQ(mode_of(default_key_file_path()), 0600u);

  // Stored as settings text and parsed again, as the settings table does.
  const auto reparsed = json::parse_value(text);
  ASSERT_TRUE(reparsed.has_value());
  // A new key store does the reading, as after a restart: it must find the key that the first one
  // left in the file.
  EXPECT_EQ(read_stored_session(*reparsed, *make_user_key_store()), session());
}

TEST_F(TempHome, TamperedOrForeignSessionReadsAsSignedOut) {
  auto keys = make_user_key_store();
  const auto stored = protect_stored_session(session(), *keys);
  ASSERT_TRUE(stored.has_value());
  std::string raw = *base64_decode(stored->as_string());
  // The middle byte is changed after decoding, so the text is still valid base64 and the failure
  // has to come from opening it.
  raw[raw.size() / 2] = static_cast<char>(raw[raw.size() / 2] ^ 0x20);
  EXPECT_EQ(read_stored_session(json::Value(base64_encode(raw)), *keys), std::nullopt);
  EXPECT_EQ(read_stored_session(json::Value("%%%"), *keys), std::nullopt);

  // Sealed under another user's key.
  auto other = make_key_file_store(root_ / "other" / "session.key");
  // This store has its own path and so creates its own key; the sealed value is intact, but not
  // for the key in `keys`.
  const auto foreign = protect_stored_session(session(), *other);
  ASSERT_TRUE(foreign.has_value());
  EXPECT_EQ(read_stored_session(*foreign, *keys), std::nullopt);

  // A text that opens but is no session.
  const auto not_a_session = seal_secret(R"({"accessToken":"a"})", *keys->load_or_create());
  ASSERT_TRUE(not_a_session.has_value());
  // The right key was used, so opening succeeds and the refusal rests on the missing fields.
  EXPECT_EQ(read_stored_session(json::Value(*not_a_session), *keys), std::nullopt);

  BrokenKeyStore broken;
  // `stored` itself is still good here; only the key is unavailable.
  EXPECT_EQ(read_stored_session(*stored, broken), std::nullopt);
  // Without a key the write is refused with the store's error, so the caller never receives an
  // unprotected value to save.
  const auto refused = protect_stored_session(session(), broken);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "no key");
}

TEST_F(TempHome, NullOrPlainSessionValuesFollowTheStoredForms) {
  auto keys = make_user_key_store();
  EXPECT_EQ(read_stored_session(json::Value(), *keys), std::nullopt);
  // A value that is neither null, string nor object also reads as signed out and raises no error.
  EXPECT_EQ(read_stored_session(json::Value(5), *keys), std::nullopt);
  auto plain = json::parse_value(
      R"({"accessToken":"access-token-xyz","refreshToken":"refresh-token-abc","expiresAt":1700000000,)"
      R"("userId":"user-1","email":"a@b.c"})");
  ASSERT_TRUE(plain.has_value());
  // An object is accepted as an unprotected record, field for field equal to session().
  EXPECT_EQ(read_stored_session(*plain, *keys), session());
  auto partial = json::parse_value(R"({"accessToken":"a"})");
  // The same form with fields missing is dropped whole; no half-filled session comes back.
  EXPECT_EQ(read_stored_session(*partial, *keys), std::nullopt);
}

TEST_F(TempHome, UnansweringKeyringFallsBackToTheKeyFile) {
  // A session bus address that leads nowhere: the keyring call fails or times
  // out and the key file is used.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "no-bus").string()).c_str(), 1);
  // The short limit keeps the test from waiting long on a bus that does not answer.
  auto keys = make_user_key_store(std::chrono::milliseconds(500));
  const auto key = keys->load_or_create();
  ASSERT_TRUE(key.has_value()) << key.error();
  EXPECT_TRUE(fs::exists(default_key_file_path()));
  // Reading the file directly shows that the returned key is the one saved there, so later runs
  // can open what it sealed.
  EXPECT_EQ(*make_key_file_store(default_key_file_path())->load_or_create(), *key);
}

TEST_F(TempHome, NoHomeAndNoDataFolderIsAnError) {
  ::unsetenv("HOME");
  ::unsetenv("XDG_DATA_HOME");
  // An empty path is how the missing location is signalled; the store turns it into the error text
  // checked below.
  EXPECT_TRUE(default_key_file_path().empty());
  const auto key = make_user_key_store()->load_or_create();
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(key.error(), "no place for the key file: neither XDG_DATA_HOME nor HOME is set");
}

}  // namespace
}  // namespace velto::app::secrets

namespace velto::app::secrets {
namespace {

TEST_F(TempHome, SessionRoundTripsThroughTheSettingsTable) {
  // The database sits under root_, so TearDown removes it together with the key file.
  auto db = db::open_library_database(root_ / "velto.db");
  ASSERT_TRUE(db.has_value()) << db.error().to_string();
  auto keys = make_user_key_store();
  EXPECT_EQ(load_cloud_session(*db, *keys), std::nullopt);  // never signed in

  ASSERT_TRUE(store_cloud_session(*db, session(), *keys).has_value());
  // The row is read past load_cloud_session to see its stored form, since a plain record would
  // load just as well.
  const auto raw = db::get_setting(*db, kSupabaseAuthSessionKey);
  ASSERT_TRUE(raw.has_value());
  ASSERT_TRUE(raw->is_string());
  EXPECT_EQ(json::write_compact(*raw).find("access-token-xyz"), std::string::npos);
  EXPECT_EQ(load_cloud_session(*db, *keys), session());

  // A plain record left by an older build still reads; the next store protects it.
  auto plain = json::parse_value(
      R"({"accessToken":"t","refreshToken":"r","expiresAt":5,"userId":"u","email":"e"})");
  ASSERT_TRUE(db::set_setting(*db, kSupabaseAuthSessionKey, *plain).has_value());
  const auto old = load_cloud_session(*db, *keys);
  ASSERT_TRUE(old.has_value());
  ASSERT_TRUE(store_cloud_session(*db, *old, *keys).has_value());
  // set_setting left an object in this row; a string now shows that storing again replaced it with
  // the sealed form.
  EXPECT_TRUE(db::get_setting(*db, kSupabaseAuthSessionKey)->is_string());
  EXPECT_EQ(load_cloud_session(*db, *keys), old);

  // Sign-out stores null, which reads as nobody signed in.
  ASSERT_TRUE(store_cloud_session(*db, std::nullopt, *keys).has_value());
  // The row stays and holds null, so the earlier sealed session is overwritten.
  EXPECT_TRUE(db::get_setting(*db, kSupabaseAuthSessionKey)->is_null());
  EXPECT_EQ(load_cloud_session(*db, *keys), std::nullopt);
}

}  // namespace
}  // namespace velto::app::secrets
