// Whole frames through the real main-loop turn: the first full frame and a drag on screens of three
// sizes, a cursor move, a resize shade and a burst of redraw requests; beside each, the same
// frame's zone work and pixel work on their own, and the references on the same scene.
#include <string>
#include <vector>

#include "reference.h"
#include "registry.h"
#include "scene.h"
#include "wm/compose.h"
#include "wm/flags.h"
#include "wm/init.h"
#include "wm/object_pass.h"
#include "wm/release.h"
#include "wm/zone.h"

namespace bench {
namespace {

// Input that goes forth for 64 frames and back for 64, so that a scene stays on the screen.
int32_t swing(uint64_t frame) {
  const uint64_t phase = frame % 128;
  return phase < 64 ? int32_t(phase) : int32_t(128 - phase);
}

struct Scene {
  std::string name;
  void (*set_up)();
  void (*step)(uint64_t frame);  // the input and requests of one frame
};

void eight_windows() {
  for (int i = 0; i < 8; ++i) {
    window(int16_t(40 + (i % 4) * 230), int16_t(60 + (i / 4) * 280), 300, 220);
  }
}

constexpr int16_t moved_x = 150;
constexpr int16_t moved_y = 100;

void first_frame_small() {
  start(1024, 768);
}
void first_frame_large() {
  start(1920, 1080);
}
void first_frame_huge() {
  start(3840, 2160);
}
void first_frame_step(uint64_t) {
  flush_all();
}

void cursor_set_up() {
  start(1024, 768);
  window(200, 150, 640, 480);
  move_pointer(400, 300);
  wm_frame();
}
void cursor_step(uint64_t frame) {
  move_pointer(400 + swing(frame), 300 + swing(frame));
}

// The same motion over a full object table, inside the topmost of its windows, the last one made
// (at 440, 560): beside b_cursor_move it shows what the object count costs a frame.
constexpr int32_t crowd_x = 450;
constexpr int32_t crowd_y = 570;
void cursor_crowd_set_up() {
  start(1024, 768);
  for (int i = 0; window(int16_t((i % 8) * 110), int16_t((i / 8) * 80), 200, 150) != nullptr; ++i) {
  }
  move_pointer(crowd_x, crowd_y);
  wm_frame();
}
void cursor_crowd_step(uint64_t frame) {
  move_pointer(crowd_x + swing(frame), crowd_y + swing(frame));
}

template <int16_t width, int16_t height>
void drag_set_up() {
  start(width, height);
  eight_windows();
  window(moved_x, moved_y, 640, 480);
  move_pointer(moved_x + 10, moved_y + 5);
  wm_frame();
  press(1);
  wm_frame();
}
void drag_step(uint64_t frame) {
  move_pointer(moved_x + 10 + 3 * swing(frame), moved_y + 5 + 2 * swing(frame));
}

void resize_set_up() {
  start(1024, 768);
  eight_windows();
  window(moved_x, moved_y, 400, 300, WM_OBJECT_FLAG_RESIZABLE);
  move_pointer(moved_x + 390, moved_y + 290);
  wm_frame();
  key(WM_KEY_SUPER_PRESS);
  press(2);
  wm_frame();
}

// The frame that the zone work, the pixel work and the references are timed on: the one after
// this many frames of a scene.
constexpr uint64_t representative_frame = 5;

// The shade's work grows with its size, so a swing over sizes would time frames larger than the
// representative one: from there on, the shade steps back and forth between the two sizes of that
// frame, by (3, 2), and every frame redraws the same area.
void resize_step(uint64_t frame) {
  const uint64_t at = frame <= representative_frame
                          ? frame
                          : representative_frame - (frame - representative_frame) % 2;
  move_pointer(moved_x + 390 + 3 * int32_t(at), moved_y + 290 + 2 * int32_t(at));
}

// As many client windows as the object table holds beside the window manager's own objects.
void redraw_set_up() {
  start(1024, 768);
  for (int i = 0; window(int16_t((i % 8) * 110), int16_t((i / 8) * 80), 200, 150) != nullptr; ++i) {
  }
  wm_frame();
}
void redraw_step(uint64_t) {
  for (uint64_t k = 0; k < wm->object_count; ++k) {
    wm_object_entry* object = wm->object_list[k];
    if (object->pid >= first_client) wm_flags_set(object->descriptor, WM_OBJECT_FLAG_FLUSH);
  }
}

const Scene scenes[] = {
    {"a_first_frame_1024x768", first_frame_small, first_frame_step},
    {"a_first_frame_1920x1080", first_frame_large, first_frame_step},
    {"a_first_frame_3840x2160", first_frame_huge, first_frame_step},
    {"b_cursor_move", cursor_set_up, cursor_step},
    {"b_cursor_move_61_windows", cursor_crowd_set_up, cursor_crowd_step},
    {"c_drag_640x480", drag_set_up<1024, 768>, drag_step},
    {"c_drag_640x480_at_1920x1080", drag_set_up<1920, 1080>, drag_step},
    {"c_drag_640x480_at_3840x2160", drag_set_up<3840, 2160>, drag_step},
    {"d_resize_shade", resize_set_up, resize_step},
    {"e_redraw_all_windows", redraw_set_up, redraw_step},
};

// The scene as it stands in one of its frames, just before composition.
void representative(const Scene& scene) {
  scene.set_up();
  for (uint64_t frame = 0; frame < representative_frame; ++frame) {
    scene.step(frame);
    wm_frame();
  }
  scene.step(representative_frame);
  frame_before_composition();
}

void count_windows(benchmark::State& state) {
  uint64_t clients = 0;
  for (uint64_t k = 0; k < wm->object_count; ++k)
    clients += wm->object_list[k]->pid >= first_client;
  state.counters["windows"] = double(clients);
}

// The passes of a cursor frame that walk every object (release, event, panel, object pass), without
// composition, beside one read of each object's flag word: the headers all begin a page, so they
// share one set of the first-level cache, and that read is the floor of every such walk.
void register_object_walks(const Scene& scene) {
  add(scene.name + "/walks", [&scene](benchmark::State& state) {
    scene.set_up();
    uint64_t frame = 0;
    for (auto _ : state) {
      scene.step(frame++);
      frame_before_composition();
      wm->zone_count = 0;
    }
    count_windows(state);
  });
  // Two of the walks by themselves, in frames that ask for nothing else. (The event pass's walk
  // leans on the release step before it, so it is only timed within .../walks.)
  const struct {
    const char* name;
    void (*step)();
  } steps[] = {{"/walk_release", wm_release}, {"/walk_object", wm_object}};
  for (const auto& walk : steps) {
    add(scene.name + walk.name, [&scene, step = walk.step](benchmark::State& state) {
      scene.set_up();
      uint64_t frame = 0;
      for (auto _ : state) {
        scene.step(frame++);
        step();
        wm->zone_count = 0;
      }
    });
  }
  // The fake platform's process tests of one release step, beside bench_process_test's hosted ones.
  add(scene.name + "/process_tests", [&scene](benchmark::State& state) {
    scene.set_up();
    for (auto _ : state) {
      uint32_t alive = 0;
      for (uint64_t k = 0; k < wm->object_count; ++k)
        alive += std_pid_exist(wm->object_list[k]->pid);
      benchmark::DoNotOptimize(alive);
    }
    state.counters["calls"] = double(wm->object_count);
  });
  add(scene.name + "/headers", [&scene](benchmark::State& state) {
    scene.set_up();
    for (auto _ : state) {
      uint32_t sum = 0;
      for (uint64_t k = 0; k < wm->object_count; ++k)
        sum += wm_flags_load(wm->object_list[k]->descriptor);
      benchmark::DoNotOptimize(sum);
    }
  });
}

}  // namespace

void register_frame_benchmarks() {
  for (const Scene& scene : scenes) {
    if (scene.name.rfind("b_cursor_move", 0) == 0) register_object_walks(scene);
    add(scene.name + "/wm", [&scene](benchmark::State& state) {
      scene.set_up();
      uint64_t frame = 0;
      for (auto _ : state) {
        scene.step(frame++);
        wm_frame();
      }
      count_windows(state);
    });
    add(scene.name + "/zones", [&scene](benchmark::State& state) {
      representative(scene);
      ZoneSnapshot damage;
      damage.take();
      for (auto _ : state) {
        damage.restore();
        wm_zone();
      }
      state.counters["zones"] = double(wm->zone_count);
    });
    // The de-overlap that wm_sync starts with is zone work inside the pixel step: timed apart, the
    // table moves it from the one to the other.
    add(scene.name + "/deoverlap", [&scene](benchmark::State& state) {
      representative(scene);
      wm_zone();
      ZoneSnapshot assigned;
      assigned.take();
      for (auto _ : state) {
        assigned.restore();
        wm_zone_substract();
      }
    });
    add(scene.name + "/pixels", [&scene](benchmark::State& state) {
      representative(scene);
      wm_zone();
      ZoneSnapshot assigned;
      assigned.take();
      for (auto _ : state) {
        assigned.restore();
        wm_fill();
        wm_sync();
      }
    });
    add(scene.name + "/pixman", [&scene](benchmark::State& state) {
      representative(scene);
      const std::vector<Rectangle> damage = zone_rectangles();
      PixmanScene pixman;
      for (auto _ : state) pixman.compose(damage);
    });
    add(scene.name + "/region", [&scene](benchmark::State& state) {
      representative(scene);
      time_pixman_damage_region(state);
    });
    add(scene.name + "/naive", [&scene](benchmark::State& state) {
      representative(scene);
      for (auto _ : state) naive_redraw();
    });
    add(scene.name + "/memcpy", [&scene](benchmark::State& state) {
      representative(scene);
      wm_zone_substract();
      const std::vector<Rectangle> damage = zone_rectangles();
      for (auto _ : state) copy_rows(damage);
    });
  }
}

}  // namespace bench
