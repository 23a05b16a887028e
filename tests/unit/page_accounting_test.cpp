// The pages the window manager holds add up to its fixed allocations and its live objects' blocks
// after a frame whose zone list grew long enough for the de-overlap's index: the index is a block
// it keeps from then on, and the robustness tests' accounting must count it as such.
#include <gtest/gtest.h>

#include "tests/robust/world.h"
#include "wm_fixture.h"

namespace {

using namespace robust;

class PageAccounting : public WmTest {};

TEST_F(PageAccounting, TheDeOverlapIndexCountsOnceHeld) {
  start();
  ASSERT_EQ(unsound(), "");
  ASSERT_EQ(wm->zone_index, nullptr);

  // A staircase of overlapping windows redrawn in the same frame: every window's zone is cut by
  // each window above it.
  constexpr uint64_t first_pid = 300;
  constexpr int windows = 40;
  for (int i = 0; i < windows; ++i) {
    p().live_pids.insert(first_pid + i);
    p().request_window(first_pid + i, static_cast<int16_t>(20 + 12 * i),
                       static_cast<int16_t>(20 + 9 * i), 300, 200);
  }
  wm_frame();
  for (int i = 0; i < windows; ++i) {
    dress(window_of(first_pid + i), "step", 0xff000000u + static_cast<uint32_t>(i) * 0x030507u);
  }
  wm_frame();
  ASSERT_NE(wm->zone_index, nullptr) << "the frame never wanted the index";
  EXPECT_EQ(unsound(), "");
}

}  // namespace
