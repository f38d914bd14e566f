/*
 * Pins the exact results of reading library, theme, slide and overlay requests from JSON, in both
 * object and array form. Most tests are tables of input and expected error text, run through
 * helpers that give either the framed command error or the bare message. Rows with several faults
 * also fix which one is reported first. Successful reads are then checked field by field where
 * absent, null and empty values must stay distinct.
 */
#include "velto/app/protocol/library_requests.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support.hpp"
#include "velto/app/protocol/stage_overlay.hpp"

namespace velto::app::protocol {
namespace {

using testing::args;
using testing::request_error;
using testing::tree_error;
using testing::tree_read;

// The value is pasted in unquoted, so it must already be JSON text.
std::string in_request(const std::string& value) { return R"({"request":)" + value + "}"; }

// This request refuses keys it does not know, and the argument key is case-sensitive: `Request`
// counts as missing. A top-level array has no named key either, so it gives the same missing-key
// text.
TEST(GetSongRequest, ExtractionFailuresAreFramedExactly) {
  const std::string frame = "invalid args `request` for command `library_get_song`: ";
  // An array in place of the object fills fields by position, so `["a"]` is an id. Too few and too
  // many elements have different messages.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"request":{"id":"a"}})", ""},
      {R"({})", frame + "command library_get_song missing required key request"},
      {R"({"Request":{"id":"a"}})",
       frame + "command library_get_song missing required key request"},
      {R"([{"id":"a"}])", frame + "command library_get_song missing required key request"},
      {R"({"request":null})", frame + "invalid type: null, expected struct GetSongRequest"},
      {R"({"request":{"id":"a","x":1}})", frame + "unknown field `x`, expected `id`"},
      {R"({"request":{"id":"a","extra":1}})", frame + "unknown field `extra`, expected `id`"},
      {R"({"request":{}})", frame + "missing field `id`"},
      {R"({"request":["a"]})", ""},
      {R"({"request":[]})",
       frame + "invalid length 0, expected struct GetSongRequest with 1 element"},
      {R"({"request":["a","b"]})", frame + "invalid length 2, expected fewer elements in array"},
  };
  for (const auto& [body, expected] : cases) {
    EXPECT_EQ(request_error<GetSongRequest>("library_get_song", body), expected) << body;
  }
  // The table shows only that the array form is accepted; this shows that its element lands in
  // `id`.
  EXPECT_EQ(
      parse_request<GetSongRequest>("library_get_song", "request", args(R"({"request":["a"]})"))
          ->id,
      "a");
}

// Unlike `GetSongRequest`, these requests ignore unknown keys, whatever is nested under them.
// Their shared shape must still report each record's own name in type and length errors.
TEST(IdRequests, PassOverFurtherKeysAndNameTheirRecord) {
  const std::string body = R"({"request":{"id":"a","x":1,"extra":[{"deep":null}]}})";
  EXPECT_EQ(parse_request<DeleteSongRequest>("library_delete_song", "request", args(body))->id,
            "a");
  EXPECT_EQ(parse_request<MediaDeleteRequest>("media_delete", "request", args(body))->id, "a");
  EXPECT_EQ(parse_request<StageThemeDeleteRequest>("stage_theme_delete", "request", args(body))->id,
            "a");
  EXPECT_EQ(tree_error<DeleteSongRequest>("5"),
            "invalid type: integer `5`, expected struct DeleteSongRequest");
  EXPECT_EQ(tree_error<MediaDeleteRequest>("5"),
            "invalid type: integer `5`, expected struct MediaDeleteRequest");
  EXPECT_EQ(tree_error<StageThemeDeleteRequest>("[]"),
            "invalid length 0, expected struct StageThemeDeleteRequest with 1 element");
  // The same two keys satisfy both the background and the program entry request.
  EXPECT_EQ(tree_error<GetSongBackgroundRequest>(R"({"songId":"s","programId":"p"})"), "");
  EXPECT_EQ(tree_error<GetSongTextStyleRequest>("true"),
            "invalid type: boolean `true`, expected struct GetSongTextStyleRequest");
  EXPECT_EQ(tree_error<AddProgramEntryRequest>(R"({"songId":"s","programId":"p"})"), "");
  // With both keys absent, only the first one is named.
  EXPECT_EQ(tree_error<AddProgramEntryRequest>(R"({})"), "missing field `songId`");
}

TEST(CreateSongRequest, RefusesUnknownKeysAndReadsOptionalFields) {
  const std::string frame = "invalid args `request` for command `library_create_song`: ";
  // Starts with the closing backtick, so a row supplies just the offending key before it.
  const std::string unknown = "`, expected one of `title`, `artist`, `lyrics`, `linesPerSlide`";
  // Keys are visited in sorted order and the first fault wins. With a bad `title`, `zzz` sorts
  // after it and the type error is reported; `aaa` sorts before it and is reported as unknown
  // instead. Missing fields are looked for only after that. In `["T","L"]` the second value falls
  // in the artist place, so lyrics, at position 2, is what is missing. `linesPerSlide` accepts 0
  // and 99, as reading checks the type and not a sensible range.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"title":"T","lyrics":"L"})", ""},
      {R"({"title":"T","lyrics":"L","artist":null,"linesPerSlide":null})", ""},
      {R"({"title":"T","lyrics":"L","id":"x"})", frame + "unknown field `id" + unknown},
      {R"({"title":5,"lyrics":"L","zzz":1})",
       frame + "invalid type: integer `5`, expected a string"},
      {R"({"title":5,"lyrics":"L","aaa":1})", frame + "unknown field `aaa" + unknown},
      {R"({"lyrics":"L"})", frame + "missing field `title`"},
      {R"({})", frame + "missing field `title`"},
      {R"({"title":"T"})", frame + "missing field `lyrics`"},
      {R"({"title":"T","lyrics":"L","linesPerSlide":-1})",
       frame + "invalid value: integer `-1`, expected u64"},
      {R"({"title":"T","lyrics":"L","linesPerSlide":2.5})",
       frame + "invalid type: floating point `2.5`, expected u64"},
      {R"({"title":"T","lyrics":"L","linesPerSlide":2.0})",
       frame + "invalid type: floating point `2.0`, expected u64"},
      {R"({"title":"T","lyrics":"L","linesPerSlide":99})", ""},
      {R"({"title":"T","lyrics":"L","linesPerSlide":0})", ""},
      {R"(["T",null,"L"])", ""},
      {R"(["T","L"])",
       frame + "invalid length 2, expected struct CreateSongRequest with 4 elements"},
      {R"(["T",null,"L",4,5])", frame + "invalid length 5, expected fewer elements in array"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(request_error<CreateSongRequest>("library_create_song", in_request(value)), expected)
        << value;
  }
  // Left-out optional fields must read as absent, not as an empty string or zero.
  const auto plain = tree_read<CreateSongRequest>(R"({"title":"T","lyrics":"L"})");
  EXPECT_FALSE(plain.artist.has_value());
  EXPECT_FALSE(plain.linesPerSlide.has_value());
  // An empty artist is a value of its own and must not be folded into absence.
  const auto empty_artist =
      tree_read<CreateSongRequest>(R"({"title":"T","lyrics":"L","artist":""})");
  ASSERT_TRUE(empty_artist.artist.has_value());
  EXPECT_EQ(*empty_artist.artist, "");
}

// Updating ignores unknown keys, where creating a song refuses them.
TEST(SongRequests, ReadOrFailWithExactText) {
  // In `["i","T","L"]` the `L` is taken as the artist. Lyrics belongs at position 3, which is past
  // the end, hence length 3. `["i","T",null,"L"]` passes because only the optional last value is
  // left off.
  const std::pair<std::string, std::string> update[] = {
      {R"({"id":"i","title":"T","lyrics":"L","unknown":1})", ""},
      {R"({"title":"T","lyrics":"L"})", "missing field `id`"},
      {R"({"id":"i","lyrics":"L"})", "missing field `title`"},
      {R"({"id":"i","title":"T"})", "missing field `lyrics`"},
      {R"(["i","T",null,"L"])", ""},
      {R"(["i","T","L"])", "invalid length 3, expected struct UpdateSongRequest with 5 elements"},
  };
  for (const auto& [value, expected] : update)
    EXPECT_EQ(tree_error<UpdateSongRequest>(value), expected) << value;

  // An empty query is valid, while null is a type error and not an empty search.
  EXPECT_EQ(tree_error<SearchSongsRequest>(R"({"query":""})"), "");
  EXPECT_EQ(tree_error<SearchSongsRequest>(R"({"query":5})"),
            "invalid type: integer `5`, expected a string");
  EXPECT_EQ(tree_error<SearchSongsRequest>(R"({"query":null})"),
            "invalid type: null, expected a string");
  EXPECT_EQ(tree_error<SearchSongsRequest>(R"({})"), "missing field `query`");

  EXPECT_EQ(tree_error<SongPreviewRequest>(R"({"lyrics":"L"})"), "");
  EXPECT_EQ(tree_error<SongPreviewRequest>(R"(["L"])"), "");
  // Here `linesPerSlide` is required: leaving it out and sending null both fail, with different
  // texts. `CreateSongRequest` accepts both.
  EXPECT_EQ(tree_error<AutoSliceLyricsRequest>(R"({"lyrics":"L"})"),
            "missing field `linesPerSlide`");
  EXPECT_EQ(tree_error<AutoSliceLyricsRequest>(R"({"lyrics":"L","linesPerSlide":null})"),
            "invalid type: null, expected u64");
  EXPECT_EQ(tree_error<AutoSliceLyricsRequest>(R"(["L",-1])"),
            "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(tree_error<AutoSliceLyricsRequest>(R"(["L",null])"),
            "invalid type: null, expected u64");
  EXPECT_EQ(tree_read<AutoSliceLyricsRequest>(R"(["L",3])").linesPerSlide, 3u);

  // An optional field at the end may be left out in either form.
  EXPECT_FALSE(tree_read<SongPresentationRequest>(R"({"songId":"s"})").arrangementId.has_value());
  EXPECT_FALSE(tree_read<SongPresentationRequest>(R"(["s"])").arrangementId.has_value());
  // The comparison also fails if the optional is empty, so no separate presence check is needed.
  EXPECT_EQ(tree_read<SongPresentationRequest>(R"(["s","a"])").arrangementId, "a");
  EXPECT_EQ(tree_error<SongPresentationRequest>(R"({"arrangementId":"a"})"),
            "missing field `songId`");
}

// A full text style in array form, 22 values in field order. The null in ninth place has to be
// written, since leaving out a middle value would shift those after it.
std::string style_array() {
  return R"(["inter",4.5,400,"#ffffff","center",1.1,0,false,null,true,12,"#000000",false,2,"#000000",false,16,)"
         R"("#ffffff",false,"#000000",0.45,0.75])";
}

// Mixes the two forms: the request is an object while its nested style is an array, so each level
// must choose its form by itself.
TEST(StageThemeRequests, ReadOrFailWithExactText) {
  const std::string bg = R"({"kind":"preset","ref":"void","dim":0,"blur":0,"fit":"cover"})";
  EXPECT_EQ(tree_error<StageThemeCreateRequest>(R"({"name":"N","background":)" + bg +
                                                R"(,"textStyle":)" + style_array() + "}"),
            "");
  // Both nested values are wrong, but only the background is reported, as reading stops at the
  // first fault.
  EXPECT_EQ(tree_error<StageThemeCreateRequest>(R"({"name":"N","background":null,"textStyle":1})"),
            "invalid type: null, expected struct SongBackgroundPayload");
  // `textStyle` is missing too, yet the wrong type comes first because absence is checked after
  // the present keys are read.
  EXPECT_EQ(tree_error<StageThemeCreateRequest>(R"({"name":"N","background":"x"})"),
            "invalid type: string \"x\", expected struct SongBackgroundPayload");
  EXPECT_EQ(tree_error<StageThemeCreateRequest>(R"({"name":"N","background":)" + bg + "}"),
            "missing field `textStyle`");
  EXPECT_EQ(tree_error<StageThemeCreateRequest>(R"({"name":"N","background":)" + bg +
                                                R"(,"textStyle":"x"})"),
            "invalid type: string \"x\", expected struct SlideTextStylePayload");
  // The name and background fill positions 0 and 1, and the style at position 2 is missing, hence
  // length 2.
  EXPECT_EQ(tree_error<StageThemeCreateRequest>(R"(["N",)" + bg + "]"),
            "invalid length 2, expected struct StageThemeCreateRequest with 3 elements");

  // Unknown keys such as `workspaceId` do not make a rename fail.
  EXPECT_EQ(
      tree_error<StageThemeRenameRequest>(R"({"id":"t","name":"N","workspaceId":"w","x":[]})"), "");
  EXPECT_EQ(tree_error<StageThemeRenameRequest>(R"({"name":"N"})"), "missing field `id`");
  EXPECT_EQ(tree_error<StageThemeRenameRequest>(R"(["t"])"),
            "invalid length 1, expected struct StageThemeRenameRequest with 2 elements");
}

TEST(CustomSlideSaveRequest, ReadsOrFailsWithExactText) {
  // The length in an error is the position of the first required value that is missing, not always
  // the size of the input. `[]` reports 1 because `id` at position 0 is optional and `title` at
  // position 1 is not. `["Deck",[]]` fails differently: `Deck` is taken as the id and the list
  // then stands where the title belongs. In the last row a slide is itself an array, with its
  // three optional values null before the elements.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"title":"Deck","slides":[]})", ""},
      {R"({"id":null,"title":"Deck","slides":[{"elements":[]}]})", ""},
      {R"({"title":"Deck","slides":null})", "invalid type: null, expected a sequence"},
      {R"({"title":"Deck"})", "missing field `slides`"},
      {R"({"title":"Deck","slides":[{"elements":[]},{}]})", "missing field `elements`"},
      {R"({"title":"Deck","slides":[5]})",
       "invalid type: integer `5`, expected struct PptxSlideScene"},
      {R"([])", "invalid length 1, expected struct CustomSlideSaveRequest with 3 elements"},
      {R"(["Deck",[]])", "invalid type: sequence, expected a string"},
      {R"([null,"Deck",[]])", ""},
      {R"(["id","Deck",[[null,null,null,[]]]])", ""},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(tree_error<CustomSlideSaveRequest>(value), expected) << value;
  }
  // Absence is checked on the value as well, since error text alone cannot show how a missing id
  // was read.
  EXPECT_FALSE(tree_read<CustomSlideSaveRequest>(R"({"title":"Deck","slides":[]})").id.has_value());
  EXPECT_EQ(tree_read<CustomSlideSaveRequest>(R"(["id","Deck",[]])").id, "id");
}

// The nine required members without braces, so that `overlay` can append more.
const char* kOverlayRequired =
    R"("id":"o1","name":"Logo","kind":"image","enabled":true,"xPct":12,"yPct":5,"wPct":20,"hPct":10,"opacity":80)";

// Extra members go after the required ones, so a row can repeat a key to replace its value. This
// works because the later duplicate counts: `"opacity":256` is judged although 80 came before it.
std::string overlay(const std::string& extra = "") {
  return std::string("{") + kOverlayRequired + (extra.empty() ? "" : "," + extra) + "}";
}

TEST(StageOverlayPayload, ReadsOrFailsWithExactText) {
  // Null is accepted for optional fields but refused for required ones. Opacity must be an integer
  // literal from 0 to 255, so even `50.0` and `1e2` fail, the latter shown as `100.0`. Percentages
  // and `kind` are not range-checked here, so 150, -80 and `video` pass. In the row with two bad
  // values `opacity` is reported because it sorts before `xPct`. The array form needs the nine
  // required values and takes at most 17.
  const std::pair<std::string, std::string> cases[] = {
      {overlay(), ""},
      {overlay(R"("fontSizePt":null,"backgroundOpacity":null,"bold":null,"text":null)"), ""},
      {overlay(R"("xPct":null)"), "invalid type: null, expected f64"},
      {overlay(R"("enabled":null)"), "invalid type: null, expected a boolean"},
      {overlay(R"("name":null)"), "invalid type: null, expected a string"},
      {overlay(R"("opacity":0)"), ""},
      {overlay(R"("opacity":255)"), ""},
      {overlay(R"("opacity":256)"), "invalid value: integer `256`, expected u8"},
      {overlay(R"("opacity":-1)"), "invalid value: integer `-1`, expected u8"},
      {overlay(R"("opacity":50.5)"), "invalid type: floating point `50.5`, expected u8"},
      {overlay(R"("opacity":50.0)"), "invalid type: floating point `50.0`, expected u8"},
      {overlay(R"("opacity":1e2)"), "invalid type: floating point `100.0`, expected u8"},
      {overlay(R"("opacity":"50")"), "invalid type: string \"50\", expected u8"},
      {overlay(R"("xPct":150,"wPct":-80,"kind":"video")"), ""},
      {R"({"xPct":"a","opacity":300})", "invalid value: integer `300`, expected u8"},
      {R"({"XPct":1,"id":"o","name":"n","kind":"text","enabled":false,"yPct":0,"wPct":1,"hPct":1,"opacity":1})",
       "missing field `xPct`"},
      {R"(["o1","Logo","image",true,12,5,20,10,80])", ""},
      {R"(["o1","Logo","image",true,12,5,20,10])",
       "invalid length 8, expected struct StageOverlayPayload with 17 elements"},
      {R"(["o1","Logo","image",true,12,5,20,10,80,null,null,null,null,null,null,null,true,1])",
       "invalid length 18, expected fewer elements in array"},
  };
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(tree_error<StageOverlayPayload>(value), expected) << value;

  const auto o = tree_read<StageOverlayPayload>(overlay());
  EXPECT_EQ(o.xPct, 12.0);
  // One check covers the eight optional fields: any of them being set makes the whole condition
  // true.
  EXPECT_FALSE(o.mediaId || o.text || o.fontSizePt || o.color || o.backgroundColor ||
               o.backgroundOpacity || o.align || o.bold);
  // The nine-value array must give the same record as the object, with the eight optional values
  // absent.
  EXPECT_EQ(tree_read<StageOverlayPayload>(R"(["o1","Logo","image",true,12,5,20,10,80])"), o);
}

// The stored type is stricter than the payload in array form only. An object may leave out the
// optional keys, but an array must spell out each null.
TEST(StoredOverlay, NeedsAllSeventeenValuesInArrayFormAndWritesSortedKeys) {
  EXPECT_EQ(tree_error<StoredOverlay>(overlay()), "");
  // The same nine values that `StageOverlayPayload` accepts stop here at position 9, the first
  // optional one.
  EXPECT_EQ(tree_error<StoredOverlay>(R"(["o1","Logo","image",true,12,5,20,10,80])"),
            "invalid length 9, expected struct StoredOverlay with 17 elements");
  EXPECT_EQ(
      tree_error<StoredOverlay>(
          R"(["o1","Logo","image",true,12,5,20,10,80,null,null,null,null,null,null,null,null])"),
      "");
  StoredOverlay s;
  // Assigns through the shared base, which copies the common fields from one overlay type to the
  // other.
  static_cast<StageOverlayFields&>(s) = tree_read<StageOverlayPayload>(overlay());
  // Absent values are written as null and not dropped. Percentages read from integers come out as
  // floating point, so 10 becomes `10.0`, while opacity stays `80`.
  EXPECT_EQ(
      json::to_sorted(std::vector<StoredOverlay>{s}),
      R"([{"align":null,"backgroundColor":null,"backgroundOpacity":null,"bold":null,"color":null,)"
      R"("enabled":true,"fontSizePt":null,"hPct":10.0,"id":"o1","kind":"image","mediaId":null,"name":"Logo",)"
      R"("opacity":80,"text":null,"wPct":20.0,"xPct":12.0,"yPct":5.0}])");
  // The URL comes from the caller and is used as given, even though this overlay has no `mediaId`.
  const auto view = stage_overlay_view(s, std::string("http://velto-media.localhost/m"));
  EXPECT_EQ(view.mediaUrl, "http://velto-media.localhost/m");
  EXPECT_EQ(view.opacity, 80);
}

// A list is accepted or refused as a whole: the good overlay ahead of the bad one does not save
// the request, and the message gives the bad value without its position.
TEST(OverlaysSaveRequest, OneBadOverlayFailsTheRequest) {
  const std::string frame = "invalid args `request` for command `overlays_save`: ";
  EXPECT_EQ(request_error<OverlaysSaveRequest>("overlays_save", R"({"request":{"overlays":[]}})"),
            "");
  EXPECT_EQ(request_error<OverlaysSaveRequest>("overlays_save",
                                               in_request(R"({"overlays":[)" + overlay() + "," +
                                                          overlay(R"("opacity":300)") + "]}")),
            frame + "invalid value: integer `300`, expected u8");
  EXPECT_EQ(request_error<OverlaysSaveRequest>("overlays_save", R"({"request":{}})"),
            frame + "missing field `overlays`");
  // The outer array holds the request's single field and the inner one is its empty overlay list.
  EXPECT_EQ(request_error<OverlaysSaveRequest>("overlays_save", R"({"request":[[]]})"), "");
}

}  // namespace
}  // namespace velto::app::protocol
