/*
 * Turns a PowerPoint file into a song: the text of the slides becomes lyrics, and their pictures
 * go into a folder of the media store named after the song. The import parses the deck, works out
 * which song slides each deck slide becomes, validates the fields, writes the pictures, points the
 * scenes at them and creates the song row last. The picture folder is held by an object that
 * deletes it on destruction unless told to keep it, so a failure at any step after the folder is
 * made takes the pictures back.
 */
#include "velto/app/media/pptx_import.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

#include "velto/app/media/media_sniff.hpp"
#include "velto/app/media/media_store.hpp"
#include "velto/app/media/media_work.hpp"
#include "velto/app/media/unique_fd.hpp"
#include "velto/app/pptx/archive.hpp"
#include "velto/app/protocol/slide_scene.hpp"
#include "velto/base/sha256.hpp"
#include "velto/base/utf8.hpp"
#include "velto/core/id.hpp"
#include "velto/core/lyrics.hpp"
#include "velto/core/unicode_text.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPptxFolder = "pptx";
constexpr std::string_view kPptxRefPrefix = "pptx:";

std::string section_label(std::uint64_t number) { return "[Slide " + std::to_string(number) + "]"; }

// How many song slides one section becomes when the lyrics are cut: its groups' slides, or 0
// when nothing of it is a slide (parse_lyrics then falls back to the whole text as one verse,
// which shows as a slide starting with the section's own label). A section too long for a song
// counts 1: the song's own check refuses the lyrics later.
std::size_t song_slide_count(const std::string& section, std::string_view label) {
  auto groups = core::parse_lyrics(section, kPptxLinesPerSlide);
  // Counting 1 keeps the layout going, so this function needs no error path of its own.
  if (!groups) return 1;
  std::size_t count = 0;
  for (const core::ParsedGroup& group : *groups) {
    for (const std::string& slide : group.slides) {
      if (std::string_view(slide).starts_with(label)) return 0;
      ++count;
    }
  }
  return count;
}

std::string system_text(std::string_view prefix, int err) {
  return std::string(prefix) + std::strerror(err);
}

// Writes `bytes` to `dest` through a temporary file beside it, flushed before the rename.
velto::Result<void, std::string> write_picture(const fs::path& dest, std::string_view bytes) {
  const fs::path temp = dest.string() + ".part";
  // O_TRUNC clears what an interrupted write may have left under the same temporary name.
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.ok()) return velto::unexpected(system_text("write pptx image: ", errno));
  std::size_t done = 0;
  // write may take only part of the bytes, so the loop goes on from `done`. An interrupted call is
  // repeated; a return of 0 sets no errno and is reported as EIO, which also keeps the loop from
  // spinning.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return velto::unexpected(system_text("write pptx image: ", n < 0 ? errno : EIO));
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return velto::unexpected(system_text("write pptx image: ", errno));
  // Closing can still report a delayed write error, so its result is checked before the file gets
  // its final name.
  if (const int err = fd.close(); err != 0) {
    return velto::unexpected(system_text("write pptx image: ", err));
  }
  if (::rename(temp.c_str(), dest.c_str()) != 0) {
    // Saved first, because unlink may overwrite errno.
    const int err = errno;
    ::unlink(temp.c_str());
    return velto::unexpected(system_text("write pptx image: ", err));
  }
  return {};
}

// The song's picture folder, removed again unless the import keeps it. It is claimed for the
// whole import, so the start-up clean-up never takes it for the leftover of an earlier run.
class PictureFolder {
 public:
  // Waits here while another holder has the same folder claimed. Nothing is made on disk until
  // create() is called.
  PictureFolder(const fs::path& media_root, const std::string& song_id)
      : root_(media_root),
        rel_(fs::path(kPptxFolder) / song_id),
        path_(media_root / rel_),
        claim_(claim_media_work(path_)) {}
  PictureFolder(const PictureFolder&) = delete;
  PictureFolder& operator=(const PictureFolder&) = delete;
  // The body runs before the members are destroyed, so the folder is removed while the claim is
  // still held. Errors are dropped, as a destructor has no way to return them.
  ~PictureFolder() {
    if (!created_ || kept_) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }

  // Can be called once per picture: the first success makes the folder and later calls do nothing.
  // A deck without usable pictures therefore gets no folder.
  velto::Result<void, std::string> create() {
    if (created_) return {};
    // Level by level without following a link: pictures never land outside the store.
    if (auto made = make_store_dirs(root_, rel_); !made) {
      return velto::unexpected("create pptx image dir: " + made.error());
    }
    created_ = true;
    return {};
  }
  // Makes the renames of the written pictures durable.
  void sync() const {
    // Best effort: a failed open or fsync does not end the import.
    if (!created_) return;
    UniqueFd dir(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok()) (void)::fsync(dir.get());
  }
  void keep() { kept_ = true; }
  const fs::path& path() const { return path_; }

 private:
  // Members are initialised in the order declared here: `path_` needs `root_`, and `claim_` needs
  // `path_`. Reordering them would use a member before it is set.
  fs::path root_;
  fs::path rel_;
  fs::path path_;
  MediaWorkClaim claim_;
  bool created_ = false;
  bool kept_ = false;
};

void collect_placeholder(const std::optional<std::string>& address, std::set<std::string>& names) {
  // The same test as in rewrite_pptx_image_ref, so the addresses collected here are exactly those
  // looked up there. The set keeps one entry for a picture used on several slides.
  if (address && address->size() > 3 && address->starts_with(pptx::kImagePlaceholderPrefix)) {
    names.insert(address->substr(pptx::kImagePlaceholderPrefix.size()));
  }
}

}  // namespace

// Gives one section per slide, the label on its own line above the text, such as "[Slide 3]"
// followed by the words of slide 3.
std::vector<std::string> pptx_slide_labels(const std::vector<pptx::PptxParsedSlide>& slides) {
  std::vector<std::string> sections;
  sections.reserve(slides.size());
  for (const pptx::PptxParsedSlide& slide : slides) {
    sections.push_back(section_label(slide.number) + "\n" + slide.text);
  }
  return sections;
}

PptxSongLayout pptx_song_layout(const std::vector<pptx::PptxParsedSlide>& slides) {
  std::vector<std::string> sections = pptx_slide_labels(slides);
  PptxSongLayout layout;
  // The next free song slide index, running on across the deck. Sections that cut into 2, 1 and 3
  // song slides get the indices {0, 1}, {2} and {3, 4, 5}.
  std::uint64_t next = 0;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::string label = section_label(slides[i].number);
    std::size_t count = song_slide_count(sections[i], label);
    // A deck slide without usable text still needs a song slide to carry its scene, so its section
    // is replaced by the label and a fixed notice, counted as one.
    if (count == 0) {
      sections[i] = label + "\n" + std::string(pptx::kNoSlideText);
      count = 1;
    }
    std::vector<std::uint64_t> indices;
    for (std::size_t k = 0; k < count; ++k) indices.push_back(next++);
    layout.slide_indices.push_back(std::move(indices));
  }
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (i > 0) layout.lyrics += "\n\n";
    layout.lyrics += sections[i];
  }
  // The sections are cut one by one above; should the whole text ever be cut otherwise, each
  // deck slide keeps the slide of its own position.
  auto groups = core::parse_lyrics(layout.lyrics, kPptxLinesPerSlide);
  std::uint64_t total = 0;
  if (groups) {
    for (const core::ParsedGroup& group : *groups) total += group.slides.size();
  }
  // A failed parse leaves `total` at 0 and so also ends up here, unless the deck is empty. Deck
  // slide i then gets song slide i alone.
  if (total != next) {
    for (std::size_t i = 0; i < layout.slide_indices.size(); ++i) {
      layout.slide_indices[i] = {static_cast<std::uint64_t>(i)};
    }
  }
  return layout;
}

std::string pptx_song_title(const fs::path& file) {
  const std::string stem = file.stem().string();
  // File names are arbitrary bytes on Linux, so one that is not valid UTF-8 gets the default
  // title, as does one of white space only.
  if (!is_valid_utf8(stem)) return std::string(kPptxDefaultTitle);
  const std::string_view trimmed = core::trim_white_space(stem);
  if (trimmed.empty()) return std::string(kPptxDefaultTitle);
  return std::string(trimmed);
}

std::optional<std::string> rewrite_pptx_image_ref(
    const std::map<std::string, std::string, std::less<>>& refs,
    const std::optional<std::string>& address) {
  if (!address || address->size() <= 3 || !address->starts_with(pptx::kImagePlaceholderPrefix)) {
    return std::nullopt;
  }
  const auto found =
      refs.find(std::string_view(*address).substr(pptx::kImagePlaceholderPrefix.size()));
  // A placeholder without a stored picture becomes nullopt, so the scene drops the image instead
  // of keeping an address that leads nowhere.
  if (found == refs.end()) return std::nullopt;
  return found->second;
}

velto::Result<db::SongRow, std::string> import_pptx_file(const db::Database& db,
                                                         std::string_view workspace_id,
                                                         const fs::path& media_root,
                                                         const fs::path& file) {
  VELTO_TRY(pptx::PptxArchive archive, pptx::PptxArchive::open(file));
  // Tells the parser which archive entries count as pictures, using the same content check as the
  // writing step below; audio and video are turned down.
  const pptx::PptxImageRecognizer recognizer{kSniffPrefixBytes, [](std::string_view head) {
                                               const auto sniff = sniff_media_kind(head);
                                               return sniff && sniff->kind == "image";
                                             }};
  VELTO_TRY(pptx::PptxParsedDeck deck, pptx::parse_pptx_slides(archive, recognizer));

  const std::string title = pptx_song_title(file);
  const std::optional<std::string> artist = std::string(kPptxSongArtist);
  const PptxSongLayout layout = pptx_song_layout(deck.slides);
  // Checked before any picture is written, so a refused song leaves no folder behind.
  if (auto valid = db::validate_song_fields(title, artist, layout.lyrics); !valid) {
    return velto::unexpected(db::db_error_display(valid.error()));
  }

  const std::string song_id = core::new_id();
  // Declared before the first picture is written, so each early return from here on runs its
  // destructor and removes the folder.
  PictureFolder folder(media_root, song_id);
  std::set<std::string> entries;
  for (const pptx::PptxParsedSlide& slide : deck.slides) {
    collect_placeholder(slide.scene.backgroundImageUrl, entries);
    for (const auto& element : slide.scene.elements) collect_placeholder(element.imageUrl, entries);
  }
  std::map<std::string, std::string, std::less<>> refs;
  for (const std::string& entry : entries) {
    const auto bytes = deck.images.find(entry);
    // Entries skipped here or just below get no reference, and the rewriting further down then
    // clears their addresses.
    if (bytes == deck.images.end()) continue;
    const std::optional<MediaSniff> sniff =
        sniff_media_kind(std::string_view(bytes->second).substr(0, kSniffPrefixBytes));
    if (!sniff) continue;
    // The name comes from the content: 16 hex digits of the digest and the recognised extension.
    // Two entries with equal bytes share one file, which the existence check then avoids writing
    // twice.
    const std::string name = sha256_hex(bytes->second).substr(0, 16) + "." + sniff->extension;
    VELTO_TRY_VOID(folder.create());
    const fs::path dest = folder.path() / name;
    std::error_code ec;
    if (!fs::exists(dest, ec)) VELTO_TRY_VOID(write_picture(dest, bytes->second));
    refs.emplace(entry, std::string(kPptxRefPrefix) + song_id + "/" + name);
  }
  // Comes before the song is created, so the database does not name pictures whose directory
  // entries have yet to be flushed.
  folder.sync();

  std::vector<db::SlideSceneText> scenes;
  for (std::size_t i = 0; i < deck.slides.size(); ++i) {
    // Changes the parsed deck in place, which is fine because nothing reads the old addresses
    // after this loop.
    protocol::PptxSlideScene& scene = deck.slides[i].scene;
    scene.backgroundImageUrl = rewrite_pptx_image_ref(refs, scene.backgroundImageUrl);
    for (auto& element : scene.elements) {
      element.imageUrl = rewrite_pptx_image_ref(refs, element.imageUrl);
    }
    const std::string json = protocol::serialize_pptx_slide_scene(scene);
    // A deck slide cut into several song slides repeats its scene for each: indices {3, 4, 5} give
    // three rows with the same JSON.
    for (const std::uint64_t index : layout.slide_indices[i]) scenes.push_back({index, json});
  }

  auto song = db::create_song_with_scenes(db, song_id, workspace_id, title, artist, layout.lyrics,
                                          kPptxLinesPerSlide, std::nullopt, scenes);
  if (!song) return velto::unexpected(db::db_error_display(song.error()));
  // Reached only once the song row exists; from here on the pictures belong to the song and must
  // outlive this function.
  folder.keep();
  return std::move(song).value();
}

}  // namespace velto::app
