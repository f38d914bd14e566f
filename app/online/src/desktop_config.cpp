/*
 * Fetches the desktop configuration document, checks it and hands its two parts to the places they
 * are read from. fetch_desktop_config drives this: a recent fetch time in the lyrics slot ends it
 * at once, otherwise fetch_document gets the text, read_document decodes it, and snapshot_of and
 * supabase_of extract the parts. The lyrics part goes through store_lyrics_config_cache into the
 * slot and then the settings table; the backend part goes only into the settings table, where
 * supabase_config looks on each call. If no valid document is obtained, fall_back stores the
 * cached or default lyrics configuration instead.
 */
#include "velto/app/online/desktop_config.hpp"

#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>

#include "velto/app/net/http_client.hpp"
#include "velto/app/net/url.hpp"
#include "velto/app/online/lyrics_cache.hpp"
#include "velto/app/online/online_endpoints.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

// The desktop configuration document, read in text mode: keys not listed are ignored at any
// level, a key given twice, a wrong type, a number out of range or trailing text make the whole
// document invalid.
struct RemoteLyricsSection {
  bool enabled = false;
  std::string provider;
  std::uint8_t maxResults = 0;
  std::optional<std::string> baseUrl;
};

struct RemoteSupabaseSection {
  std::string url;
  std::string anonKey;
};

struct RemoteDesktopConfig {
  std::uint32_t version = 0;
  RemoteLyricsSection lyrics;
  std::optional<RemoteSupabaseSection> supabase;
};

}  // namespace
}  // namespace velto::app

// These specialisations belong to velto::json and must be declared before read_document makes
// json::from_text use them, which is why velto::app is closed above and opened again below. The
// strings are the document's key names.
template <>
struct velto::json::Describe<velto::app::RemoteLyricsSection> {
  static const RecordTable<velto::app::RemoteLyricsSection>& table() {
    using R = velto::app::RemoteLyricsSection;
    static const RecordTable<R> t{
        "RemoteLyricsSection",
        {field<&R::enabled>("enabled"), field<&R::provider>("provider"),
         field<&R::maxResults>("maxResults"), field<&R::baseUrl>("baseUrl")}};
    return t;
  }
};

template <>
struct velto::json::Describe<velto::app::RemoteSupabaseSection> {
  static const RecordTable<velto::app::RemoteSupabaseSection>& table() {
    using R = velto::app::RemoteSupabaseSection;
    static const RecordTable<R> t{"RemoteSupabaseSection",
                                  {field<&R::url>("url"), field<&R::anonKey>("anonKey")}};
    return t;
  }
};

template <>
struct velto::json::Describe<velto::app::RemoteDesktopConfig> {
  static const RecordTable<velto::app::RemoteDesktopConfig>& table() {
    using R = velto::app::RemoteDesktopConfig;
    static const RecordTable<R> t{"RemoteDesktopConfig",
                                  {field<&R::version>("version"), field<&R::lyrics>("lyrics"),
                                   field<&R::supabase>("supabase")}};
    return t;
  }
};

namespace velto::app {
namespace {

auto log() { return shell::logger("velto_lib::lyrics::config"); }

constexpr std::uint8_t kMaxLyricsResults = 10;

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// A variable that is set but blank fails here although env() returns a value for it, so
// supabase_config goes on to its cached settings.
bool usable(const std::optional<std::string>& value) { return value && !core::is_blank(*value); }

// A valid document of version 1, or nothing.
std::optional<RemoteDesktopConfig> read_document(std::string_view text) {
  auto doc = json::from_text<RemoteDesktopConfig>(text);
  // Another version is refused even when it decodes, so fetch_desktop_config treats a document of
  // version 2 like a failed request.
  if (!doc || doc->version != 1) return std::nullopt;
  return std::move(*doc);
}

// The LRCLIB host of this build ("lrclib.net" for the root "https://lrclib.net").
const std::string& lrclib_host() {
  // Worked out once, on the first call, with the same parser accepted_lrclib_root uses, so both
  // hosts are compared in the same form. A root that does not parse gives an empty host.
  static const std::string host = [] {
    auto parsed = net::parse_absolute_url(builtin_endpoints().lrclib_root);
    return parsed ? parsed->host : std::string();
  }();
  return host;
}

// "https://" + host [+ ":" + port] when `given` is an https address on the LRCLIB host (or its
// "www." name); nothing otherwise.
std::optional<std::string> accepted_lrclib_root(std::string_view given) {
  auto parsed = net::parse_absolute_url(core::trim_white_space(given));
  if (!parsed || parsed->scheme != "https" || lrclib_host().empty()) return std::nullopt;
  if (parsed->host != lrclib_host() && parsed->host != "www." + lrclib_host()) return std::nullopt;
  std::string root = "https://" + parsed->host;
  if (parsed->port && *parsed->port != 443) root += ":" + std::to_string(*parsed->port);
  return root;
}

LyricsConfigSnapshot snapshot_of(const RemoteDesktopConfig& doc) {
  LyricsConfigSnapshot config = default_lyrics_config();
  config.enabled = doc.lyrics.enabled;
  if (doc.lyrics.provider != "lrclib") return config;
  config.provider = "lrclib";
  // 0 becomes 1, 7 stays 7 and 25 becomes 10. A number above 255 does not get this far: it does
  // not fit the field and makes the whole document invalid.
  config.maxResults = doc.lyrics.maxResults == 0
                          ? std::uint8_t{1}
                          : std::min(doc.lyrics.maxResults, kMaxLyricsResults);
  if (doc.lyrics.baseUrl) {
    // A refused address leaves the default root in place, while the document's other lyrics values
    // still apply.
    if (auto root = accepted_lrclib_root(*doc.lyrics.baseUrl)) config.baseUrl = std::move(*root);
  }
  return config;
}

std::optional<SupabasePublicConfig> supabase_of(const RemoteDesktopConfig& doc) {
  if (!doc.supabase) return std::nullopt;
  const RemoteSupabaseSection& s = *doc.supabase;
  if (core::is_blank(s.url) || core::is_blank(s.anonKey)) return std::nullopt;
  // The cloud client sends the key (and later the user's tokens) to this address: https only.
  auto parsed = net::parse_absolute_url(core::trim_white_space(s.url));
  if (!parsed || parsed->scheme != "https") return std::nullopt;
  return SupabasePublicConfig{s.url, s.anonKey};
}

// now - then, held at the ends of the range instead of overflowing.
std::int64_t saturating_sub(std::int64_t now, std::int64_t then) {
  std::int64_t out = 0;
  // The stored time can be any signed 64-bit number. With now = 1000 and then = the smallest such
  // number, the true difference does not fit; the result is held at the maximum, so the
  // configuration counts as old and is fetched again.
  if (__builtin_sub_overflow(now, then, &out)) {
    return then < 0 ? std::numeric_limits<std::int64_t>::max()
                    : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}

// The document's text, or nothing when no client can be made, the request fails or the status
// is outside 200 to 299.
shell::Task<std::optional<std::string>> fetch_document(const net::HttpConnector* http) {
  if (!http) co_return std::nullopt;
  net::ClientOptions options;
  options.timeout = kOnlineRequestTimeout;
  options.user_agent = online_user_agent();
  options.max_response_bytes = kDesktopConfigMaxBytes;
  auto client = http->make_client(options);
  if (!client) co_return std::nullopt;
  net::HttpRequest request;
  request.url = desktop_config_url();
  net::HttpResult reply = co_await (*client)->send(std::move(request));
  // A reply such as 404 is dropped like a failed request, so the body of an error page is not
  // taken for a document.
  if (!reply || !reply->success()) co_return std::nullopt;
  co_return std::move(reply->body);
}

// After a failed attempt: the cached configuration with its stored time, else the default
// without a time.
void fall_back(const db::Database& db, LyricsSlot& lyrics) {
  auto cached = read_cached_lyrics_config(db);
  if (cached) {
    // The stored time is passed on, not the current one, so a failed attempt does not count as a
    // fetch: if that time is too old, the next call tries again.
    store_lyrics_config_cache(db, lyrics, *cached, read_lyrics_config_fetched_at(db));
  } else {
    store_lyrics_config_cache(db, lyrics, default_lyrics_config(), std::nullopt);
  }
}

}  // namespace

SupabasePublicConfig default_supabase_config() {
  const OnlineEndpoints& built_in = builtin_endpoints();
  // The halves are chosen separately: with only the address variable set, the result pairs that
  // address with the built-in key.
  return SupabasePublicConfig{env(kEnvSupabaseUrl).value_or(built_in.supabase_url),
                              env(kEnvSupabaseAnonKey).value_or(built_in.supabase_anon_key)};
}

SupabasePublicConfig supabase_config(const db::Database& db) {
  auto url = env(kEnvSupabaseUrl);
  auto key = env(kEnvSupabaseAnonKey);
  // The variables outrank the cached settings only as a pair; a single one has an effect only
  // through default_supabase_config() at the end.
  if (usable(url) && usable(key)) return SupabasePublicConfig{*url, *key};
  auto stored = db::get_setting(db, kSettingSupabaseConfigCached);
  // A failed read, a missing or null value, a value that does not decode and a blank field all
  // lead to the default, not to an error.
  if (stored && !stored->is_null()) {
    auto cached = json::from_value<SupabasePublicConfig>(*stored);
    if (cached && !core::is_blank(cached->url) && !core::is_blank(cached->anonKey)) {
      return std::move(*cached);
    }
  }
  return default_supabase_config();
}

std::string desktop_config_url() {
  return env(kEnvDesktopConfigUrl).value_or(builtin_endpoints().desktop_config_url);
}

std::optional<LyricsConfigSnapshot> parse_remote_desktop_config(std::string_view text) {
  auto doc = read_document(text);
  if (!doc) return std::nullopt;
  return snapshot_of(*doc);
}

std::optional<SupabasePublicConfig> remote_supabase_settings(std::string_view text) {
  auto doc = read_document(text);
  if (!doc) return std::nullopt;
  return supabase_of(*doc);
}

void store_lyrics_config_cache(const db::Database& db, LyricsSlot& lyrics,
                               const LyricsConfigSnapshot& config,
                               std::optional<std::int64_t> fetched_at) {
  // The slot is replaced first, so the configuration takes effect even when the writes below fail.
  lyrics.set(LyricsState{config, fetched_at});
  if (!fetched_at) return;
  if (auto r = db::set_setting(db, kSettingLyricsConfigCached, json::to_value(config)); !r) {
    log()->warn("lyrics config cache write failed: {}", db::db_error_display(r.error()));
    // Stops before the fetch time is written; otherwise a new time could stand beside an older
    // configuration in the settings.
    return;
  }
  if (auto r = db::set_setting(db, kSettingLyricsConfigFetchedAt, json::Value(*fetched_at)); !r) {
    log()->warn("lyrics config fetched_at write failed: {}", db::db_error_display(r.error()));
  }
}

shell::Task<void> fetch_desktop_config(const db::Database& db, LyricsSlot& lyrics,
                                       const net::HttpConnector* http) {
  const std::int64_t now = unix_millis_now();
  const std::optional<std::int64_t> last =
      lyrics.with([](const LyricsState& s) { return s.fetched_at; });
  // The comparison is strict: an age of exactly 21'600'000 ms fetches again, as does a slot
  // without a time.
  if (last && saturating_sub(now, *last) < kDesktopConfigMaxAgeMs) co_return;

  std::optional<std::string> text = co_await fetch_document(http);
  std::optional<RemoteDesktopConfig> doc;
  if (text) doc = read_document(*text);
  if (!doc) {
    fall_back(db, lyrics);
    co_return;
  }
  const LyricsConfigSnapshot config = snapshot_of(*doc);
  const std::optional<SupabasePublicConfig> backend = supabase_of(*doc);
  log()->info("desktop config fetched");
  // A document without acceptable backend settings leaves those cached earlier as they are.
  if (backend) {
    (void)db::set_setting(db, kSettingSupabaseConfigCached, json::to_value(*backend));
  }
  // Stores the time read before the request, so the configuration's age counts from the start of
  // the fetch, not from the reply.
  store_lyrics_config_cache(db, lyrics, config, now);
}

LyricsConfigSnapshot current_lyrics_config(const LyricsSlot& lyrics) { return lyrics.get().config; }

std::int64_t unix_millis_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // Keeps times taken here from being negative when the clock stands before 1970.
  if (since.count() < 0) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

}  // namespace velto::app
