/*
 * Redoes the window manager's composition by plain copying, naive painting and pixman, on the same
 * back buffer and framebuffer. Everything is read from the global wm, so a scene must have been
 * started first. Damage is copied out of the zone list as rectangles, which then go to the row
 * copy or to a PixmanScene. A PixmanScene fixes its layers when it is built: windows moved, added
 * or removed afterwards need a new one.
 */
#include "reference.h"

#include <cstring>

#include "platform/libcolor.h"
#include "scene.h"
#include "wm/flags.h"

namespace bench {

std::vector<Rectangle> zone_rectangles() {
  std::vector<Rectangle> rectangles;
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    const wm_zone_entry& zone = wm->zone_list[i];
    rectangles.push_back({zone.x, zone.y, zone.width, zone.height});
  }
  return rectangles;
}

// Nothing is clipped, so the rectangles must lie inside the canvas. The two buffers space their
// rows differently: at width 1024 and stride 1040, row 2 starts at pixel 2048 of the back buffer
// but 2080 of the framebuffer.
void copy_rows(const std::vector<Rectangle>& rectangles) {
  const uint32_t* back = back_buffer();
  uint32_t* screen = framebuffer();
  const uint64_t stride = framebuffer_stride();
  const int64_t width = wm->canvas.width;
  for (const Rectangle& r : rectangles) {
    for (int32_t row = r.y; row < r.y + r.height; ++row) {
      std::memcpy(screen + uint64_t(row) * stride + r.x, back + row * width + r.x,
                  size_t(r.width) * 4);
    }
  }
}

void naive_redraw() {
  const int32_t width = wm->canvas.width;
  const int32_t height = wm->canvas.height;
  uint32_t* back = back_buffer();
  for (const wm_object_entry* object : visible_bottom_up()) {
    const uint32_t* source = pixels(object);
    for (int32_t row = 0; row < object->height; ++row) {
      const int32_t y = object->y + row;
      // Objects may hang over the screen's edges, so each row and column is checked before the
      // back buffer is touched.
      if (y < 0 || y >= height) continue;
      for (int32_t column = 0; column < object->width; ++column) {
        const int32_t x = object->x + column;
        if (x < 0 || x >= width) continue;
        const uint32_t pixel = source[row * object->width + column];
        const uint32_t alpha = pixel >> 24;
        uint32_t& target = back[y * width + x];
        if (alpha == 255) {
          target = pixel;
        } else if (alpha != 0) {
          target = lib_color_blend(target, pixel);
        }
      }
    }
  }
  uint32_t* screen = framebuffer();
  const uint64_t stride = framebuffer_stride();
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) screen[y * stride + x] = back[y * width + x] & 0xffffff;
  }
}

// Each colour byte becomes c * alpha / 255, rounded to nearest by the 127, and so never exceeds
// alpha. 0x80ff6400 has alpha 128: 255 gives 128, 100 gives 50 and 0 stays 0, hence 0x80803200.
std::vector<uint32_t> premultiply(const uint32_t* pixels, uint64_t count) {
  std::vector<uint32_t> out(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    const uint32_t alpha = p >> 24;
    uint32_t value = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
      value |= (((p >> shift) & 0xff) * alpha + 127) / 255 << shift;
    }
    out[i] = value;
  }
  return out;
}

PixmanScene::PixmanScene() {
  const int32_t width = wm->canvas.width;
  const int32_t height = wm->canvas.height;
  back_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, back_buffer(), width * 4);
  // pixman takes strides in bytes, and the framebuffer's rows are spaced by its pitch, not by its
  // width.
  screen_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, framebuffer(),
                                     int(wm->framebuffer.pitch));
  for (const wm_object_entry* object : visible_bottom_up()) {
    Layer layer{nullptr,
                {},
                object->x,
                object->y,
                object->width,
                object->height,
                wm_flags_test(object->descriptor, WM_OBJECT_FLAG_TRANSPARENT)};
    uint32_t* bits = pixels(object);
    if (layer.translucent) {
      layer.premultiplied = premultiply(bits, uint64_t(object->width) * uint64_t(object->height));
      // The image will point into this vector's storage. Moving the layer into the list, or the
      // list growing, hands that storage on without relocating it; a copied layer would leave the
      // image pointing at the old one.
      bits = layer.premultiplied.data();
    }
    layer.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, object->width, object->height, bits,
                                           object->width * 4);
    layers_.push_back(std::move(layer));
  }
}

PixmanScene::~PixmanScene() {
  for (Layer& layer : layers_) pixman_image_unref(layer.image);
  pixman_image_unref(back_);
  pixman_image_unref(screen_);
}

// Initialises the region itself, so the caller passes a bare one and must finish it afterwards.
// The union counts overlapping rectangles once.
void PixmanScene::damage_region(const std::vector<Rectangle>& damage,
                                pixman_region32_t* region) const {
  pixman_region32_init(region);
  for (const Rectangle& r : damage) {
    pixman_region32_union_rect(region, region, r.x, r.y, unsigned(r.width), unsigned(r.height));
  }
}

// Layers are drawn in list order, lowest first, so that each covers or blends over those beneath.
// pixman keeps its own copy of a clip, which lets the region be freed here.
void PixmanScene::compose(const std::vector<Rectangle>& damage) {
  pixman_region32_t region;
  damage_region(damage, &region);
  pixman_image_set_clip_region32(back_, &region);
  for (const Layer& layer : layers_) {
    pixman_image_composite32(layer.translucent ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, layer.image,
                             nullptr, back_, 0, 0, 0, 0, layer.x, layer.y, layer.width,
                             layer.height);
  }
  pixman_image_set_clip_region32(screen_, &region);
  pixman_image_composite32(PIXMAN_OP_SRC, back_, nullptr, screen_, 0, 0, 0, 0, 0, 0,
                           wm->canvas.width, wm->canvas.height);
  pixman_image_set_clip_region32(back_, nullptr);
  pixman_image_set_clip_region32(screen_, nullptr);
  pixman_region32_fini(&region);
}

// The rectangles and the scene are made before the loop. Freeing the region is part of each timed
// pass, since every pass builds a new one.
void time_pixman_damage_region(benchmark::State& state) {
  const std::vector<Rectangle> damage = zone_rectangles();
  PixmanScene pixman;
  for (auto _ : state) {
    pixman_region32_t region;
    pixman.damage_region(damage, &region);
    benchmark::DoNotOptimize(region.data);
    pixman_region32_fini(&region);
  }
}

}  // namespace bench
