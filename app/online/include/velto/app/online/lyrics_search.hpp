// The online lyrics search behind the command `lyrics_search`: it refreshes the desktop
// configuration when that is six hours old, checks that the search is on and served by LRCLIB,
// checks the query and asks the service (lrclib.hpp). Every failure is a LyricsSearchFailure
// record with a fixed code and message; nothing is logged and nothing retried.
//
// Thread-safety: runs as a task on the asynchronous runtime, several at once; each call is
// independent and takes the lyrics slot's lock only to copy the configuration.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "velto/app/context/lyrics_slot.hpp"
#include "velto/app/online/lrclib.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/base/result.hpp"
#include "velto/db/database.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app {

using protocol::LyricsSearchFailure;
using protocol::LyricsSearchFailureCode;

// Nothing when the trimmed title holds 1 to 200 characters and the trimmed artist (when given)
// at most 200; else "Title must be 1 to 200 characters" or "Artist must be at most 200
// characters".
std::optional<std::string> validate_lyrics_query(const LyricsSearchRequest& request);

// The failure record of an LRCLIB outcome, with its fixed message.
LyricsSearchFailure lyrics_failure_message(LrclibError error);

// The command's body: the hits, or the failure ("disabled" before "unavailable" for another
// provider, both before the query is checked). The desktop configuration is refreshed through
// `db` and `lyrics` (desktop_config.hpp); the service is asked through a client of `http`.
// REQUIRES: `db` and `lyrics` outlive the task.
shell::Task<velto::Result<std::vector<LyricsSearchHitView>, LyricsSearchFailure>> lyrics_search(
    const db::Database& db, LyricsSlot& lyrics, const net::HttpConnector* http,
    LyricsSearchRequest request);

}  // namespace velto::app
