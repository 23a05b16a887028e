// The order in which composition takes the zones, counted by object rank, against the plain
// search of each object's zones in turn: stacking lists with gaps in the table and raised entries,
// zones of objects that are gone, unassigned zones, and lists of every length from empty to long.
#include "wm/compose_order.h"

#include <random>
#include <vector>

#include "scene_fixture.h"

namespace {

class ComposeOrder : public WmTest {
 protected:
  static std::vector<ZoneRect> ordered(uint64_t (*order)(wm_zone_entry*)) {
    std::vector<wm_zone_entry> out(wm->zone_count + 1);
    const uint64_t count = order(out.data());
    std::vector<ZoneRect> rects;
    for (uint64_t i = 0; i < count; ++i)
      rects.push_back({out[i].x, out[i].y, out[i].width, out[i].height, out[i].object});
    return rects;
  }
};

TEST_F(ComposeOrder, GroupsByObjectLowestFirstInListOrder) {
  bare(100, 100);
  wm_object_entry* bottom = client_window(0, 0, 100, 100);
  wm_object_entry* top = client_window(10, 10, 20, 20);
  wm_object_entry* gone = client_window(50, 50, 20, 20);
  wm_object_destroy(gone);
  add_zone(1, 0, 1, 1, top);
  add_zone(2, 0, 1, 1, bottom);
  add_zone(3, 0, 1, 1, nullptr);
  add_zone(4, 0, 1, 1, gone);
  add_zone(5, 0, 1, 1, top);
  add_zone(6, 0, 1, 1, bottom);
  const std::vector<ZoneRect> expected = {
      {2, 0, 1, 1, bottom}, {6, 0, 1, 1, bottom}, {1, 0, 1, 1, top}, {5, 0, 1, 1, top}};
  EXPECT_EQ(ordered(wm_compose_order), expected);
  EXPECT_EQ(ordered(wm_compose_order_plain), expected);
}

TEST_F(ComposeOrder, MatchesThePlainOrderOnRandomScenes) {
  std::mt19937 random(11);
  for (int scene = 0; scene < 200; ++scene) {
    fake::reset();
    bare(300, 200);
    std::vector<wm_object_entry*> made;
    const int objects = std::uniform_int_distribution<int>(0, 64)(random);
    for (int i = 0; i < objects; ++i) {
      // Now and then a pinned kind, so that entries land at both ends of the list.
      const uint16_t kind = random() % 5 == 0 ? WM_OBJECT_FLAG_PANEL : 0;
      if (wm_object_entry* o = wm_object_create(0, 0, 4, 4, WM_OBJECT_FLAG_VISIBLE | kind))
        made.push_back(o);
    }
    // Gaps in the table and a reshuffled list: some objects go, some are raised.
    std::vector<wm_object_entry*> gone;
    for (wm_object_entry* o : made) {
      if (random() % 6 == 0) {
        wm_object_destroy(o);
        gone.push_back(o);
      } else if (random() % 3 == 0) {
        wm_object_move_up(o);
      }
    }
    const uint64_t zones =
        std::uniform_int_distribution<uint64_t>(0, scene % 10 == 0 ? 3000 : 40)(random);
    for (uint64_t i = 0; i < zones; ++i) {
      wm_object_entry* object = nullptr;
      const int pick = int(random() % 10);
      if (pick < 7 && wm->object_count > 0) {
        object = wm->object_list[random() % wm->object_count];
      } else if (pick < 9 && !gone.empty()) {
        object = gone[random() % gone.size()];
      }
      add_zone(int(random() % 300), int(random() % 200), 1, 1, object);
    }
    ASSERT_EQ(ordered(wm_compose_order), ordered(wm_compose_order_plain))
        << "scene " << scene << ", " << wm->object_count << " objects, " << zones << " zones";
  }
}

}  // namespace
