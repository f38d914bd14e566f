/*
 * Pins down the JSON text of packaged songs and stage themes, both as it is read and as it is
 * written. Helpers join shared fragments into compact JSON, wrap it as bytes and pass it to the
 * readers; the tests then compare the resulting struct, the refusal message or the text written
 * back. The same fragments serve as input and as expected output, so their key order and number
 * format must match the compact writer exactly. Readers accept a record as an object or as a
 * positional array, while the writers are expected to produce objects.
 */
#include "velto/db/package_records_songs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velto::db {
namespace {

// Must spell out the same values as core::default_background(), because the minimal song test
// compares the two after reading.
constexpr std::string_view kBackground =
    R"({"kind":"preset","ref":"void","dim":0,"blur":0,"fit":"cover"})";
// Adjacent raw literals join with nothing between them, so each piece but the last ends in its own
// comma. The values equal a default SlideTextStyle, and 0.0 has to keep its fraction because the
// compact writer's output is compared character by character.
constexpr std::string_view kTextStyle =
    R"({"fontId":"inter","sizeRem":4.5,"weight":400,"color":"#edeff4","align":"center","lineHeight":1.1,)"
    R"("letterSpacingEm":0.0,"uppercase":false,"textCase":"as_typed","shadowEnabled":true,"shadowBlurPx":12,)"
    R"("shadowColor":"#000000","outlineEnabled":false,"outlineWidthPx":2,"outlineColor":"#000000",)"
    R"("glowEnabled":false,"glowBlurPx":16,"glowColor":"#ffffff","boxEnabled":false,"boxColor":"#000000",)"
    R"("boxOpacity":0.45,"boxPaddingRem":0.75})";

// The default background and text style as nested objects at depth 1.
constexpr std::string_view kIndentedLooks = R"(  "background": {
    "kind": "preset",
    "ref": "void",
    "dim": 0,
    "blur": 0,
    "fit": "cover"
  },
  "textStyle": {
    "fontId": "inter",
    "sizeRem": 4.5,
    "weight": 400,
    "color": "#edeff4",
    "align": "center",
    "lineHeight": 1.1,
    "letterSpacingEm": 0.0,
    "uppercase": false,
    "textCase": "as_typed",
    "shadowEnabled": true,
    "shadowBlurPx": 12,
    "shadowColor": "#000000",
    "outlineEnabled": false,
    "outlineWidthPx": 2,
    "outlineColor": "#000000",
    "glowEnabled": false,
    "glowBlurPx": 16,
    "glowColor": "#ffffff",
    "boxEnabled": false,
    "boxColor": "#000000",
    "boxOpacity": 0.45,
    "boxPaddingRem": 0.75
  },
)";

// The span only points into the text. A temporary string passed here lives until the end of the
// full expression, so the reader has to run in that same expression, as it does throughout these
// tests.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Yields two members without braces or an outer comma; the caller supplies the separators on both
// sides.
std::string looks() {
  return "\"background\":" + std::string(kBackground) + ",\"textStyle\":" + std::string(kTextStyle);
}

// A song object with the seven required keys and `extra` members spliced in.
std::string minimal_song(std::string_view extra = "") {
  // The extra text goes directly after the text style, so it must start with its own comma. It
  // comes last, which means that repeating a key such as title there makes the second occurrence
  // the duplicate.
  return R"({"id":"s1","title":"Amazing Grace","lyrics":"Amazing grace\nhow sweet","groups":[],"arrangements":[],)" +
         looks() + std::string(extra) + "}";
}

// A successful read gives "(read)" instead of an empty string, so a text that was wrongly accepted
// shows up clearly in a failed comparison. The message field is used because it leaves out the
// line and column that to_string() appends.
std::string song_error(std::string_view text) {
  auto song = read_exported_song(bytes(text));
  return song ? std::string("(read)") : song.error().message;
}

// The four keys left out of the minimal object are artist, linesPerSlide, slideBackgrounds and
// slideScenes. The first two become empty optionals and the last two empty lists, so leaving them
// out is not an error.
TEST(PackagedSong, MinimalObjectReadsWithNonesAndEmptyLists) {
  auto song = read_exported_song(bytes(minimal_song()));
  ASSERT_TRUE(song) << song.error().to_string();
  EXPECT_EQ(song->id, "s1");
  EXPECT_EQ(song->title, "Amazing Grace");
  EXPECT_EQ(song->lyrics, "Amazing grace\nhow sweet");
  EXPECT_FALSE(song->artist.has_value());
  EXPECT_FALSE(song->lines_per_slide.has_value());
  EXPECT_TRUE(song->groups.empty());
  EXPECT_TRUE(song->slide_backgrounds.empty());
  EXPECT_TRUE(song->slide_scenes.empty());
  EXPECT_EQ(song->background, core::default_background());
  EXPECT_EQ(song->text_style, core::SlideTextStyle{});
}

TEST(PackagedSong, MinimalSongIsWrittenWithAllElevenKeys) {
  auto song = read_exported_song(bytes(minimal_song()));
  ASSERT_TRUE(song);
  // The raw literals carry their own line breaks: the first ends with one after the arrangements
  // line, and kIndentedLooks does too. Adding or removing a break in one of the pieces shifts the
  // whole expected text.
  const std::string expected = std::string(R"({
  "id": "s1",
  "title": "Amazing Grace",
  "artist": null,
  "lyrics": "Amazing grace\nhow sweet",
  "linesPerSlide": null,
  "groups": [],
  "arrangements": [],
)") + std::string(kIndentedLooks) +
                               R"(  "slideBackgrounds": [],
  "slideScenes": []
})";
  EXPECT_EQ(write_exported_song(*song), expected);
  // The compact form keeps the key order of the indented one and also writes null and [] for the
  // four keys that the input left out.
  EXPECT_EQ(
      write_exported_song_compact(*song),
      R"({"id":"s1","title":"Amazing Grace","artist":null,"lyrics":"Amazing grace\nhow sweet",)"
      R"("linesPerSlide":null,"groups":[],"arrangements":[],)" +
          looks() + R"(,"slideBackgrounds":[],"slideScenes":[]})");
}

// Builds a song whose fields are each awkward in some way: a tab and quotes in the title,
// non-ASCII letters in the artist, a control character in the lyrics, a group repeated in an
// arrangement and an arrangement with no groups. The layout and round trip tests both depend on
// these values, so changing one means changing the expected text too.
ExportedSong full_song() {
  ExportedSong song;
  song.id = "s2";
  song.title = "Tab\there \"quoted\"";
  song.artist = "Ünïcode";
  song.lyrics = "a\r\nb\x01";
  song.lines_per_slide = 4;
  song.groups = {SlideGroupRow{"g1", "Verse 1", "#aabbcc", "verse", 0, 2},
                 SlideGroupRow{"g2", "Bridge", "#000", std::nullopt, 1, 1}};
  song.arrangements = {ArrangementRow{"a1", "Default", true, {"g1", "g2", "g1"}},
                       ArrangementRow{"a2", "Short", false, {}}};
  song.background =
      core::SongBackground{core::BackgroundKind::media, "m1", 30, 4, core::BackgroundFit::contain};
  // The index -1 shows that a pair may carry a negative number.
  song.slide_backgrounds = {
      SlidePair{-1, R"({"kind":"color","ref":"#112233","dim":0,"blur":0,"fit":"cover"})"}};
  // The second half of a pair is carried as plain text and never parsed as JSON, so "not json at
  // all" must survive. Index 3 stands before 0 to show that pairs are not sorted.
  song.slide_scenes = {SlidePair{3, "{\"elements\":[]}"}, SlidePair{0, "not json at all"}};
  return song;
}

TEST(PackagedSong, IndentedLayoutNestsGroupsArrangementsAndPairs) {
  const std::string text = write_exported_song(full_song());
  const std::string head = R"({
  "id": "s2",
  "title": "Tab\there \"quoted\"",
  "artist": "Ünïcode",
  "lyrics": "a\r\nb\u0001",
  "linesPerSlide": 4,
  "groups": [
    {
      "id": "g1",
      "name": "Verse 1",
      "color": "#aabbcc",
      "kind": "verse",
      "position": 0,
      "slideCount": 2
    },
    {
      "id": "g2",
      "name": "Bridge",
      "color": "#000",
      "kind": null,
      "position": 1,
      "slideCount": 1
    }
  ],
  "arrangements": [
    {
      "id": "a1",
      "name": "Default",
      "isDefault": true,
      "groupIds": [
        "g1",
        "g2",
        "g1"
      ]
    },
    {
      "id": "a2",
      "name": "Short",
      "isDefault": false,
      "groupIds": []
    }
  ],
  "background": {
    "kind": "media",
    "ref": "m1",
    "dim": 30,
    "blur": 4,
    "fit": "contain"
  },
)";
  // Each pair is an array whose second element is a string, so JSON held in it is escaped a second
  // time: every quote inside it appears as \".
  const std::string tail = R"(  "slideBackgrounds": [
    [
      -1,
      "{\"kind\":\"color\",\"ref\":\"#112233\",\"dim\":0,\"blur\":0,\"fit\":\"cover\"}"
    ]
  ],
  "slideScenes": [
    [
      3,
      "{\"elements\":[]}"
    ],
    [
      0,
      "not json at all"
    ]
  ]
})";
  ASSERT_EQ(text.substr(0, head.size()), head);
  // Guards the subtraction on the next line: the sizes are unsigned, so a text shorter than the
  // tail would wrap around to a huge offset and make substr throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_NE(text.back(), '\n');
}

// Both layouts must bring back the same struct, including the control character, the repeated
// group id and the order of the pairs. A field that the writer or the reader dropped would break
// the equality.
TEST(PackagedSong, WrittenSongsReadBackEqual) {
  const ExportedSong song = full_song();
  auto indented = read_exported_song(bytes(write_exported_song(song)));
  ASSERT_TRUE(indented) << indented.error().to_string();
  EXPECT_EQ(*indented, song);
  auto compact = read_exported_song(bytes(write_exported_song_compact(song)));
  ASSERT_TRUE(compact) << compact.error().to_string();
  EXPECT_EQ(*compact, song);
}

// The two texts differ in key order, white space, an unknown nested key and which optional keys
// are spelled out, yet they describe the same song. Equal compact output is what lets that text
// stand for the content of a song regardless of how the input was formatted.
TEST(PackagedSong, SameValuesFromDifferentTextsGiveTheSameCompactText) {
  const std::string a = minimal_song(R"(,"artist":null,"slideBackgrounds":[],"slideScenes":[])");
  const std::string b =
      "\n { \"extra\": {\"deep\": [1, [2, {\"x\": null}]]},\n" + looks() +
      R"(, "arrangements" : [ ], "groups":[], "lyrics":"Amazing grace\nhow sweet",)"
      R"( "title":"Amazing Grace", "id":"s1", "linesPerSlide": null } )";
  auto first = read_exported_song(bytes(a));
  auto second = read_exported_song(bytes(b));
  ASSERT_TRUE(first) << first.error().to_string();
  ASSERT_TRUE(second) << second.error().to_string();
  EXPECT_EQ(write_exported_song_compact(*first), write_exported_song_compact(*second));
}

TEST(PackagedSong, RefusalsNameTheProblem) {
  struct Case {
    std::string text;
    std::string_view message;
  };
  // The cases also fix which problem is reported first. With id and title both absent the message
  // names id. A second title is refused as a duplicate before its value 5 is looked at, and two
  // nulls still count as a duplicate. A null title fails at once, although later keys are missing
  // too. The slide lists may be absent but not null. 2147483648 is one more than the largest i32,
  // and -1 is an integer of the right type but the wrong range, hence "invalid value" and not
  // "invalid type".
  const Case cases[] = {
      {R"({"lyrics":"x","groups":[],"arrangements":[],)" + looks() + "}", "missing field `id`"},
      {R"({"id":"s","title":"t","lyrics":"x","groups":[],"arrangements":[],"background":)" +
           std::string(kBackground) + "}",
       "missing field `textStyle`"},
      {minimal_song(R"(,"slideBackgrounds":null)"), "invalid type: null, expected a sequence"},
      {minimal_song(R"(,"artist":null,"artist":null)"), "duplicate field `artist`"},
      {minimal_song(R"(,"linesPerSlide":-1)"), "invalid value: integer `-1`, expected usize"},
      {minimal_song(R"(,"linesPerSlide":2.5)"),
       "invalid type: floating point `2.5`, expected usize"},
      {minimal_song(R"(,"linesPerSlide":"4")"), "invalid type: string \"4\", expected usize"},
      {minimal_song(R"(,"title":5)"), "duplicate field `title`"},
      {R"({"id":"s","title":null})", "invalid type: null, expected a string"},
      {minimal_song(R"(,"slideScenes":[[3]])"), "invalid length 1, expected a tuple of size 2"},
      {minimal_song(R"(,"slideScenes":[[]])"), "invalid length 0, expected a tuple of size 2"},
      {minimal_song(R"(,"slideScenes":[[3,"x",4]])"), "trailing characters"},
      {minimal_song(R"(,"slideScenes":[[3,"x",]])"), "trailing comma"},
      {minimal_song(R"(,"slideScenes":[["3","x"]])"), "invalid type: string \"3\", expected i32"},
      {minimal_song(R"(,"slideScenes":[[2147483648,"x"]])"),
       "invalid value: integer `2147483648`, expected i32"},
      {minimal_song(R"(,"slideScenes":[[1,{}]])"), "invalid type: map, expected a string"},
      {minimal_song(R"(,"slideScenes":["x"])"),
       "invalid type: string \"x\", expected a tuple of size 2"},
      {"5", "invalid type: integer `5`, expected struct ExportedSong"},
      {"\"song\"", "invalid type: string \"song\", expected struct ExportedSong"},
      {minimal_song() + " x", "trailing characters"},
  };
  // The input is streamed after the expectation because many cases share a message, and the text
  // tells which one failed.
  for (const Case& c : cases) EXPECT_EQ(song_error(c.text), c.message) << c.text;
}

TEST(PackagedSong, MessagesCarryTheirPosition) {
  auto song = read_exported_song(bytes("{\n  \"id\": \"s\",\n  \"title\": null\n}"));
  ASSERT_FALSE(song);
  EXPECT_EQ(song.error().to_string(), "invalid type: null, expected a string at line 3 column 15");
}

TEST(PackagedSong, LinesPerSlideIsNotRangeChecked) {
  auto forty = read_exported_song(bytes(minimal_song(R"(,"linesPerSlide":40)")));
  ASSERT_TRUE(forty);
  EXPECT_EQ(forty->lines_per_slide, 40u);
  // 18446744073709551615 is 2^64 - 1, the largest value of a 64-bit unsigned integer, so it must
  // be read without passing through a signed or floating point type.
  auto largest =
      read_exported_song(bytes(minimal_song(R"(,"linesPerSlide":18446744073709551615)")));
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->lines_per_slide, 18446744073709551615u);
  // Zero stays a present value. It must not turn into an empty optional, which is what null or a
  // missing key gives.
  auto zero = read_exported_song(bytes(minimal_song(R"(,"linesPerSlide":0)")));
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->lines_per_slide, 0u);
}

TEST(PackagedSong, ExtraKeysAreSkippedAtAnyDepth) {
  // 200 opening brackets followed by 200 closing ones form a valid array nested 200 levels deep.
  // It is tried under an unknown key of the song and then of a group, since both have to skip such
  // a value without failing on its depth.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  auto song = read_exported_song(
      bytes(minimal_song(R"(,"n":1,"o":{"a":{"b":[true,null]}},"deep":)" + deep)));
  ASSERT_TRUE(song) << song.error().to_string();
  const std::string group_extra =
      R"(,"groups":[{"id":"g","name":"n","color":"c","position":0,"slideCount":1,"x":)" + deep +
      "}]";
  // The object is put together by hand because minimal_song() already holds an empty groups list,
  // and a second groups key would be refused as a duplicate.
  const std::string text =
      R"({"id":"s1","title":"t","lyrics":"l","arrangements":[],)" + looks() + group_extra + "}";
  auto with_group = read_exported_song(bytes(text));
  ASSERT_TRUE(with_group) << with_group.error().to_string();
  ASSERT_EQ(with_group->groups.size(), 1u);
}

// Covers a negative index and an empty text, both of which are ordinary values for a pair.
TEST(PackagedSong, SlidePairsReadAsIndexAndText) {
  auto song = read_exported_song(bytes(minimal_song(R"(,"slideScenes":[[3,"x"],[-7,""]])")));
  ASSERT_TRUE(song);
  EXPECT_EQ(song->slide_scenes, (std::vector<SlidePair>{{3, "x"}, {-7, ""}}));
}

TEST(PackagedSong, GroupsReadKindAsOptional) {
  // Ends right after the colon of the groups key. The lambda below adds the list under test and
  // the closing brace, so groups has to stay the last key here.
  const std::string body =
      R"({"id":"s1","title":"t","lyrics":"l","arrangements":[],)" + looks() + ",\"groups\":";
  auto read_groups = [&](std::string_view groups) {
    return read_exported_song(bytes(body + std::string(groups) + "}"));
  };
  auto absent = read_groups(R"([{"id":"g","name":"n","color":"c","position":0,"slideCount":1}])");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->groups[0].kind.has_value());
  auto null_kind =
      read_groups(R"([{"id":"g","name":"n","color":"c","kind":null,"position":0,"slideCount":1}])");
  ASSERT_TRUE(null_kind);
  EXPECT_FALSE(null_kind->groups[0].kind.has_value());
  // In array form the values are matched by place: id, name, color, kind, position, slide count.
  // That puts -3 in the position and 7 in the count.
  auto array_form = read_groups(R"([["g","n","c","chorus",-3,7]])");
  ASSERT_TRUE(array_form);
  EXPECT_EQ(array_form->groups[0], (SlideGroupRow{"g", "n", "c", "chorus", -3, 7}));

  auto no_count = read_groups(R"([{"id":"g","name":"n","color":"c","position":0}])");
  ASSERT_FALSE(no_count);
  EXPECT_EQ(no_count.error().message, "missing field `slideCount`");
  // Three values fill only id, name and color. The message reports how many were found and how
  // many the record has, not the name of a missing field as the object form does.
  auto short_array = read_groups(R"([["g","n","c"]])");
  ASSERT_FALSE(short_array);
  EXPECT_EQ(short_array.error().message,
            "invalid length 3, expected struct SlideGroupRow with 6 elements");
  auto not_record = read_groups(R"([true])");
  ASSERT_FALSE(not_record);
  EXPECT_EQ(not_record.error().message,
            "invalid type: boolean `true`, expected struct SlideGroupRow");
  // One more than 2147483647, the largest i32, so the position is refused and not wrapped to a
  // negative number.
  auto big =
      read_groups(R"([{"id":"g","name":"n","color":"c","position":2147483648,"slideCount":1}])");
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message, "invalid value: integer `2147483648`, expected i32");
}

TEST(PackagedSong, ArrangementsNeedBooleansAndStringIds) {
  // Same arrangement as in the groups test: the text stops after the arrangements key, and the
  // lambda supplies the value and the closing brace.
  const std::string body =
      R"({"id":"s1","title":"t","lyrics":"l","groups":[],)" + looks() + ",\"arrangements\":";
  auto read_arrangements = [&](std::string_view list) {
    return read_exported_song(bytes(body + std::string(list) + "}"));
  };
  auto ok = read_arrangements(R"([{"id":"a","name":"n","isDefault":false,"groupIds":[]}])");
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->arrangements[0].group_ids.empty());
  // The song has no groups at all, yet the ids x, x and nowhere are kept as given. Reading does
  // not check that an id refers to a group or that it occurs once, so code that uses the list
  // cannot rely on either.
  auto repeats = read_arrangements(
      R"([{"id":"a","name":"n","isDefault":true,"groupIds":["x","x","nowhere"]}])");
  ASSERT_TRUE(repeats);
  EXPECT_EQ(repeats->arrangements[0].group_ids, (std::vector<std::string>{"x", "x", "nowhere"}));

  struct Case {
    std::string_view list;
    std::string_view message;
  };
  // Values are not converted: 1 does not pass for true, and null does not pass for an empty list.
  // One wrong element, the 5 after "g", refuses the whole song.
  const Case cases[] = {
      {R"([{"id":"a","name":"n","isDefault":1,"groupIds":[]}])",
       "invalid type: integer `1`, expected a boolean"},
      {R"([{"id":"a","name":"n","isDefault":true,"groupIds":["g",5]}])",
       "invalid type: integer `5`, expected a string"},
      {R"([{"id":"a","name":"n","isDefault":true,"groupIds":null}])",
       "invalid type: null, expected a sequence"},
      {R"([{"id":"a","name":"n","isDefault":true}])", "missing field `groupIds`"},
      {R"([["a","n",true]])", "invalid length 3, expected struct ArrangementRow with 4 elements"},
      {R"({})", "invalid type: map, expected a sequence"},
  };
  for (const Case& c : cases) {
    auto r = read_arrangements(c.list);
    ASSERT_FALSE(r) << c.list;
    EXPECT_EQ(r.error().message, c.message) << c.list;
  }
}

TEST(PackagedSong, ArrayFormMayLeaveOffOnlyTheSlideLists) {
  // Left without its closing bracket so that the cases can append further elements. The nine
  // places are id, title, artist, lyrics, linesPerSlide, groups, arrangements, background and text
  // style; artist and linesPerSlide are given as explicit nulls to hold their places.
  const std::string nine = R"(["s1","t",null,"l",null,[],[],)" + std::string(kBackground) + "," +
                           std::string(kTextStyle);
  auto song9 = read_exported_song(bytes(nine + "]"));
  ASSERT_TRUE(song9) << song9.error().to_string();
  EXPECT_TRUE(song9->slide_backgrounds.empty());
  EXPECT_TRUE(song9->slide_scenes.empty());
  // A tenth element fills the slide backgrounds, and the scenes stay empty because only the end of
  // the array can be left off.
  auto song10 = read_exported_song(bytes(nine + R"(,[[1,"b"]]])"));
  ASSERT_TRUE(song10);
  EXPECT_EQ(song10->slide_backgrounds.size(), 1u);
  EXPECT_TRUE(song10->slide_scenes.empty());
  auto song11 = read_exported_song(bytes(nine + R"(,[],[[2,"s"]]])"));
  ASSERT_TRUE(song11);
  EXPECT_EQ(song11->slide_scenes.size(), 1u);

  // Drops the text style, which has no fallback, so eight elements are refused. Beyond the
  // eleventh place another element is reported as trailing characters.
  const std::string eight = R"(["s1","t",null,"l",null,[],[],)" + std::string(kBackground) + "]";
  EXPECT_EQ(song_error(eight), "invalid length 8, expected struct ExportedSong with 11 elements");
  EXPECT_EQ(song_error(nine + ",[],[],[]]"), "trailing characters");
  EXPECT_EQ(song_error(nine + ",]"), "trailing comma");
}

TEST(PackagedStageThemes, ReadAnArrayOfThemes) {
  const std::string theme = R"({"id":"t1","name":"Dark",)" + looks() + "}";
  // The same theme appears twice and both copies are kept, so the reader does not merge themes
  // that share an id.
  auto themes = read_exported_stage_themes(bytes("[" + theme + "," + theme + "]"));
  ASSERT_TRUE(themes) << themes.error().to_string();
  ASSERT_EQ(themes->size(), 2u);
  EXPECT_EQ((*themes)[0].name, "Dark");
  auto none = read_exported_stage_themes(bytes(" [] "));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  auto array_form = read_exported_stage_themes(
      bytes(R"([["t","n",)" + std::string(kBackground) + "," + std::string(kTextStyle) + "]]"));
  ASSERT_TRUE(array_form) << array_form.error().to_string();
  EXPECT_EQ((*array_form)[0].id, "t");
}

// The second case puts a good theme before a bad one: the whole read fails and the good theme is
// not handed back. A caller gets the complete list or an error.
TEST(PackagedStageThemes, RefusalsGiveNoThemeAtAll) {
  const std::string good = R"({"id":"t1","name":"Dark",)" + looks() + "}";
  const std::string no_background =
      R"({"id":"t2","name":"Light","textStyle":)" + std::string(kTextStyle) + "}";
  struct Case {
    std::string text;
    std::string_view message;
  };
  const Case cases[] = {
      {good, "invalid type: map, expected a sequence"},
      {"[" + good + "," + no_background + "]", "missing field `background`"},
      {"[" + no_background + "]", "missing field `background`"},
      {R"([["t","n",)" + std::string(kBackground) + "]]",
       "invalid length 3, expected struct ExportedStageTheme with 4 elements"},
      {"[null]", "invalid type: null, expected struct ExportedStageTheme"},
      {"null", "invalid type: null, expected a sequence"},
  };
  for (const Case& c : cases) {
    auto themes = read_exported_stage_themes(bytes(c.text));
    ASSERT_FALSE(themes) << c.text;
    EXPECT_EQ(themes.error().message, c.message) << c.text;
  }
}

TEST(PackagedStageThemes, WrittenIndentedAtTheirDepths) {
  ExportedStageTheme theme{"t1", "Dark", core::default_background(), core::SlideTextStyle{}};
  EXPECT_EQ(write_exported_stage_themes({}), "[]");
  const std::string text = write_exported_stage_themes({theme});
  // Checks only the start and the end of the text, stopping after the first text style key and
  // resuming at the last. Themes sit one level inside the array, so their keys are indented by
  // four spaces and the keys of the nested objects by six.
  const std::string head = R"([
  {
    "id": "t1",
    "name": "Dark",
    "background": {
      "kind": "preset",
      "ref": "void",
      "dim": 0,
      "blur": 0,
      "fit": "cover"
    },
    "textStyle": {
      "fontId": "inter",)";
  EXPECT_EQ(text.substr(0, head.size()), head);
  const std::string tail = R"(      "boxPaddingRem": 0.75
    }
  }
])";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // The compact form of a single theme is a bare object without the surrounding array, so it
  // cannot be passed to the list reader as it stands.
  EXPECT_EQ(write_exported_stage_theme_compact(theme),
            R"({"id":"t1","name":"Dark",)" + looks() + "}");
  auto back = read_exported_stage_themes(bytes(text));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, std::vector<ExportedStageTheme>{theme});
}

}  // namespace
}  // namespace velto::db
