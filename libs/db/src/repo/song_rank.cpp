#include "repo/song_rank.hpp"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>

#include "velto/db/statement.hpp"

// This file is compiled with floating-point contraction off: every product and
// quotient below must round exactly as in SQLite's bm25.

namespace velto::db {
namespace {

// bm25's constants in FTS5.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;

// One SQLite varint (big-endian groups of seven bits, the ninth byte whole) at
// `at`; false when it runs past `end`.
bool read_varint(const unsigned char*& at, const unsigned char* end, std::uint64_t& value) {
  value = 0;
  for (int i = 0; i < 9; ++i) {
    if (at == end) return false;
    const unsigned char byte = *at++;
    if (i == 8) {
      value = (value << 8) | byte;
      return true;
    }
    value = (value << 7) | (byte & 0x7f);
    if ((byte & 0x80) == 0) return true;
  }
  return true;
}

// The row's token count: the sum of its columns' counts in the docsize blob,
// which must hold exactly one varint per column (as FTS5 requires).
bool row_token_count(const unsigned char* blob, int bytes, int columns, int& tokens) {
  const unsigned char* at = blob;
  const unsigned char* const end = blob + bytes;
  tokens = 0;
  for (int i = 0; i < columns; ++i) {
    std::uint64_t count = 0;
    if (at == end || !read_varint(at, end, count)) return false;
    // Column counts are 32-bit in FTS5 and summed as such.
    tokens += static_cast<int>(static_cast<std::uint32_t>(count));
  }
  return at == end;
}

void song_rank(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int argc,
               sqlite3_value** argv) {
  if (argc != 2) {
    sqlite3_result_error(ctx, "velto_song_rank: expects the docsize blob and the totals", -1);
    return;
  }
  auto* totals = static_cast<SongRankTotals*>(sqlite3_value_pointer(argv[1], kSongRankTotalsType));
  if (totals == nullptr) {
    sqlite3_result_error(ctx, "velto_song_rank: no totals bound", -1);
    return;
  }
  if (api->xPhraseCount(fts) != 1) {
    sqlite3_result_error(ctx, "velto_song_rank: the match must be one phrase", -1);
    return;
  }
  if (!totals->seen) {
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK) rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc != SQLITE_OK) {
      sqlite3_result_error_code(ctx, rc);
      return;
    }
    totals->row_count = rows;
    totals->token_count = tokens;
    totals->seen = true;
  }

  int instances = 0;
  if (const int rc = api->xInstCount(fts, &instances); rc != SQLITE_OK) {
    sqlite3_result_error_code(ctx, rc);
    return;
  }
  int row_tokens = 0;
  if (sqlite3_value_type(argv[0]) != SQLITE_BLOB ||
      !row_token_count(static_cast<const unsigned char*>(sqlite3_value_blob(argv[0])),
                       sqlite3_value_bytes(argv[0]), api->xColumnCount(fts), row_tokens)) {
    sqlite3_result_error_code(ctx, SQLITE_CORRUPT_VTAB);
    return;
  }

  // Each instance of the (single) phrase weighs 1.0.
  const double freq = static_cast<double>(instances);
  const double avgdl =
      static_cast<double>(totals->token_count) / static_cast<double>(totals->row_count);
  const double d = static_cast<double>(row_tokens);
  sqlite3_result_double(ctx, (freq * (kK1 + 1.0)) / (freq + kK1 * (1 - kB + kB * d / avgdl)));
}

}  // namespace

DbResult<void> register_song_rank(sqlite3* connection) {
  fts5_api* api = nullptr;
  {
    VELTO_TRY(Statement stmt, Statement::prepare(connection, "SELECT fts5(?1)"));
    if (const int rc =
            sqlite3_bind_pointer(stmt.raw(), 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        rc != SQLITE_OK) {
      return unexpected(sqlite_error(connection, rc));
    }
    VELTO_TRY(const bool row, stmt.step());
    (void)row;
  }
  if (api == nullptr || api->iVersion < 2)
    return unexpected(DbError::sqlite("FTS5 is not available"));
  if (const int rc = api->xCreateFunction(api, "velto_song_rank", nullptr, &song_rank, nullptr);
      rc != SQLITE_OK) {
    return unexpected(sqlite_error(connection, rc));
  }
  return {};
}

double finish_song_rank(double factor, const SongRankTotals& totals,
                        std::int64_t matching_documents) {
  const std::int64_t rows = totals.row_count;
  double idf = std::log((static_cast<double>(rows - matching_documents) + 0.5) /
                        (static_cast<double>(matching_documents) + 0.5));
  if (idf <= 0.0) idf = 1e-6;
  double score = 0.0;
  score += idf * factor;
  return -1.0 * score;
}

}  // namespace velto::db
