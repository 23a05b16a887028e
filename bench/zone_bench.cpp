// Damage of 10 to 10 000 small rectangles over eight windows. The zone steps alone: wm_zone, which
// de-overlaps the list first, and the de-overlap by itself, beside pixman's region union of the
// same rectangles; and the whole composition of such a frame (wm_zone, wm_fill, wm_sync) beside
// pixman building the region and compositing inside it, with the frame's zone and pixel work
// apart.
#include <random>
#include <string>
#include <vector>

#include "reference.h"
#include "registry.h"
#include "scene.h"
#include "wm/compose.h"
#include "wm/init.h"
#include "wm/zone.h"
#include "wm/zone_index.h"

namespace bench {
namespace {

constexpr uint64_t counts[] = {10, 30, 100, 300, 1000, 3000, 10000};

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
  // The index a frame with this damage would have taken in wm_zone, for the de-overlap alone.
  wm_zone_index_reserve();
}

// Times the steps over the damage of `count` rectangles, every iteration from the same zone list:
// the one set up, or the one `wm_zone` made of it when `assigned`.
template <typename Steps>
void time_steps(benchmark::State& state, uint64_t count, bool assigned, Steps steps) {
  set_up(count);
  if (assigned) wm_zone();
  ZoneSnapshot zones;
  zones.take();
  for (auto _ : state) {
    zones.restore();
    steps();
  }
}

void register_zone_steps(uint64_t count) {
  const std::string scene = "f_zones_" + std::to_string(count);
  add(scene + "/wm", [count](benchmark::State& state) {
    time_steps(state, count, false, [] { wm_zone(); });
    state.counters["zones"] = double(wm->zone_count);
  });
  add(scene + "/substract", [count](benchmark::State& state) {
    time_steps(state, count, false, [] { wm_zone_substract(); });
    state.counters["zones"] = double(wm->zone_count);
  });
  add(scene + "/region", [count](benchmark::State& state) {
    set_up(count);
    time_pixman_damage_region(state);
  });
}

void register_frame(uint64_t count) {
  const std::string scene = "h_frame_rects_" + std::to_string(count);
  add(scene + "/wm", [count](benchmark::State& state) {
    time_steps(state, count, false, [] {
      wm_zone();
      wm_fill();
      wm_sync();
    });
  });
  add(scene + "/zones",
      [count](benchmark::State& state) { time_steps(state, count, false, [] { wm_zone(); }); });
  add(scene + "/deoverlap", [count](benchmark::State& state) {
    time_steps(state, count, true, [] { wm_zone_substract(); });
  });
  add(scene + "/pixels", [count](benchmark::State& state) {
    time_steps(state, count, true, [] {
      wm_fill();
      wm_sync();
    });
  });
  add(scene + "/pixman", [count](benchmark::State& state) {
    set_up(count);
    const std::vector<Rectangle> damage = zone_rectangles();
    PixmanScene pixman;
    for (auto _ : state) pixman.compose(damage);
  });
}

}  // namespace

void register_zone_benchmarks() {
  for (uint64_t count : counts) register_zone_steps(count);
  for (uint64_t count : counts) register_frame(count);
}

}  // namespace bench
