/*
 * Gives the program, media import, Bible and ping requests their JSON form. As with other Describe
 * tables, the first table() call builds a static table and later calls return the same object.
 * Three requests that hold only a programId share a helper, and the rest list their fields in
 * place. No field or record here carries a flag such as kDefault, so adding one to a single
 * request makes it the exception.
 */
#include "velto/app/protocol/program_requests.hpp"

#include <type_traits>

namespace json = velto::json;
namespace p = velto::app::protocol;

namespace {

// R needs a member named programId and may share its definition with other requests. The result is
// returned by value, and the calling table() stores it in a static of its own.
template <class R>
json::RecordTable<R> program_id_table(std::string_view name) {
  // The table reaches the shared fields through the record\'s address.
  static_assert(std::is_standard_layout_v<R>);
  return json::RecordTable<R>{name, {json::field<&R::programId>("programId")}};
}

}  // namespace

const json::RecordTable<p::ProgramCreateRequest>& json::Describe<p::ProgramCreateRequest>::table() {
  using R = p::ProgramCreateRequest;
  static const RecordTable<R> t{"ProgramCreateRequest", {field<&R::title>("title")}};
  return t;
}
const json::RecordTable<p::ProgramOpenRequest>& json::Describe<p::ProgramOpenRequest>::table() {
  // Open, duplicate and delete have the same single key, so the JSON body alone can't tell them
  // apart; the request type chosen by the caller decides which one it is.
  static const auto t = program_id_table<p::ProgramOpenRequest>("ProgramOpenRequest");
  return t;
}
const json::RecordTable<p::ProgramDuplicateRequest>&
json::Describe<p::ProgramDuplicateRequest>::table() {
  static const auto t = program_id_table<p::ProgramDuplicateRequest>("ProgramDuplicateRequest");
  return t;
}
const json::RecordTable<p::ProgramDeleteRequest>& json::Describe<p::ProgramDeleteRequest>::table() {
  static const auto t = program_id_table<p::ProgramDeleteRequest>("ProgramDeleteRequest");
  return t;
}

const json::RecordTable<p::ProgramRenameRequest>& json::Describe<p::ProgramRenameRequest>::table() {
  using R = p::ProgramRenameRequest;
  // Listed in place because the helper covers programId alone and this request also needs the new
  // title.
  static const RecordTable<R> t{"ProgramRenameRequest",
                                {field<&R::programId>("programId"), field<&R::title>("title")}};
  return t;
}

const json::RecordTable<p::RemoveProgramEntryRequest>&
json::Describe<p::RemoveProgramEntryRequest>::table() {
  using R = p::RemoveProgramEntryRequest;
  // The key names the entry and not the song: the entry view has separate id and songId keys.
  static const RecordTable<R> t{"RemoveProgramEntryRequest", {field<&R::entryId>("entryId")}};
  return t;
}

const json::RecordTable<p::ReorderProgramRequest>&
json::Describe<p::ReorderProgramRequest>::table() {
  using R = p::ReorderProgramRequest;
  // The whole list sits under one key. The table doesn't look for duplicates or for ids missing
  // from the program, so the code that applies the order has to deal with both.
  static const RecordTable<R> t{"ReorderProgramRequest", {field<&R::entryIds>("entryIds")}};
  return t;
}

const json::RecordTable<p::MediaAddToProgramRequest>&
json::Describe<p::MediaAddToProgramRequest>::table() {
  using R = p::MediaAddToProgramRequest;
  // Takes a mediaId and a title, where AddProgramEntryRequest takes only a songId.
  static const RecordTable<R> t{"MediaAddToProgramRequest",
                                {field<&R::mediaId>("mediaId"), field<&R::title>("title")}};
  return t;
}

const json::RecordTable<p::MediaYoutubeImportRequest>&
json::Describe<p::MediaYoutubeImportRequest>::table() {
  using R = p::MediaYoutubeImportRequest;
  // The url is taken as a plain field; the table itself doesn't check which site it points to.
  static const RecordTable<R> t{"MediaYoutubeImportRequest", {field<&R::url>("url")}};
  return t;
}

const json::RecordTable<p::BibleChapterRequest>& json::Describe<p::BibleChapterRequest>::table() {
  using R = p::BibleChapterRequest;
  // The book is named by slug, under the same bookSlug key that BibleReferenceView and
  // BibleSendRequest use, so a parsed reference can be passed on without renaming.
  static const RecordTable<R> t{"BibleChapterRequest",
                                {
                                    field<&R::translation>("translation"),
                                    field<&R::bookSlug>("bookSlug"),
                                    field<&R::chapter>("chapter"),
                                }};
  return t;
}

const json::RecordTable<p::BibleSearchRequest>& json::Describe<p::BibleSearchRequest>::table() {
  using R = p::BibleSearchRequest;
  // limit is read as sent. No upper bound is applied at this level, so the search has to apply its
  // own.
  static const RecordTable<R> t{"BibleSearchRequest",
                                {
                                    field<&R::translation>("translation"),
                                    field<&R::query>("query"),
                                    field<&R::limit>("limit"),
                                }};
  return t;
}

const json::RecordTable<p::BibleParseRefRequest>& json::Describe<p::BibleParseRefRequest>::table() {
  using R = p::BibleParseRefRequest;
  // input is one free-form string; splitting it into book, chapter and verses happens after this
  // table has been used.
  static const RecordTable<R> t{"BibleParseRefRequest", {field<&R::input>("input")}};
  return t;
}

const json::RecordTable<p::BibleSendRequest>& json::Describe<p::BibleSendRequest>::table() {
  using R = p::BibleSendRequest;
  // The first three keys are those of BibleChapterRequest, followed by the verses and the layout
  // choices. A key renamed in one of the two tables must be renamed in the other if callers are to
  // build both from the same values.
  static const RecordTable<R> t{"BibleSendRequest",
                                {
                                    field<&R::translation>("translation"),
                                    field<&R::bookSlug>("bookSlug"),
                                    field<&R::chapter>("chapter"),
                                    field<&R::verses>("verses"),
                                    field<&R::splitMode>("splitMode"),
                                    field<&R::referencePosition>("referencePosition"),
                                    field<&R::fontSize>("fontSize"),
                                }};
  return t;
}

const json::RecordTable<p::PingCommandRequest>& json::Describe<p::PingCommandRequest>::table() {
  using R = p::PingCommandRequest;
  static const RecordTable<R> t{"PingCommandRequest", {field<&R::message>("message")}};
  return t;
}
