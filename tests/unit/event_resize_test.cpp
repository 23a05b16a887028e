#include <cstring>

#include "event_fixture.h"

namespace {

constexpr uint16_t resizable = WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_RESIZABLE;

class Resizing : public EventTest {
 protected:
  wm_object_entry* w = nullptr;

  void SetUp() override {
    EventTest::SetUp();
    w = client_window(100, 100, 200, 100, 42, resizable);
  }

  // A super and right press at a point, then one motion with the button held.
  void press_and_move(uint16_t x, uint16_t y, int16_t dx, int16_t dy) {
    settle(x, y);
    wm->key_super = 1;
    pass(x, y, right);
    pass(static_cast<uint16_t>(x + dx), static_cast<uint16_t>(y + dy), right);
  }

  static void expect_painted_shade(const wm_object_entry* shade) {
    EXPECT_EQ(flags(shade), 0x1042);
    EXPECT_STREQ(shade->descriptor->name, "{shade}");
    const int w = shade->width;
    const int h = shade->height;
    for (int row = 0; row < h; ++row) {
      for (int column = 0; column < w; ++column) {
        const bool frame = row == 0 || column == 0 || row == h - 1 || column == w - 1;
        ASSERT_EQ(pixels(shade)[row * w + column], frame ? 0x311564ACu : 0x208AB256u)
            << column << "," << row;
      }
    }
  }
};

TEST_F(Resizing, ThePressedQuarterDecidesWhichEdgesFollow) {
  struct Case {
    uint16_t x, y;
    Rect shade;
  };
  const Case cases[] = {
      {110, 110, {110, 110, 190, 90}},   // upper left
      {290, 110, {100, 110, 210, 90}},   // upper right
      {110, 190, {110, 100, 190, 110}},  // lower left
      {290, 190, {100, 100, 210, 110}},  // lower right
      {200, 150, {100, 100, 210, 110}},  // the middle belongs to the lower right
  };
  for (const Case& c : cases) {
    fake::reset();
    EventTest::SetUp();
    w = client_window(100, 100, 200, 100, 42, resizable);
    press_and_move(c.x, c.y, 10, 10);
    ASSERT_EQ(wm->resize_active, 1) << c.x << "," << c.y;
    wm_object_entry* shade = wm->object_shade;
    EXPECT_EQ(rect(shade), c.shade) << c.x << "," << c.y;
    EXPECT_EQ(shade->size, 4096u + uint64_t(c.shade.width) * uint64_t(c.shade.height) * 4);
    EXPECT_EQ(rect(w), (Rect{100, 100, 200, 100})) << "the window itself keeps its size";
    EXPECT_TRUE(sent().empty());

    pass(static_cast<uint16_t>(c.x + 10), static_cast<uint16_t>(c.y + 10), 0);
    EXPECT_EQ((Rect{w->descriptor->new_x, w->descriptor->new_y,
                    static_cast<int16_t>(w->descriptor->new_width),
                    static_cast<int16_t>(w->descriptor->new_height)}),
              c.shade);
    EXPECT_TRUE(flags(w) & WM_OBJECT_FLAG_PROPERTIES);
    EXPECT_EQ(flags(shade), WM_OBJECT_FLAG_RELEASE);
    EXPECT_EQ(wm->object_shade, nullptr);
    EXPECT_EQ(wm->resize_active, 0);
    EXPECT_EQ(wm->object_resize, w);
  }
}

TEST_F(Resizing, SizeLimits) {
  struct Case {
    Rect window;
    uint16_t x, y;
    int16_t dx, dy;
    Rect shade;
  };
  const Case cases[] = {
      // The near edge stops once the motion reaches the far edge.
      {{100, 100, 200, 100}, 110, 110, 200, 100, {100, 100, 200, 100}},
      {{100, 100, 200, 100}, 110, 110, 199, 99, {299, 199, 1, 1}},
      // The far edge pulled past the near one leaves one pixel.
      {{100, 100, 200, 100}, 290, 190, -250, -150, {100, 100, 1, 1}},
      {{100, 100, 200, 100}, 290, 190, -200, -100, {100, 100, 1, 1}},
      // Never larger than the screen, wherever it lies.
      {{0, 0, 1000, 700}, 990, 690, 30, 70, {0, 0, 1024, 768}},
      {{-50, -50, 1000, 700}, 900, 600, 100, 100, {-50, -50, 1024, 768}},
  };
  for (const Case& c : cases) {
    fake::reset();
    EventTest::SetUp();
    w = client_window(c.window.x, c.window.y, static_cast<uint16_t>(c.window.width),
                      static_cast<uint16_t>(c.window.height), 42, resizable);
    press_and_move(c.x, c.y, c.dx, c.dy);
    ASSERT_EQ(wm->resize_active, 1);
    EXPECT_EQ(rect(wm->object_shade), c.shade)
        << c.x << "," << c.y << " by " << c.dx << "," << c.dy;
  }
}

TEST_F(Resizing, TheShadeStartsOverTheWindowWithItsGeometry) {
  client_window(400, 400, 50, 50, 43);
  settle(150, 150);
  wm->key_super = 1;
  pass(150, 150, right);
  wm_object_entry* shade = wm->object_shade;
  ASSERT_NE(shade, nullptr);
  EXPECT_EQ(rect(shade), rect(w));
  EXPECT_EQ(wm->object_list[wm->object_top_count], shade);
  EXPECT_EQ(shade->pid, self);
  expect_painted_shade(shade);
  EXPECT_TRUE(sent().empty());
}

TEST_F(Resizing, EachMotionReplacesThePaintedBlock) {
  press_and_move(290, 190, 10, 10);
  wm_object_entry* shade = wm->object_shade;
  wm_descriptor* old_block = shade->descriptor;
  const uint64_t pages = p().pages_held();
  forget();
  pass(320, 180, right);
  EXPECT_NE(shade->descriptor, old_block);
  EXPECT_FALSE(p().holds_block(old_block));
  EXPECT_EQ(rect(shade), (Rect{100, 100, 230, 90}));
  EXPECT_EQ(p().pages_held(),
            pages - (4096 + 210 * 110 * 4 + 4095) / 4096 + (4096 + 230 * 90 * 4 + 4095) / 4096);
  // The cursor's old place, then the shade's old rectangle.
  EXPECT_EQ(zones(), (std::vector<Rect>{{300, 200, 16, 32}, {100, 100, 210, 110}}));
  expect_painted_shade(shade);
}

TEST_F(Resizing, AnOfferWithoutMotionIsTheWindowsGeometry) {
  settle(150, 150);
  wm->key_super = 1;
  pass(150, 150, right);
  wm_object_entry* shade = wm->object_shade;
  // Letting go of super first does not matter.
  wm->key_super = 0;
  pass(150, 150, 0);
  EXPECT_EQ(w->descriptor->new_x, 100);
  EXPECT_EQ(w->descriptor->new_y, 100);
  EXPECT_EQ(w->descriptor->new_width, 200);
  EXPECT_EQ(w->descriptor->new_height, 100);
  EXPECT_TRUE(flags(w) & WM_OBJECT_FLAG_PROPERTIES);
  EXPECT_EQ(flags(shade), WM_OBJECT_FLAG_RELEASE);
  // The shade is no target: the window under it gets the release, super being up by then.
  EXPECT_EQ(sent(), std::vector<Sent>{button(42, WM_MOUSE_RIGHT_RELEASE)});
}

TEST_F(Resizing, AWindowThatIsNotResizableIsLeftAlone) {
  wm_object_entry* plain = client_window(400, 400, 100, 100, 43);
  const auto before = stacking();
  settle(450, 450);
  wm->key_super = 1;
  pass(450, 450, right);
  pass(470, 470, right);
  pass(470, 470, 0);
  EXPECT_EQ(stacking(), before);
  EXPECT_EQ(wm->object_resize, nullptr);
  EXPECT_EQ(wm->resize_active, 0);
  EXPECT_FALSE(flags(plain) & WM_OBJECT_FLAG_PROPERTIES);
  EXPECT_TRUE(sent().empty());
}

TEST_F(Resizing, NoShadeNoResize) {
  p().page_alloc_fails = [](uint64_t, uint64_t) { return true; };
  settle(150, 150);
  wm->key_super = 1;
  pass(150, 150, right);
  EXPECT_EQ(wm->object_resize, w);
  EXPECT_EQ(wm->object_shade, nullptr);
  EXPECT_EQ(wm->resize_active, 0);
  pass(160, 160, right);
  pass(160, 160, 0);
  EXPECT_FALSE(flags(w) & WM_OBJECT_FLAG_PROPERTIES);

  // A later try with memory to spare starts the resize.
  p().page_alloc_fails = nullptr;
  pass(160, 160, right);
  EXPECT_EQ(wm->resize_active, 1);
}

// Without memory for the new block the shade keeps its block and geometry for that motion, and the
// resize end still offers it.
TEST_F(Resizing, WithoutMemoryTheShadeKeepsItsBlock) {
  press_and_move(290, 190, 10, 10);
  wm_object_entry* shade = wm->object_shade;
  wm_descriptor* block = shade->descriptor;
  p().page_alloc_fails = [](uint64_t, uint64_t) { return true; };
  pass(330, 230, right);
  EXPECT_EQ(shade->descriptor, block);
  EXPECT_TRUE(p().holds_block(block));
  EXPECT_EQ(rect(shade), (Rect{100, 100, 210, 110}));
  EXPECT_EQ(shade->size, 4096u + 210 * 110 * 4);
  expect_painted_shade(shade);

  p().page_alloc_fails = nullptr;
  pass(330, 230, 0);
  EXPECT_EQ(w->descriptor->new_width, 210);
  EXPECT_EQ(w->descriptor->new_height, 110);
  EXPECT_EQ(flags(shade), WM_OBJECT_FLAG_RELEASE);
}

// The client closes the window, or ends, while its shade follows the pointer: the shade goes and
// nothing is offered to anyone, also not to a window that took over the slot.
TEST_F(Resizing, AWindowReleasedDuringItsResizeIsDropped) {
  press_and_move(290, 190, 10, 10);
  wm_object_entry* shade = wm->object_shade;
  release_like_the_release_step(w);
  wm_object_entry* reused = client_window(100, 100, 200, 100, 44, resizable);
  ASSERT_EQ(reused, w) << "the slot is taken again";
  pass(320, 220, right);
  EXPECT_EQ(flags(shade), WM_OBJECT_FLAG_RELEASE);
  EXPECT_EQ(wm->object_shade, nullptr);
  EXPECT_EQ(wm->resize_active, 0);
  pass(320, 220, 0);
  EXPECT_FALSE(flags(reused) & WM_OBJECT_FLAG_PROPERTIES);
  EXPECT_EQ(rect(reused), (Rect{100, 100, 200, 100}));
}

TEST_F(Resizing, AResizedSlotWithoutABlockIsNoWindow) {
  press_and_move(290, 190, 10, 10);
  wm_object_entry* shade = wm->object_shade;
  std_memory_release(w->descriptor, (w->size + 4095) / 4096);
  w->descriptor = nullptr;
  wm_object_list_remove(wm_object_list_index(w));
  pass(320, 220, right);
  EXPECT_EQ(flags(shade), WM_OBJECT_FLAG_RELEASE);
  EXPECT_EQ(wm->object_shade, nullptr);
  pass(320, 220, 0);
  EXPECT_EQ(wm->resize_active, 0);
}

TEST_F(Resizing, ReleasedBeforeTheButtonGoesUpWithoutMotion) {
  settle(150, 150);
  wm->key_super = 1;
  pass(150, 150, right);
  wm_object_entry* shade = wm->object_shade;
  wm->object_resize = nullptr;
  pass(150, 150, 0);
  EXPECT_EQ(flags(shade), WM_OBJECT_FLAG_RELEASE);
  EXPECT_EQ(wm->object_shade, nullptr);
  EXPECT_FALSE(flags(w) & WM_OBJECT_FLAG_PROPERTIES);
}

TEST_F(Resizing, ShadeFillPaintsAFrameAroundATranslucentFill) {
  const uint16_t sizes[][2] = {{1, 1}, {2, 5},  {3, 3},   {7, 4},  {37, 9},
                               {1, 6}, {9, 1},  {10, 2},  {64, 3}, {65, 4},
                               {2, 1}, {33, 7}, {131, 5}, {4, 70}, {200, 1}};
  for (auto& size : sizes) {
    wm->object_shade = wm_object_create(0, 0, size[0], size[1], 0x1042);
    wm_object_name(wm->object_shade, "{shade}");
    wm_event_shade_fill();
    expect_painted_shade(wm->object_shade);
    // None of these areas fills its last page, so the pixel after the last lies in the block,
    // zero as the block was given: the paint stops before it.
    const uint64_t area = uint64_t{size[0]} * size[1];
    const uint64_t block_bytes = (area * 4 + 8191) / 4096 * 4096;
    ASSERT_LE(4096 + area * 4 + 4, block_bytes) << size[0] << " x " << size[1];
    EXPECT_EQ(pixels(wm->object_shade)[area], 0u) << size[0] << " x " << size[1];
  }
}

}  // namespace
