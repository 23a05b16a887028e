#include "compose_order.h"

namespace {

// Rank 0 stands for "not in the stacking list"; the bottom object has rank 1.
constexpr uint64_t rank_count = wm_object_capacity + 1;
static_assert(wm_object_capacity < 256);

}  // namespace

// A counting sort by the rank of each zone's object, so that the work follows the zones and the
// objects once each, not the zones once per object: a cursor move over a full table leaves a few
// zones and 64 objects.
uint64_t wm_compose_order(wm_zone_entry* out) {
  const auto table = reinterpret_cast<uintptr_t>(wm->object_table);
  uint8_t rank_of_slot[wm_object_capacity] = {};
  const uint64_t objects = wm->object_count;
  for (uint64_t k = 0; k < objects; ++k) {
    const uintptr_t slot =
        (reinterpret_cast<uintptr_t>(wm->object_list[k]) - table) / sizeof(wm_object_entry);
    rank_of_slot[slot] = static_cast<uint8_t>(objects - k);
  }

  const uint64_t count = wm->zone_count;
  const wm_zone_entry* list = wm->zone_list;
  // A zone's object is a slot of the table or none; none has no rank (it wraps past the table).
  auto rank = [&](const wm_zone_entry& zone) -> uint64_t {
    const uintptr_t offset = reinterpret_cast<uintptr_t>(zone.object) - table;
    const uintptr_t slot = offset / sizeof(wm_object_entry);
    return slot < wm_object_capacity ? rank_of_slot[slot] : 0;
  };

  uint32_t start[rank_count + 1] = {};
  for (uint64_t i = 0; i < count; ++i) ++start[rank(list[i]) + 1];
  // Ranked zones start after the unranked ones, which are counted but never copied.
  for (uint64_t r = 1; r <= rank_count; ++r) start[r] += start[r - 1];
  const uint32_t skipped = start[1];
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t r = rank(list[i]);
    if (r != 0) out[start[r]++ - skipped] = list[i];
  }
  return count - skipped;
}

uint64_t wm_compose_order_plain(wm_zone_entry* out) {
  uint64_t collected = 0;
  for (uint64_t k = wm->object_count; k-- > 0;) {
    const wm_object_entry* object = wm->object_list[k];
    for (uint64_t i = 0; i < wm->zone_count; ++i) {
      if (wm->zone_list[i].object == object) out[collected++] = wm->zone_list[i];
    }
  }
  return collected;
}
