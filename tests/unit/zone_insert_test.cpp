/*
 * Checks how zones enter the list: clipped to the screen or dropped, with or without their object,
 * and what happens once the list is full. Tests set wm->zone_count directly to reach a given fill,
 * so the records below that count hold nothing meaningful and only the count or the new record is
 * looked at.
 */
#include "scene_fixture.h"
#include "wm/invariants.h"

namespace {

using ZoneInsert = SceneTest;

struct ClipCase {
  const char* name;
  int x, y, width, height;
  // When false, expected is not looked at.
  bool kept;
  ZoneRect expected;
};

TEST_F(ZoneInsert, ClipsToTheScreenOrDrops) {
  const ClipCase cases[] = {
      {"inside", 10, 20, 30, 40, true, {10, 20, 30, 40}},
      {"right edge exactly 0", -10, 5, 10, 4, true, {0, 5, 0, 4}},
      {"bottom edge exactly 0", 5, -10, 4, 10, true, {5, 0, 4, 0}},
      {"right edge -1", -11, 5, 10, 4, false, {}},
      {"x = W", 100, 5, 4, 4, false, {}},
      {"x = W - 1", 99, 5, 5, 4, true, {99, 5, 1, 4}},
      {"y = H", 5, 80, 4, 4, false, {}},
      {"y = H - 1", 5, 79, 4, 5, true, {5, 79, 4, 1}},
      {"larger than the screen", -10, -10, 120, 100, true, {0, 0, 100, 80}},
      {"from the left past the right", -5, 3, 200, 2, true, {0, 3, 100, 2}},
      {"size 0 inside", 7, 8, 0, 0, true, {7, 8, 0, 0}},
      {"extreme 16-bit values", -32768, -32768, 32767, 32767, false, {}},
      {"far right edge", 90, 70, 32767, 32767, true, {90, 70, 10, 10}},
      {"negative width", 10, 10, -5, 4, false, {}},
      {"negative height", 10, 10, 4, -5, false, {}},
  };
  for (const ClipCase& c : cases) {
    fake::reset();
    screen(100, 80);
    // A dropped rectangle returns 0, which is also the index of a first record; starting at 3
    // keeps the two apart. In the far right edge case 90 + 32767 = 32857 exceeds 16 bits, so the
    // edge needs a wider sum.
    wm->zone_count = 3;  // the new record goes at index 3
    const uint64_t index =
        wm_zone_insert_rect(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), 9,
                            static_cast<int16_t>(c.width), static_cast<int16_t>(c.height));
    if (!c.kept) {
      EXPECT_EQ(wm->zone_count, 3u) << c.name;
      EXPECT_EQ(index, 0u) << c.name;
      continue;
    }
    ASSERT_EQ(wm->zone_count, 4u) << c.name;
    EXPECT_EQ(index, 3u) << c.name;
    EXPECT_EQ(zones()[3], c.expected) << c.name;
    EXPECT_EQ(wm->zone_list[3].z, 9) << c.name;
  }
}

TEST_F(ZoneInsert, TakesTheObjectOnlyFromAZoneAndOnlyWhenAsked) {
  screen(100, 80);
  wm_object_entry* window = object(-5, 10, 20, 20, opaque, 0xff000000);
  window->z = 4;
  // Asking for the object has no effect when the source is an object itself: the record stays
  // unassigned. Its width is clipped to -5 + 20 = 15.
  wm_zone_insert(window, true);
  const wm_zone_entry assigned{1, 2, 3, 4, 5, 0, window};
  wm_zone_insert(&assigned, true);
  wm_zone_insert(&assigned, false);
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{0, 10, 15, 20}, {1, 2, 4, 5, window}, {1, 2, 4, 5}}));
  EXPECT_EQ(wm->zone_list[0].z, 4);
  EXPECT_EQ(wm->zone_list[1].z, 3);
}

TEST_F(ZoneInsert, AFullListBecomesOneZoneOverTheScreen) {
  screen(100, 80);
  wm->zone_count = wm_zone_capacity - 1;
  EXPECT_EQ(wm_zone_insert_rect(1, 1, 0, 2, 2), wm_zone_capacity - 1);
  ASSERT_EQ(wm->zone_count, wm_zone_capacity);
  // The list is full, so the new rectangle is not stored by itself; the single zone over the
  // screen covers it.
  wm_zone_insert_rect(50, 50, 0, 5, 5);
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{0, 0, 100, 80}}));
  // A rejected rectangle does not collapse a full list.
  wm->zone_count = wm_zone_capacity;
  // x = 100 is just past the screen, so clipping must reject it before the full list is
  // considered.
  wm_zone_insert_rect(100, 0, 0, 5, 5);
  EXPECT_EQ(wm->zone_count, wm_zone_capacity);
}

}  // namespace
