/*
 * Covers the life of a stage overlay: normalize_stage_overlay cleans a payload,
 * store_stage_overlays writes the list as one JSON setting, and load_stage_overlays turns it back
 * into views with media addresses. Normalisation is tested on its own with tables of cases, and
 * storage against a temporary library, partly by reading or writing the setting directly so that
 * neither side hides the other's mistakes. The last test asks for the list through the running
 * application's command.
 */
#include <gtest/gtest.h>

#include "presentation_test_support.hpp"
#include "velto/app/presentation/stage_overlays.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/json/json.hpp"

namespace velto::app {
namespace {

using protocol::StageOverlayPayload;
using protocol::StoredOverlay;
using testing::FixtureLibrary;
using testing::ok;

// The numbers set here lie inside their ranges, so normalising changes only what a test alters
// afterwards. Optional fields stay unset and are stored as null.
StageOverlayPayload payload(std::string name, std::string kind) {
  StageOverlayPayload p;
  p.id = "o1";
  p.name = std::move(name);
  p.kind = std::move(kind);
  p.enabled = true;
  p.xPct = 10;
  p.yPct = 20;
  p.wPct = 30;
  p.hPct = 40;
  p.opacity = 90;
  return p;
}

// A name and kind as sent, followed by the pair expected after normalising.
struct NameCase {
  const char* name;
  const char* kind;
  const char* stored_name;
  const char* stored_kind;
};

TEST(StageOverlayNormalise, NameAndKindRules) {
  // The kind is settled by an exact match: only "image" stays an image, so "Image", "video" and
  // "banner" become text. The name is trimmed, and if nothing is left it takes the default of the
  // resulting kind, which is why a blank "Image" is called "Text Overlay".
  const NameCase cases[] = {
      {"   ", "image", "Logo Overlay", "image"},
      {"   ", "Image", "Text Overlay", "text"},
      {"", "text", "Text Overlay", "text"},
      {"\t\n", "video", "Text Overlay", "text"},
      {"  Church logo ", "image", "Church logo", "image"},
      {"Welcome", "banner", "Welcome", "text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.kind);
    const StoredOverlay s = normalize_stage_overlay(payload(c.name, c.kind));
    EXPECT_EQ(s.name, c.stored_name);
    EXPECT_EQ(s.kind, c.stored_kind);
  }
}

// One field change and the check of its result. Plain function pointers are enough because the
// lambdas in the table capture nothing.
struct RangeCase {
  const char* what;
  void (*set)(StageOverlayPayload&);
  bool (*check)(const StoredOverlay&);
};

TEST(StageOverlayNormalise, NumbersAreClampedIntoTheirRanges) {
  // Positions are held to -50..100, sizes to 2..100, opacity to 0..100 and font size to 8..160,
  // while background opacity is capped at 100. Values on a limit or inside it pass unchanged,
  // fractions included: width 2.5 stays 2.5, but y 100.5 becomes 100. An absent optional number
  // stays absent instead of getting a limit or default.
  const RangeCase cases[] = {
      {"x -80", [](auto& p) { p.xPct = -80; },
       [](const StoredOverlay& s) { return s.xPct == -50; }},
      {"x 130", [](auto& p) { p.xPct = 130; },
       [](const StoredOverlay& s) { return s.xPct == 100; }},
      {"x -50", [](auto& p) { p.xPct = -50; },
       [](const StoredOverlay& s) { return s.xPct == -50; }},
      {"y -51", [](auto& p) { p.yPct = -51; },
       [](const StoredOverlay& s) { return s.yPct == -50; }},
      {"y 100.5", [](auto& p) { p.yPct = 100.5; },
       [](const StoredOverlay& s) { return s.yPct == 100; }},
      {"w 0", [](auto& p) { p.wPct = 0; }, [](const StoredOverlay& s) { return s.wPct == 2; }},
      {"w 2.5", [](auto& p) { p.wPct = 2.5; },
       [](const StoredOverlay& s) { return s.wPct == 2.5; }},
      {"h 250", [](auto& p) { p.hPct = 250; },
       [](const StoredOverlay& s) { return s.hPct == 100; }},
      {"h -3", [](auto& p) { p.hPct = -3; }, [](const StoredOverlay& s) { return s.hPct == 2; }},
      {"opacity 150", [](auto& p) { p.opacity = 150; },
       [](const StoredOverlay& s) { return s.opacity == 100; }},
      {"opacity 100", [](auto& p) { p.opacity = 100; },
       [](const StoredOverlay& s) { return s.opacity == 100; }},
      {"opacity 0", [](auto& p) { p.opacity = 0; },
       [](const StoredOverlay& s) { return s.opacity == 0; }},
      {"font 4", [](auto& p) { p.fontSizePt = 4; },
       [](const StoredOverlay& s) { return s.fontSizePt == 8.0; }},
      {"font 200", [](auto& p) { p.fontSizePt = 200; },
       [](const StoredOverlay& s) { return s.fontSizePt == 160.0; }},
      {"font 36", [](auto& p) { p.fontSizePt = 36; },
       [](const StoredOverlay& s) { return s.fontSizePt == 36.0; }},
      {"font absent", [](auto& p) { p.fontSizePt.reset(); },
       [](const StoredOverlay& s) { return !s.fontSizePt.has_value(); }},
      {"bg opacity 101", [](auto& p) { p.backgroundOpacity = 101; },
       [](const StoredOverlay& s) { return s.backgroundOpacity == std::uint8_t{100}; }},
      {"bg opacity 255", [](auto& p) { p.backgroundOpacity = 255; },
       [](const StoredOverlay& s) { return s.backgroundOpacity == std::uint8_t{100}; }},
      {"bg opacity absent", [](auto& p) { p.backgroundOpacity.reset(); },
       [](const StoredOverlay& s) { return !s.backgroundOpacity.has_value(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new payload for each case keeps one case's change from affecting the next.
    StageOverlayPayload p = payload("Logo", "image");
    c.set(p);
    EXPECT_TRUE(c.check(normalize_stage_overlay(p)));
  }
}

TEST(StageOverlayNormalise, FreeTextFieldsPassUnchanged) {
  // Only the name is trimmed and only the kind is replaced. Ids, texts, colours and alignment keep
  // their spaces and even meaningless values, so whoever draws the overlay has to cope with them.
  StageOverlayPayload p = payload("Note", "text");
  p.id = "  any id ";
  p.enabled = false;
  p.mediaId = "m1";
  p.text = "  Welcome  ";
  p.color = "not a colour";
  p.backgroundColor = "#12";
  p.align = "sideways";
  p.bold = true;
  const StoredOverlay s = normalize_stage_overlay(p);
  EXPECT_EQ(s.id, "  any id ");
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(s.mediaId, "m1");
  EXPECT_EQ(s.text, "  Welcome  ");
  EXPECT_EQ(s.color, "not a colour");
  EXPECT_EQ(s.backgroundColor, "#12");
  EXPECT_EQ(s.align, "sideways");
  EXPECT_EQ(s.bold, true);
}

TEST(StageOverlayNormalise, OpacityOutsideAByteFailsTheRequest) {
  auto value = json::parse_value(
      R"({"id":"a","name":"n","kind":"text","enabled":true,"xPct":0,"yPct":0,"wPct":10,"hPct":10,"opacity":300})");
  // The text is valid JSON, so parsing succeeds. The conversion fails because 300 doesn't fit the
  // byte that holds opacity, so clamping never gets the chance to turn it into 100.
  ASSERT_TRUE(value);
  EXPECT_FALSE(json::from_value<StageOverlayPayload>(*value));
}

// Reads the raw setting instead of using the loader, so tests see the exact key order and number
// format. The row must exist; a missing one fails the step check. The guard is declared before the
// statement and so outlives it, keeping the connection locked until the statement is gone.
std::string stored_text(const db::Database& db) {
  auto guard = db::lock_connection(db);
  auto stmt = ok(db::prepare(guard.connection(),
                             "SELECT value_json FROM settings WHERE key = 'stage_overlays'"));
  EXPECT_TRUE(ok(stmt.step()));
  return ok(stmt.column_text(0));
}

TEST(StageOverlayStore, KeysAreStoredInByteOrderWithNulls) {
  FixtureLibrary lib;
  StageOverlayPayload p = payload("  Logo ", "image");
  // Out of range on purpose: it is stored as 100.0. The expected text also shows percentages
  // written with a decimal part and opacity as a whole number.
  p.xPct = 130;
  ok(store_stage_overlays(lib.db, {normalize_stage_overlay(p)}));
  EXPECT_EQ(
      stored_text(lib.db),
      R"([{"align":null,"backgroundColor":null,"backgroundOpacity":null,"bold":null,"color":null,)"
      R"("enabled":true,"fontSizePt":null,"hPct":40.0,"id":"o1","kind":"image","mediaId":null,)"
      R"("name":"Logo","opacity":90,"text":null,"wPct":30.0,"xPct":100.0,"yPct":20.0}])");

  // Storing an empty list keeps the row and writes "[]" into it.
  ok(store_stage_overlays(lib.db, {}));
  EXPECT_EQ(stored_text(lib.db), "[]");
  EXPECT_TRUE(load_stage_overlays(lib.db).empty());
}

TEST(StageOverlayLoad, StoredListComesBackInOrderAsViews) {
  FixtureLibrary lib;
  const std::string logo = lib.add_media("image", "logo1");
  const std::string gone = lib.add_media("image", "gone1");
  // The id remains a well-formed one but no longer names an item.
  ok(db::delete_media_item(lib.db, gone));

  std::vector<StoredOverlay> list;
  // The id, media and enabled flag are set after normalising, so the list holds exactly the values
  // given here, padded and blank media ids included.
  auto add = [&](std::string id, std::string kind, std::optional<std::string> media,
                 bool enabled = true) {
    StoredOverlay s = normalize_stage_overlay(payload("x", kind));
    s.id = std::move(id);
    s.mediaId = std::move(media);
    s.enabled = enabled;
    list.push_back(s);
  };
  // An address is expected only when the kind is image and the media id exactly matches an
  // existing item. A deleted item, a text overlay, a blank or absent id and one with a leading
  // space all give none. Being switched off makes no difference.
  add("logo", "image", logo);
  add("deleted", "image", gone);
  add("text-with-media", "text", logo);
  add("blank", "image", std::string("   "));
  add("padded", "image", " " + logo);
  add("none", "image", std::nullopt);
  add("off", "image", logo, false);
  ok(store_stage_overlays(lib.db, list));

  const auto views = load_stage_overlays(lib.db);
  ASSERT_EQ(views.size(), list.size());
  const std::optional<std::string> url = "http://velto-media.localhost/" + logo;
  const std::optional<std::string> none;
  // In the order of the add calls: only the first and the last entry have an address.
  const std::optional<std::string> expected[] = {url, none, none, none, none, none, url};
  for (std::size_t i = 0; i < views.size(); ++i) {
    SCOPED_TRACE(views[i].id);
    EXPECT_EQ(views[i].id, list[i].id);
    EXPECT_EQ(views[i].mediaId, list[i].mediaId);
    EXPECT_EQ(views[i].mediaUrl, expected[i]);
  }
  // A disabled overlay is still returned, with its flag, so hiding it is left to the reader of the
  // list.
  EXPECT_FALSE(views[6].enabled);
}

TEST(StageOverlayLoad, UnreadableStoredValuesGiveNoOverlays) {
  // Each text parses as JSON but isn't a valid overlay list: an object, a string, null, a list
  // with an incomplete element, and one whose enabled flag is a string.
  const char* values[] = {
      R"({"id":"a"})",
      R"("overlays")",
      "null",
      // One element lacks `opacity`: the whole list is dropped.
      (R"([{"id":"a","name":"n","kind":"text","enabled":true,"xPct":0,"yPct":0,"wPct":10,"hPct":10,"opacity":5},)"
       R"({"id":"b","name":"n","kind":"text","enabled":true,"xPct":0,"yPct":0,"wPct":10,"hPct":10}])"),
      R"([{"id":"a","name":"n","kind":"text","enabled":"yes","xPct":0,"yPct":0,"wPct":10,"hPct":10,"opacity":5}])",
  };
  for (const char* text : values) {
    SCOPED_TRACE(text);
    FixtureLibrary lib;
    ok(db::set_setting(lib.db, kSettingStageOverlays, ok(json::parse_value(text))));
    EXPECT_TRUE(load_stage_overlays(lib.db).empty());
  }
  // A library where the setting was never written behaves the same way.
  FixtureLibrary empty;
  EXPECT_TRUE(load_stage_overlays(empty.db).empty());
}

TEST(StageOverlayLoad, StoredObjectsMayLeaveOptionalKeysOutInAnyOrder) {
  FixtureLibrary lib;
  // Written past store_stage_overlays, which would have filled the missing keys with null. The
  // unknown key "extra" is ignored, and absent optional keys load as empty.
  ok(db::set_setting(lib.db, kSettingStageOverlays,
                     ok(json::parse_value(
                         R"([{"opacity":5,"id":"a","name":"n","kind":"text","enabled":true,)"
                         R"("xPct":-10.5,"yPct":0,"wPct":10,"hPct":10,"text":"Hi","extra":1}])"))));
  const auto views = load_stage_overlays(lib.db);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].xPct, -10.5);
  EXPECT_EQ(views[0].text, "Hi");
  EXPECT_EQ(views[0].fontSizePt, std::nullopt);
  // A view is written in a fixed field order, unlike the byte order of the stored form. It adds
  // mediaUrl, which isn't among the stored keys, and writes empty fields as null.
  EXPECT_EQ(
      json::to_compact(views[0]),
      R"({"id":"a","name":"n","kind":"text","enabled":true,"xPct":-10.5,"yPct":0.0,"wPct":10.0,)"
      R"("hPct":10.0,"opacity":5,"mediaId":null,"mediaUrl":null,"text":"Hi","fontSizePt":null,"color":null,)"
      R"("backgroundColor":null,"backgroundOpacity":null,"align":null,"bold":null})");
}

}  // namespace
}  // namespace velto::app

#include "velto/app/commands/glue.hpp"
#include "velto/app/testing/harness.hpp"

namespace velto::app {
namespace {

TEST(OverlaysListCommand, AnswersTheStoredListFromEveryWindowThatMayAsk) {
  testing::Harness h;
  // Commands are sent only once the application is ready; otherwise the test stops here and prints
  // the boot error.
  ASSERT_TRUE(h.wait_ready(std::chrono::seconds(60))) << h.boot_error();
  auto r = h.invoke("operator", "overlays_list", "{}");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.json, "[]");

  auto state = managed_app_state(h.app());
  ASSERT_TRUE(state);
  StageOverlayPayload p = payload("", "image");
  // Above the limit, so the answer below must show 160.0.
  p.fontSizePt = 300;
  ok(store_stage_overlays(state->db, {normalize_stage_overlay(p)}));
  // Drops earlier events, so that the final check sees only those that arrive from the second call
  // on.
  h.clear_events();
  r = h.invoke("operator", "overlays_list", "{}");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(
      r.json,
      R"([{"id":"o1","name":"Logo Overlay","kind":"image","enabled":true,"xPct":10.0,"yPct":20.0,)"
      R"("wPct":30.0,"hPct":40.0,"opacity":90,"mediaId":null,"mediaUrl":null,"text":null,)"
      R"("fontSizePt":160.0,"color":null,"backgroundColor":null,"backgroundOpacity":null,"align":null,)"
      R"("bold":null}])");
  EXPECT_TRUE(h.events().empty());  // reading the list emits nothing
}

}  // namespace
}  // namespace velto::app
