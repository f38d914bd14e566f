// Media references and addresses. Stored content names a media file by a
// reference: "media:" + media item id, or "pptx:" + song id + "/" + file name
// (an imported PowerPoint picture). The web views load it from the address of
// the "velto-media" scheme: "http://velto-media.localhost/" + id, or
// "http://velto-media.localhost/pptx/" + song id + "/" + file name; the form
// "velto-media://localhost/…" is accepted on input too.
//
// Comparisons are exact and case-sensitive; paths are used unchanged (no
// decoding, no existence check). The two conversions are inverse for every
// reference of the two forms.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "velto/app/protocol/slide_scene.hpp"

namespace velto::app::protocol {

inline constexpr std::string_view kMediaBaseUrl = "http://velto-media.localhost/";  // 29 bytes
inline constexpr std::string_view kMediaSchemeBase = "velto-media://localhost/";    // 24 bytes

// The address of a media item: kMediaBaseUrl + id.
std::string media_item_url(std::string_view media_id);

// "media:x" -> base + x; "pptx:p" -> base + "pptx/" + p; other text unchanged;
// none stays none.
std::optional<std::string> media_ref_to_url(const std::optional<std::string>& ref);
std::string media_ref_to_url(std::string_view ref);

// An address of either scheme form -> "pptx:" + rest after "pptx/" when the
// path starts "pptx/", else "media:" + path; other text unchanged.
std::string media_url_to_ref(std::string_view url);

// Before storing a scene from the editor: `backgroundImageUrl` and every
// element's `imageUrl` become references, and a missing `fontScale` becomes
// 1.3333. Nothing else changes.
PptxSlideScene scene_urls_to_refs(PptxSlideScene scene);

// When handing a stored scene to the views: `backgroundImageUrl` and every
// element's `imageUrl` become addresses. Nothing else changes.
PptxSlideScene scene_refs_to_urls(PptxSlideScene scene);

}  // namespace velto::app::protocol
