// Whether an X window shows a screenshot of the machine's screen as the machine places it: at the
// largest whole scale that fits, centred, with black bars around. It looks until the window shows
// it or the time is over, and on failure names the first pixel that differs.
// Usage: window_matches WINDOW_ID SCREENSHOT.png [SECONDS]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stb/stb_image.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "display_scale.h"

namespace {

struct difference {
  int x = -1, y = -1;  // in the window; -1 when there is none
  uint32_t shown = 0, expected = 0;
};

uint32_t window_pixel(XImage* image, int x, int y) {
  return static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xffffff;
}

difference compare(XImage* image, const stbi_uc* screen, int screen_width, int screen_height) {
  const machine::screen_placement placed =
      machine::place_screen(screen_width, screen_height, image->width, image->height);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      uint32_t expected = 0;
      const int column = (x - placed.x) / placed.scale, row = (y - placed.y) / placed.scale;
      if (x >= placed.x && y >= placed.y && column < screen_width && row < screen_height) {
        const stbi_uc* rgb = screen + (size_t(row) * screen_width + column) * 3;
        expected = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
      }
      const uint32_t shown = window_pixel(image, x, y);
      if (shown != expected) return {x, y, shown, expected};
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: window_matches WINDOW_ID SCREENSHOT.png [SECONDS]\n");
    return 2;
  }
  const Window window = strtoul(argv[1], nullptr, 0);
  const double seconds = argc > 3 ? atof(argv[3]) : 5;
  int width = 0, height = 0, channels = 0;
  stbi_uc* screen = stbi_load(argv[2], &width, &height, &channels, 3);
  Display* display = XOpenDisplay(nullptr);
  if (screen == nullptr || display == nullptr) {
    fprintf(stderr, "window_matches: cannot read %s or open the display\n", argv[2]);
    return 2;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  difference found;
  for (;;) {
    XWindowAttributes about{};
    XGetWindowAttributes(display, window, &about);
    XImage* image = XGetImage(display, window, 0, 0, about.width, about.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
      fprintf(stderr, "window_matches: cannot read the window's pixels\n");
      return 2;
    }
    found = compare(image, screen, width, height);
    XDestroyImage(image);
    if (found.x < 0) return 0;
    if (std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  fprintf(stderr, "window_matches: the window shows 0x%06x at (%d, %d) where %s holds 0x%06x\n",
          found.shown, found.x, found.y, argv[2], found.expected);
  return 1;
}
