// wm_fill and wm_sync alone on one zone over the whole 1024 x 768 screen, with pixels that are all
// opaque, all clear or of mixed alpha, and on the cursor's 16 x 32 zone; beside memcpy of the same
// bytes and pixman doing the same work.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "reference.h"
#include "registry.h"
#include "scene.h"
#include "wm/compose.h"
#include "wm/flags.h"
#include "wm/object.h"

namespace bench {
namespace {

enum class Alpha { opaque, clear, mixed };

// An object, the zone that covers it and the number of pixels in that zone; the byte rates use
// four bytes for each pixel.
struct Layer {
  wm_object_entry* object;
  wm_zone_entry zone;
  uint64_t count;
};

// A screen-sized translucent object on top, its pixels of the chosen alpha, and its one zone.
Layer screen_layer(Alpha alpha) {
  start(1024, 768);
  wm_object_entry* object =
      wm_object_create(0, 0, 1024, 768, WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_TRANSPARENT);
  // The fixed seed gives the same pixels on each run, so results can be compared.
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> colour(0, 0xffffff), level(1, 254), any(0, 255);
  const uint64_t count = 1024 * 768;
  uint32_t* pixel = pixels(object);
  for (uint64_t i = 0; i < count; ++i) {
    // Mixed draws from the full range, so some pixels are fully clear or fully opaque. Clear
    // pixels still get random colours: alpha 0 with colour 0x123456 is stored as 0x00123456.
    const uint32_t a = alpha == Alpha::opaque ? 255 : alpha == Alpha::clear ? 0 : any(random);
    pixel[i] = a << 24 | colour(random);
  }
  return {object, {0, 0, 0, 1024, 768, 0, object}, count};
}

Layer cursor_layer() {
  start(1024, 768);
  wm_object_entry* cursor = wm->object_cursor;
  return {cursor,
          {cursor->x, cursor->y, 0, cursor->width, cursor->height, 0, cursor},
          uint64_t(cursor->width) * uint64_t(cursor->height)};
}

// The runs of one scene (wm, memcpy, pixman) share its buffers. Where a buffer falls in memory
// moves a whole-screen copy by up to 15 % from one allocation to the next; on the same buffers it
// weighs on the window manager and its reference alike.
Layer shared(Layer (*make)()) {
  static Layer (*made_by)() = nullptr;
  static uint64_t made_as = 0;
  static Layer layer;
  if (made_by != make || made_as != scenes_started()) {
    layer = make();
    made_by = make;
    made_as = scenes_started();
  }
  return layer;
}

// Called before each wm_fill or wm_sync, so every iteration starts from the same single zone
// whatever the last call left in the list. Its small cost is part of the measured time.
void one_zone(const Layer& layer) {
  wm->zone_list[0] = layer.zone;
  wm->zone_count = 1;
}

void add_fill(const std::string& scene, Layer (*make)(), bool translucent) {
  add(scene + "/wm", [make](benchmark::State& state) {
    const Layer layer = shared(make);
    for (auto _ : state) {
      one_zone(layer);
      wm_fill();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * layer.count * 4));
  });
  add(scene + "/memcpy", [make](benchmark::State& state) {
    const Layer layer = shared(make);
    const uint32_t* source = pixels(layer.object);
    uint32_t* back = back_buffer();
    const int32_t width = wm->canvas.width;
    for (auto _ : state) {
      for (int32_t row = 0; row < layer.zone.height; ++row) {
        std::memcpy(back + (layer.zone.y + row) * width + layer.zone.x,
                    source + row * layer.object->width, size_t(layer.zone.width) * 4);
      }
      benchmark::ClobberMemory();
    }
  });
  add(scene + "/pixman", [make, translucent](benchmark::State& state) {
    const Layer layer = shared(make);
    const wm_object_entry* object = layer.object;
    std::vector<uint32_t> premultiplied =
        premultiply(pixels(object), uint64_t(object->width) * uint64_t(object->height));
    pixman_image_t* source = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, object->width, object->height,
        translucent ? premultiplied.data() : pixels(object), object->width * 4);
    pixman_image_t* back = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, wm->canvas.width, wm->canvas.height, back_buffer(), wm->canvas.width * 4);
    for (auto _ : state) {
      pixman_image_composite32(translucent ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, source, nullptr, back,
                               0, 0, 0, 0, layer.zone.x, layer.zone.y, layer.zone.width,
                               layer.zone.height);
    }
    pixman_image_unref(source);
    pixman_image_unref(back);
  });
}

void add_sync(const std::string& scene, Layer (*make)()) {
  add(scene + "/wm", [make](benchmark::State& state) {
    const Layer layer = shared(make);
    for (auto _ : state) {
      one_zone(layer);
      wm_sync();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * layer.count * 4));
  });
  add(scene + "/memcpy", [make](benchmark::State& state) {
    const Layer layer = shared(make);
    const std::vector<Rectangle> zone{
        {layer.zone.x, layer.zone.y, layer.zone.width, layer.zone.height}};
    for (auto _ : state) {
      copy_rows(zone);
      benchmark::ClobberMemory();
    }
  });
  add(scene + "/pixman", [make](benchmark::State& state) {
    const Layer layer = shared(make);
    pixman_image_t* back = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, wm->canvas.width, wm->canvas.height, back_buffer(), wm->canvas.width * 4);
    pixman_image_t* screen =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, wm->canvas.width, wm->canvas.height,
                                 framebuffer(), int(wm->framebuffer.pitch));
    for (auto _ : state) {
      pixman_image_composite32(PIXMAN_OP_SRC, back, nullptr, screen, layer.zone.x, layer.zone.y, 0,
                               0, layer.zone.x, layer.zone.y, layer.zone.width, layer.zone.height);
    }
    pixman_image_unref(back);
    pixman_image_unref(screen);
  });
}

}  // namespace

void register_pixel_benchmarks() {
  // The last argument chooses pixman's operator: the opaque scene is compared with a plain copy,
  // the other three fills with blending.
  add_fill(
      "g_fill_opaque", [] { return screen_layer(Alpha::opaque); }, false);
  add_fill(
      "g_fill_clear", [] { return screen_layer(Alpha::clear); }, true);
  add_fill(
      "g_fill_mixed", [] { return screen_layer(Alpha::mixed); }, true);
  add_fill("g_fill_cursor", cursor_layer, true);
  add_sync("g_sync_screen", [] { return screen_layer(Alpha::opaque); });
  add_sync("g_sync_cursor", cursor_layer);
}

}  // namespace bench
