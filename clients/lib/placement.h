// Where a new window opens: each program's first window one step further along a cascade from the
// last, so that windows do not pile up, and always wholly on the screen above the panel, whatever
// size the machine was given.
#pragma once

#include <stdint.h>

#include "client.h"

// The strip along the bottom edge that the window manager keeps for its panel.
inline constexpr int32_t client_panel_height = 22;
inline constexpr int32_t client_cascade_x = 120;
inline constexpr int32_t client_cascade_y = 90;
inline constexpr int32_t client_cascade_step_x = 28;
inline constexpr int32_t client_cascade_step_y = 24;
// After this many steps the cascade starts again at its first place.
inline constexpr uint64_t client_cascade_length = 10;

struct client_placement {
  int16_t x, y;
  uint16_t width, height;
};

// The place of window number `index` of the cascade on a screen of that size: the size cut to
// the screen above the panel, the position moved back onto it where a step would leave it.
client_placement client_place(uint64_t index, uint16_t width, uint16_t height, int32_t screen_width,
                              int32_t screen_height);

// Opens the program's window at its place in the cascade: its turn is the number of programs
// besides the window manager that started before it and still run, so that the first client gets
// the cascade's first place and the next one the step after it. The window may be smaller than
// asked on a small screen.
bool client_window_open_placed(client_window& window, uint16_t width, uint16_t height);
