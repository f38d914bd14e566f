/*
 * Looks up reply headers by name and gives the request word for each method.
 */
#include "velto/app/net/http_client.hpp"

namespace velto::app::net {
namespace {

bool same_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds only A to Z, whatever the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  // The first match in stored order wins; later headers of the same name are not returned.
  for (const auto& [key, value] : headers) {
    if (same_ascii_case_insensitive(key, name)) return value;
  }
  return std::nullopt;
}

std::string_view method_name(HttpMethod method) {
  switch (method) {
    case HttpMethod::kGet: return "GET";
    case HttpMethod::kHead: return "HEAD";
    case HttpMethod::kPost: return "POST";
    case HttpMethod::kPut: return "PUT";
    case HttpMethod::kPatch: return "PATCH";
    case HttpMethod::kDelete: return "DELETE";
  }
  // Reached only by a value outside the enumerators.
  return "GET";
}

}  // namespace velto::app::net
