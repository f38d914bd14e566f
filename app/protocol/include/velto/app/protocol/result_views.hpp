// Result records of the song library, program, settings, media, stage theme
// and Bible commands. Written as compact JSON (json::to_compact), keys in
// declaration order, every key present, absent optional values as null.
// (SlideGroupView, PresentationSlideView and ProgramEntryView are in
// live_views.hpp.)
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velto/app/protocol/describe.hpp"
#include "velto/app/protocol/live_views.hpp"
#include "velto/app/protocol/style_payloads.hpp"

namespace velto::app::protocol {

// Also nested whole as `song` in SongPresentationView, so a field changed here changes that result
// too.
struct SongSummaryView {
  std::string id;
  std::string title;
  std::optional<std::string> artist;
};

struct SongDetailView {
  std::string id;
  std::string title;
  std::optional<std::string> artist;
  std::string lyrics;
  // None is written as null and so stays distinct from 0; `effectiveLinesPerSlide` is a plain
  // number and goes out as 0 if the builder leaves it unset.
  std::optional<std::uint64_t> linesPerSlide;
  std::uint64_t effectiveLinesPerSlide = 0;
};

struct AutoSliceLyricsView {
  std::string lyrics;
  bool changed = false;
};

struct SongPresentationView {
  SongSummaryView song;
  std::vector<SlideGroupView> groups;
  std::vector<PresentationSlideView> flatSlides;
  // The roles are the reverse of SongDetailView: here `linesPerSlide` is the plain number, and the
  // optional one is `storedLinesPerSlide`.
  std::uint64_t linesPerSlide = 0;
  std::optional<std::uint64_t> storedLinesPerSlide;
};

struct ProgramView {
  std::string programId;
  std::string title;
  std::int64_t updatedAt = 0;
  std::vector<ProgramEntryView> entries;
};

struct ProgramSummaryView {
  std::string programId;
  std::string title;
  std::int64_t updatedAt = 0;
  // Stands in for the `entries` list of ProgramView; nothing in the record ties it to a list, so
  // the builder must fill it.
  std::uint64_t entryCount = 0;
};

// A record even for its single number, so the result is an object such as {"updatedAt":0}, not a
// bare 0.
struct ProgramSavedView {
  std::int64_t updatedAt = 0;
};

struct SettingsView {
  std::uint64_t maxLinesPerSlide = 0;
};

// Also nested as `media` in YoutubeImportResultView, which shares any change made here.
struct MediaItemView {
  std::string id;
  std::string kind;  // "image", "video" or "audio"
  std::string mime;
  std::int64_t bytes = 0;
  std::string sha256;
  std::string url;  // media_item_url(id)
};

struct StageThemeView {
  std::string id;
  std::string name;
  SongBackgroundPayload background;
  // An exception to the every-key-present rule: the payload's `textCase` is left out when absent,
  // not written as null.
  SlideTextStylePayload textStyle;
};

struct BibleTranslationView {
  std::string abbr;
  std::string label;
  std::string language;
  std::optional<std::string> credits;
  std::string licence;
};

struct BibleBookView {
  std::string slug;
  std::int32_t ord = 0;
  std::string category;
  std::string name;
  std::int32_t chapters = 0;
};

struct BibleVerseView {
  std::string translation;
  std::string book;
  std::string bookName;
  std::int32_t chapter = 0;
  std::int32_t verse = 0;
  std::string text;
};

struct BibleReferenceView {
  std::string bookSlug;
  std::string bookName;
  std::int32_t chapter = 0;
  // The two ends are independent optionals: with neither set, both keys are null, and the record
  // itself does not check that `verseEnd` follows `verseStart`.
  std::optional<std::int32_t> verseStart;
  std::optional<std::int32_t> verseEnd;
};

}  // namespace velto::app::protocol

// Stands after the namespace closes, with the full type name, like the velto::json::Describe
// specialisations in slide_scene.hpp, which could not be written inside velto::app::protocol.
VELTO_DESCRIBE_RECORD(velto::app::protocol::SongSummaryView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::SongDetailView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::AutoSliceLyricsView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::SongPresentationView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::ProgramView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::ProgramSummaryView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::ProgramSavedView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::SettingsView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::MediaItemView);
// The nested `background` and `textStyle` types have their own descriptions in style_payloads.hpp.
VELTO_DESCRIBE_RECORD(velto::app::protocol::StageThemeView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::BibleTranslationView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::BibleBookView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::BibleVerseView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::BibleReferenceView);
