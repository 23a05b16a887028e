// The de-overlap through the index against the plain de-overlap, which compares every examined zone
// with the whole list: on the same list both must leave the same zones, record for record, with
// the same objects, in the same order. The lists mix small and large zones, zones of width or
// height 0 inside the screen, zones that only touch, identical zones, assigned and unassigned ones,
// and lists long enough to run the index out of room or the list out of capacity.
#include "wm/zone_index.h"

#include <random>
#include <vector>

#include "scene_fixture.h"
#include "wm/invariants.h"
#include "wm/zone.h"

namespace {

struct Case {
  const char* name;
  int16_t width, height;
  uint64_t count;
  int largest;  // the largest side of a zone
  int grid;     // zones snapped to this grid, so that many touch or coincide
  int screens;  // zones as large as the screen, per thousand
  int dust;     // zones of one pixel, per thousand; the others are then squares of largest pixels
};

const Case cases[] = {
    {"a few small zones", 320, 200, 150, 40, 1, 0, 0},
    {"small zones on a coarse grid", 320, 200, 400, 40, 10, 0, 0},
    {"windows and strips", 1024, 768, 300, 400, 1, 0, 0},
    {"many small zones and the screen", 1024, 768, 1000, 64, 1, 5, 0},
    {"thousands of small zones", 1024, 768, 3000, 64, 1, 0, 0},
    {"thin lines", 640, 480, 800, 200, 1, 0, 0},
    {"ten thousand small zones", 1024, 768, 10000, 64, 1, 0, 0},
    {"a full list", 1024, 768, 30000, 64, 2, 1, 0},
    // Specks make the cells small, so that the tiles reach into many: more entries than the index
    // holds, and the plain search takes over.
    {"specks and tiles", 1024, 768, 21000, 52, 1, 0, 900},
    {"more specks and tiles than the index holds", 1024, 768, 24000, 52, 1, 0, 900},
    {"more pieces than the list holds", 1024, 768, 32000, 64, 1, 0, 0},
    // Every zone overlaps a hundred others or more: more than the index gathers for one zone, so
    // that the plain search takes over from a zone's bound.
    {"dense zones", 320, 200, 2500, 60, 1, 0, 0},
    // Zones on a grid of 16 over a small screen: many coincide, so that a zone inside another goes
    // without pieces and the last zone, often one not cut from it, comes into its place.
    {"coinciding zones", 256, 128, 1500, 48, 16, 2, 0},
};

bool same(const wm_zone_entry& a, const wm_zone_entry& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.width == b.width && a.height == b.height &&
         a.object == b.object;
}

class ZoneIndex : public WmTest, public ::testing::WithParamInterface<Case> {
 protected:
  std::vector<wm_zone_entry> list() const {
    return {wm->zone_list, wm->zone_list + wm->zone_count};
  }
  void put(const std::vector<wm_zone_entry>& zones) const {
    std::copy(zones.begin(), zones.end(), wm->zone_list);
    wm->zone_count = zones.size();
  }
};

TEST_P(ZoneIndex, DeOverlapsZoneForZoneAsThePlainSearch) {
  const Case& c = GetParam();
  bare(c.width, c.height);
  std::mt19937 random(uint32_t(c.count) * 31 + uint32_t(c.largest));
  std::uniform_int_distribution<int> x(0, c.width - 1), y(0, c.height - 1), side(0, c.largest);
  std::uniform_int_distribution<int> kind(0, 999), object(0, 3);
  for (int round = 0; round < 3; ++round) {
    wm->zone_count = 0;
    for (uint64_t i = 0; i < c.count; ++i) {
      const int k = kind(random);
      int zx = x(random) / c.grid * c.grid, zy = y(random) / c.grid * c.grid;
      int zw = side(random) / c.grid * c.grid, zh = side(random) / c.grid * c.grid;
      if (c.dust != 0) {
        // The squares first, so that the first zones examined are cut, into pieces that reach into
        // more cells than the square did.
        zw = zh = i * 1000 >= c.count * uint64_t(1000 - c.dust) ? 1 : c.largest;
      } else if (k < c.screens) {
        zx = zy = 0;
        zw = c.width;
        zh = c.height;
      } else if (k < 50) {
        zw = 0;  // a line of width 0 still overlaps what spans it
      } else if (k < 100) {
        zh = 0;
      } else if (k < 150) {
        zw = 1;
        zh = c.largest * 4;
      }
      // Some zones carry an object, which only the zone that is not cut keeps.
      wm_object_entry* owner = object(random) == 0 ? &wm->object_table[k % 8] : nullptr;
      add_zone(zx, zy, zw, zh, owner);
    }
    const std::vector<wm_zone_entry> start = list();

    wm_zone_substract_from(0);
    const std::vector<wm_zone_entry> expected = list();

    put(start);
    // The index must hold for a list of any length, also one shorter than the de-overlap gives it.
    if (wm->zone_index == nullptr) {
      wm->zone_index = static_cast<wm_zone_index*>(std_memory_alloc(wm_zone_index_pages()));
    }
    ASSERT_NE(wm->zone_index, nullptr);
    wm_zone_substract_from(wm_zone_index_substract());
    const std::vector<wm_zone_entry> got = list();

    ASSERT_EQ(got.size(), expected.size()) << c.name << ", round " << round;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_TRUE(same(got[i], expected[i])) << c.name << ", round " << round << ", zone " << i;
    }
    EXPECT_EQ(wm_zone_overlap_found(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ZoneIndex, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           std::string name = param.param.name;
                           for (char& ch : name) {
                             if (ch == ' ') ch = '_';
                           }
                           return name;
                         });

class ZoneIndexUse : public WmTest {};

TEST_F(ZoneIndexUse, IsTakenOnceForALongListAndNeverForShortOnes) {
  bare(320, 200);
  for (uint64_t i = 0; i + 1 < wm_zone_index_threshold; ++i) add_zone(int(i % 300), 0, 10, 10);
  const uint64_t calls = p().page_alloc_calls;
  wm_zone_index_reserve();
  EXPECT_EQ(wm->zone_index, nullptr);
  add_zone(0, 100, 10, 10);
  wm_zone_index_reserve();
  wm_zone_index* index = wm->zone_index;
  EXPECT_NE(index, nullptr);
  wm_zone_index_reserve();
  EXPECT_EQ(wm->zone_index, index);
  EXPECT_EQ(p().page_alloc_calls, calls + 1);
}

TEST_F(ZoneIndexUse, WithoutMemoryThePlainSearchDoesTheWork) {
  bare(320, 200);
  for (uint64_t i = 0; i < 2 * wm_zone_index_threshold; ++i) add_zone(int(i % 300), 0, 15, 10);
  p().page_alloc_fails = [](uint64_t, uint64_t) { return true; };
  wm_zone_index_reserve();
  EXPECT_EQ(wm->zone_index, nullptr);
  EXPECT_EQ(wm_zone_index_substract(), 0u);
  wm_zone_substract();
  EXPECT_EQ(wm_zone_overlap_found(), nullptr);
}

// Thousands of zones over a screen of a few cells: every search through the index would read all
// of them, so the plain search, which finds each one's overlap a few records on, does the work.
TEST_F(ZoneIndexUse, ACrowdedListIsLeftToThePlainSearch) {
  bare(16, 16);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> at(0, 15), side(1, 16);
  for (int i = 0; i < 4000; ++i) add_zone(at(random), at(random), side(random), side(random));
  const std::vector<wm_zone_entry> start(wm->zone_list, wm->zone_list + wm->zone_count);
  wm_zone_index_reserve();
  ASSERT_NE(wm->zone_index, nullptr);
  EXPECT_EQ(wm_zone_index_substract(), 0u);
  ASSERT_EQ(wm->zone_count, start.size());
  for (size_t i = 0; i < start.size(); ++i) ASSERT_TRUE(same(wm->zone_list[i], start[i])) << i;
  wm_zone_substract();
  EXPECT_EQ(wm_zone_overlap_found(), nullptr);
}

}  // namespace
