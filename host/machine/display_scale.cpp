/*
 * Fits the screen into the window at a whole scale, and maps window positions back through that
 * placement to screen pixels.
 */
#include "display_scale.h"

#include <algorithm>

namespace machine {

screen_placement place_screen(int screen_width, int screen_height, int window_width,
                              int window_height) {
  int scale = 1;
  if (screen_width > 0 && screen_height > 0) {
    // The tighter direction decides: 640x480 in a 1500x1000 window gives scale 2, so 1280x960
    // placed at 110, 20.
    scale = std::max(1, std::min(window_width / screen_width, window_height / screen_height));
  }
  const int width = screen_width * scale;
  const int height = screen_height * scale;
  return {scale, std::max(0, (window_width - width) / 2), std::max(0, (window_height - height) / 2),
          width, height};
}

screen_point window_to_screen(const screen_placement& placed, int window_x, int window_y,
                              int screen_width, int screen_height) {
  // Floor division, so that the bar left of the screen maps to column 0 and not past it.
  auto along = [&](int position, int origin, int size) {
    const int offset = position - origin;
    const int pixel = offset >= 0 ? offset / placed.scale : -1;
    // The inner max keeps the upper bound from falling below 0 for an empty screen, which
    // std::clamp does not allow.
    return std::clamp(pixel, 0, std::max(0, size - 1));
  };
  return {along(window_x, placed.x, screen_width), along(window_y, placed.y, screen_height)};
}

}  // namespace machine
