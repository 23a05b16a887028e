// The launcher menu: a thread of its own builds the menu object, hands it to the UI library, starts
// what the user picks there and hides the menu again. Showing it is the menu button's business.
#pragma once

#include <stdint.h>

// The menu's header line. The UI library is handed this very buffer.
extern char wm_menu_header[13];

// The menu thread. It never returns, also when the menu cannot be made.
[[noreturn]] void wm_menu();

// A new heap buffer of 48 x 48 ARGB pixels decoded from a TGA icon file; 0 when the file cannot be
// opened or read or does not hold a 48 x 48 image, so that nothing downstream reads past the
// pixels.
uint32_t* menu_icon_load(const char* path);
