// The fast search for the first overlapping zone against the one-record-at-a-time search, on lists
// of every length around the vector width, with zones of size 0, zones that only touch, and the
// examined record at every place.
#include "wm/zone_scan.h"

#include <random>

#include "scene_fixture.h"

namespace {

class ZoneScan : public WmTest {};

TEST_F(ZoneScan, FindsTheSameFirstOverlapAsTheScalarSearch) {
  bare(200, 150);
  std::mt19937 random(3);
  std::uniform_int_distribution<int> x(0, 199), y(0, 149), size(0, 60);
  uint64_t found = 0;
  for (uint64_t count : {0, 1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 33, 47, 48, 100}) {
    for (int round = 0; round < 20; ++round) {
      wm->zone_count = 0;
      for (uint64_t i = 0; i < count; ++i) {
        // Mostly small zones on a grid of 10, so that many touch along an edge.
        const int zx = x(random) / 10 * 10, zy = y(random) / 10 * 10;
        wm_zone_insert_rect(int16_t(zx), int16_t(zy), 0, int16_t(size(random) / 10 * 10),
                            int16_t(size(random) / 10 * 10));
      }
      // Past the end lie records that overlap everything: none of them may be found.
      for (uint64_t i = wm->zone_count; i < wm->zone_count + 32; ++i) {
        wm->zone_list[i] = wm_zone_entry{0, 0, 0, 200, 150, 0, nullptr};
      }
      for (uint64_t skip = 0; skip <= wm->zone_count; ++skip) {
        const wm_zone_entry rectangle = skip < wm->zone_count ? wm->zone_list[skip]
                                                              : wm_zone_entry{int16_t(x(random)),
                                                                              int16_t(y(random)),
                                                                              0,
                                                                              int16_t(size(random)),
                                                                              int16_t(size(random)),
                                                                              0,
                                                                              nullptr};
        const uint64_t expected = wm_zone_first_overlap_scalar(rectangle, skip);
        ASSERT_EQ(wm_zone_first_overlap(rectangle, skip), expected)
            << "count " << wm->zone_count << " skip " << skip;
        found += expected < wm->zone_count;
      }
    }
  }
  EXPECT_GT(found, 100u) << "the lists must hold overlaps for the search to find";
}

// A full list ends where the list's room ends, so its last records are searched without reading
// past them.
TEST_F(ZoneScan, FindsAnOverlapAmongTheLastRecordsOfAFullList) {
  bare(200, 150);
  wm->zone_count = 0;
  while (wm_zone_room(1)) wm_zone_insert_rect(0, 0, 0, 0, 0);
  const wm_zone_entry rectangle{50, 50, 0, 10, 10, 0, nullptr};
  for (uint64_t last = wm_zone_capacity - 20; last < wm_zone_capacity; ++last) {
    wm->zone_list[last] = wm_zone_entry{55, 55, 0, 1, 1, 0, nullptr};
    EXPECT_EQ(wm_zone_first_overlap(rectangle, 0), last);
    EXPECT_EQ(wm_zone_first_overlap_after(rectangle, last - 3), last);
    wm->zone_list[last] = wm_zone_entry{0, 0, 0, 0, 0, 0, nullptr};
  }
  EXPECT_EQ(wm_zone_first_overlap(rectangle, 0), wm_zone_capacity);
}

TEST_F(ZoneScan, TheScalarSearchFollowsTheOverlapTest) {
  bare(100, 100);
  add_zone(10, 0, 10, 10);  // touches the rectangle's left edge only
  add_zone(20, 0, 10, 10);  // the examined record itself
  add_zone(29, 9, 5, 5);    // overlaps by one pixel
  add_zone(25, 5, 1, 1);    // overlaps, but comes later
  const wm_zone_entry rectangle = wm->zone_list[1];
  EXPECT_EQ(wm_zone_first_overlap_scalar(rectangle, 1), 2u);
  EXPECT_EQ(wm_zone_first_overlap(rectangle, 1), 2u);
  const wm_zone_entry nowhere{60, 60, 0, 5, 5, 0, nullptr};
  EXPECT_EQ(wm_zone_first_overlap(nowhere, 4), 4u);
}

}  // namespace
