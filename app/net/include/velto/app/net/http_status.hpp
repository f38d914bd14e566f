#pragma once

#include <string_view>

namespace velto::app::net {

// The standard reason phrase of an HTTP status ("Not Found"), "<unknown status code>" for others.
std::string_view http_reason_phrase(int status);

}  // namespace velto::app::net
