#include "object.h"

#include "flags.h"
#include "lock.h"

namespace {

constexpr uint16_t pinned_kinds =
    WM_OBJECT_FLAG_CURSOR | WM_OBJECT_FLAG_PANEL | WM_OBJECT_FLAG_MENU;

wm_object_entry* free_slot() {
  for (uint64_t slot = 0; slot < wm_object_capacity; ++slot) {
    if (wm->object_table[slot].descriptor == nullptr) return &wm->object_table[slot];
  }
  return nullptr;
}

}  // namespace

wm_object_entry* wm_object_create(int16_t x, int16_t y, uint16_t width, uint16_t height,
                                  uint16_t flags) {
  // Geometry is signed 16-bit everywhere and the pixel byte count must fit in 31 bits: a client may
  // ask for 65535 x 65535.
  const uint64_t pixel_bytes = uint64_t{width} * height * 4;
  if (width == 0 || height == 0 || width > INT16_MAX || height > INT16_MAX ||
      pixel_bytes >= (uint64_t{1} << 31)) {
    return nullptr;
  }

  wm_object_entry* entry = free_slot();
  if (entry == nullptr) return nullptr;

  auto* descriptor =
      static_cast<wm_descriptor*>(std_memory_alloc((pixel_bytes + 8191) / wm_page_size));
  if (descriptor == nullptr) return nullptr;

  entry->x = x;
  entry->y = y;
  entry->z = 0;
  entry->width = static_cast<int16_t>(width);
  entry->height = static_cast<int16_t>(height);
  entry->size = wm_descriptor_header_size + pixel_bytes;
  entry->pid = wm->pid;

  descriptor->pixel = reinterpret_cast<uint64_t>(wm_descriptor_pixels(descriptor));
  descriptor->x = x;
  descriptor->y = y;
  descriptor->width = width;
  descriptor->height = height;
  wm_flags_store(descriptor, flags);
  entry->descriptor = descriptor;

  wm_object_insert(entry);
  wm->panel_refresh = 1;
  return entry;
}

void wm_object_insert(wm_object_entry* entry) {
  const uint16_t flags = wm_flags_load(entry->descriptor);
  // Index 0 belongs to the cursor: the pointer walk skips it and composition draws it over
  // everything. A client may set the cursor bit on its own window; raised, that window joins the
  // pinned head below the cursor, as the other kinds do.
  const bool cursor = (flags & WM_OBJECT_FLAG_CURSOR) != 0 &&
                      (wm->object_cursor == nullptr || wm->object_cursor == entry);
  const uint64_t place = cursor ? 0 : wm->object_top_count;
  for (uint64_t i = wm->object_count; i > place; --i) wm->object_list[i] = wm->object_list[i - 1];
  wm->object_list[place] = entry;
  if (flags & pinned_kinds) ++wm->object_top_count;
  ++wm->object_count;
}

uint64_t wm_object_list_index(const wm_object_entry* entry) {
  for (uint64_t i = 0; i < wm->object_count; ++i) {
    if (wm->object_list[i] == entry) return i;
  }
  return wm->object_count;
}

void wm_object_list_remove(uint64_t index) {
  for (uint64_t i = index + 1; i < wm->object_count; ++i)
    wm->object_list[i - 1] = wm->object_list[i];
  --wm->object_count;
  wm->object_list[wm->object_count] = nullptr;
  // An entry of the pinned head leaves the head one shorter.
  if (index < wm->object_top_count) --wm->object_top_count;
}

void wm_object_destroy(wm_object_entry* entry) {
  const uint64_t index = wm_object_list_index(entry);
  std_memory_release(entry->descriptor, (entry->size + wm_page_size - 1) / wm_page_size);
  entry->descriptor = nullptr;
  if (index < wm->object_count) wm_object_list_remove(index);
}

void wm_object_move_up(wm_object_entry* entry) {
  const uint64_t index = wm_object_list_index(entry);
  // Only the normal section is raised; an entry already pinned keeps its place, so that no object
  // is ever listed twice.
  if (index < wm->object_top_count || index >= wm->object_count) return;
  wm_object_list_remove(index);
  wm_object_insert(entry);
}

wm_object_entry* wm_object_find(uint16_t x, uint16_t y, bool ignore_visibility) {
  if (wm->object_count < 2) return nullptr;
  for (uint64_t i = 1; i < wm->object_count; ++i) {
    wm_object_entry* entry = wm->object_list[i];
    if (entry == wm->object_shade) continue;
    // The geometry lies in the object table, the flags each at the start of the object's own page,
    // where every header competes for the same few cache lines: only an object that contains the
    // point has its flags read.
    if (!wm_object_contains(entry, x, y)) continue;
    if (ignore_visibility || wm_flags_test(entry->descriptor, WM_OBJECT_FLAG_VISIBLE)) return entry;
  }
  return nullptr;
}

void wm_object_activate() {
  for (uint64_t i = wm->object_top_count; i < wm->object_count; ++i) {
    wm_object_entry* entry = wm->object_list[i];
    if (entry == wm->object_shade) continue;
    if (wm_flags_test(entry->descriptor, WM_OBJECT_FLAG_VISIBLE)) {
      wm_shared_store(&wm->object_active, entry);
      wm_flags_set(entry->descriptor, WM_OBJECT_FLAG_ACTIVE);
      return;
    }
  }
}

void wm_object_name(wm_object_entry* entry, const char* name) {
  char* destination = entry->descriptor->name;
  uint64_t i = 0;
  for (; name[i] != '\0' && i + 1 < wm_name_capacity; ++i) destination[i] = name[i];
  destination[i] = '\0';
}
