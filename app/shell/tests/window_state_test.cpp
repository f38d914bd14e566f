/*
 * Exercises the saving and restoring of window geometry through a headless shell whose paths lie
 * in a fresh temporary folder. A test either closes a window and looks at what that leaves on
 * disk, or writes the state file first and restores it into a hidden window. The fixture's label
 * filter admits only "operator", so a save is expected under that label alone.
 */
#include "velto/shell/window_state.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace velto::shell {
namespace {

using testing::TempDir;

class WindowStateTest : public ::testing::Test {
 protected:
  WindowStateTest() : shell_(testing::paths_in(dir_.path())) {
    shell_.window_state().set_label_filter([](const std::string& l) { return l == "operator"; });
  }
  std::filesystem::path file() { return shell_.window_state().file(); }

  // Declared before shell_: its path is needed to build the shell, and the shell is destroyed
  // before the folder is removed.
  TempDir dir_;
  HeadlessShell shell_;
};

TEST_F(WindowStateTest, FileLivesInTheConfigFolderOfTheApplication) {
  EXPECT_EQ(file(), dir_.path() / "config" / "app.velto.desktop" / ".window-state.json");
}

TEST_F(WindowStateTest, CloseRequestSavesGeometryThatRestoresIntoANewWindow) {
  auto* w = static_cast<HeadlessWindow*>(*shell_.create_window(testing::window_config("operator")));
  ASSERT_TRUE(w->set_inner_size({1400, 800}));
  ASSERT_TRUE(w->set_outer_position({100, 50}));
  // Closing is what writes the file, so it is looked for only afterwards. The window pointer is
  // not used again, because a headless window is gone as soon as it is asked to close.
  ASSERT_TRUE(w->close());
  ASSERT_TRUE(std::filesystem::exists(file()));

  // A second shell on the same folder plays the next launch: it shares nothing with the first but
  // the files.
  HeadlessShell again(testing::paths_in(dir_.path()));
  auto* w2 =
      static_cast<HeadlessWindow*>(*again.create_window(testing::window_config("operator", false)));
  ASSERT_TRUE(again.window_state().restore(*w2, again.monitors(), 39));
  EXPECT_EQ(w2->inner_size(), (Size{1400, 800}));
  EXPECT_EQ(w2->outer_position(), (Position{100, 50}));
  EXPECT_FALSE(w2->is_visible()) << "flag word 39 never restores visibility";
}

TEST_F(WindowStateTest, MaximisedAndFullScreenPartsAreRestoredWhenAsked) {
  // The entry says visible while the window is created hidden, so the last check shows that flag
  // word 39 leaves visibility alone.
  testing::write_all(file(),
                     R"({"operator":{"width":1500,"height":900,"x":10,"y":10,"maximized":true,)"
                     R"("visible":true,"decorated":true,"fullscreen":true}})");
  auto* w = static_cast<HeadlessWindow*>(
      *shell_.create_window(testing::window_config("operator", false)));
  ASSERT_TRUE(shell_.window_state().restore(*w, shell_.monitors(), 39));
  EXPECT_TRUE(w->is_maximized());
  EXPECT_TRUE(w->is_fullscreen());
  EXPECT_FALSE(w->is_visible());
}

TEST_F(WindowStateTest, CorruptFileCountsAsNoSavedState) {
  testing::write_all(file(), "{not json");
  auto* w = static_cast<HeadlessWindow*>(
      *shell_.create_window(testing::window_config("operator", false)));
  ASSERT_TRUE(shell_.window_state().restore(*w, shell_.monitors(), 63));
  EXPECT_EQ(w->inner_size(), (Size{1366, 768}));
  // The size alone could match by chance of equal values; an empty operation list shows that
  // restore did not touch the window at all.
  EXPECT_TRUE(w->operations.empty());
}

TEST_F(WindowStateTest, CorruptFileIsReplacedOnTheNextSave) {
  testing::write_all(file(), "\x01\x02garbage");
  auto* w = static_cast<HeadlessWindow*>(*shell_.create_window(testing::window_config("operator")));
  ASSERT_TRUE(w->close());
  // The window was never resized, so the entry starts with its creation width of 1366. The search
  // text also pins the compact form, with width as the first key.
  EXPECT_NE(testing::read_all(file()).find("\"operator\":{\"width\":1366"), std::string::npos);
}

TEST_F(WindowStateTest, PositionOnNoMonitorCountsAsNoSavedState) {
  // The point 5000,5000 lies on none of the shell's initial monitors. load answers nothing for it,
  // and restore succeeds but leaves the creation size of 1366 x 768 in place of the saved 1400 x
  // 800.
  testing::write_all(file(), R"({"operator":{"width":1400,"height":800,"x":5000,"y":5000}})");
  auto* w = static_cast<HeadlessWindow*>(
      *shell_.create_window(testing::window_config("operator", false)));
  EXPECT_FALSE(shell_.window_state().load("operator", shell_.monitors()).has_value());
  ASSERT_TRUE(shell_.window_state().restore(*w, shell_.monitors(), 39));
  EXPECT_EQ(w->inner_size(), (Size{1366, 768}));
}

TEST_F(WindowStateTest, PositionOnASecondMonitorIsRestored) {
  // B starts where A ends, at x = 1920, and reaches to 3200. The saved corner at x = 2000 is 80
  // pixels into B, while the window's right edge, 2000 + 1400 = 3400, is past it: lying partly on
  // a monitor is enough.
  shell_.set_monitors({MonitorInfo{0, "A", 1920, 1080, 0, 0, 1.0, true},
                       MonitorInfo{1, "B", 1280, 1024, 1920, 0, 1.0, false}});
  testing::write_all(file(), R"({"operator":{"width":1400,"height":800,"x":2000,"y":20}})");
  auto* w = static_cast<HeadlessWindow*>(
      *shell_.create_window(testing::window_config("operator", false)));
  ASSERT_TRUE(shell_.window_state().restore(*w, shell_.monitors(), 39));
  EXPECT_EQ(w->outer_position(), (Position{2000, 20}));
}

TEST_F(WindowStateTest, WindowsOutsideTheFilterAreNeverSaved) {
  auto* a =
      static_cast<HeadlessWindow*>(*shell_.create_window(testing::window_config("audience-0")));
  // The window is moved and resized so that there is something worth saving; the missing file then
  // comes from the filter.
  ASSERT_TRUE(a->set_outer_position({300, 300}));
  ASSERT_TRUE(a->set_inner_size({800, 600}));
  ASSERT_TRUE(a->close());
  EXPECT_FALSE(std::filesystem::exists(file()));
  auto* s =
      static_cast<HeadlessWindow*>(*shell_.create_window(testing::window_config("stage-look")));
  ASSERT_TRUE(s->close());
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(WindowStateTest, MaximisedWindowKeepsItsWindowedSize) {
  auto* w = static_cast<HeadlessWindow*>(*shell_.create_window(testing::window_config("operator")));
  ASSERT_TRUE(w->set_inner_size({1500, 850}));
  ASSERT_TRUE(w->maximize());
  ASSERT_TRUE(w->set_inner_size({1920, 1080}));  // the maximised size
  ASSERT_TRUE(w->close());
  std::string saved = testing::read_all(file());
  // The width must be 1500 and not 1920: a saved maximised size would leave the window
  // screen-sized once it is no longer maximised.
  EXPECT_NE(saved.find("\"width\":1500"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"maximized\":true"), std::string::npos) << saved;
}

TEST_F(WindowStateTest, NoFileIsNoSavedStateAndSuccess) {
  auto* w = static_cast<HeadlessWindow*>(
      *shell_.create_window(testing::window_config("operator", false)));
  EXPECT_TRUE(shell_.window_state().restore(*w, shell_.monitors(), 39));
  EXPECT_TRUE(w->operations.empty());
}

}  // namespace
}  // namespace velto::shell
