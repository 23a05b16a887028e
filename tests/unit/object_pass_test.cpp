/*
 * Checks how one pass over the window objects turns the request bits in their descriptors into
 * redraw zones, focus changes and resize offers. Each test creates its windows, sets bits and runs
 * either wm_object alone, to look at the zones it leaves, or wm_compose, which serves the
 * requests, draws the zones and empties the list. The exact flag words compared afterwards show
 * which requests were consumed and which bits survived. The tests share the global window manager
 * state, so they rely on the setup having used up the start-up requests first.
 */
#include "wm/object_pass.h"

#include "scene_fixture.h"
#include "wm/compose.h"

namespace {

class ObjectPass : public SceneTest {
 protected:
  // The start-up objects after their first pass and composition, so that every test starts without
  // requests and without zones.
  void SetUp() override {
    SceneTest::SetUp();
    start();
    wm_compose();
    ASSERT_EQ(wm->zone_count, 0u);
    // Start-up and the first composition may have slept; from here the count covers the test's own
    // passes only.
    p().sleeps = 0;
  }

  // Adds bits to the flag word and keeps those already there, so a window made visible stays
  // visible.
  static void request(wm_object_entry* o, uint16_t bits) { wm_flags_set(o->descriptor, bits); }
};

TEST_F(ObjectPass, AFlushOfAWindowPartlyLeftOfTheScreenGivesOneClippedZone) {
  wm_object_entry* window = client_window(-30, 100, 200, 50);
  request(window, WM_OBJECT_FLAG_FLUSH);
  wm_object();
  // The window spans columns -30 to 169, so 200 - 30 = 170 columns remain, starting at 0.
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{0, 100, 170, 50}}));
  EXPECT_EQ(flags(window), WM_OBJECT_FLAG_VISIBLE);
}

TEST_F(ObjectPass, FlushAndHideTogetherGiveOneZoneAndMoveTheFocus) {
  wm_object_entry* below = client_window(300, 300, 100, 100);
  // Created after the other window and so stacked above it; index 2 follows the cursor and the
  // panel.
  wm_object_entry* window = client_window(100, 100, 200, 50);
  wm->object_active = window;
  request(window, WM_OBJECT_FLAG_ACTIVE | WM_OBJECT_FLAG_FLUSH | WM_OBJECT_FLAG_HIDE);
  // Cleared so that the 1 expected below can only come from the pass.
  wm->panel_refresh = 0;
  wm_object();
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{100, 100, 200, 50}}));
  EXPECT_EQ(wm->object_active, below);
  EXPECT_EQ(flags(below), WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_ACTIVE);
  // The hidden window keeps its active bit until the next pass, which no longer sees it as active.
  EXPECT_EQ(flags(window), WM_OBJECT_FLAG_ACTIVE);
  EXPECT_EQ(wm->panel_refresh, 1);
  EXPECT_EQ(stacking()[2], window) << "a hidden window keeps its place";
  wm_object();
  EXPECT_EQ(flags(window), 0);
}

TEST_F(ObjectPass, HidingTheOnlyWindowMakesTheWorkbenchActive) {
  wm_object_entry* window = client_window(100, 100, 200, 50);
  wm->object_active = window;
  request(window, WM_OBJECT_FLAG_HIDE);
  wm_object();
  EXPECT_EQ(wm->object_active, wm->object_workbench);
  EXPECT_TRUE(flags(wm->object_workbench) & WM_OBJECT_FLAG_ACTIVE);
  // The one zone is the hidden window's; activating the workbench adds none.
  EXPECT_EQ(wm->zone_count, 1u);
}

TEST_F(ObjectPass, HidingTheMenuRedrawsItsAreaAndActivatesTheTopNormalObject) {
  wm_object_entry* menu = wm_object_create(0, 600, 200, 70, 0x080c | WM_OBJECT_FLAG_VISIBLE);
  wm_object_entry* window = client_window(100, 100, 200, 50);
  wm->object_active = menu;
  // The menu thread's hide: the visible bit goes with the request.
  wm_flags_update(menu->descriptor, WM_OBJECT_FLAG_VISIBLE, WM_OBJECT_FLAG_HIDE);
  wm_object();
  // The zone must appear although the visible bit was already clear when the pass ran.
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{0, 600, 200, 70}}));
  EXPECT_EQ(wm->object_active, window);
  EXPECT_EQ(flags(menu) & (WM_OBJECT_FLAG_HIDE | WM_OBJECT_FLAG_VISIBLE), 0);
}

TEST_F(ObjectPass, AMaximiseRequestIsAnsweredWithAnOfferOnly) {
  wm_object_entry* window = client_window(100, 100, 200, 50);
  request(window, WM_OBJECT_FLAG_MAXIMIZE | WM_OBJECT_FLAG_RESIZABLE);
  wm_object();
  const wm_descriptor* d = window->descriptor;
  EXPECT_EQ(d->new_x, 0);
  EXPECT_EQ(d->new_y, 0);
  EXPECT_EQ(d->new_width, 1024);
  // The offer ends above the panel, whose top row is 746 on the 768-row screen.
  EXPECT_EQ(d->new_height, 746);
  EXPECT_EQ(flags(window),
            WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_RESIZABLE | WM_OBJECT_FLAG_PROPERTIES);
  // The object keeps its size, and nothing is redrawn, since the pass only writes the offer into
  // the descriptor.
  EXPECT_EQ(window->width, 200);
  EXPECT_EQ(window->height, 50);
  EXPECT_EQ(window->size, 4096u + 200 * 50 * 4);
  EXPECT_EQ(wm->zone_count, 0u);
}

TEST_F(ObjectPass, ANameChangeAsksForThePanel) {
  wm_object_entry* window = client_window(100, 100, 200, 50);
  wm->panel_refresh = 0;
  request(window, WM_OBJECT_FLAG_NAME);
  wm_object();
  EXPECT_EQ(wm->panel_refresh, 1);
  EXPECT_EQ(flags(window), WM_OBJECT_FLAG_VISIBLE);
  EXPECT_EQ(wm->zone_count, 0u);
}

TEST_F(ObjectPass, OnlyTheActiveObjectKeepsItsActiveBitAndOtherBitsStay) {
  wm_object_entry* active = client_window(100, 100, 200, 50);
  wm_object_entry* other = client_window(300, 100, 200, 50);
  wm->object_active = active;
  request(active, WM_OBJECT_FLAG_ACTIVE);
  request(other, WM_OBJECT_FLAG_ACTIVE | WM_OBJECT_FLAG_RESIZABLE | WM_OBJECT_FLAG_PROPERTIES |
                     0x0080 | WM_OBJECT_FLAG_FIXED);
  wm_object();
  EXPECT_EQ(flags(active), WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_ACTIVE);
  // Of the bits set above, only the active one is dropped.
  EXPECT_EQ(flags(other), WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_RESIZABLE |
                              WM_OBJECT_FLAG_PROPERTIES | 0x0080 | WM_OBJECT_FLAG_FIXED);
  EXPECT_EQ(wm->zone_count, 0u);
}

TEST_F(ObjectPass, APassWithoutRequestsOnlySleeps) {
  const std::vector<uint32_t> before = p().framebuffer;
  wm_compose();
  EXPECT_EQ(p().sleeps, 1u);
  EXPECT_EQ(p().framebuffer, before);
  // The allocation count is not reset in the setup, so the 1 is the setup's own composition.
  EXPECT_EQ(p().malloc_calls, 1u) << "only the first frame composed";
}

TEST_F(ObjectPass, APassWithARequestComposesItWithoutSleeping) {
  wm_object_entry* window = client_window(100, 100, 20, 10);
  std::fill_n(pixels(window), 200, 0xff00ff00u);
  request(window, WM_OBJECT_FLAG_FLUSH);
  wm_compose();
  EXPECT_EQ(p().sleeps, 0u);
  EXPECT_EQ(p().screen(100, 100), 0x00ff00u);
  // Last pixel of the window: 100 + 20 - 1 = 119 and 100 + 10 - 1 = 109. Column 120 must still
  // show the workbench.
  EXPECT_EQ(p().screen(119, 109), 0x00ff00u);
  EXPECT_EQ(p().screen(120, 109), pixel(wm->object_workbench, 120, 109) & 0xffffffu);
  EXPECT_EQ(wm->zone_count, 0u);
}

}  // namespace
