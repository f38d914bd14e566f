/*
 * Converts media references to URLs under kMediaBaseUrl and back, for single strings and for the
 * images of a slide scene. A string with no known prefix passes through unchanged in either
 * direction.
 */
#include "velto/app/protocol/media_refs.hpp"

namespace velto::app::protocol {
namespace {

constexpr std::string_view kMediaPrefix = "media:";
constexpr std::string_view kPptxPrefix = "pptx:";
constexpr std::string_view kPptxPath = "pptx/";

}  // namespace

std::string media_item_url(std::string_view media_id) {
  std::string out(kMediaBaseUrl);
  out += media_id;
  return out;
}

std::string media_ref_to_url(std::string_view ref) {
  if (ref.starts_with(kMediaPrefix)) return media_item_url(ref.substr(kMediaPrefix.size()));
  // For example, "pptx:deck/1.png" becomes kMediaBaseUrl followed by "pptx/deck/1.png".
  if (ref.starts_with(kPptxPrefix)) {
    std::string out(kMediaBaseUrl);
    out += kPptxPath;
    out += ref.substr(kPptxPrefix.size());
    return out;
  }
  return std::string(ref);
}

std::optional<std::string> media_ref_to_url(const std::optional<std::string>& ref) {
  if (!ref) return std::nullopt;
  return media_ref_to_url(std::string_view(*ref));
}

std::string media_url_to_ref(std::string_view url) {
  std::string_view path;
  if (url.starts_with(kMediaBaseUrl)) {
    path = url.substr(kMediaBaseUrl.size());
  } else if (url.starts_with(kMediaSchemeBase)) {
    // Both bases are accepted but only kMediaBaseUrl is ever written, so a round trip can change
    // the base.
    path = url.substr(kMediaSchemeBase.size());
  } else {
    return std::string(url);
  }
  // Must come before the general case, or "pptx/deck/1.png" would turn into
  // "media:pptx/deck/1.png".
  if (path.starts_with(kPptxPath))
    return std::string(kPptxPrefix) + std::string(path.substr(kPptxPath.size()));
  return std::string(kMediaPrefix) + std::string(path);
}

PptxSlideScene scene_urls_to_refs(PptxSlideScene scene) {
  if (scene.backgroundImageUrl)
    scene.backgroundImageUrl = media_url_to_ref(*scene.backgroundImageUrl);
  // Filled in only on the way to refs; scene_refs_to_urls leaves an unset scale unset.
  if (!scene.fontScale) scene.fontScale = kDefaultSceneFontScale;
  for (auto& element : scene.elements) {
    if (element.imageUrl) element.imageUrl = media_url_to_ref(*element.imageUrl);
  }
  return scene;
}

PptxSlideScene scene_refs_to_urls(PptxSlideScene scene) {
  scene.backgroundImageUrl = media_ref_to_url(scene.backgroundImageUrl);
  for (auto& element : scene.elements) element.imageUrl = media_ref_to_url(element.imageUrl);
  return scene;
}

}  // namespace velto::app::protocol
