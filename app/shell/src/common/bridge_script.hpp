// The page bridge user script (window.__VELTO__), documented in app/shell/BRIDGE.md.
//
// Thread-safety: pure function.
#pragma once

#include <optional>
#include <string>

namespace velto::shell {

// The bridge script for the window `label`; `media_problem` is why audio and video cannot play
// (none while they can). Internal command keys it sends: "__open_link".
std::string make_bridge_script(const std::string& label,
                               const std::optional<std::string>& media_problem = std::nullopt);

inline constexpr const char* kOpenLinkCommand = "__open_link";

}  // namespace velto::shell
