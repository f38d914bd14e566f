// Ranking of song searches by FTS5's bm25, computed in bulk.
//
// A search returns its hits best match first by the `rank` of `songs_fts`
// (bm25). Asking SQLite for `rank` costs twice what the rest of a search
// costs: for every hit it looks the hit's token count up in the index's
// docsize table with a statement of its own, and before the first hit it runs
// the whole match once more to count the documents that hold the phrase.
//
// The search statement instead joins the docsize table (one cursor for all
// hits), and the auxiliary function `velto_song_rank` registered here gives,
// per hit, bm25's per-document factor; the search counts the matching
// documents while it reads and finishes each score with `finish_song_rank`.
// Every step repeats bm25's own arithmetic (same constants, same operations
// in the same order), so the ranks, and with them the order of the hits, are
// the very ones `rank` gives.
//
// Thread-safety: the function runs inside statements of a locked connection.
#pragma once

#include <cstdint>

#include "velto/db/error.hpp"

struct sqlite3;

namespace velto::db {

// Filled while a search statement runs: the index's document count and its
// total token count, as the auxiliary function found them.
struct SongRankTotals {
  bool seen = false;
  std::int64_t row_count = 0;
  std::int64_t token_count = 0;
};

// The pointer type under which a SongRankTotals is bound to the statement.
inline constexpr const char* kSongRankTotalsType = "velto-song-rank-totals";

// Registers `velto_song_rank(songs_fts, docsize_blob, totals_pointer)` on the
// connection. The function returns bm25's per-document factor
// f·(k1+1) / (f + k1·(1 − b + b·D/avgdl)) for the current hit, where f is the
// number of phrase instances in the row and D the row's token count decoded
// from its docsize blob, and records the totals in the bound SongRankTotals.
// A missing or malformed docsize blob is reported as SQLITE_CORRUPT_VTAB, as
// FTS5 reports it.
DbResult<void> register_song_rank(sqlite3* connection);

// bm25's rank (lower is better) from the per-document factor, given the
// totals and the number of documents that match the phrase.
double finish_song_rank(double factor, const SongRankTotals& totals,
                        std::int64_t matching_documents);

}  // namespace velto::db
