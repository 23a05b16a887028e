// The de-overlap against the same steps written out plainly here: every examined zone compared with
// the whole list from its first record, one record at a time. The de-overlap searches only after
// the examined zone, by vectors, through the index on long lists; on random lists of every length,
// with touching, identical, nested and empty zones, it must leave the same zones, record for
// record and in the same order. The search after a position is checked on its own against the
// scalar search over the records after it.
#include <random>
#include <vector>

#include "scene_fixture.h"
#include "wm/zone.h"
#include "wm/zone_index.h"
#include "wm/zone_scan.h"

namespace {

bool same(const wm_zone_entry& a, const wm_zone_entry& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.width == b.width && a.height == b.height &&
         a.object == b.object;
}

void substract_as_written() {
  uint64_t i = 0;
  while (i < wm->zone_count) {
    const uint64_t j = wm_zone_first_overlap_scalar(wm->zone_list[i], i);
    if (j == wm->zone_count) {
      ++i;
      continue;
    }
    if (!wm_zone_room(wm_zone_split_pieces)) {
      wm_zone_collapse();
      return;
    }
    wm_zone_split(&wm->zone_list[i], wm->zone_list[j]);
    wm->zone_list[i] = wm->zone_list[wm->zone_count - 1];
    --wm->zone_count;
  }
}

class ZoneSubstract : public WmTest {
 protected:
  std::mt19937 random{23};

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

  // Zones on a grid of 4 so that many touch, coincide or nest; some as large as the screen.
  void random_list(uint64_t count) {
    wm->zone_count = 0;
    for (uint64_t n = 0; n < count; ++n) {
      const int largest = pick(0, 49) == 0 ? 300 : 40;
      wm_zone_insert_rect(int16_t(pick(-2, 80) * 4), int16_t(pick(-2, 50) * 4), int16_t(n),
                          int16_t(pick(0, largest / 4) * 4), int16_t(pick(0, largest / 4) * 4));
    }
  }
};

TEST_F(ZoneSubstract, LeavesWhatThePlainStepsLeave) {
  bare(320, 200);
  for (uint64_t count : {1, 2, 3, 5, 8, 9, 16, 17, 30, 60, 127, 128, 200, 600, 2000}) {
    for (int round = 0; round < (count < 200 ? 30 : 3); ++round) {
      random_list(count);
      // A long list takes the index, as composition would give it one.
      wm_zone_index_reserve();
      const std::vector<wm_zone_entry> start(wm->zone_list, wm->zone_list + wm->zone_count);
      substract_as_written();
      const std::vector<wm_zone_entry> plain(wm->zone_list, wm->zone_list + wm->zone_count);
      std::copy(start.begin(), start.end(), wm->zone_list);
      wm->zone_count = start.size();
      wm_zone_substract();
      ASSERT_EQ(wm->zone_count, plain.size()) << count << " zones, round " << round;
      for (uint64_t i = 0; i < plain.size(); ++i) {
        ASSERT_TRUE(same(wm->zone_list[i], plain[i]))
            << count << " zones, round " << round << ", zone " << i;
      }
    }
  }
}

// The de-overlap keeps the edges of the list beside it only while the list fits their room; a list
// that outgrows it on the way is searched through its records from there on.
TEST_F(ZoneSubstract, AListThatOutgrowsTheKeptEdgesLeavesWhatThePlainStepsLeave) {
  bare(320, 200);
  wm->zone_count = 0;
  // Two large zones first, each cut around the small ones under it into many pieces, then small
  // zones on a grid of 2, apart from each other.
  wm_zone_insert_rect(0, 0, 0, 320, 30);
  wm_zone_insert_rect(1, 31, 0, 318, 30);
  for (int16_t k = 0; wm->zone_count < wm_zone_edges_capacity - 8; ++k) {
    wm_zone_insert_rect(int16_t(2 * (k % 160)), int16_t(2 * (k / 160)), k, 1, 1);
  }
  const std::vector<wm_zone_entry> start(wm->zone_list, wm->zone_list + wm->zone_count);
  substract_as_written();
  const std::vector<wm_zone_entry> plain(wm->zone_list, wm->zone_list + wm->zone_count);
  ASSERT_GT(plain.size(), wm_zone_edges_capacity) << "the list must outgrow the edges' room";
  std::copy(start.begin(), start.end(), wm->zone_list);
  wm->zone_count = start.size();
  wm_zone_substract_from(0);
  ASSERT_EQ(wm->zone_count, plain.size());
  for (uint64_t i = 0; i < plain.size(); ++i) ASSERT_TRUE(same(wm->zone_list[i], plain[i])) << i;
}

TEST_F(ZoneSubstract, TheSearchAfterAPositionFindsTheFirstOverlapBehindIt) {
  bare(320, 200);
  for (uint64_t count : {0, 1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 33, 47, 48, 100}) {
    for (int round = 0; round < 10; ++round) {
      random_list(count);
      for (uint64_t i = 0; i < wm->zone_count; ++i) {
        uint64_t expected = wm->zone_count;
        for (uint64_t j = i + 1; j < wm->zone_count; ++j) {
          if (wm_zone_overlap(wm->zone_list[i], wm->zone_list[j])) {
            expected = j;
            break;
          }
        }
        ASSERT_EQ(wm_zone_first_overlap_after(wm->zone_list[i], i), expected)
            << count << " zones, position " << i;
      }
    }
  }
}

}  // namespace
