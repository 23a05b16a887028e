#include "event_fixture.h"
#include "wm/release.h"

namespace {

using ReleaseDuringGesture = EventTest;

// The client closes its window while the left button drags it and the right button resizes it: the
// real release step drops both gestures, the shade goes one turn later, and a window that takes the
// freed slot is neither moved nor offered a geometry.
TEST_F(ReleaseDuringGesture, BothGesturesAreDroppedAndNoPageIsLeftBehind) {
  const uint64_t pages = p().pages_held();
  wm_object_entry* w =
      client_window(100, 100, 200, 100, 42, WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_RESIZABLE);
  settle(150, 150);
  wm->key_super = 1;
  pass(150, 150, left | right);
  ASSERT_EQ(wm->object_drag, w);
  ASSERT_EQ(wm->object_resize, w);
  wm_object_entry* shade = wm->object_shade;
  ASSERT_NE(shade, nullptr);

  wm_flags_set(w->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm_release();
  EXPECT_EQ(wm->object_drag, nullptr);
  EXPECT_EQ(wm->object_resize, nullptr);
  EXPECT_EQ(wm->object_shade, nullptr);
  EXPECT_EQ(flags(shade), WM_OBJECT_FLAG_RELEASE);

  wm_object_entry* reused = client_window(100, 300, 50, 50, 44, WM_OBJECT_FLAG_VISIBLE);
  ASSERT_EQ(reused, w);
  forget();
  pass(170, 160, left | right);
  EXPECT_EQ(rect(reused), (Rect{100, 300, 50, 50}));
  EXPECT_EQ(rect(shade), (Rect{100, 100, 200, 100}));

  wm_release();
  EXPECT_EQ(shade->descriptor, nullptr);
  pass(170, 160, 0);
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(flags(reused) & WM_OBJECT_FLAG_PROPERTIES);
  EXPECT_EQ(p().pages_held(), pages + (reused->size + 4095) / 4096);
}

}  // namespace
