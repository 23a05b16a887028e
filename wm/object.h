// The object table and the stacking list.
#pragma once

#include "state.h"

// Creates an object with its descriptor block and puts it into the stacking list; 0 when the table
// is full, the size is not representable or the block cannot be had.
wm_object_entry* wm_object_create(int16_t x, int16_t y, uint16_t width, uint16_t height,
                                  uint16_t flags);
// Puts an entry into the stacking list at the place its kind bits call for; index 0 only ever
// takes the cursor.
void wm_object_insert(wm_object_entry* entry);
// Raises an entry to the top of its section.
void wm_object_move_up(wm_object_entry* entry);
// The resize shade is a picture of the gesture under way, never a target: neither of these two
// ever returns it or gives it the focus, so that the pointer, the keys, the wheel and the focus
// reach the windows below it while it is shown.
//
// The topmost object below index 0 that contains the point, both far edges included.
wm_object_entry* wm_object_find(uint16_t x, uint16_t y, bool ignore_visibility);
// Makes the topmost visible object of the normal section active.
void wm_object_activate();

// Index of an entry in the stacking list, or object_count when it is not there.
uint64_t wm_object_list_index(const wm_object_entry* entry);
// Takes an entry out of the stacking list, keeping the order of the others and the counts
// consistent.
void wm_object_list_remove(uint64_t index);

// Ends an object: gives back its block, frees its slot and takes it out of the stacking list.
void wm_object_destroy(wm_object_entry* entry);

// Writes a built-in object's name as its characters and one zero byte; name_length stays 0.
void wm_object_name(wm_object_entry* entry, const char* name);

// Whether a point lies inside an object, both far edges included.
inline bool wm_object_contains(const wm_object_entry* entry, int32_t x, int32_t y) {
  return entry->x <= x && entry->y <= y && x <= entry->x + entry->width &&
         y <= entry->y + entry->height;
}
