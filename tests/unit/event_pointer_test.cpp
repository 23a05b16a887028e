/*
 * Checks which object a pass takes to be under the pointer, what the descriptors then read, which
 * messages go out in which order, and how motion moves the cursor. A pass works on differences
 * from the one before: the cursor entry keeps the last place, and its z the last wheel counter.
 * The tests therefore settle first, so that the pass under test sees only the change they script.
 */
#include "event_fixture.h"

namespace {

using PointerSampling = EventTest;

TEST_F(PointerSampling, BothFarEdgesCountAsOverTheObject) {
  struct Case {
    uint16_t x, y;
    bool over;
    int16_t mouse_x, mouse_y;
  };
  // The window is 50 wide at x = 100, so its last pixel column is 149; 150 = 100 + 50 still counts
  // as over it and 151 does not. Rows go the same way, with 140 in and 141 out.
  const Case cases[] = {
      {100, 100, true, 0, 0},   {150, 120, true, 50, 20},  {151, 120, false, -1, -1},
      {120, 140, true, 20, 40}, {120, 141, false, -1, -1}, {99, 120, false, -1, -1},
  };
  for (const Case& c : cases) {
    fake::reset();
    start();
    wm_object_entry* w = client_window(100, 100, 50, 40);
    pass(c.x, c.y);
    EXPECT_EQ(w->descriptor->mouse_x, c.mouse_x) << c.x << "," << c.y;
    EXPECT_EQ(w->descriptor->mouse_y, c.mouse_y) << c.x << "," << c.y;
    // Off the window the workbench below it is under the pointer.
    const int16_t expected_workbench_x = c.over ? -1 : static_cast<int16_t>(c.x);
    EXPECT_EQ(wm->object_workbench->descriptor->mouse_x, expected_workbench_x) << c.x;
  }
}

TEST_F(PointerSampling, InvisibleWindowsAreNeverUnderThePointer) {
  wm_object_entry* below = client_window(100, 100, 50, 40, 42);
  wm_object_entry* hidden = client_window(100, 100, 50, 40, 43, 0);
  // Places 0 and 1 belong to the cursor and the panel, so the hidden window lies directly above
  // the visible one and would win if its flag were ignored.
  ASSERT_EQ(wm->object_list[2], hidden);
  pass(110, 110);
  EXPECT_EQ(hidden->descriptor->mouse_x, -1);
  EXPECT_EQ(below->descriptor->mouse_x, 10);
  EXPECT_EQ(below->descriptor->mouse_y, 10);
}

TEST_F(PointerSampling, EveryOtherObjectReadsMinusOneAndNoWheel) {
  wm_object_entry* w = client_window(100, 100, 50, 40);
  client_window(300, 300, 50, 40, 43);
  for (wm_object_entry* o : stacking()) {
    o->descriptor->mouse_x = 5;
    o->descriptor->mouse_y = 5;
    o->descriptor->mouse_z = 5;
  }
  // This pass puts the pointer on the workbench and the counter at 1. The next pass must therefore
  // reset the workbench's readings, and going to 4 gives the window a movement of 3.
  settle(50, 50, 1);
  pass(110, 120, 0, 4);
  EXPECT_EQ(w->descriptor->mouse_x, 10);
  EXPECT_EQ(w->descriptor->mouse_y, 20);
  EXPECT_EQ(w->descriptor->mouse_z, 3);
  for (wm_object_entry* o : stacking()) {
    if (o == w) continue;
    EXPECT_EQ(o->descriptor->mouse_x, -1) << o->descriptor->name;
    EXPECT_EQ(o->descriptor->mouse_y, -1) << o->descriptor->name;
    EXPECT_EQ(o->descriptor->mouse_z, 0) << o->descriptor->name;
  }
  // The cursor is among them, and it keeps the wheel counter for the next pass.
  EXPECT_EQ(wm->object_cursor->descriptor->mouse_x, -1);
  EXPECT_EQ(wm->object_cursor->z, 4);
}

TEST_F(PointerSampling, OverNothingNoMessageAndNoClick) {
  wm_object_entry* w = client_window(100, 100, 50, 40);
  const auto before = stacking();
  const wm_object_entry* active = wm->object_active;
  // Planted by hand: a drag must not outlive a press that hits no object.
  wm->object_drag = w;
  settle(2000, 2000);

  p().keys.push_back(0x001e);
  // Key, both buttons and wheel all change at once, so each kind of message has its chance to
  // leave by mistake.
  pass(2000, 2000, left | right, 3);
  EXPECT_TRUE(sent().empty());
  for (wm_object_entry* o : stacking()) EXPECT_EQ(o->descriptor->mouse_x, -1);
  EXPECT_EQ(wm->object_drag, nullptr);
  EXPECT_EQ(wm->object_active, active);
  EXPECT_EQ(stacking(), before);
  EXPECT_EQ(wm->panel_refresh, 0);

  // Brought onto the window while held, and let go there: the left press that hit nothing stays
  // nothing; the right release goes, as always, to whatever is under the pointer at the release.
  pass(110, 110, left | right, 3);
  // The counter stays at the 3 already seen off the screen, so no wheel message joins the right
  // release.
  pass(110, 110, 0, 3);
  EXPECT_EQ(sent(), (std::vector<Sent>{button(42, WM_MOUSE_RIGHT_RELEASE)}));
  EXPECT_EQ(w->x, 100);
}

TEST_F(PointerSampling, MessagesLeaveInTheirOrderOneOfEachKind) {
  client_window(100, 100, 50, 40);
  settle(110, 110, 2);
  // Two codes wait but only the first leaves, as a pass reads one.
  p().keys = {0x001e, 0x009e};
  pass(110, 110, left | right, 5);
  EXPECT_EQ(sent(), (std::vector<Sent>{key(42, 0x001e), button(42, WM_MOUSE_LEFT_PRESS),
                                       button(42, WM_MOUSE_RIGHT_PRESS), wheel(42, 3)}));
  // One buffer, zero-filled at the start of the pass: no message carries anything past its bytes.
  for (const fake::Message& m : p().sent) {
    for (size_t i = 3; i < wm_message_size; ++i) ASSERT_EQ(m.message.bytes[i], 0) << i;
  }
}

TEST_F(PointerSampling, WheelGoesToEveryOwner) {
  struct Case {
    uint16_t x, y;
    bool super;
    int8_t from, to;
    Sent expected;
  };
  // The movement is the 8-bit difference of the counters, so it survives a wrap: from 127 to -128
  // is -255, which is 1 in eight bits. Super does not hold the wheel back.
  const Case cases[] = {
      {110, 110, false, 0, 3, wheel(42, 3)},      {110, 110, true, 0, 3, wheel(42, 3)},
      {500, 500, false, 5, 3, wheel(self, -2)},   {500, 760, false, 0, -1, wheel(self, -1)},
      {110, 110, false, 127, -128, wheel(42, 1)},
  };
  for (const Case& c : cases) {
    fake::reset();
    start();
    client_window(100, 100, 50, 40);
    settle(c.x, c.y, c.from);
    wm->key_super = c.super;
    pass(c.x, c.y, 0, c.to);
    EXPECT_EQ(sent(), std::vector<Sent>{c.expected}) << c.x << "," << c.y;
    p().sent.clear();
    pass(c.x, c.y, 0, c.to);
    EXPECT_TRUE(sent().empty()) << "an unchanged counter sends nothing";
  }
}

using CursorMove = EventTest;

TEST_F(CursorMove, MotionRedrawsTheOldPlaceAndMovesTheCursor) {
  settle(200, 200);
  wm_object_entry* cursor = wm->object_cursor;
  wm_flags_clear(cursor->descriptor, WM_OBJECT_FLAG_FLUSH);
  const int16_t descriptor_x = cursor->descriptor->x;
  pass(210, 205);
  EXPECT_EQ(zones(), (std::vector<Rect>{{200, 200, 16, 32}}));
  EXPECT_EQ(cursor->x, 210);
  EXPECT_EQ(cursor->y, 205);
  EXPECT_TRUE(flags(cursor) & WM_OBJECT_FLAG_FLUSH);
  // Unlike a dragged window, the cursor moves in its entry only; its descriptor keeps the old
  // position.
  EXPECT_EQ(cursor->descriptor->x, descriptor_x);
}

TEST_F(CursorMove, AButtonChangeWithoutMotionAddsNoZoneAndRunsNoGestureStep) {
  wm_object_entry* w =
      client_window(100, 100, 200, 100, 42, WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_RESIZABLE);
  settle(150, 150);
  wm->key_super = 1;
  wm_flags_clear(wm->object_cursor->descriptor, WM_OBJECT_FLAG_FLUSH);
  pass(150, 150, right);
  ASSERT_EQ(wm->resize_active, 1);
  // A resize step on motion gives the shade a new block, so an unchanged pointer shows that no
  // step ran.
  const wm_descriptor* shade_block = wm->object_shade->descriptor;
  pass(150, 150, right | left);
  pass(150, 150, right);
  EXPECT_EQ(zones(), std::vector<Rect>{});
  EXPECT_FALSE(flags(wm->object_cursor) & WM_OBJECT_FLAG_FLUSH);
  EXPECT_EQ(wm->object_shade->descriptor, shade_block);
  EXPECT_EQ(rect(w), (Rect{100, 100, 200, 100}));
}

}  // namespace
