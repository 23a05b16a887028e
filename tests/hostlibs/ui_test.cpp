/*
 * Drives the toolkit the way a window manager and a mouse would: a test writes the pointer into
 * the shared descriptor, raises the button totals in the stub platform and calls lib_ui_event,
 * then looks at the entries' states, the flags and the pixels. Input has no effect until that
 * poll. The fixture builds and draws a small menu before each of its tests and fills the memory
 * behind the pixels with a guard value, so drawing past the end shows.
 */
#include <gtest/gtest.h>

#include "platform/libui.h"
#include "platform_stubs.h"
#include "wm/flags.h"

namespace {

// The menu's layout: a label at (5, 5) and a two-item list at (5, 25), 40 rows high.
class UiTest : public ::testing::Test {
 protected:
  static constexpr uint16_t width = 126;
  static constexpr uint16_t height = 70;

  void SetUp() override {
    stubs::reset();
    descriptor = stubs::make_block(width, height);
    // The guard fills what is left of the last page: 4096 + 126 * 70 * 4 = 39376 bytes round up to
    // 40960, which leaves 396 pixels.
    guard_from = wm_descriptor_pixels(descriptor) + width * height;
    const uint64_t block_end = (4096 + width * height * 4 + 4095) / 4096 * 4096;
    guard_to = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(descriptor) + block_end);
    for (uint32_t* p = guard_from; p < guard_to; ++p) *p = guard;
    entries[0].label = const_cast<char*>("File Manager");
    entries[1].label = const_cast<char*>("3D Viewer");
    entries[0].icon = icon;
    for (uint32_t& p : icon) p = 0xff00ff00;
    ui = lib_ui(descriptor);
    lib_ui_add_label(ui, 5, 5, width - 10, "Merul v0.635", 9);
    lib_ui_add_list(ui, 5, 25, width - 10, 40, entries, 2);
    lib_ui_flush(ui);
    wm_flags_store(descriptor, WM_OBJECT_FLAG_VISIBLE);
    // Off the window, so no item starts out under the pointer.
    point_at(-1, -1);
  }
  void TearDown() override { stubs::reset(); }

  void point_at(int16_t x, int16_t y) {
    descriptor->mouse_x = x;
    descriptor->mouse_y = y;
  }
  // The left button goes down (1) or up (0), and the toolkit polls.
  void buttons(uint8_t state) {
    // These are running totals, not the button's current state, so a press or a release is one
    // added.
    std_button_counts& counts = stubs::platform().button_counts;
    (state ? counts.presses[0] : counts.releases[0]) += 1;
    lib_ui_event(ui);
  }
  // buttons() polls each time, so the toolkit sees the press and the release as two separate
  // changes.
  void click_at(int16_t x, int16_t y) {
    point_at(x, y);
    buttons(1);
    buttons(0);
  }
  // Returns the masked bit itself, 0x08 rather than 1, so compare it with 0.
  uint8_t picked(int item) const { return entries[item].state & wm_menu_entry_picked; }

  static constexpr uint32_t guard = 0xdeadbeef;
  wm_descriptor* descriptor = nullptr;
  uint32_t* guard_from = nullptr;
  uint32_t* guard_to = nullptr;
  wm_menu_entry entries[2] = {};
  uint32_t icon[16 * 16] = {};
  lib_ui_handle* ui = nullptr;
};

// Hidden, nothing reaches the elements until the window manager shows them on input, so the
// call waits (a sleep, which input ends); shown, it never waits.
TEST_F(UiTest, AnEventCallWaitsOnlyWhileHidden) {
  stubs::platform().sleeps = 0;
  lib_ui_event(ui);
  EXPECT_EQ(stubs::platform().sleeps, 0u) << "shown";
  wm_flags_clear(descriptor, WM_OBJECT_FLAG_VISIBLE);
  lib_ui_event(ui);
  EXPECT_EQ(stubs::platform().sleeps, 1u) << "hidden";
}

TEST_F(UiTest, FlushDrawsTheElementsInsideThePixelAreaAndAsksForARedraw) {
  lib_ui_flush(ui);
  EXPECT_TRUE(wm_flags_test(descriptor, WM_OBJECT_FLAG_FLUSH));
  const uint32_t* pixels = wm_descriptor_pixels(descriptor);
  // An item is 20 rows high and the icon 16, so the icon starts 2 rows down.
  EXPECT_EQ(pixels[(25 + 2) * width + 5], 0xff00ff00u) << "entry 0's icon at the list's left";
  uint32_t background = pixels[0];
  int text_pixels = 0;
  for (int i = 0; i < width * height; ++i) text_pixels += pixels[i] == 0xffffffff;
  EXPECT_GT(text_pixels, 100) << "the label and both entries are written";
  EXPECT_EQ(background >> 24, 0xffu) << "the area is opaque";
  for (uint32_t* p = guard_from; p < guard_to; ++p) ASSERT_EQ(*p, guard);
}

TEST_F(UiTest, AClickOnAnItemPicksThatItemOnly) {
  // Entry 0 covers rows 25 to 44 and entry 1 rows 45 to 64, so row 50 is in entry 1.
  click_at(40, 25 + 20 + 5);
  EXPECT_EQ(picked(0), 0);
  EXPECT_NE(picked(1), 0);
  // Cleared by hand, so that the next click is judged alone.
  entries[1].state &= static_cast<uint8_t>(~wm_menu_entry_picked);
  click_at(width - 6, 25 + 19);  // last column and last row of entry 0
  EXPECT_NE(picked(0), 0);
  EXPECT_EQ(picked(1), 0);
}

TEST_F(UiTest, APickNeedsThePressAndTheReleaseOverTheSameItem) {
  struct Case {
    const char* what;
    int16_t press_x, press_y, release_x, release_y;
  };
  // The misses beside and below the list are one pixel out: it covers columns 5 to 120 and rows 25
  // to 64, so column 121 and row 65 are the first outside.
  const Case cases[] = {
      {"pressed on entry 0, released on entry 1", 40, 30, 40, 50},
      {"pressed on the label, released on entry 0", 40, 8, 40, 30},
      {"released with the pointer off the menu", 40, 30, -1, -1},
      {"released right of the list", 40, 30, width - 5, 30},
      {"released below the list", 40, 30, 40, 65},
  };
  // Each round ends with the button up, so the next press starts a new click.
  for (const Case& c : cases) {
    point_at(c.press_x, c.press_y);
    buttons(1);
    point_at(c.release_x, c.release_y);
    buttons(0);
    EXPECT_EQ(picked(0) | picked(1), 0) << c.what;
  }
  point_at(40, 30);
  buttons(1);
  EXPECT_EQ(picked(0), 0) << "a press alone picks nothing";
}

// A loaded machine may run the toolkit's polls far apart: clicks that start and end between two
// polls are still seen, each where the pointer is at the poll.
TEST_F(UiTest, ClicksBetweenTwoPollsArePicksAllTheSame) {
  std_button_counts& counts = stubs::platform().button_counts;
  point_at(40, 30);
  counts.presses[0] += 1;
  counts.releases[0] += 1;
  lib_ui_event(ui);
  EXPECT_NE(picked(0), 0) << "a whole click between two polls";
  entries[0].state = 0;

  // From a released button, three presses and two releases can only alternate as press, release,
  // press, release, press, so the button ends down.
  counts.presses[0] += 3;
  counts.releases[0] += 2;
  lib_ui_event(ui);
  EXPECT_NE(picked(0), 0) << "two whole clicks, then a press";
  entries[0].state = 0;
  lib_ui_event(ui);
  EXPECT_EQ(picked(0), 0) << "the button is still held";
  counts.releases[0] += 1;
  lib_ui_event(ui);
  EXPECT_NE(picked(0), 0) << "its release picks";
  entries[0].state = 0;

  counts.presses[1] += 1;
  counts.releases[2] += 1;
  lib_ui_event(ui);
  EXPECT_EQ(picked(0) | picked(1), 0) << "the other buttons pick nothing";
}

TEST_F(UiTest, AClickFromBeforeTheToolkitIsNotItsToTake) {
  std_button_counts& counts = stubs::platform().button_counts;
  // The totals are raised before lib_ui() runs, so the new handle must take 7 as its starting
  // point; counting from 0 would turn its first poll into a pick.
  counts.presses[0] = 7;
  counts.releases[0] = 7;
  lib_ui_handle* fresh = lib_ui(descriptor);
  lib_ui_add_list(fresh, 5, 25, width - 10, 40, entries, 2);
  point_at(40, 30);
  lib_ui_event(fresh);
  EXPECT_EQ(picked(0), 0);
  counts.presses[0] += 1;
  counts.releases[0] += 1;
  lib_ui_event(fresh);
  EXPECT_NE(picked(0), 0);
}

TEST_F(UiTest, APickKeepsTheStatesOtherBits) {
  entries[0].state = 0x41;
  click_at(40, 30);
  // 0x41 | 0x08: the pick adds its own bit and leaves the rest.
  EXPECT_EQ(entries[0].state, 0x49);
}

TEST_F(UiTest, ThePointerMovingOntoAndOffAnItemAsksForARedraw) {
  const uint32_t* pixels = wm_descriptor_pixels(descriptor);
  // Read before the pointer arrives, at the very pixel that point_at(100, 35) aims at.
  const uint32_t plain = pixels[(25 + 10) * width + 100];
  point_at(100, 35);
  lib_ui_event(ui);
  // Taking the flag also clears it, so the check after the next poll sees only what that poll
  // asked for.
  EXPECT_TRUE(wm_flags_take(descriptor, WM_OBJECT_FLAG_FLUSH));
  EXPECT_NE(pixels[(25 + 10) * width + 100], plain) << "the item under the pointer is highlighted";
  lib_ui_event(ui);
  EXPECT_FALSE(wm_flags_test(descriptor, WM_OBJECT_FLAG_FLUSH)) << "nothing changed";
  point_at(-1, -1);
  lib_ui_event(ui);
  EXPECT_TRUE(wm_flags_take(descriptor, WM_OBJECT_FLAG_FLUSH));
  EXPECT_EQ(pixels[(25 + 10) * width + 100], plain);

  // Hidden, it is still drawn right for the next showing, but asks for no composing.
  wm_flags_clear(descriptor, WM_OBJECT_FLAG_VISIBLE);
  point_at(100, 35);
  lib_ui_event(ui);
  EXPECT_NE(pixels[(25 + 10) * width + 100], plain);
  EXPECT_FALSE(wm_flags_test(descriptor, WM_OBJECT_FLAG_FLUSH));
}

TEST(UiLayout, ElementsLargerThanTheWindowAreCutAtItsEdges) {
  stubs::reset();
  wm_descriptor* descriptor = stubs::make_block(20, 10);
  // The window's 200 pixels use 800 bytes of their page, so the 64 guard pixels behind them still
  // lie inside the block.
  uint32_t* after = wm_descriptor_pixels(descriptor) + 20 * 10;
  for (int i = 0; i < 64; ++i) after[i] = 0xdeadbeef;
  wm_menu_entry entry{};
  entry.label = const_cast<char*>("a label far too long for this");
  lib_ui_handle* ui = lib_ui(descriptor);
  lib_ui_add_label(ui, 0, 0, 500, "long heading", 9);
  lib_ui_add_list(ui, 2, 2, 500, 500, &entry, 1);
  lib_ui_flush(ui);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(after[i], 0xdeadbeefu);
  stubs::reset();
}

}  // namespace
