#include "velto/app/presentation/song_presentation.hpp"

#include <cstddef>
#include <map>
#include <unordered_map>
#include <utility>

#include "velto/app/presentation/live_snapshot.hpp"
#include "velto/app/protocol/media_refs.hpp"
#include "velto/base/mutex.hpp"
#include "velto/core/arrangement.hpp"
#include "velto/core/lyrics.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/db/repo/arrangements.hpp"
#include "velto/db/repo/media.hpp"
#include "velto/db/repo/song_looks.hpp"

namespace velto::app {

namespace {

// Stored group id -> index in the stored list; the later index wins for a
// repeated id.
std::unordered_map<std::string_view, std::size_t> index_groups_by_id(
    const std::vector<db::SlideGroupRow>& groups) {
  std::unordered_map<std::string_view, std::size_t> index;
  index.reserve(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) index[groups[i].id] = i;
  return index;
}

// The arrangement as stored-group indices; ids that name no stored group are
// dropped, repeats stay.
std::vector<std::size_t> arrangement_group_indices(
    const std::vector<std::string>& ids,
    const std::unordered_map<std::string_view, std::size_t>& index) {
  std::vector<std::size_t> order;
  order.reserve(ids.size());
  for (const auto& id : ids) {
    if (auto it = index.find(id); it != index.end()) order.push_back(it->second);
  }
  return order;
}

std::vector<protocol::SlideGroupView> collect_arranged_groups(
    const std::vector<std::size_t>& order, const std::vector<db::SlideGroupRow>& stored,
    const std::vector<core::ParsedGroup>& parsed) {
  std::unordered_map<std::size_t, std::size_t> occurrences;
  for (std::size_t n : order) ++occurrences[n];

  std::vector<protocol::SlideGroupView> views;
  views.reserve(order.size());
  for (std::size_t position = 0; position < order.size(); ++position) {
    const std::size_t n = order[position];
    if (n >= stored.size() || n >= parsed.size()) continue;
    protocol::SlideGroupView view;
    view.id = occurrences[n] > 1 ? stored[n].id + "-" + std::to_string(position) : stored[n].id;
    view.name = stored[n].name;
    view.color = stored[n].color;
    view.slideTexts = parsed[n].slides;
    views.push_back(std::move(view));
  }
  return views;
}

bool is_void_preset(const core::SongBackground& background) {
  return background.kind == core::BackgroundKind::preset && background.ref == "void" &&
         background.dim == 0 && background.blur == 0;
}

// The background of a media song, shown on every slide without its own.
std::optional<core::SongBackground> media_song_fallback(const db::Database& db,
                                                        const db::SongRow& song) {
  if (!song.artist || *song.artist != kMediaSongArtist) return std::nullopt;
  auto background = db::get_song_background(db, song.id);
  if (!background || is_void_preset(*background)) return std::nullopt;
  return std::move(background).value();
}

// Slide background views, with the media kind of each referenced item read
// once per build.
class SlideBackgroundViews {
 public:
  explicit SlideBackgroundViews(const db::Database& db) : db_(db) {}

  protocol::EffectiveBackgroundView view(const core::SongBackground& background) {
    protocol::EffectiveBackgroundView out = effective_background_view(background, "song");
    if (background.kind == core::BackgroundKind::media &&
        !core::trim_white_space(background.ref).empty()) {
      auto [it, fresh] = kinds_.try_emplace(background.ref);
      if (fresh) {
        if (auto item = db::get_media_item(db_, background.ref)) it->second = std::move(item->kind);
      }
      out.mediaKind = it->second;
    }
    return out;
  }

 private:
  const db::Database& db_;
  std::map<std::string, std::optional<std::string>, std::less<>> kinds_;
};

std::optional<protocol::PptxSlideScene> read_scene(const std::string& text) {
  auto scene = protocol::parse_pptx_slide_scene_json(text);
  if (!scene) return std::nullopt;
  return protocol::scene_refs_to_urls(std::move(scene).value());
}

// Scenes as read from their stored text, by song and slide index, each kept
// with the exact text it came from. Reading a designed deck's scenes is most
// of the cost of a snapshot, and the live snapshot reads the live deck again
// after every live command; the text is still read from the library each
// time and a scene is only reused when that text is byte for byte the one it
// was read from, so the result is the same as reading it anew.
//
// Thread-safety: every member is guarded by mu_.
class SceneMemo {
 public:
  std::optional<protocol::PptxSlideScene> scene(std::string_view song_id, std::uint64_t slide_index,
                                                const std::string& text) {
    MutexLock lock(mu_);
    auto song = songs_.find(song_id);
    if (song != songs_.end()) {
      if (auto it = song->second.find(slide_index);
          it != song->second.end() && it->second.text == text) {
        return it->second.scene;
      }
    }
    std::optional<protocol::PptxSlideScene> read = read_scene(text);
    if (bytes_ + text.size() > kMaxBytes) {
      songs_.clear();
      bytes_ = 0;
      song = songs_.end();
    }
    if (song == songs_.end()) song = songs_.emplace(std::string(song_id), Slides()).first;
    Entry& entry = song->second[slide_index];
    bytes_ = bytes_ - entry.text.size() + text.size();
    entry.text = text;
    entry.scene = read;
    return read;
  }

 private:
  // Stored scene texts kept at most; everything is dropped when one more would pass it.
  static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;

  struct Entry {
    std::string text;
    std::optional<protocol::PptxSlideScene> scene;
  };
  using Slides = std::unordered_map<std::uint64_t, Entry>;

  Mutex mu_;
  std::map<std::string, Slides, std::less<>> songs_ GUARDED_BY(mu_);
  std::size_t bytes_ GUARDED_BY(mu_) = 0;
};

SceneMemo& scene_memo() {
  static SceneMemo memo;
  return memo;
}

}  // namespace

db::DbResult<SongPresentation> build_song_presentation(
    const db::Database& db, std::string_view song_id,
    const std::optional<std::string>& arrangement_id) {
  VELTO_TRY(const db::SongSlides song, db::load_song_slides(db, song_id, arrangement_id));
  VELTO_TRY(const std::size_t lines, db::song_lines_per_slide(db, song_id));
  auto parsed = core::parse_lyrics(song.song.lyrics, lines);
  if (!parsed) return unexpected(db::core_error_to_db_error(parsed.error()));

  const auto order = arrangement_group_indices(song.group_ids, index_groups_by_id(song.groups));
  std::vector<core::ArrangedSlide> arranged = core::expand_arrangement(*parsed, order);

  SongPresentation out;
  out.groups = collect_arranged_groups(order, song.groups, *parsed);

  auto backgrounds = db::list_slide_backgrounds(db, song_id);
  const auto fallback = media_song_fallback(db, song.song);
  auto scenes = db::list_slide_scenes(db, song_id);

  SlideBackgroundViews background_views(db);
  out.flatSlides.reserve(arranged.size());
  for (std::size_t k = 0; k < arranged.size(); ++k) {
    core::ArrangedSlide& slide = arranged[k];
    protocol::PresentationSlideView view;
    view.flatIndex = k;
    view.text = std::move(slide.text);
    view.groupName = std::move(slide.group_name);
    view.groupColor = std::move(slide.group_color);
    view.lyricGroupIndex = slide.group_index;
    view.lyricSlideIndex = slide.slide_index;

    const core::SongBackground* background = fallback ? &*fallback : nullptr;
    if (backgrounds) {
      if (auto it = backgrounds->find(k); it != backgrounds->end()) background = &it->second;
    }
    if (background) view.background = background_views.view(*background);

    if (scenes) {
      if (auto it = scenes->find(k); it != scenes->end())
        view.scene = scene_memo().scene(song_id, k, it->second);
    }
    out.flatSlides.push_back(std::move(view));
  }
  return out;
}

}  // namespace velto::app
