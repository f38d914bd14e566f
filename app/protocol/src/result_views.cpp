/*
 * Gives the results for songs, programs, settings, media, themes and Bible text their JSON form.
 * Each view is a plain record whose table is built on the first table() call and then reused, so
 * the functions share no state and can be called in any order. None of the tables sets a flag, and
 * none computes a value: what the code that fills a view leaves unset is not corrected here.
 * Similar views don't always use the same key for similar data, so compare the strings before
 * moving values between them.
 */
#include "velto/app/protocol/result_views.hpp"

namespace json = velto::json;
namespace p = velto::app::protocol;

const json::RecordTable<p::SongSummaryView>& json::Describe<p::SongSummaryView>::table() {
  using R = p::SongSummaryView;
  // The three keys are also the first three of SongDetailView; lyrics and line settings are left
  // out, which keeps lists of songs small.
  static const RecordTable<R> t{
      "SongSummaryView",
      {field<&R::id>("id"), field<&R::title>("title"), field<&R::artist>("artist")}};
  return t;
}

const json::RecordTable<p::SongDetailView>& json::Describe<p::SongDetailView>::table() {
  using R = p::SongDetailView;
  // linesPerSlide and effectiveLinesPerSlide are separate values, and the table doesn't work out
  // the second from the first. Both have to be filled before the view is written.
  static const RecordTable<R> t{"SongDetailView",
                                {
                                    field<&R::id>("id"),
                                    field<&R::title>("title"),
                                    field<&R::artist>("artist"),
                                    field<&R::lyrics>("lyrics"),
                                    field<&R::linesPerSlide>("linesPerSlide"),
                                    field<&R::effectiveLinesPerSlide>("effectiveLinesPerSlide"),
                                }};
  return t;
}

const json::RecordTable<p::AutoSliceLyricsView>& json::Describe<p::AutoSliceLyricsView>::table() {
  using R = p::AutoSliceLyricsView;
  // changed travels with the lyrics, so a caller can tell whether slicing did anything without
  // comparing the two texts.
  static const RecordTable<R> t{"AutoSliceLyricsView",
                                {field<&R::lyrics>("lyrics"), field<&R::changed>("changed")}};
  return t;
}

const json::RecordTable<p::SongPresentationView>& json::Describe<p::SongPresentationView>::table() {
  using R = p::SongPresentationView;
  // Here the plain linesPerSlide stands next to storedLinesPerSlide, while in SongDetailView it
  // stands next to effectiveLinesPerSlide. The same key may therefore play a different part in the
  // two views, so don't copy it across by name alone.
  static const RecordTable<R> t{"SongPresentationView",
                                {
                                    field<&R::song>("song"),
                                    field<&R::groups>("groups"),
                                    field<&R::flatSlides>("flatSlides"),
                                    field<&R::linesPerSlide>("linesPerSlide"),
                                    field<&R::storedLinesPerSlide>("storedLinesPerSlide"),
                                }};
  return t;
}

const json::RecordTable<p::ProgramView>& json::Describe<p::ProgramView>::table() {
  using R = p::ProgramView;
  // Carries the full entries list. ProgramSummaryView has the same first three keys but replaces
  // the list with entryCount, so a reader can't treat one as the other.
  static const RecordTable<R> t{"ProgramView",
                                {
                                    field<&R::programId>("programId"),
                                    field<&R::title>("title"),
                                    field<&R::updatedAt>("updatedAt"),
                                    field<&R::entries>("entries"),
                                }};
  return t;
}

const json::RecordTable<p::ProgramSummaryView>& json::Describe<p::ProgramSummaryView>::table() {
  using R = p::ProgramSummaryView;
  // entryCount is a value of its own and isn't taken from a list here, so whoever fills the view
  // has to count the entries.
  static const RecordTable<R> t{"ProgramSummaryView",
                                {
                                    field<&R::programId>("programId"),
                                    field<&R::title>("title"),
                                    field<&R::updatedAt>("updatedAt"),
                                    field<&R::entryCount>("entryCount"),
                                }};
  return t;
}

const json::RecordTable<p::ProgramSavedView>& json::Describe<p::ProgramSavedView>::table() {
  using R = p::ProgramSavedView;
  // Returns only the new updatedAt, under the same key as in the two program views, so a client
  // can update the copy it holds without loading the program again.
  static const RecordTable<R> t{"ProgramSavedView", {field<&R::updatedAt>("updatedAt")}};
  return t;
}

const json::RecordTable<p::SettingsView>& json::Describe<p::SettingsView>::table() {
  using R = p::SettingsView;
  // A single setting today, but still an object and not a bare number, so more keys can be added
  // without changing the shape that readers expect.
  static const RecordTable<R> t{"SettingsView", {field<&R::maxLinesPerSlide>("maxLinesPerSlide")}};
  return t;
}

const json::RecordTable<p::MediaItemView>& json::Describe<p::MediaItemView>::table() {
  using R = p::MediaItemView;
  // Both id and url are sent. media_item_url can build a URL from an id, but this table doesn't
  // call it, so url must be set before the view is written.
  static const RecordTable<R> t{"MediaItemView",
                                {
                                    field<&R::id>("id"),
                                    field<&R::kind>("kind"),
                                    field<&R::mime>("mime"),
                                    field<&R::bytes>("bytes"),
                                    field<&R::sha256>("sha256"),
                                    field<&R::url>("url"),
                                }};
  return t;
}

const json::RecordTable<p::StageThemeView>& json::Describe<p::StageThemeView>::table() {
  using R = p::StageThemeView;
  // Has the keys of StageThemeCreateRequest plus the id, which is the value that the rename and
  // delete requests take.
  static const RecordTable<R> t{"StageThemeView",
                                {
                                    field<&R::id>("id"),
                                    field<&R::name>("name"),
                                    field<&R::background>("background"),
                                    field<&R::textStyle>("textStyle"),
                                }};
  return t;
}

const json::RecordTable<p::BibleTranslationView>& json::Describe<p::BibleTranslationView>::table() {
  using R = p::BibleTranslationView;
  // The key is spelled "licence"; a reader that looks for "license" won't find it.
  static const RecordTable<R> t{"BibleTranslationView",
                                {
                                    field<&R::abbr>("abbr"),
                                    field<&R::label>("label"),
                                    field<&R::language>("language"),
                                    field<&R::credits>("credits"),
                                    field<&R::licence>("licence"),
                                }};
  return t;
}

const json::RecordTable<p::BibleBookView>& json::Describe<p::BibleBookView>::table() {
  using R = p::BibleBookView;
  // The book's identifier is "slug" here but "bookSlug" in BibleReferenceView and in the Bible
  // requests, so a client has to rename it when it builds a request from a book.
  static const RecordTable<R> t{"BibleBookView",
                                {
                                    field<&R::slug>("slug"),
                                    field<&R::ord>("ord"),
                                    field<&R::category>("category"),
                                    field<&R::name>("name"),
                                    field<&R::chapters>("chapters"),
                                }};
  return t;
}

const json::RecordTable<p::BibleVerseView>& json::Describe<p::BibleVerseView>::table() {
  using R = p::BibleVerseView;
  // Uses "book" and "bookName" where BibleBookView has "slug" and "name". Each verse repeats its
  // translation, book and chapter, so a search result can be shown by itself even when its
  // neighbours come from other chapters.
  static const RecordTable<R> t{"BibleVerseView",
                                {
                                    field<&R::translation>("translation"),
                                    field<&R::book>("book"),
                                    field<&R::bookName>("bookName"),
                                    field<&R::chapter>("chapter"),
                                    field<&R::verse>("verse"),
                                    field<&R::text>("text"),
                                }};
  return t;
}

const json::RecordTable<p::BibleReferenceView>& json::Describe<p::BibleReferenceView>::table() {
  using R = p::BibleReferenceView;
  // The range is given by two keys. The table neither orders them nor fills one from the other, so
  // the code that parses the reference decides what a single verse looks like.
  static const RecordTable<R> t{"BibleReferenceView",
                                {
                                    field<&R::bookSlug>("bookSlug"),
                                    field<&R::bookName>("bookName"),
                                    field<&R::chapter>("chapter"),
                                    field<&R::verseStart>("verseStart"),
                                    field<&R::verseEnd>("verseEnd"),
                                }};
  return t;
}
