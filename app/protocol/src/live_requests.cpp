/*
 * Gives the live control requests their JSON form and converts a parsed command into its core
 * counterpart. For a command, the tagged table matches the "type" string to a payload struct, and
 * to_live_command then rebuilds that alternative as a core::LiveCommand. The tagged table and the
 * visitor in to_live_command cover the same six commands, so a new command needs an entry in both.
 * The background and text style requests have only their tables here.
 */
#include "velto/app/protocol/live_requests.hpp"

namespace json = velto::json;
namespace p = velto::app::protocol;

const json::RecordTable<p::LiveGoTo>& json::Describe<p::LiveGoTo>::table() {
  using R = p::LiveGoTo;
  // The keys are snake_case, unlike the camelCase entryIndex and slideIndex that LiveStateView
  // uses for its own position.
  static const RecordTable<R> t{
      "LiveCommandPayload::GoTo",
      {field<&R::entry_index>("entry_index"), field<&R::slide_index>("slide_index")},
      kStructVariant};
  return t;
}

const json::RecordTable<p::LiveSetNext>& json::Describe<p::LiveSetNext>::table() {
  using R = p::LiveSetNext;
  // Has the same two keys as GoTo, so only the tag tells them apart: a message with the wrong one
  // of the two tags still fits the fields but gives a different command.
  static const RecordTable<R> t{
      "LiveCommandPayload::SetNext",
      {field<&R::entry_index>("entry_index"), field<&R::slide_index>("slide_index")},
      kStructVariant};
  return t;
}

const json::RecordTable<p::LiveBlackout>& json::Describe<p::LiveBlackout>::table() {
  using R = p::LiveBlackout;
  static const RecordTable<R> t{
      "LiveCommandPayload::Blackout", {field<&R::on>("on")}, kStructVariant};
  return t;
}

const json::RecordTable<p::LiveClearLayer>& json::Describe<p::LiveClearLayer>::table() {
  using R = p::LiveClearLayer;
  static const RecordTable<R> t{
      "LiveCommandPayload::ClearLayer", {field<&R::layer>("layer")}, kStructVariant};
  return t;
}

const json::TaggedTable<p::LiveCommandPayload>& json::Describe<p::LiveCommandPayload>::table() {
  using V = p::LiveCommandPayload;
  // For example, "go_to" selects LiveGoTo, and an entry_index of 2 with a slide_index of 0 ends up
  // as core GoTo{2, 0}. The tag strings are independent of the struct names and must match what
  // the sender writes.
  static const TaggedTable<V> t{"LiveCommandPayload",
                                "type",
                                {
                                    variant<p::LiveNext, V>("next"),
                                    variant<p::LivePrev, V>("prev"),
                                    variant<p::LiveGoTo, V>("go_to"),
                                    variant<p::LiveSetNext, V>("set_next"),
                                    variant<p::LiveBlackout, V>("blackout"),
                                    variant<p::LiveClearLayer, V>("clear_layer"),
                                }};
  return t;
}

const json::RecordTable<p::LiveCommandRequest>& json::Describe<p::LiveCommandRequest>::table() {
  using R = p::LiveCommandRequest;
  static const RecordTable<R> t{"LiveCommandRequest", {field<&R::command>("command")}};
  return t;
}

const json::RecordTable<p::LiveSetBackgroundRequest>&
json::Describe<p::LiveSetBackgroundRequest>::table() {
  using R = p::LiveSetBackgroundRequest;
  static const RecordTable<R> t{"LiveSetBackgroundRequest", {field<&R::background>("background")}};
  return t;
}

const json::RecordTable<p::LiveSetTextStyleRequest>&
json::Describe<p::LiveSetTextStyleRequest>::table() {
  using R = p::LiveSetTextStyleRequest;
  static const RecordTable<R> t{"LiveSetTextStyleRequest", {field<&R::style>("style")}};
  return t;
}

const json::RecordTable<p::SetSongTextStyleRequest>&
json::Describe<p::SetSongTextStyleRequest>::table() {
  using R = p::SetSongTextStyleRequest;
  // Uses the same style key as LiveSetTextStyleRequest and adds the songId that says which song is
  // meant.
  static const RecordTable<R> t{"SetSongTextStyleRequest",
                                {field<&R::songId>("songId"), field<&R::style>("style")}};
  return t;
}

const json::RecordTable<p::SetSongBackgroundRequest>&
json::Describe<p::SetSongBackgroundRequest>::table() {
  using R = p::SetSongBackgroundRequest;
  static const RecordTable<R> t{"SetSongBackgroundRequest",
                                {field<&R::songId>("songId"), field<&R::background>("background")}};
  return t;
}

namespace velto::app::protocol {

core::LiveCommand to_live_command(const LiveCommandPayload& payload) {
  // There is one overload for each command and no catch-all. std::visit needs a match for every
  // alternative and one common return type, so an alternative without an overload stops the build,
  // and each overload names core::LiveCommand as its result.
  struct Visitor {
    core::LiveCommand operator()(const LiveNext&) const { return core::LiveCommand::Next{}; }
    core::LiveCommand operator()(const LivePrev&) const { return core::LiveCommand::Prev{}; }
    core::LiveCommand operator()(const LiveGoTo& c) const {
      // The braces fill by position, entry first and slide second; nothing checks the names if the
      // order changes.
      return core::LiveCommand::GoTo{c.entry_index, c.slide_index};
    }
    core::LiveCommand operator()(const LiveSetNext& c) const {
      return core::LiveCommand::SetNext{c.entry_index, c.slide_index};
    }
    core::LiveCommand operator()(const LiveBlackout& c) const {
      return core::LiveCommand::Blackout{c.on};
    }
    core::LiveCommand operator()(const LiveClearLayer& c) const {
      // The cast keeps the numeric value and compares no names, so the layer values on both sides
      // must stay equal. Reordering one of them alone would clear a different layer.
      return core::LiveCommand::ClearLayer{static_cast<core::LiveLayer>(c.layer)};
    }
  };
  return std::visit(Visitor{}, payload);
}

}  // namespace velto::app::protocol
