// What the window manager's composition is measured against: the plain copy of the same bytes, the
// same pixel work done by pixman, and a painter that redraws the whole screen.
#pragma once

#include <benchmark/benchmark.h>
#include <pixman.h>
#include <stdint.h>

#include <vector>

#include "wm/state.h"

namespace bench {

struct Rectangle {
  int32_t x, y, width, height;
};

// The zones of the list as rectangles.
std::vector<Rectangle> zone_rectangles();

// memcpy of each rectangle's rows from the back buffer to the framebuffer.
void copy_rows(const std::vector<Rectangle>& rectangles);

// A painter that lays every visible object over the whole back buffer from the bottom up, skipping
// clear pixels, copying opaque ones and blending the rest, then copies the whole screen.
void naive_redraw();

// pixman over the window manager's buffers: every visible object as an image (translucent ones as a
// premultiplied copy made here, outside any timing), the back buffer and the framebuffer.
class PixmanScene {
 public:
  PixmanScene();
  ~PixmanScene();
  PixmanScene(const PixmanScene&) = delete;
  PixmanScene& operator=(const PixmanScene&) = delete;

  // The damage of the given rectangles as a region, every object composited into the back buffer
  // inside it (SRC for opaque objects, OVER for translucent ones), and the back buffer copied to
  // the framebuffer inside it.
  void compose(const std::vector<Rectangle>& damage);
  // The damage region alone.
  void damage_region(const std::vector<Rectangle>& damage, pixman_region32_t* region) const;

 private:
  struct Layer {
    pixman_image_t* image;
    std::vector<uint32_t> premultiplied;
    int32_t x, y, width, height;
    bool translucent;
  };
  std::vector<Layer> layers_;
  pixman_image_t* back_;
  pixman_image_t* screen_;
};

// A premultiplied copy of ARGB pixels, as pixman wants them.
std::vector<uint32_t> premultiply(const uint32_t* pixels, uint64_t count);

// Times pixman building the damage region of the zone list as it stands: the reference for the
// window manager's zone work.
void time_pixman_damage_region(benchmark::State& state);

}  // namespace bench
