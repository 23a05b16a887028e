// Start-up and the main loop.
#pragma once

#include <stdint.h>

#include "state.h"

// Builds the state page, the lists, the back buffer and the built-in objects, and starts the first
// program. Ends the process when it is not the framebuffer's owner or the pages cannot be had.
void wm_init();
// One turn of the main loop.
void wm_frame();

// Splits text in place into words separated by spaces, each ended by a zero byte; fills words (room
// for one entry per word) and returns their count. With words 0 it only counts.
uint64_t wm_split_words(char* text, uint64_t length, char** words);

inline constexpr int16_t wm_panel_height = 22;
inline constexpr uint32_t wm_panel_colour = 0xff202020;
inline constexpr uint8_t wm_font = 1;

extern "C" {
[[noreturn]] void _entry(uint64_t length, char* text);
// Runs start-up and then the main loop for ever.
void _main(uint64_t count, char** words);
}
