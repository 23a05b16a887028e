#include "wm/release.h"

#include <cstring>

#include "wm/init.h"
#include "wm/panel.h"
#include "wm_fixture.h"

namespace {

class Release : public WmTest {
 protected:
  // Start-up, with the built-in objects' first redraw requests served, so that what the release
  // asks for stands out.
  void start_quiet() {
    start();
    for (wm_object_entry* o : stacking()) wm_flags_clear(o->descriptor, WM_OBJECT_FLAG_FLUSH);
    wm->panel_refresh = 0;
  }

  static void name(wm_object_entry* o, const char* text) {
    o->descriptor->name_length = static_cast<uint8_t>(std::strlen(text));
    std::memcpy(o->descriptor->name, text, std::strlen(text));
  }

  static std::vector<wm_zone_entry> zones() {
    return {wm->zone_list, wm->zone_list + wm->zone_count};
  }

  static uint64_t pages_of(const wm_object_entry* o) { return (o->size + 4095) / 4096; }
};

bool same_rect(const wm_zone_entry& z, int16_t x, int16_t y, int16_t w, int16_t h) {
  return z.x == x && z.y == y && z.width == w && z.height == h && z.object == nullptr;
}

TEST_F(Release, ReleaseFlagRemovesTheWindowAndRedrawsWhatLiesBelow) {
  start_quiet();
  wm_object_entry* below = client_window(300, 300, 20, 20, 43);
  wm_object_entry* window = client_window(100, 100, 50, 40, 42);
  const uint64_t pages = p().pages_held();
  const uint64_t window_pages = pages_of(window);
  wm->object_active = window;
  wm_flags_set(window->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm->panel_refresh = 0;

  wm_release();

  EXPECT_EQ(stacking(), (std::vector<wm_object_entry*>{wm->object_cursor, wm->object_panel, below,
                                                       wm->object_workbench}));
  EXPECT_EQ(window->descriptor, nullptr);
  EXPECT_EQ(p().pages_held(), pages - window_pages);
  ASSERT_EQ(wm->zone_count, 1u);
  EXPECT_TRUE(same_rect(wm->zone_list[0], 100, 100, 50, 40));
  EXPECT_TRUE(wm_flags_test(wm->object_cursor->descriptor, WM_OBJECT_FLAG_FLUSH));
  EXPECT_EQ(wm->object_active, below);
  EXPECT_TRUE(wm_flags_test(below->descriptor, WM_OBJECT_FLAG_ACTIVE));
  EXPECT_EQ(wm->panel_refresh, 1);
  EXPECT_EQ(wm->object_top_count, 2u);

  // The freed slot is the next one taken.
  EXPECT_EQ(client_window(0, 0, 5, 5), window);
}

TEST_F(Release, AnEndedClientLosesAllItsWindowsInOneCall) {
  start_quiet();
  wm_object_entry* other = client_window(0, 0, 10, 10, 43);
  wm_object_entry* first = client_window(10, 10, 10, 10, 42);
  wm_object_entry* second = client_window(20, 20, 10, 10, 42);
  const uint64_t pages = p().pages_held();
  const uint64_t freed = pages_of(first) + pages_of(second);
  p().live_pids.erase(42);

  wm_release();

  EXPECT_EQ(stacking(), (std::vector<wm_object_entry*>{wm->object_cursor, wm->object_panel, other,
                                                       wm->object_workbench}));
  EXPECT_EQ(p().pages_held(), pages - freed);
  ASSERT_EQ(wm->zone_count, 2u);
  EXPECT_TRUE(same_rect(wm->zone_list[0], 20, 20, 10, 10));
  EXPECT_TRUE(same_rect(wm->zone_list[1], 10, 10, 10, 10));
  EXPECT_EQ(wm->object_active, other);

  // Nothing else goes on later calls: the window manager's own objects live with its own process.
  wm_release();
  EXPECT_EQ(wm->object_count, 4u);
}

TEST_F(Release, FocusMovesToTheTopmostVisibleObjectOfTheNormalSection) {
  start_quiet();
  wm_object_entry* lowest = client_window(0, 0, 10, 10);
  wm_object_entry* hidden = client_window(0, 0, 10, 10);
  wm_object_entry* top = client_window(0, 0, 10, 10);
  wm_flags_clear(hidden->descriptor, WM_OBJECT_FLAG_VISIBLE);
  wm->object_active = lowest;  // not the one that goes

  wm_flags_set(top->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm_release();
  EXPECT_EQ(wm->object_active, lowest);
  EXPECT_TRUE(wm_flags_test(lowest->descriptor, WM_OBJECT_FLAG_ACTIVE));

  wm_flags_set(lowest->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm_release();
  EXPECT_EQ(wm->object_active, wm->object_workbench);

  // With nothing visible left to take it, the focus names no object rather than a freed slot.
  wm_flags_clear(wm->object_workbench->descriptor, WM_OBJECT_FLAG_VISIBLE);
  wm->object_active = hidden;
  wm_flags_set(hidden->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm_release();
  EXPECT_EQ(wm->object_active, nullptr);
}

TEST_F(Release, APanelEntryGoesWithItsWindow) {
  start_quiet();
  wm_object_entry* a = client_window(0, 0, 10, 10);
  wm_object_entry* b = client_window(0, 0, 10, 10);
  wm_object_entry* c = client_window(0, 0, 10, 10);
  wm_object_entry* unnamed = client_window(0, 0, 10, 10);
  name(a, "a");
  name(b, "b");
  name(c, "c");
  wm->panel_refresh = 1;
  wm_panel();
  ASSERT_EQ(wm->panel_count, 3u);
  const std::vector<wm_object_entry*> listed(wm->panel_list, wm->panel_list + 3);

  wm_flags_set(listed[1]->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm_release();
  EXPECT_EQ(wm->panel_count, 2u);
  EXPECT_EQ(wm->panel_list[0], listed[0]);
  EXPECT_EQ(wm->panel_list[1], listed[2]);
  EXPECT_EQ(wm->panel_list[2], nullptr);
  EXPECT_EQ(wm->panel_refresh, 1);

  wm->panel_refresh = 0;
  wm_flags_set(unnamed->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm_release();
  EXPECT_EQ(wm->panel_count, 2u);
  EXPECT_EQ(wm->panel_refresh, 1);
}

TEST_F(Release, AWindowWhollyOffTheScreenAddsNoZone) {
  start_quiet();
  wm_object_entry* window = client_window(2000, 100, 10, 10);
  wm_flags_set(window->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm_release();
  EXPECT_EQ(wm->object_count, 3u);
  EXPECT_EQ(wm->zone_count, 0u);
}

TEST_F(Release, TheShadeGoesInTheTurnAfterItsResizeEnded) {
  start_quiet();
  const uint64_t pages = p().pages_held();
  wm_object_entry* shade = wm_object_create(40, 50, 60, 70, 0x1042);
  ASSERT_NE(shade, nullptr);
  // What the end of a resize leaves behind.
  wm_flags_store(shade->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm->object_shade = nullptr;

  wm_release();
  EXPECT_EQ(wm->object_count, 3u);
  EXPECT_EQ(shade->descriptor, nullptr);
  EXPECT_EQ(p().pages_held(), pages);
  ASSERT_EQ(wm->zone_count, 1u);
  EXPECT_TRUE(same_rect(wm->zone_list[0], 40, 50, 60, 70));
}

TEST_F(Release, AWindowInThePinnedHeadShortensTheHead) {
  start_quiet();
  wm_object_entry* window = client_window(0, 0, 10, 10);
  // A client that sets a kind bit joins the pinned head at its next raise.
  wm_flags_set(window->descriptor, WM_OBJECT_FLAG_MENU);
  wm_object_move_up(window);
  ASSERT_EQ(wm->object_top_count, 3u);

  wm_flags_set(window->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm_release();
  EXPECT_EQ(wm->object_top_count, 2u);
  EXPECT_EQ(stacking(), (std::vector<wm_object_entry*>{wm->object_cursor, wm->object_panel,
                                                       wm->object_workbench}));
}

TEST_F(Release, NoStatePointerKeepsNamingAReleasedObject) {
  start_quiet();
  wm_object_entry* keep = client_window(0, 0, 10, 10, 43);
  wm_object_entry* window = client_window(0, 0, 10, 10, 42);
  wm_object_entry* shade = wm_object_create(0, 0, 10, 10, 0x1042);
  ASSERT_NE(shade, nullptr);

  // Dragged and resized at once: the left button holds the header, the right one the shade.
  wm->object_drag = window;
  wm->drag_header = 1;
  wm->object_resize = window;
  wm->object_shade = shade;
  wm->resize_active = 1;
  wm->object_active = window;
  wm_flags_set(window->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm_release();

  EXPECT_EQ(wm->object_drag, nullptr);
  EXPECT_EQ(wm->drag_header, 0);
  EXPECT_EQ(wm->object_resize, nullptr);
  EXPECT_EQ(wm->object_active, keep);
  // The resize ends as every resize ends: the shade asks to go and goes in the next turn.
  EXPECT_EQ(wm->object_shade, nullptr);
  EXPECT_EQ(wm->resize_active, 0);
  EXPECT_EQ(flags(shade), WM_OBJECT_FLAG_RELEASE);
  wm_release();
  EXPECT_EQ(shade->descriptor, nullptr);
  EXPECT_EQ(stacking(), (std::vector<wm_object_entry*>{wm->object_cursor, wm->object_panel, keep,
                                                       wm->object_workbench}));

  // The shade itself released during a resize ends the resize, and other objects stay named.
  shade = wm_object_create(0, 0, 10, 10, 0x1042);
  wm->object_shade = shade;
  wm->resize_active = 1;
  wm->object_resize = keep;
  wm->object_drag = keep;
  wm_flags_store(shade->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm_release();
  EXPECT_EQ(wm->object_shade, nullptr);
  EXPECT_EQ(wm->resize_active, 0);
  EXPECT_EQ(wm->object_resize, keep);
  EXPECT_EQ(wm->object_drag, keep);
}

TEST_F(Release, OneTurnReleasesAnswersRequestsAndPaintsThePanelInThatOrder) {
  start_quiet();
  wm_object_entry* closing = client_window(0, 0, 10, 10);
  name(closing, "closing");
  wm->panel_refresh = 1;
  wm_panel();
  ASSERT_EQ(wm->panel_count, 1u);

  wm_flags_set(closing->descriptor, WM_OBJECT_FLAG_RELEASE);
  p().request_window(44, 5, 5, 20, 20);
  wm_frame();

  // The request came after the release, so the new window takes the freed slot; the panel came
  // after both, so it has already painted what they changed.
  ASSERT_EQ(p().sent.size(), 1u);
  EXPECT_EQ(wm->object_active, closing);
  EXPECT_EQ(closing->pid, 44u);
  EXPECT_EQ(wm->panel_count, 0u);
  EXPECT_EQ(wm->panel_refresh, 0);
}

}  // namespace
