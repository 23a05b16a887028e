/*
 * Drives whole event passes to check when a held left button moves an object and which areas the
 * move leaves to redraw. A gesture takes several passes: settle brings the pointer over with the
 * buttons up and clears the records, one pass presses, and a later one moves. The drag lives in wm
 * between passes, so the tests change key_super or release the held window in the middle of it.
 */
#include "event_fixture.h"

namespace {

using Dragging = EventTest;

TEST_F(Dragging, ByTheHeaderOnly) {
  struct Case {
    int16_t pressed_row;
    bool moves;
  };
  // A header 20 high covers rows 0 to 19: a press on row 19 (y = 119) drags the window by 10, 5 to
  // 110, 105, while row 20 is already body.
  const Case cases[] = {{0, true}, {19, true}, {20, false}, {60, false}};
  for (const Case& c : cases) {
    fake::reset();
    start();
    wm_object_entry* w = client_window(100, 100, 200, 100);
    w->descriptor->header_height = 20;
    w->descriptor->header_width = 200;
    const auto y = static_cast<uint16_t>(100 + c.pressed_row);
    settle(150, y);
    pass(150, y, left);
    pass(160, static_cast<uint16_t>(y + 5), left);
    const Rect expected = c.moves ? Rect{110, 105, 200, 100} : Rect{100, 100, 200, 100};
    EXPECT_EQ(rect(w), expected) << "row " << c.pressed_row;
    EXPECT_EQ(w->descriptor->x, expected.x);
    EXPECT_EQ(w->descriptor->y, expected.y);
  }
}

TEST_F(Dragging, TheExampleMoveAndItsUncoveredStrips) {
  struct Case {
    int16_t dx, dy;
    Rect moved;
    std::vector<Rect> strips;
  };
  // Moving 50 x 40 by 5, -3 bares a column 5 wide at the old left edge and 3 rows from y = 97 + 40
  // = 137. With dx = 0 there is no column, not one of zero width.
  const Case cases[] = {
      {5, -3, {105, 97, 50, 40}, {{100, 100, 5, 40}, {105, 137, 50, 3}}},
      {-5, 3, {95, 103, 50, 40}, {{145, 100, 5, 40}, {95, 100, 50, 3}}},
      {0, 7, {100, 107, 50, 40}, {{100, 100, 50, 7}}},
  };
  for (const Case& c : cases) {
    fake::reset();
    start();
    wm_object_entry* w = client_window(100, 100, 50, 40);
    settle(120, 120);
    wm->key_super = 1;
    pass(120, 120, left);
    // Cleared after the press, so that the flag seen below can only come from the move.
    wm_flags_clear(w->descriptor, WM_OBJECT_FLAG_FLUSH);
    pass(static_cast<uint16_t>(120 + c.dx), static_cast<uint16_t>(120 + c.dy), left);

    EXPECT_EQ(rect(w), c.moved);
    EXPECT_EQ(w->descriptor->x, c.moved.x);
    EXPECT_EQ(w->descriptor->y, c.moved.y);
    EXPECT_TRUE(flags(w) & WM_OBJECT_FLAG_FLUSH);
    std::vector<Rect> expected{{120, 120, 16, 32}};  // the cursor's old place comes first
    expected.insert(expected.end(), c.strips.begin(), c.strips.end());
    EXPECT_EQ(zones(), expected) << c.dx << "," << c.dy;
  }
}

TEST_F(Dragging, SuperDragsFromAnywhereAndIsReadAtTheMotion) {
  wm_object_entry* w = client_window(100, 100, 200, 100);
  settle(150, 150);
  pass(150, 150, left);
  pass(160, 150, left);
  EXPECT_EQ(w->x, 100) << "the body without super does not drag";

  wm->key_super = 1;
  // Only this pass's motion of 10, 10 counts: the 10 pixels moved before super went down are not
  // made up, so x becomes 110 and not 120.
  pass(170, 160, left);
  EXPECT_EQ(rect(w), (Rect{110, 110, 200, 100}));

  wm->key_super = 0;
  pass(180, 170, left);
  EXPECT_EQ(rect(w), (Rect{110, 110, 200, 100})) << "letting go of super ends a body drag";

  wm->key_super = 1;
  pass(180, 170, 0);
  pass(190, 180, 0);
  EXPECT_EQ(rect(w), (Rect{110, 110, 200, 100})) << "no drag with the left button up";
}

TEST_F(Dragging, FixedObjectsNeverMove) {
  for (wm_object_entry* fixed : {wm->object_workbench, wm->object_panel}) {
    const Rect before = rect(fixed);
    const uint16_t y = fixed == wm->object_panel ? 750 : 300;
    settle(500, y);
    wm->key_super = 1;
    pass(500, y, left);
    pass(540, static_cast<uint16_t>(y + 5), left);
    pass(540, static_cast<uint16_t>(y + 5), 0);
    wm->key_super = 0;
    EXPECT_EQ(rect(fixed), before) << fixed->descriptor->name;
    // A move would have added its uncovered strips to this one zone.
    EXPECT_EQ(zones().size(), 1u) << "only the cursor's old place";
  }
}

// The client closes its window, or ends, while the window is held: the gesture drops it, and a new
// window that takes the same slot is not dragged in its place.
TEST_F(Dragging, AWindowReleasedWhileHeldIsDropped) {
  wm_object_entry* w = client_window(100, 100, 200, 100, 42);
  wm_object_entry* other = client_window(400, 100, 200, 100, 43);
  settle(150, 150);
  wm->key_super = 1;
  pass(150, 150, left);
  ASSERT_EQ(wm->object_drag, w);
  const uint64_t w_slot = slot(w);

  release_like_the_release_step(w);
  wm_object_entry* reused = client_window(100, 300, 50, 50, 44);
  ASSERT_EQ(slot(reused), w_slot);
  // The release queued a zone for the old window; without this the count below would include it.
  forget();
  pass(170, 160, left);
  EXPECT_EQ(rect(reused), (Rect{100, 300, 50, 50}));
  EXPECT_EQ(rect(other), (Rect{400, 100, 200, 100}));
  EXPECT_EQ(zones().size(), 1u);

  wm->key_super = 0;
  pass(170, 160, 0);
  EXPECT_TRUE(sent().empty());
}

TEST_F(Dragging, AHeldSlotWithoutABlockIsNoObject) {
  wm_object_entry* w = client_window(100, 100, 200, 100, 42);
  settle(150, 150);
  wm->key_super = 1;
  pass(150, 150, left);
  // Unlike the fixture's release helper, this leaves object_drag naming the slot, so the pass
  // itself has to notice the null descriptor.
  std_memory_release(w->descriptor, (w->size + 4095) / 4096);
  w->descriptor = nullptr;
  wm_object_list_remove(wm_object_list_index(w));
  pass(170, 160, left);
  EXPECT_EQ(rect(w), (Rect{100, 100, 200, 100}));
  wm->key_super = 0;
  pass(170, 160, 0);
  EXPECT_TRUE(sent().empty());
}

}  // namespace
