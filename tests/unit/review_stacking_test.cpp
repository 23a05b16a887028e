// How the stacking list holds up against what a client may write into its own flag word.
#include "event_fixture.h"
#include "wm/invariants.h"
#include "wm/release.h"

namespace {

using HostileKinds = EventTest;

// A client may set the cursor's kind bit on its window; the next raise must not put the window
// above the cursor, where the pointer walk, which skips index 0, would never find it again and the
// cursor itself would take the clicks, the focus and the drags.
TEST_F(HostileKinds, ACursorBitOnAClientWindowLeavesIndexZeroToTheCursor) {
  wm_object_entry* window = client_window(100, 100, 100, 100, 42);
  settle(150, 150);
  wm_flags_set(window->descriptor, WM_OBJECT_FLAG_CURSOR);

  pass(150, 150, left);
  pass(150, 150, 0);

  EXPECT_EQ(wm_invariant_broken(), nullptr);
  EXPECT_EQ(stacking(), (std::vector<wm_object_entry*>{wm->object_cursor, wm->object_panel, window,
                                                       wm->object_workbench}));
  EXPECT_EQ(wm->object_top_count, 3u);

  // The window is still under the pointer and takes the next click; the cursor never does.
  forget();
  pass(160, 150, 0);
  EXPECT_EQ(window->descriptor->mouse_x, 60);
  EXPECT_EQ(wm->object_cursor->descriptor->mouse_x, -1);
  pass(160, 150, left);
  EXPECT_EQ(wm->object_active, window);
  EXPECT_EQ(sent(), std::vector<Sent>{button(42, WM_MOUSE_LEFT_PRESS)});

  // Released from the pinned head, it leaves the head as it found it.
  wm_flags_set(window->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm_release();
  EXPECT_EQ(wm_invariant_broken(), nullptr);
  EXPECT_EQ(wm->object_top_count, 2u);
}

}  // namespace
