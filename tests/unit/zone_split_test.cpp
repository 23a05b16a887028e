/*
 * Checks the overlap test, the split of one zone around a rectangle, and the de-overlap pass built
 * on them. Cases fill the shared list in wm, run one step and compare what the list then holds;
 * where whole lists are compared, record order counts as well as geometry. A split shrinks the
 * given record to the common part and appends the sides left over. The pass then moves the last
 * record over it and examines that place again.
 */
#include <random>
#include <set>

#include "scene_fixture.h"
#include "wm/invariants.h"

namespace {

using ZoneSplit = SceneTest;

TEST_F(ZoneSplit, OverlapNeedsASharedPixel) {
  struct Case {
    ZoneRect a, b;
    bool overlap;
  };
  // Rectangles are half-open: x 0 with width 10 covers 0 to 9, so one starting at 10 shares no
  // pixel with it.
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, true},
      {{0, 0, 10, 10}, {10, 0, 10, 10}, false},  // shared vertical edge
      {{0, 0, 10, 10}, {0, 10, 10, 10}, false},  // shared horizontal edge
      {{0, 0, 10, 10}, {2, 2, 3, 3}, true},      // inside
      {{0, 0, 0, 10}, {0, 0, 10, 10}, false},    // width 0 at x 0
      {{0, 0, 10, 0}, {0, 0, 10, 10}, false},    // height 0 at y 0
      {{9, 9, 1, 1}, {0, 0, 10, 10}, true},      // the last pixel
  };
  for (const Case& c : cases) {
    const wm_zone_entry a{
        int16_t(c.a.x), int16_t(c.a.y), 0, int16_t(c.a.width), int16_t(c.a.height), 0, nullptr};
    const wm_zone_entry b{
        int16_t(c.b.x), int16_t(c.b.y), 0, int16_t(c.b.width), int16_t(c.b.height), 0, nullptr};
    EXPECT_EQ(wm_zone_overlap(a, b), c.overlap) << c.a << " " << c.b;
    EXPECT_EQ(wm_zone_overlap(b, a), c.overlap) << c.b << " " << c.a;
  }
}

TEST_F(ZoneSplit, CutsLeftTopRightBottomInThisOrder) {
  screen(200, 200);
  add_zone(0, 0, 100, 100);
  wm->zone_list[0].z = 6;
  wm_zone_split(&wm->zone_list[0], int16_t{20}, int16_t{30}, int16_t{50}, int16_t{40});
  // The left piece takes the full height, so the later ones start at x 20 or beyond: the top is
  // 100 - 20 = 80 wide, the right starts below it and is 100 - 30 = 70 high, and the bottom gets
  // the 50 by 30 that remains.
  EXPECT_EQ(
      zones(),
      (std::vector<ZoneRect>{
          {20, 30, 50, 40}, {0, 0, 20, 100}, {20, 0, 80, 30}, {70, 30, 30, 70}, {20, 70, 50, 30}}));
  // Record 0 had its z set by hand; starting at 1 tests that the pieces inherit it.
  for (uint64_t i = 1; i < wm->zone_count; ++i) EXPECT_EQ(wm->zone_list[i].z, 6);
}

TEST_F(ZoneSplit, ARectangleBeyondTheZoneLeavesOnlyTheSidesItDoesNotCover) {
  screen(200, 200);
  add_zone(10, 10, 50, 50);
  wm_zone_split(&wm->zone_list[0], int16_t{0}, int16_t{30}, int16_t{100}, int16_t{100});
  // The rectangle spans x 0 to 99 and starts at y 30, so only rows 10 to 29 remain, as a top
  // piece.
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{10, 30, 50, 30}, {10, 10, 50, 20}}));
  fake::reset();
  screen(200, 200);
  add_zone(10, 10, 50, 50);
  wm_zone_split(&wm->zone_list[0], int16_t{0}, int16_t{0}, int16_t{100}, int16_t{100});
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{10, 10, 50, 50}}));
}

TEST_F(ZoneSplit, TwoIdenticalZonesKeepTheSecondWithItsObject) {
  screen(100, 80);
  wm_object_entry* first = object(0, 0, 100, 80, opaque, 0xff000000);
  wm_object_entry* second = object(0, 0, 100, 80, opaque, 0xff000000);
  add_zone(10, 10, 20, 20, first);
  add_zone(10, 10, 20, 20, second);
  // The first zone is wholly covered, so its split adds no piece and the last record replaces it.
  wm_zone_substract();
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{10, 10, 20, 20, second}}));
}

TEST_F(ZoneSplit, AnInnerZoneExaminedFirstGoesWithoutPieces) {
  screen(200, 200);
  add_zone(20, 30, 50, 40);
  add_zone(0, 0, 100, 100);
  wm_zone_substract();
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{0, 0, 100, 100}}));
}

TEST_F(ZoneSplit, AnOuterZoneExaminedFirstIsCutAroundTheInnerOne) {
  screen(200, 200);
  add_zone(0, 0, 100, 100);
  add_zone(20, 30, 50, 40);
  wm_zone_substract();
  // The last piece takes the examined record's place.
  EXPECT_EQ(
      zones(),
      (std::vector<ZoneRect>{
          {20, 70, 50, 30}, {20, 30, 50, 40}, {0, 0, 20, 100}, {20, 0, 80, 30}, {70, 30, 30, 70}}));
}

TEST_F(ZoneSplit, ZonesSharingEdgesStayAsTheyAre) {
  screen(100, 80);
  add_zone(0, 0, 10, 10);
  add_zone(10, 0, 10, 10);
  add_zone(0, 10, 20, 5);
  add_zone(0, 0, 0, 10);
  // Taken after insertion, so the comparison does not depend on how insertion treats the zone of
  // width 0.
  const std::vector<ZoneRect> before = zones();
  wm_zone_substract();
  EXPECT_EQ(zones(), before);
}

TEST_F(ZoneSplit, ACutAssignedZoneLeavesOnlyUnassignedPieces) {
  screen(100, 80);
  wm_object_entry* window = object(0, 0, 100, 80, opaque, 0xff000000);
  add_zone(0, 0, 40, 40, window);
  add_zone(10, 10, 10, 10);
  wm_zone_substract();
  for (const ZoneRect& r : zones()) EXPECT_EQ(r.object, nullptr) << r;
  // Four pieces of the assigned zone and the uncut inner one.
  EXPECT_EQ(wm->zone_count, 5u);
}

// The union of the zones, pixel by pixel, and how often each pixel is covered.
std::vector<int> coverage() {
  std::vector<int> count(size_t(wm->canvas.width) * size_t(wm->canvas.height), 0);
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    const wm_zone_entry& z = wm->zone_list[i];
    // The index below is not bounds-checked, so each zone must already lie inside the canvas.
    for (int y = z.y; y < z.y + z.height; ++y) {
      for (int x = z.x; x < z.x + z.width; ++x) ++count[size_t(y) * wm->canvas.width + x];
    }
  }
  return count;
}

TEST_F(ZoneSplit, RandomListsKeepTheirUnionAndLoseEveryOverlap) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    fake::reset();
    screen(64, 48);
    std::uniform_int_distribution<int> position(-20, 70), size(0, 40), count(1, 30);
    const int n = count(random);
    for (int i = 0; i < n; ++i) {
      add_zone(position(random), position(random), size(random), size(random));
    }
    std::vector<int> before = coverage();
    wm_zone_substract();
    ASSERT_EQ(wm_zone_overlap_found(), nullptr) << "round " << round;
    ASSERT_EQ(wm_invariant_broken(), nullptr) << "round " << round;
    const std::vector<int> after = coverage();
    for (size_t i = 0; i < after.size(); ++i) {
      ASSERT_EQ(after[i], before[i] > 0 ? 1 : 0) << "round " << round << " pixel " << i;
    }
  }
}

TEST_F(ZoneSplit, WithoutRoomForThePiecesTheListBecomesTheWholeScreen) {
  screen(100, 80);
  // Neighbours overlap from the start, x 0 to 39 against 1 to 40, and with three free records the
  // first cut already lacks room.
  wm->zone_count = wm_zone_capacity - 3;
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    wm->zone_list[i] = wm_zone_entry{int16_t(i % 50), 10, 0, 40, 1, 0, nullptr};
  }
  wm_zone_substract();
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{0, 0, 100, 80}}));
}

}  // namespace
