// Where the screen lies in the host window: enlarged by a whole factor only, so that every screen
// pixel becomes a square of host pixels and no letter loses a column, and centred with black bars
// in the room left over. The host pointer is mapped back through the same placement.
#pragma once

#include <stdint.h>

namespace machine {

struct screen_placement {
  int scale;          // host pixels per screen pixel, at least 1
  int x, y;           // the screen's top-left corner in the window
  int width, height;  // the screen's size in the window
};

// The largest whole scale at which the screen fits the window, 1 when even that does not fit (the
// screen then keeps its top-left corner in the window's and is cut at the other edges).
screen_placement place_screen(int screen_width, int screen_height, int window_width,
                              int window_height);

struct screen_point {
  int x, y;
};

// The screen pixel under a window position; positions over the bars go to the nearest edge pixel.
screen_point window_to_screen(const screen_placement& placed, int window_x, int window_y,
                              int screen_width, int screen_height);

}  // namespace machine
