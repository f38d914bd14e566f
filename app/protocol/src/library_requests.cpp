/*
 * Gives the song, lyrics, stage theme, media and custom slide requests their JSON form, through
 * one table for each struct that pairs members with key strings. A table() call builds its table
 * in a function-local static the first time and returns a reference to it, so construction happens
 * once, even when threads race for the first call. Requests that hold just an id or a songId share
 * two helper templates, and the others list their fields in place. Keys are spelled apart from the
 * members: renaming a member leaves the JSON alone, while editing a string changes it.
 */
#include "velto/app/protocol/library_requests.hpp"

#include <type_traits>

namespace json = velto::json;
namespace p = velto::app::protocol;

namespace {

// R can be any record with a member named id, since &R::id is resolved for each instantiation. The
// table comes back by value and the calling table() keeps it in its own static, so the helper
// holds no state.
template <class R>
json::RecordTable<R> id_table(std::string_view name, unsigned flags = 0) {
  // The table reaches the shared fields through the record\'s address.
  static_assert(std::is_standard_layout_v<R>);
  return json::RecordTable<R>{name, {json::field<&R::id>("id")}, flags};
}

// Works like id_table with songId as the key, but takes no flags: a request that needs one must
// list its fields itself or the helper must grow the parameter.
template <class R>
json::RecordTable<R> song_id_table(std::string_view name) {
  // The table reaches the shared fields through the record\'s address.
  static_assert(std::is_standard_layout_v<R>);
  return json::RecordTable<R>{name, {json::field<&R::songId>("songId")}};
}

}  // namespace

const json::RecordTable<p::SearchSongsRequest>& json::Describe<p::SearchSongsRequest>::table() {
  using R = p::SearchSongsRequest;
  // RecordTable, field and the k flags need no json:: here, because the body of a json::Describe
  // member also looks names up in json. The helpers above stand outside that namespace and have to
  // spell it out.
  static const RecordTable<R> t{"SearchSongsRequest", {field<&R::query>("query")}};
  return t;
}

const json::RecordTable<p::CreateSongRequest>& json::Describe<p::CreateSongRequest>::table() {
  using R = p::CreateSongRequest;
  // linesPerSlide alone is marked kDefault, and the record as a whole carries kDenyUnknownFields.
  // UpdateSongRequest has no record flag, so the two tables differ in more than the id.
  static const RecordTable<R> t{"CreateSongRequest",
                                {
                                    field<&R::title>("title"),
                                    field<&R::artist>("artist"),
                                    field<&R::lyrics>("lyrics"),
                                    field<&R::linesPerSlide>("linesPerSlide", kDefault),
                                },
                                kDenyUnknownFields};
  return t;
}

const json::RecordTable<p::UpdateSongRequest>& json::Describe<p::UpdateSongRequest>::table() {
  using R = p::UpdateSongRequest;
  // Repeats the four CreateSongRequest fields after id. A new song field that both requests should
  // accept has to be added to both lists.
  static const RecordTable<R> t{"UpdateSongRequest",
                                {
                                    field<&R::id>("id"),
                                    field<&R::title>("title"),
                                    field<&R::artist>("artist"),
                                    field<&R::lyrics>("lyrics"),
                                    field<&R::linesPerSlide>("linesPerSlide", kDefault),
                                }};
  return t;
}

const json::RecordTable<p::GetSongRequest>& json::Describe<p::GetSongRequest>::table() {
  // This is the one id_table call that passes a record flag; the three delete requests below leave
  // it at 0.
  static const auto t = id_table<p::GetSongRequest>("GetSongRequest", kDenyUnknownFields);
  return t;
}
const json::RecordTable<p::DeleteSongRequest>& json::Describe<p::DeleteSongRequest>::table() {
  static const auto t = id_table<p::DeleteSongRequest>("DeleteSongRequest");
  return t;
}
const json::RecordTable<p::MediaDeleteRequest>& json::Describe<p::MediaDeleteRequest>::table() {
  static const auto t = id_table<p::MediaDeleteRequest>("MediaDeleteRequest");
  return t;
}
const json::RecordTable<p::StageThemeDeleteRequest>&
json::Describe<p::StageThemeDeleteRequest>::table() {
  static const auto t = id_table<p::StageThemeDeleteRequest>("StageThemeDeleteRequest");
  return t;
}

const json::RecordTable<p::SongPreviewRequest>& json::Describe<p::SongPreviewRequest>::table() {
  using R = p::SongPreviewRequest;
  // The same two keys as AutoSliceLyricsRequest, but there linesPerSlide lacks kDefault, so one
  // shared helper would have to take that flag as an argument.
  static const RecordTable<R> t{
      "SongPreviewRequest",
      {field<&R::lyrics>("lyrics"), field<&R::linesPerSlide>("linesPerSlide", kDefault)}};
  return t;
}

const json::RecordTable<p::AutoSliceLyricsRequest>&
json::Describe<p::AutoSliceLyricsRequest>::table() {
  using R = p::AutoSliceLyricsRequest;
  static const RecordTable<R> t{
      "AutoSliceLyricsRequest",
      {field<&R::lyrics>("lyrics"), field<&R::linesPerSlide>("linesPerSlide")}};
  return t;
}

const json::RecordTable<p::SongPresentationRequest>&
json::Describe<p::SongPresentationRequest>::table() {
  using R = p::SongPresentationRequest;
  // kDefault is set for arrangementId alone; songId is listed without it.
  static const RecordTable<R> t{
      "SongPresentationRequest",
      {field<&R::songId>("songId"), field<&R::arrangementId>("arrangementId", kDefault)}};
  return t;
}

const json::RecordTable<p::GetSongBackgroundRequest>&
json::Describe<p::GetSongBackgroundRequest>::table() {
  static const auto t = song_id_table<p::GetSongBackgroundRequest>("GetSongBackgroundRequest");
  return t;
}
const json::RecordTable<p::GetSongTextStyleRequest>&
json::Describe<p::GetSongTextStyleRequest>::table() {
  static const auto t = song_id_table<p::GetSongTextStyleRequest>("GetSongTextStyleRequest");
  return t;
}
const json::RecordTable<p::AddProgramEntryRequest>&
json::Describe<p::AddProgramEntryRequest>::table() {
  static const auto t = song_id_table<p::AddProgramEntryRequest>("AddProgramEntryRequest");
  return t;
}

const json::RecordTable<p::StageThemeCreateRequest>&
json::Describe<p::StageThemeCreateRequest>::table() {
  using R = p::StageThemeCreateRequest;
  static const RecordTable<R> t{"StageThemeCreateRequest",
                                {
                                    field<&R::name>("name"),
                                    field<&R::background>("background"),
                                    field<&R::textStyle>("textStyle"),
                                }};
  return t;
}

const json::RecordTable<p::StageThemeRenameRequest>&
json::Describe<p::StageThemeRenameRequest>::table() {
  using R = p::StageThemeRenameRequest;
  static const RecordTable<R> t{"StageThemeRenameRequest",
                                {field<&R::id>("id"), field<&R::name>("name")}};
  return t;
}

const json::RecordTable<p::CustomSlideSaveRequest>&
json::Describe<p::CustomSlideSaveRequest>::table() {
  using R = p::CustomSlideSaveRequest;
  // Only id is marked kDefault; title and slides are not.
  static const RecordTable<R> t{"CustomSlideSaveRequest",
                                {
                                    field<&R::id>("id", kDefault),
                                    field<&R::title>("title"),
                                    field<&R::slides>("slides"),
                                }};
  return t;
}
