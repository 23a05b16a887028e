/*
 * Exercises the window manager's object table and stacking list by calling the wm_object_*
 * functions directly, then checking the entry, its descriptor block and the shared counters in wm.
 * A test begins from bare(), and some go through fake::reset() and bare() a second time to start
 * over with an empty table. The stacking list runs from the top at index 0: first a pinned head of
 * object_top_count entries, then the normal section. An object's flags decide which of the two it
 * enters, on creation and again when it is raised.
 */
#include "wm_fixture.h"

namespace {

using Objects = WmTest;

TEST_F(Objects, CreationWritesEntryAndDescriptor) {
  bare();
  wm_object_entry* o = wm_object_create(-5, 7, 16, 32, WM_OBJECT_FLAG_VISIBLE);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->x, -5);
  EXPECT_EQ(o->y, 7);
  EXPECT_EQ(o->z, 0);
  EXPECT_EQ(o->width, 16);
  EXPECT_EQ(o->height, 32);
  EXPECT_EQ(o->pid, p().pid);
  // One 4096-byte page for the descriptor plus 16 * 32 pixels of four bytes each: 4096 + 2048 =
  // 6144. The pixels therefore begin exactly one page after the descriptor.
  EXPECT_EQ(o->size, 6144u);
  EXPECT_EQ(o->descriptor->pixel, reinterpret_cast<uint64_t>(o->descriptor) + 4096);
  EXPECT_EQ(o->descriptor->x, -5);
  EXPECT_EQ(o->descriptor->y, 7);
  EXPECT_EQ(o->descriptor->width, 16);
  EXPECT_EQ(o->descriptor->height, 32);
  EXPECT_EQ(o->descriptor->name_length, 0);
  EXPECT_EQ(flags(o), WM_OBJECT_FLAG_VISIBLE);
  EXPECT_EQ(wm->panel_refresh, 1);
}

TEST_F(Objects, DescriptorBlockSizes) {
  struct Case {
    uint16_t width, height;
    uint64_t pages, size;
  };
  // Sizes are exact bytes, pages are rounded up: a 1x1 object needs 4100 bytes and so two pages,
  // while 1024 * 22 * 4 = 90112 bytes fill 22 pages exactly and the descriptor makes 23.
  const Case cases[] = {{16, 32, 2, 6144}, {1, 1, 2, 4100}, {1024, 22, 23, 4096 + 1024 * 22 * 4}};
  for (const Case& c : cases) {
    bare();
    // Measured as a difference, so that pages already held before this creation do not count.
    const uint64_t before = p().pages_held();
    wm_object_entry* o = wm_object_create(0, 0, c.width, c.height, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(p().pages_held() - before, c.pages) << c.width << "x" << c.height;
    EXPECT_EQ(o->size, c.size);
  }
}

TEST_F(Objects, CreationRefusesSizesNoObjectCanHave) {
  bare();
  // A zero side, sides of 32768 and more, and last a pair whose sides are each below that but
  // whose pixels alone would take 3,600,000,000 bytes.
  const uint16_t sizes[][2] = {{0, 10},    {10, 0},    {65535, 65535},
                               {32768, 1}, {1, 40000}, {30000, 30000}};
  for (auto& size : sizes) {
    EXPECT_EQ(wm_object_create(0, 0, size[0], size[1], 0), nullptr) << size[0] << "x" << size[1];
  }
  // The refusal has to come before any state changes: no entry is counted and no panel repaint is
  // asked for.
  EXPECT_EQ(wm->object_count, 0u);
  EXPECT_EQ(wm->panel_refresh, 0);
  EXPECT_EQ(p().page_blocks(), 5u);
}

TEST_F(Objects, FullTableOrNoMemoryChangesNothing) {
  bare();
  for (int i = 0; i < 64; ++i) ASSERT_NE(wm_object_create(0, 0, 1, 1, 0), nullptr);
  // A successful creation sets this, so it is cleared here; otherwise it could not show whether
  // the refused creation touched it.
  wm->panel_refresh = 0;
  const uint64_t pages = p().pages_held();
  EXPECT_EQ(wm_object_create(0, 0, 1, 1, 0), nullptr);
  EXPECT_EQ(wm->object_count, 64u);
  EXPECT_EQ(wm->object_top_count, 0u);
  EXPECT_EQ(wm->panel_refresh, 0);
  EXPECT_EQ(p().pages_held(), pages);

  fake::reset();
  bare();
  // The table is empty again, so the failing page allocation is the only obstacle. Slot 0 must
  // keep its null descriptor, or a half-made entry would occupy it.
  p().page_alloc_fails = [](uint64_t, uint64_t) { return true; };
  EXPECT_EQ(wm_object_create(0, 0, 1, 1, 0), nullptr);
  EXPECT_EQ(wm->object_table[0].descriptor, nullptr);
  EXPECT_EQ(wm->object_count, 0u);
}

TEST_F(Objects, AFreedSlotIsTakenByTheNextCreation) {
  bare();
  wm_object_entry* made[6];
  for (auto*& o : made) o = wm_object_create(0, 0, 1, 1, 0);
  // A 1x1 object's block is two pages long, and the count passed here has to match that.
  std_memory_release(made[3]->descriptor, 2);
  made[3]->descriptor = nullptr;
  // The stacking index is not the table slot. Each creation went on top of the normal section, so
  // the list runs made[5] to made[0] and made[3], in slot 3, stands at index 2. The next creation
  // must get slot 3 back, not slot 6.
  wm_object_list_remove(wm_object_list_index(made[3]));
  EXPECT_EQ(slot(wm_object_create(0, 0, 1, 1, 0)), 3u);
}

// Insertion by kind: a cursor goes to the very top, other pinned kinds to the bottom of the pinned
// head, everything else to the top of the normal section.
TEST_F(Objects, InsertionPlacesByKind) {
  struct Case {
    const char* what;
    uint16_t flags;
    uint64_t index;
    uint64_t top_count_after;
  };
  // Each object is added to [cursor, panel, window, workbench], which has two pinned entries. A
  // menu and a client window both land at index 2, and only the pinned count tells them apart: 3
  // when the object extended the head, 2 when it opens the normal section.
  const Case cases[] = {
      {"cursor", 0x5042, 0, 3},        {"menu", 0x080c, 2, 3},  {"panel", 0x300e, 2, 3},
      {"client window", 0x0002, 2, 2}, {"shade", 0x1042, 2, 2},
  };
  for (const Case& c : cases) {
    bare();
    wm_object_entry* workbench = wm_object_create(0, 0, 10, 10, 0x100e);
    wm_object_entry* window = wm_object_create(0, 0, 10, 10, 0x0002);
    wm_object_entry* panel = wm_object_create(0, 0, 10, 10, 0x300e);
    wm_object_entry* cursor = wm_object_create(0, 0, 10, 10, 0x5042);
    ASSERT_EQ(stacking(), (std::vector<wm_object_entry*>{cursor, panel, window, workbench}));
    wm_object_entry* o = wm_object_create(0, 0, 10, 10, c.flags);
    EXPECT_EQ(wm_object_list_index(o), c.index) << c.what;
    EXPECT_EQ(wm->object_top_count, c.top_count_after) << c.what;
    EXPECT_EQ(wm->object_count, 5u);
  }
}

TEST_F(Objects, RaiseMovesToTheTopOfTheNormalSection) {
  bare();
  wm_object_entry* workbench = wm_object_create(0, 0, 10, 10, 0x100e);
  wm_object_entry* w[3];
  for (auto*& o : w) o = wm_object_create(0, 0, 10, 10, 0x0002);
  wm_object_entry* menu = wm_object_create(0, 0, 10, 10, 0x080c);
  wm_object_entry* panel = wm_object_create(0, 0, 10, 10, 0x300e);
  wm_object_entry* cursor = wm_object_create(0, 0, 10, 10, 0x5042);
  // [cursor, menu, panel, w2, w1, w0, workbench] with three pinned
  ASSERT_EQ(wm->object_top_count, 3u);
  ASSERT_EQ(wm_object_list_index(w[0]), 5u);

  // The entry goes from index 5 to index 3, the first place after the three pinned ones. w[2] and
  // w[1] each slip down by one, and the workbench below keeps its place.
  wm_object_move_up(w[0]);
  EXPECT_EQ(stacking(),
            (std::vector<wm_object_entry*>{cursor, menu, panel, w[0], w[2], w[1], workbench}));

  wm_object_move_up(w[0]);  // already on top: unchanged
  EXPECT_EQ(wm_object_list_index(w[0]), 3u);
  EXPECT_EQ(wm->object_count, 7u);
}

TEST_F(Objects, RaiseOfAPinnedEntryKeepsEveryObjectOnce) {
  bare();
  wm_object_entry* workbench = wm_object_create(0, 0, 10, 10, 0x100e);
  wm_object_entry* window = wm_object_create(0, 0, 10, 10, 0x0002);
  // The client sets a kind bit; its next raise pins it.
  wm_flags_set(window->descriptor, WM_OBJECT_FLAG_MENU);
  wm_object_move_up(window);
  ASSERT_EQ(wm->object_top_count, 1u);
  // The entry is now in the pinned head, so further raises must neither count it in
  // object_top_count again nor list it twice.
  wm_object_move_up(window);
  wm_object_move_up(window);
  EXPECT_EQ(stacking(), (std::vector<wm_object_entry*>{window, workbench}));
  EXPECT_EQ(wm->object_top_count, 1u);
}

TEST_F(Objects, FindTakesTheTopmostContainingObjectWithInclusiveFarEdges) {
  bare();
  wm_object_entry* workbench = wm_object_create(0, 0, 1024, 768, 0x100e);
  wm_object_entry* hidden = wm_object_create(90, 90, 100, 100, 0);
  wm_object_entry* window = wm_object_create(100, 100, 50, 20, WM_OBJECT_FLAG_VISIBLE);
  wm_object_entry* cursor = wm_object_create(100, 100, 16, 32, 0x5042);
  struct Case {
    uint16_t x, y;
    bool ignore_visibility;
    wm_object_entry* expected;
  };
  // The far edge x + width, y + height still belongs to the object: the window at (100, 100) sized
  // 50x20 is hit up to (150, 120), and 151 or 121 falls through to the workbench. The hidden
  // object covers (95, 95) and (99, 100) as well, but is found only when visibility is ignored.
  const Case cases[] = {
      {150, 120, false, window}, {151, 120, false, workbench}, {150, 121, false, workbench},
      {100, 100, false, window}, {99, 100, false, workbench},  {95, 95, false, workbench},
      {95, 95, true, hidden},    {2000, 5, false, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wm_object_find(c.x, c.y, c.ignore_visibility), c.expected) << c.x << "," << c.y;
  }
  // The entry at index 0 is never found, whatever it is.
  EXPECT_NE(wm_object_find(101, 101, false), cursor);

  fake::reset();
  bare();
  wm_object_create(0, 0, 1024, 768, 0x100e);
  EXPECT_EQ(wm_object_find(5, 5, true), nullptr);  // one entry: none
}

TEST_F(Objects, ActivateTakesTheTopmostVisibleNormalObject) {
  bare();
  wm_object_entry* workbench = wm_object_create(0, 0, 10, 10, 0x100e);
  wm_object_entry* lower = wm_object_create(0, 0, 10, 10, 0x0002);
  // It lies above lower but is created without the visible flag, so activation has to pass over
  // it.
  wm_object_entry* upper = wm_object_create(0, 0, 10, 10, 0x0000);
  wm_object_create(0, 0, 10, 10, 0x080e);  // a visible pinned object is never a candidate

  wm_object_activate();
  EXPECT_EQ(wm->object_active, lower);
  EXPECT_TRUE(flags(lower) & WM_OBJECT_FLAG_ACTIVE);

  // The workbench is a visible normal object too and would be chosen next, so both are hidden. The
  // pinned object stays visible and must still not be taken.
  wm_flags_clear(lower->descriptor, WM_OBJECT_FLAG_VISIBLE);
  wm_flags_clear(workbench->descriptor, WM_OBJECT_FLAG_VISIBLE);
  // Set by hand without the ACTIVE flag, so that the last check shows the call did not mark the
  // old active object again.
  wm->object_active = upper;
  wm_object_activate();
  EXPECT_EQ(wm->object_active, upper);  // nothing qualifies: unchanged
  EXPECT_FALSE(flags(upper) & WM_OBJECT_FLAG_ACTIVE);
}

}  // namespace
