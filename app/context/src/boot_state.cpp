/*
 * Reduces the shared boot state to one of pending, ready or error and serializes it as JSON, with
 * the tables at the end giving the field names and tags to write.
 */
#include "velto/app/context/boot_state.hpp"

namespace velto::app {

std::string serialize_boot_status(const BootStatus& status) {
  // Writes the variant inside the wrapper, because the tagged table below describes that variant.
  return json::to_compact(status.value);
}

std::string serialize_boot_error_event(const BootErrorEvent& event) {
  return json::to_compact(event);
}

std::shared_ptr<BootState> managed_boot_state(App& app) { return app.states.get<BootState>(); }

std::shared_ptr<AppState> managed_app_state(App& app) { return app.states.get<AppState>(); }

BootStatus boot_status(BootState& boot) {
  // The error is looked at first, so it wins even if ready() is true as well. Pending is what
  // remains when neither holds and needs no flag of its own.
  if (std::optional<std::string> error = boot.error()) return {BootStatus::Error{*error}};
  if (boot.ready()) return {BootStatus::Ready{boot.service_in_progress()}};
  return {BootStatus::Pending{}};
}

}  // namespace velto::app

using velto::app::BootErrorEvent;
using velto::app::BootStatus;

const velto::json::RecordTable<BootStatus::Ready>&
velto::json::Describe<BootStatus::Ready>::table() {
  using R = BootStatus::Ready;
  static const RecordTable<R> t{
      "BootStatus::Ready", {field<&R::serviceInProgress>("serviceInProgress")}, kStructVariant};
  return t;
}

const velto::json::RecordTable<BootStatus::Error>&
velto::json::Describe<BootStatus::Error>::table() {
  using R = BootStatus::Error;
  static const RecordTable<R> t{
      "BootStatus::Error", {field<&R::message>("message")}, kStructVariant};
  return t;
}

const velto::json::TaggedTable<BootStatus::Variant>&
velto::json::Describe<BootStatus::Variant>::table() {
  using V = BootStatus::Variant;
  // The kind tag tells a reader which alternative it has, and so which fields to expect.
  static const TaggedTable<V> t{
      "BootStatus",
      "kind",
      {variant<BootStatus::Pending, V>("pending"), variant<BootStatus::Ready, V>("ready"),
       variant<BootStatus::Error, V>("error")}};
  return t;
}

const velto::json::RecordTable<BootErrorEvent>& velto::json::Describe<BootErrorEvent>::table() {
  using R = BootErrorEvent;
  static const RecordTable<R> t{"BootErrorEvent", {field<&R::message>("message")}};
  return t;
}
