// The zone steps alone on lists of 10, 100 and 1000 damaged rectangles over eight windows: wm_zone,
// which de-overlaps the list first, and the de-overlap by itself, beside pixman's region union of
// the same rectangles.
#include <random>
#include <string>
#include <vector>

#include "reference.h"
#include "registry.h"
#include "scene.h"
#include "wm/init.h"
#include "wm/zone.h"

namespace bench {
namespace {

void set_up(uint64_t count) {
  start(1024, 768);
  for (int i = 0; i < 8; ++i) {
    window(int16_t(40 + (i % 4) * 230), int16_t(60 + (i / 4) * 280), 300, 220);
  }
  wm_frame();
  // Small rectangles, as pointer moves, strips and redraws leave them, scattered over the screen.
  std::mt19937 random{static_cast<uint32_t>(count)};
  std::uniform_int_distribution<int> x(0, 1000), y(0, 740), width(4, 64), height(4, 48);
  for (uint64_t i = 0; i < count; ++i) {
    wm_zone_insert_rect(int16_t(x(random)), int16_t(y(random)), 0, int16_t(width(random)),
                        int16_t(height(random)));
  }
}

}  // namespace

void register_zone_benchmarks() {
  for (uint64_t count : {10, 100, 1000}) {
    const std::string scene = "f_zones_" + std::to_string(count);
    add(scene + "/wm", [count](benchmark::State& state) {
      set_up(count);
      ZoneSnapshot damage;
      damage.take();
      for (auto _ : state) {
        damage.restore();
        wm_zone();
      }
      state.counters["zones"] = double(wm->zone_count);
    });
    add(scene + "/substract", [count](benchmark::State& state) {
      set_up(count);
      ZoneSnapshot damage;
      damage.take();
      for (auto _ : state) {
        damage.restore();
        wm_zone_substract();
      }
      state.counters["zones"] = double(wm->zone_count);
    });
    add(scene + "/region", [count](benchmark::State& state) {
      set_up(count);
      time_pixman_damage_region(state);
    });
  }
}

}  // namespace bench
