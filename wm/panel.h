// The panel's list of named client windows and the painting of its entry area.
#pragma once

#include <stdint.h>

#include "state.h"

// Rebuilds the list and repaints the entry area, only when panel_refresh is set.
void wm_panel();
// Appends an object that is not listed yet; makes no test of whether it qualifies.
void wm_panel_insert(wm_object_entry* object);
// Takes a listed object out, keeping the order of the others, and asks for a repaint.
void wm_panel_remove(wm_object_entry* object);
// The object whose entry the screen shows at a column of the panel, or 0. The entries are where the
// last repaint drew them, panel_entry_width apart from column 22: an object released since has left
// the list but not yet the screen, so its place hits nothing and the entries after it are still
// found where they are seen.
wm_object_entry* wm_panel_entry_at(uint16_t column);
// The right margin shows no clock: this draws nothing and returns 0. Nothing calls it.
uint64_t wm_panel_clock();
