// The marks that assignment leaves on the zones under no transparent copy, against the plain
// de-overlap that ignores them: on random scenes of opaque, transparent and hidden objects, short
// and long damage lists, every marked zone overlaps no other zone, and the de-overlap that passes
// the marked zones without a search leaves the same zones, record for record and in the same
// order, as the one that searches every zone. A zone appended after assignment turns the marks off.
#include <random>
#include <vector>

#include "scene_fixture.h"
#include "wm/zone.h"

namespace {

bool same(const wm_zone_entry& a, const wm_zone_entry& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.width == b.width && a.height == b.height &&
         a.object == b.object;
}

class ZoneMarks : public SceneTest {
 protected:
  std::mt19937 random{17};

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

  // Objects of every kind over the screen, and damage of small and large rectangles.
  void scene(int objects, int damage) {
    fake::reset();
    screen(320, 200);
    const uint16_t kinds[] = {opaque, opaque, transparent, 0};
    for (int n = 0; n < objects; ++n) {
      object(pick(-40, 320), pick(-40, 200), pick(1, 160), pick(1, 120), kinds[pick(0, 3)],
             0xff000000);
    }
    for (int n = 0; n < damage; ++n) {
      const int largest = pick(0, 9) == 0 ? 200 : 24;
      add_zone(pick(-10, 320), pick(-10, 200), pick(0, largest), pick(0, largest));
    }
  }

  static std::vector<wm_zone_entry> list() {
    return {wm->zone_list, wm->zone_list + wm->zone_count};
  }

  static void put(const std::vector<wm_zone_entry>& zones) {
    std::copy(zones.begin(), zones.end(), wm->zone_list);
    wm->zone_count = zones.size();
  }

  // The de-overlap as it runs with the marks, and again on the same list with the marks ignored.
  static void expect_same_as_plain() {
    const std::vector<wm_zone_entry> assigned = list();
    const uint8_t marks = wm->zone_marks_hold;
    wm_zone_substract();
    const std::vector<wm_zone_entry> with_marks = list();
    put(assigned);
    wm->zone_marks_hold = 0;
    wm_zone_substract();
    const std::vector<wm_zone_entry> plain = list();
    wm->zone_marks_hold = marks;
    ASSERT_EQ(with_marks.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
      ASSERT_TRUE(same(with_marks[i], plain[i])) << "zone " << i << " of " << plain.size();
    }
  }
};

TEST_F(ZoneMarks, MarkedZonesOverlapNothingAndTheDeOverlapMatchesThePlainOne) {
  uint64_t marked = 0, unmarked = 0;
  for (int round = 0; round < 300; ++round) {
    // Now and then a damage list long enough for the index.
    scene(pick(0, 8), round % 10 == 0 ? pick(150, 600) : pick(1, 12));
    wm_zone();
    ASSERT_TRUE(wm->zone_marks_hold) << "round " << round;
    for (uint64_t i = 0; i < wm->zone_count; ++i) {
      const wm_zone_entry& zone = wm->zone_list[i];
      (zone.isolated ? marked : unmarked) += 1;
      if (!zone.isolated) continue;
      for (uint64_t j = 0; j < wm->zone_count; ++j) {
        ASSERT_FALSE(j != i && wm_zone_overlap(zone, wm->zone_list[j]))
            << "round " << round << ": marked zone " << i << " overlaps zone " << j;
      }
    }
    expect_same_as_plain();
    if (HasFatalFailure()) FAIL() << "round " << round;
  }
  // The scenes must hold both kinds for the comparison to mean anything.
  EXPECT_GT(marked, 1000u);
  EXPECT_GT(unmarked, 1000u);
}

TEST_F(ZoneMarks, AZoneAppendedAfterAssignmentTurnsTheMarksOff) {
  for (int round = 0; round < 100; ++round) {
    scene(pick(1, 6), pick(1, 12));
    wm_zone();
    // Laid over marked zones, it must be found by their searches.
    add_zone(pick(0, 160), pick(0, 100), pick(20, 160), pick(20, 100));
    EXPECT_FALSE(wm->zone_marks_hold);
    expect_same_as_plain();
    if (HasFatalFailure()) FAIL() << "round " << round;
  }
}

TEST_F(ZoneMarks, TheCursorOverAWindowLeavesOnlyItsCopyAndTheZoneBelowUnmarked) {
  screen(100, 100);
  wm_object_entry* window = object(0, 0, 100, 100, opaque, 0xff000000);
  wm_object_entry* cursor = object(40, 40, 16, 32, transparent, 0x80ffffff);
  add_zone(39, 39, 16, 32);  // where the cursor was
  add_zone(40, 40, 16, 32);  // where it is
  wm_zone();
  // The old place leaves two strips beside the new one, each over the window alone.
  const std::vector<ZoneRect> expected = {{40, 39, 15, 1, window},
                                          {40, 40, 16, 32, window},
                                          {39, 39, 1, 32, window},
                                          {40, 40, 16, 32, cursor}};
  ASSERT_EQ(zones(), expected);
  const std::vector<uint8_t> marks = {1, 0, 1, 0};
  for (uint64_t i = 0; i < marks.size(); ++i) EXPECT_EQ(wm->zone_list[i].isolated, marks[i]) << i;
}

}  // namespace
