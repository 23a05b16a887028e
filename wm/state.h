// The window manager's one state record and the records it keeps objects and damage in.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../platform/libstd.h"
#include "lock.h"
#include "protocol.h"

// One object: workbench, panel, cursor, menu, shade or a client window. Its slot in the object
// table is its identity for its whole life; every other structure refers to it by a pointer to the
// slot.
struct wm_object_entry {
  int16_t x;  // may lie off the screen
  int16_t y;
  int16_t z;  // the cursor keeps the previous wheel value here
  int16_t width;
  int16_t height;
  uint64_t size;              // bytes of the descriptor block: 4096 + width * height * 4
  uint64_t pid;               // owner
  wm_descriptor* descriptor;  // 0: a free slot
};

// One damaged rectangle and the object whose pixels fill it (0 while unassigned).
struct wm_zone_entry {
  int16_t x;
  int16_t y;
  int16_t z;
  int16_t width;
  int16_t height;
  // 1: overlaps no other zone of the list, as assignment left it (see zone_marks_hold below). Every
  // record is appended with 0; the mark lies in what would otherwise be padding.
  uint8_t isolated;
  wm_object_entry* object;
};

// The two records share their first five words, so either can be handed to the clip-and-append.
static_assert(offsetof(wm_object_entry, x) == offsetof(wm_zone_entry, x));
static_assert(offsetof(wm_object_entry, y) == offsetof(wm_zone_entry, y));
static_assert(offsetof(wm_object_entry, z) == offsetof(wm_zone_entry, z));
static_assert(offsetof(wm_object_entry, width) == offsetof(wm_zone_entry, width));
static_assert(offsetof(wm_object_entry, height) == offsetof(wm_zone_entry, height));
static_assert(offsetof(wm_zone_entry, isolated) == 10);
static_assert(offsetof(wm_zone_entry, object) == 16);
static_assert(sizeof(wm_zone_entry) == 24);

inline constexpr uint64_t wm_page_size = 4096;
inline constexpr uint64_t wm_object_capacity = 64;
inline constexpr uint64_t wm_panel_capacity = wm_page_size / sizeof(wm_object_entry*);
inline constexpr uint64_t wm_zone_list_pages = 192;
inline constexpr uint64_t wm_zone_capacity =
    wm_zone_list_pages * wm_page_size / sizeof(wm_zone_entry);
static_assert(wm_object_capacity * sizeof(wm_object_entry) <= wm_page_size);
static_assert(wm_panel_capacity == 512);
static_assert(wm_zone_capacity == 32768);

struct wm_zone_index;

struct wm_state {
  uint64_t pid;
  std_framebuffer_record framebuffer;
  wm_object_entry* object_table;  // 64 slots
  wm_object_entry** object_list;  // stacking list, index 0 topmost
  wm_object_entry** panel_list;
  wm_zone_entry* zone_list;
  uint64_t object_top_count;  // pinned entries at the head of the stacking list
  uint64_t object_count;
  uint64_t panel_count;
  uint64_t zone_count;
  wm_object_entry canvas;  // the screen: its size and the back buffer
  wm_object_entry* object_active;
  wm_object_entry* object_drag;
  wm_object_entry* object_resize;
  wm_object_entry* object_shade;
  uint64_t panel_entry_width;
  wm_object_entry* object_workbench;
  wm_object_entry* object_panel;
  wm_object_entry* object_menu;
  wm_object_entry* object_cursor;
  uint16_t resize_x;
  uint16_t resize_y;
  uint8_t panel_refresh;
  uint8_t drag_header;
  uint8_t key_super;
  uint8_t mouse_left;
  uint8_t mouse_right;
  uint8_t resize_active;
  wm_lock object_lock;  // see lock.h
  // One bit per entry as the last repaint drew it, set when that entry's object has left the panel
  // list since: until the next repaint the screen still shows it (see wm_panel_entry_at).
  uint64_t panel_gone;
  // How often the main thread has shown the menu, which tells one showing from the next: the menu
  // thread hides a menu after a pick only if it is still the showing that the pick was made in.
  uint64_t menu_showings;
  // The de-overlap's index, 0 until a long zone list wants one (zone_index.h).
  wm_zone_index* zone_index;
  // The zones' isolated marks may be relied on: set by assignment once it has marked them, cleared
  // by every append from outside the de-overlap, which could lay a zone over a marked one.
  uint8_t zone_marks_hold;
  // One bit per object-table slot whose descriptor the release step of this frame found with its
  // pointer fields at rest; the pointer pass takes the bits and leaves 0 (pointer_rest.h).
  uint64_t pointer_rest;
};
static_assert(sizeof(wm_state) <= wm_page_size);

extern wm_state* wm;

inline bool wm_owned_by_self(const wm_object_entry* object) {
  return object->pid == wm->pid;
}
