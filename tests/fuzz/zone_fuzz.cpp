// Random screens, rectangles, objects and sequences of zone operations. After every step the zones
// lie inside the screen and within the list's capacity; a de-overlap leaves no two zones
// overlapping and keeps their union; an assignment keeps the union, puts every assigned zone inside
// its object and composes no object twice over a pixel, and the de-overlap after it, which passes
// the zones it marked as isolated, leaves what the plain search leaves.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/fake/fake_platform.h"
#include "wm/flags.h"
#include "wm/invariants.h"
#include "wm/object.h"
#include "wm/state.h"
#include "wm/zone.h"
#include "wm/zone_index.h"

namespace {

// Pixel checks are skipped when they would take too long for one input.
constexpr uint64_t pixel_budget = uint64_t{1} << 20;
constexpr uint64_t pairwise_limit = 3000;

void fail(const char* what) {
  std::fprintf(stderr, "zone fuzz: %s\n", what);
  std::abort();
}

void check(bool condition, const char* what) {
  if (!condition) fail(what);
}

void check_invariants() {
  if (const char* broken = wm_invariant_broken()) fail(broken);
}

uint64_t covered_area() {
  uint64_t area = 0;
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    area += uint64_t(wm->zone_list[i].width) * uint64_t(wm->zone_list[i].height);
  }
  return area;
}

// Which pixels the zones cover; empty when that is too costly to find out.
std::vector<uint8_t> zone_union() {
  if (covered_area() > pixel_budget) return {};
  std::vector<uint8_t> covered(size_t(wm->canvas.width) * size_t(wm->canvas.height), 0);
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    const wm_zone_entry& z = wm->zone_list[i];
    for (int y = z.y; y < z.y + z.height; ++y) {
      for (int x = z.x; x < z.x + z.width; ++x) covered[size_t(y) * wm->canvas.width + x] = 1;
    }
  }
  return covered;
}

bool is_whole_screen_alone() {
  const wm_zone_entry& z = wm->zone_list[0];
  return wm->zone_count == 1 && z.x == 0 && z.y == 0 && z.width == wm->canvas.width &&
         z.height == wm->canvas.height && z.object == nullptr;
}

// A list that ran out of room becomes the whole screen; otherwise the union is what it was.
void check_union_kept(const std::vector<uint8_t>& before, bool whole_screen_allowed) {
  if (before.empty()) return;
  if (whole_screen_allowed && is_whole_screen_alone()) return;
  const std::vector<uint8_t> after = zone_union();
  if (after.empty()) return;
  check(after == before, "the union of the zones changed");
}

// A long list is de-overlapped through the index: it must leave what the plain search leaves,
// zone for zone.
void check_index_agrees() {
  wm_zone_index_reserve();
  if (wm->zone_count < wm_zone_index_threshold || wm->zone_count > pairwise_limit) return;
  if (wm->zone_index == nullptr) return;
  const std::vector<wm_zone_entry> start(wm->zone_list, wm->zone_list + wm->zone_count);
  wm_zone_substract_from(0);
  const std::vector<wm_zone_entry> plain(wm->zone_list, wm->zone_list + wm->zone_count);
  std::copy(start.begin(), start.end(), wm->zone_list);
  wm->zone_count = start.size();
  wm_zone_substract_from(wm_zone_index_substract());
  check(wm->zone_count == plain.size(), "the index left another number of zones");
  for (size_t i = 0; i < plain.size(); ++i) {
    const wm_zone_entry& a = wm->zone_list[i];
    const wm_zone_entry& b = plain[i];
    check(a.x == b.x && a.y == b.y && a.z == b.z && a.width == b.width && a.height == b.height &&
              a.object == b.object,
          "the index left another zone than the plain search");
  }
  std::copy(start.begin(), start.end(), wm->zone_list);
  wm->zone_count = start.size();
}

// After an assignment the zones it marked as isolated are passed without a search: the de-overlap
// must leave what it leaves with the marks ignored, zone for zone.
void check_marks_agree() {
  if (!wm->zone_marks_hold || wm->zone_count > pairwise_limit) return;
  const std::vector<wm_zone_entry> start(wm->zone_list, wm->zone_list + wm->zone_count);
  wm_zone_substract();
  const std::vector<wm_zone_entry> marked(wm->zone_list, wm->zone_list + wm->zone_count);
  std::copy(start.begin(), start.end(), wm->zone_list);
  wm->zone_count = start.size();
  wm->zone_marks_hold = 0;
  wm_zone_substract();
  check(wm->zone_count == marked.size(), "the marks left another number of zones");
  for (size_t i = 0; i < marked.size(); ++i) {
    const wm_zone_entry& a = wm->zone_list[i];
    const wm_zone_entry& b = marked[i];
    check(a.x == b.x && a.y == b.y && a.z == b.z && a.width == b.width && a.height == b.height &&
              a.object == b.object,
          "the marks left another zone than the plain search");
  }
  std::copy(start.begin(), start.end(), wm->zone_list);
  wm->zone_count = start.size();
  wm->zone_marks_hold = 1;
}

void substract() {
  const std::vector<uint8_t> before = zone_union();
  check_marks_agree();
  check_index_agrees();
  wm_zone_substract();
  check_invariants();
  if (wm->zone_count <= pairwise_limit) {
    if (const char* overlap = wm_zone_overlap_found()) fail(overlap);
  }
  check_union_kept(before, true);
}

bool has_whole_screen_zone() {
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    const wm_zone_entry& z = wm->zone_list[i];
    if (z.object == nullptr && z.x == 0 && z.y == 0 && z.width == wm->canvas.width &&
        z.height == wm->canvas.height) {
      return true;
    }
  }
  return false;
}

void assign() {
  // The zones of a frame arrive unassigned; earlier assignments in this input are dropped.
  for (uint64_t i = 0; i < wm->zone_count; ++i) wm->zone_list[i].object = nullptr;
  const std::vector<uint8_t> before = zone_union();
  wm_zone();
  check_invariants();
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    const wm_zone_entry& z = wm->zone_list[i];
    const wm_object_entry* o = z.object;
    if (o == nullptr) continue;
    check(wm_object_list_index(o) < wm->object_count, "a zone of an object not in the list");
    check(o->x <= z.x && o->y <= z.y && z.x + z.width <= o->x + o->width &&
              z.y + z.height <= o->y + o->height,
          "an assigned zone reaches outside its object");
  }
  if (!before.empty() && !has_whole_screen_zone()) check_union_kept(before, false);
  if (covered_area() > pixel_budget) return;
  // One object at a time, from the top, over reused buffers so that an input costs no fresh pages:
  // no object is composed twice over a pixel, and every damaged pixel is composed from the topmost
  // visible object over it.
  const std::vector<uint8_t> damaged = zone_union();
  static std::vector<uint8_t> times, claimed;
  times.resize(damaged.size());
  claimed.assign(damaged.size(), 0);
  const int width = wm->canvas.width;
  const int height = wm->canvas.height;
  for (uint64_t k = 0; k < wm->object_count; ++k) {
    const wm_object_entry* o = wm->object_list[k];
    std::fill(times.begin(), times.end(), 0);
    for (uint64_t i = 0; i < wm->zone_count; ++i) {
      const wm_zone_entry& z = wm->zone_list[i];
      if (z.object != o) continue;
      for (int y = z.y; y < z.y + z.height; ++y) {
        for (int x = z.x; x < z.x + z.width; ++x) {
          check(++times[size_t(y) * width + x] == 1, "an object is composed twice over a pixel");
        }
      }
    }
    if (!wm_flags_test(o->descriptor, WM_OBJECT_FLAG_VISIBLE)) continue;
    for (int y = std::max<int>(o->y, 0); y < std::min(o->y + o->height, height); ++y) {
      for (int x = std::max<int>(o->x, 0); x < std::min(o->x + o->width, width); ++x) {
        const size_t at = size_t(y) * width + x;
        if (!damaged[at] || claimed[at]) continue;
        claimed[at] = 1;
        check(times[at] == 1, "a damaged pixel is not composed from its topmost visible object");
      }
    }
  }
}

void split(FuzzedDataProvider& data) {
  if (wm->zone_count == 0 || !wm_zone_room(wm_zone_split_pieces)) return;
  const uint64_t i = data.ConsumeIntegralInRange<uint64_t>(0, wm->zone_count - 1);
  const wm_zone_entry rectangle{data.ConsumeIntegral<int16_t>(),
                                data.ConsumeIntegral<int16_t>(),
                                0,
                                data.ConsumeIntegralInRange<int16_t>(0, INT16_MAX),
                                data.ConsumeIntegralInRange<int16_t>(0, INT16_MAX),
                                0,
                                nullptr};
  wm_zone_entry* zone = &wm->zone_list[i];
  if (!wm_zone_overlap(*zone, rectangle)) return;
  const wm_zone_entry original = *zone;
  const uint64_t first_piece = wm->zone_count;
  wm_zone_split(zone, rectangle);
  check_invariants();
  // The zone is now the intersection, and the pieces tile the rest of it, each outside the
  // rectangle.
  check(
      zone->x == std::max(original.x, rectangle.x) && zone->y == std::max(original.y, rectangle.y),
      "the split zone is not the intersection");
  uint64_t area = uint64_t(zone->width) * uint64_t(zone->height);
  for (uint64_t p = first_piece; p < wm->zone_count; ++p) {
    const wm_zone_entry& piece = wm->zone_list[p];
    check(!wm_zone_overlap(piece, rectangle) && !wm_zone_overlap(piece, *zone),
          "a piece overlaps the rectangle or the intersection");
    check(piece.object == nullptr, "a piece is assigned");
    for (uint64_t q = first_piece; q < p; ++q) {
      check(!wm_zone_overlap(piece, wm->zone_list[q]), "two pieces overlap");
    }
    check(original.x <= piece.x && original.y <= piece.y &&
              piece.x + piece.width <= original.x + original.width &&
              piece.y + piece.height <= original.y + original.height,
          "a piece lies outside the zone");
    area += uint64_t(piece.width) * uint64_t(piece.height);
  }
  check(area == uint64_t(original.width) * uint64_t(original.height), "the pieces lose area");
}

void create_object(FuzzedDataProvider& data) {
  const int16_t x = data.ConsumeIntegralInRange<int16_t>(-300, 300);
  const int16_t y = data.ConsumeIntegralInRange<int16_t>(-300, 300);
  const uint16_t width = data.ConsumeIntegralInRange<uint16_t>(1, 256);
  const uint16_t height = data.ConsumeIntegralInRange<uint16_t>(1, 256);
  const uint16_t kinds[] = {WM_OBJECT_FLAG_VISIBLE,
                            WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_TRANSPARENT, 0,
                            WM_OBJECT_FLAG_TRANSPARENT};
  wm_object_create(x, y, width, height, data.PickValueInArray(kinds));
}

void pad(FuzzedDataProvider& data) {
  const int16_t width = data.ConsumeIntegralInRange<int16_t>(1, wm->canvas.width);
  const int16_t height = data.ConsumeIntegralInRange<int16_t>(1, wm->canvas.height);
  const int16_t x = data.ConsumeIntegralInRange<int16_t>(0, int16_t(wm->canvas.width - width));
  const int16_t y = data.ConsumeIntegralInRange<int16_t>(0, int16_t(wm->canvas.height - height));
  const uint64_t count = data.ConsumeIntegralInRange<uint64_t>(0, wm_zone_capacity);
  for (uint64_t n = 0; n < count; ++n) wm_zone_insert_rect(x, y, 0, width, height);
}

// The state and its lists are made once; every input starts from empty lists on a screen of its
// own.
void start(FuzzedDataProvider& data) {
  if (wm == nullptr) {
    fake::reset();
    wm = static_cast<wm_state*>(std_memory_alloc(1));
    wm->pid = fake::platform().pid;
    wm->object_table = static_cast<wm_object_entry*>(std_memory_alloc(1));
    wm->object_list = static_cast<wm_object_entry**>(std_memory_alloc(1));
    wm->panel_list = static_cast<wm_object_entry**>(std_memory_alloc(1));
    wm->zone_list = static_cast<wm_zone_entry*>(std_memory_alloc(wm_zone_list_pages));
  }
  wm->canvas.width = data.ConsumeIntegralInRange<int16_t>(1, 200);
  wm->canvas.height = data.ConsumeIntegralInRange<int16_t>(1, 150);
}

void finish() {
  for (uint64_t slot = 0; slot < wm_object_capacity; ++slot) {
    wm_object_entry& entry = wm->object_table[slot];
    if (entry.descriptor != nullptr) {
      std_memory_release(entry.descriptor, (entry.size + wm_page_size - 1) / wm_page_size);
    }
    entry = wm_object_entry{};
  }
  for (uint64_t i = 0; i < wm->object_count; ++i) wm->object_list[i] = nullptr;
  wm->object_count = 0;
  wm->object_top_count = 0;
  wm->zone_count = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  start(data);
  bool padded = false;
  for (int step = 0; step < 64 && data.remaining_bytes() > 0; ++step) {
    switch (data.ConsumeIntegralInRange<int>(0, 8)) {
      case 0:
        wm_zone_insert_rect(data.ConsumeIntegral<int16_t>(), data.ConsumeIntegral<int16_t>(), 0,
                            data.ConsumeIntegral<int16_t>(), data.ConsumeIntegral<int16_t>());
        break;
      case 1:
        wm_zone_insert_rect(data.ConsumeIntegralInRange<int16_t>(-50, 250),
                            data.ConsumeIntegralInRange<int16_t>(-50, 200), 0,
                            data.ConsumeIntegralInRange<int16_t>(0, 300),
                            data.ConsumeIntegralInRange<int16_t>(0, 300));
        break;
      case 2:
        substract();
        break;
      case 3:
        split(data);
        break;
      case 4:
        create_object(data);
        break;
      case 5:
        if (wm->object_count > 0) {
          wm_object_move_up(
              wm->object_list[data.ConsumeIntegralInRange<uint64_t>(0, wm->object_count - 1)]);
        }
        break;
      case 6:
        assign();
        break;
      case 7:
        if (!padded) pad(data);
        padded = true;
        break;
      case 8:
        if (wm->object_count > 0) {
          wm_object_entry* o =
              wm->object_list[data.ConsumeIntegralInRange<uint64_t>(0, wm->object_count - 1)];
          wm_flags_update(o->descriptor, WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_TRANSPARENT,
                          data.ConsumeIntegral<uint16_t>() &
                              (WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_TRANSPARENT));
        }
        break;
    }
    // A padded list is checked in full at the end only: every step over it would be slow.
    check(wm->zone_count <= wm_zone_capacity, "the zone list beyond its capacity");
    if (wm->zone_count <= pairwise_limit) check_invariants();
  }
  check_invariants();
  finish();
  return 0;
}
