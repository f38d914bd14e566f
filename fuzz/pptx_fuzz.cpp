// Fuzzes the PowerPoint reader with arbitrary bytes: neither a crafted archive nor a crafted
// slide part may crash it, and every scene it gives must survive being stored and read back.
//
// The first byte picks what the rest is: even, a whole archive read by parse_pptx_slides (with
// limits small enough for the fuzzer's memory); odd, one slide part, which also serves as its
// own theme, presentation and relationships part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "velto/app/pptx/archive.hpp"
#include "velto/app/pptx/slides.hpp"
#include "velto/app/pptx/xml_scan.hpp"
#include "velto/app/protocol/slide_scene.hpp"
#include "velto/base/utf8.hpp"

namespace {

namespace pptx = velto::app::pptx;
namespace protocol = velto::app::protocol;

void check(bool ok) {
  if (!ok) std::abort();
}

const pptx::PptxImageRecognizer kRecognizer{
    8, [](std::string_view head) { return head.starts_with("\x89PNG\r\n\x1A\n"); }};

// What is stored must read back as the same scene, and its texts must be UTF-8.
void check_scene(const protocol::PptxSlideScene& scene) {
  const std::string json = protocol::serialize_pptx_slide_scene(scene);
  const auto back = protocol::parse_pptx_slide_scene_json(json);
  check(back.has_value());
  check(*back == scene);
  check(scene.fontScale && *scene.fontScale > 0 && *scene.fontScale <= 720);
}

void fuzz_archive(std::string_view bytes) {
  pptx::PptxLimits limits;
  limits.max_entries = 2000;
  limits.max_xml_part_bytes = 1 << 20;
  limits.max_image_bytes = 1 << 20;
  limits.max_total_bytes = 8 << 20;
  auto archive = pptx::PptxArchive::from_bytes(std::string(bytes), limits);
  if (!archive) return;
  auto deck = pptx::parse_pptx_slides(*archive, kRecognizer);
  check(archive->bytes_read() <= limits.max_total_bytes + (64 << 10));
  if (!deck) return;
  check(!deck->slides.empty());
  for (std::size_t i = 0; i < deck->slides.size(); ++i) {
    if (i > 0) check(deck->slides[i - 1].number <= deck->slides[i].number);
    check(velto::is_valid_utf8(deck->slides[i].text) && !deck->slides[i].text.empty());
    check_scene(deck->slides[i].scene);
  }
  for (const auto& [name, image] : deck->images) check(image.size() <= limits.max_image_bytes);
}

void fuzz_part(std::string_view xml) {
  // Parts that are not UTF-8 never reach the scanners.
  if (!velto::is_valid_utf8(xml)) return;
  check(velto::is_valid_utf8(pptx::decode_xml_entities(xml)));
  const pptx::PptxTheme theme = pptx::parse_pptx_theme(xml);
  const pptx::PptxRelationships rels = pptx::parse_pptx_relationships(xml);
  std::set<std::string, std::less<>> images;
  for (const auto& [id, target] : rels) images.insert(target);
  const pptx::PptxSlideContext context{theme, pptx::parse_pptx_slide_size(xml), rels, images};
  check_scene(pptx::parse_pptx_slide_scene(xml, context));
  const std::string text = pptx::pptx_slide_text(xml);
  check(velto::is_valid_utf8(text) && !text.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    fuzz_archive(rest);
  } else {
    fuzz_part(rest);
  }
  return 0;
}
