#include "compose_order.h"

namespace {

// Rank 0 stands for "not in the stacking list"; the bottom object has rank 1.
constexpr uint64_t rank_count = wm_object_capacity + 1;
static_assert(wm_object_capacity < 256);
static_assert(wm_zone_capacity <= 65535);

// Up to this many zones (a cursor move leaves a handful) an insertion into a short sorted array is
// cheaper than clearing and summing a count for every rank.
constexpr uint64_t short_list = 32;

struct ranks {
  uintptr_t table;
  uint8_t of_slot[wm_object_capacity];

  // A zone's object is a slot of the table or none; none has no rank (it wraps past the table).
  uint64_t of(const wm_zone_entry& zone) const {
    const uintptr_t slot =
        (reinterpret_cast<uintptr_t>(zone.object) - table) / sizeof(wm_object_entry);
    return slot < wm_object_capacity ? of_slot[slot] : 0;
  }
};

// Sorted by rank and then by list position: the key holds both.
uint64_t order_short(const ranks& rank, const wm_zone_entry* list, uint64_t count,
                     wm_zone_entry* out) {
  uint32_t keys[short_list];
  uint64_t ranked = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t r = rank.of(list[i]);
    if (r == 0) continue;
    const auto key = static_cast<uint32_t>(r << 16 | i);
    uint64_t place = ranked++;
    for (; place > 0 && keys[place - 1] > key; --place) keys[place] = keys[place - 1];
    keys[place] = key;
  }
  for (uint64_t k = 0; k < ranked; ++k) out[k] = list[keys[k] & 0xffff];
  return ranked;
}

uint64_t order_counted(const ranks& rank, const wm_zone_entry* list, uint64_t count,
                       wm_zone_entry* out) {
  uint16_t start[rank_count + 1] = {};
  for (uint64_t i = 0; i < count; ++i) ++start[rank.of(list[i]) + 1];
  // Ranked zones start after the unranked ones, which are counted but never copied.
  for (uint64_t r = 1; r <= rank_count; ++r)
    start[r] = static_cast<uint16_t>(start[r] + start[r - 1]);
  const uint16_t skipped = start[1];
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t r = rank.of(list[i]);
    if (r != 0) out[start[r]++ - skipped] = list[i];
  }
  return count - skipped;
}

}  // namespace

// The work follows the zones and the objects once each, not the zones once per object: a cursor
// move over a full table leaves a few zones and 64 objects.
uint64_t wm_compose_order(wm_zone_entry* out) {
  ranks rank{reinterpret_cast<uintptr_t>(wm->object_table), {}};
  const uint64_t objects = wm->object_count;
  for (uint64_t k = 0; k < objects; ++k) {
    const uintptr_t slot =
        (reinterpret_cast<uintptr_t>(wm->object_list[k]) - rank.table) / sizeof(wm_object_entry);
    rank.of_slot[slot] = static_cast<uint8_t>(objects - k);
  }
  const uint64_t count = wm->zone_count;
  if (count <= short_list) return order_short(rank, wm->zone_list, count, out);
  return order_counted(rank, wm->zone_list, count, out);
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
