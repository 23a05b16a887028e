// A client may write any flag word into its own descriptor, the kind bits included, and then have
// its window raised by a click or from the panel. The stacking list must keep the cursor at index 0
// and the workbench last, and list every object once, whatever the window claims to be.
#include <gtest/gtest.h>

#include "tests/robust/session.h"
#include "wm_fixture.h"

namespace {

using namespace robust;

struct Claim {
  const char* name;
  uint16_t flags;
};

class HostileDescriptor : public WmTest, public testing::WithParamInterface<Claim> {};

TEST_P(HostileDescriptor, ARaisedWindowNeverDisplacesTheCursorOrTheWorkbench) {
  session_platform();
  start(session_width, session_height);
  p().request_window(client_a, 20, 20, 100, 60);
  p().request_window(client_b, 60, 40, 100, 60);
  wm_frame();
  dress(window_of(client_a), "alpha", colour_a);
  dress(window_of(client_b), "beta", colour_b);
  wm_frame();
  ASSERT_EQ(unsound(), "");

  // A claims a kind, then is clicked (raised), released, and clicked again from the panel.
  wm_flags_store(window_of(client_a)->descriptor, GetParam().flags);
  point(25, 25);
  buttons(left);
  wm_frame();
  ASSERT_EQ(unsound(), "") << "after the raise by a click";
  buttons(0);
  point(25, panel_row);
  wm_frame();
  for (int i = 0; i < 4; ++i) {
    buttons(i % 2 == 0 ? left : 0);
    wm_frame();
    ASSERT_EQ(unsound(), "") << "after panel press " << i;
  }
  // The pointer walk finds what lies under the pointer, not a cursor in the wrong place.
  point(150, 90);
  wm_frame();
  const wm_object_entry* b = window_of(client_b);
  if (wm_flags_test(b->descriptor, WM_OBJECT_FLAG_VISIBLE)) {
    EXPECT_EQ(b->descriptor->mouse_x, 150 - b->x);
  } else {
    EXPECT_EQ(wm->object_workbench->descriptor->mouse_x, 150);
  }

  // A goes; the counts come back to those of the windows left.
  p().live_pids.erase(client_a);
  wm_frame();
  ASSERT_EQ(unsound(), "");
  EXPECT_EQ(wm->object_top_count, 2u);
}

INSTANTIATE_TEST_SUITE_P(Claims, HostileDescriptor,
                         testing::Values(Claim{"Cursor", 0x4002}, Claim{"CursorFlush", 0x5042},
                                         Claim{"Panel", 0x2002}, Claim{"Menu", 0x0802},
                                         Claim{"AllKinds", 0x6802}, Claim{"EveryBit", 0xffff},
                                         Claim{"EveryBitButHide", 0x7fff}),
                         [](const auto& claim) { return std::string(claim.param.name); });

}  // namespace
