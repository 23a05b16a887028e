// The resize shade is a picture of the gesture: while it lies over the windows, the pointer, the
// keys, the wheel and the focus go where they would go without it.
#include "event_fixture.h"
#include "wm/object_pass.h"
#include "wm/release.h"

namespace {

constexpr uint16_t resizable = WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_RESIZABLE;

// A resizable window w at (100, 100), 200 x 100, of client 42, and a window v of client 43 at
// (500, 400), above it in the stacking list; a super and right press in w's lower right quarter
// and one motion grow the shade over w to (100, 100, 210, 110). The pointer then rests at
// (260, 180), over both.
class ShadeIsNoTarget : public EventTest {
 protected:
  wm_object_entry* w = nullptr;
  wm_object_entry* v = nullptr;
  wm_object_entry* shade = nullptr;

  void SetUp() override {
    EventTest::SetUp();
    w = client_window(100, 100, 200, 100, 42, resizable);
    v = client_window(500, 400, 100, 100, 43);
    settle(250, 170);
    wm->key_super = 1;
    pass(250, 170, right);
    pass(260, 180, right);
    shade = wm->object_shade;
    ASSERT_NE(shade, nullptr);
    ASSERT_EQ(rect(shade), (Rect{100, 100, 210, 110}));
    ASSERT_EQ(wm->object_list[wm->object_top_count], shade);
    forget();
  }
};

TEST_F(ShadeIsNoTarget, TheWindowBelowKeepsThePointerKeysAndWheel) {
  p().keys.push_back(0x1e);
  pass(260, 180, right, 1);
  EXPECT_EQ(w->descriptor->mouse_x, 160);
  EXPECT_EQ(w->descriptor->mouse_y, 80);
  EXPECT_EQ(w->descriptor->mouse_z, 1);
  EXPECT_EQ(shade->descriptor->mouse_x, -1);
  EXPECT_EQ(shade->descriptor->mouse_y, -1);
  EXPECT_EQ(shade->descriptor->mouse_z, 0);
  EXPECT_EQ(sent(), (std::vector<Sent>{key(42, 0x1e), wheel(42, 1)}));
  // The shade still follows the pointer.
  EXPECT_EQ(wm->resize_active, 1);
}

// Another window goes while the resize is under way, by a release or by a hide: the focus moves to
// the topmost visible window, which is the resized one, not to the shade above it.
TEST_F(ShadeIsNoTarget, TheFocusPassesOverTheShade) {
  struct Case {
    const char* name;
    uint16_t request;
    void (*serve)();
  };
  const Case cases[] = {
      {"release", WM_OBJECT_FLAG_RELEASE, wm_release},
      {"hide", WM_OBJECT_FLAG_HIDE, wm_object},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();
    SetUp();
    wm->object_active = v;
    wm_flags_set(v->descriptor, c.request);
    c.serve();
    EXPECT_EQ(wm->object_active, w);
    EXPECT_TRUE(flags(w) & WM_OBJECT_FLAG_ACTIVE);
    EXPECT_FALSE(flags(shade) & WM_OBJECT_FLAG_ACTIVE);
  }
}

// The right button goes up with the super key already let go: the release message goes to the
// window under the pointer, and the shade still becomes the offer.
TEST_F(ShadeIsNoTarget, TheRightReleaseGoesToTheWindowBelow) {
  wm->key_super = 0;
  pass(260, 180, 0);
  EXPECT_EQ(sent(), std::vector<Sent>{button(42, WM_MOUSE_RIGHT_RELEASE)});
  EXPECT_EQ(w->descriptor->new_width, 210);
  EXPECT_EQ(w->descriptor->new_height, 110);
  EXPECT_EQ(flags(shade), WM_OBJECT_FLAG_RELEASE);
}

}  // namespace
