// SongSlidesLoader: builds songs' slide lists on an already locked
// connection, reusing its prepared statements and the lines-per-slide
// setting across the songs of one operation (a whole program load).
//
// Thread-safety: REQUIRES the connection lock for the loader's whole life.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "velto/db/repo/arrangements.hpp"
#include "velto/db/statement.hpp"

struct sqlite3;

namespace velto::db {

class SongSlidesLoader {
 public:
  // What to do when an arrangement id names no live arrangement of the song.
  enum class MissingArrangement { Fail, UseDefault };

  explicit SongSlidesLoader(sqlite3* connection) : connection_(connection) {}

  DbResult<SongSlides> load(std::string_view song_id,
                            const std::optional<std::string>& arrangement_id,
                            MissingArrangement missing = MissingArrangement::Fail);

  // The number of slides load() would give, without building their texts.
  struct Counted {
    std::string arrangement_id;  // the arrangement used
    std::size_t slide_count = 0;
  };
  DbResult<Counted> count(std::string_view song_id,
                          const std::optional<std::string>& arrangement_id,
                          MissingArrangement missing = MissingArrangement::Fail);

  // Effective lines per slide of a song row (own value, else kDeckLinesPerSlide for a
  // PowerPoint deck, else the setting).
  DbResult<std::size_t> lines_per_slide(const SongRow& song);

 private:
  // Fills `out` (slides only when `texts`); returns the number of slides.
  DbResult<std::size_t> build(std::string_view song_id,
                              const std::optional<std::string>& arrangement_id,
                              MissingArrangement missing, bool texts, SongSlides& out);
  DbResult<Statement*> statement(std::optional<Statement>& slot, std::string_view sql);
  DbResult<std::optional<std::pair<std::string, std::string>>> arrangement(
      std::string_view song_id, const std::optional<std::string>& id);

  sqlite3* connection_;
  std::optional<std::size_t> setting_lines_;  // read once per loader
  std::optional<Statement> song_stmt_;
  std::optional<Statement> groups_stmt_;
  std::optional<Statement> group_ids_stmt_;
  std::optional<Statement> arrangement_stmt_;
  std::optional<Statement> default_stmt_;
};

}  // namespace velto::db
