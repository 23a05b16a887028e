#include "../platform/libcolor.h"
#include "../platform/libstd.h"
#include "compose.h"
#include "state.h"

namespace {

// Opaque pixels are copied in one branch-free pass; only a row that holds pixels of partial alpha
// takes the second pass, which blends them over what lies below (alpha 0 leaves it). A client
// drawing into the row meanwhile costs at worst one wrong pixel until its next redraw request.
void compose_row(uint32_t* __restrict destination, const uint32_t* __restrict source,
                 int32_t width) {
  uint32_t partial = 0;
  for (int32_t c = 0; c < width; ++c) {
    const uint32_t pixel = source[c];
    const uint32_t alpha = pixel >> 24;
    destination[c] = alpha == 255 ? pixel : destination[c];
    partial |= alpha - 1 < 254;  // 1 to 254; 0 wraps round
  }
  if (partial == 0) return;
  for (int32_t c = 0; c < width; ++c) {
    const uint32_t pixel = source[c];
    const uint32_t alpha = pixel >> 24;
    if (alpha != 0 && alpha != 255) destination[c] = lib_color_blend(destination[c], pixel);
  }
}

// The zone lies inside its object: assignment narrowed it to the object.
void compose(const wm_zone_entry& zone) {
  const wm_object_entry* object = zone.object;
  const int32_t screen_width = wm->canvas.width;
  uint32_t* destination =
      wm_descriptor_pixels(wm->canvas.descriptor) + int64_t{zone.y} * screen_width + zone.x;
  const uint32_t* source = wm_descriptor_pixels(object->descriptor) +
                           int64_t{zone.y - object->y} * object->width + (zone.x - object->x);
  for (int32_t row = 0; row < zone.height; ++row) {
    compose_row(destination, source, zone.width);
    destination += screen_width;
    source += object->width;
  }
}

}  // namespace

void wm_fill() {
  auto* scratch =
      static_cast<wm_zone_entry*>(libstd::malloc(wm->zone_count * sizeof(wm_zone_entry)));
  uint64_t collected = 0;
  for (uint64_t k = wm->object_count; k-- > 0;) {
    const wm_object_entry* object = wm->object_list[k];
    for (uint64_t i = 0; i < wm->zone_count; ++i) {
      const wm_zone_entry& zone = wm->zone_list[i];
      if (zone.object != object) continue;
      // Without the scratch array each zone is composed where it is found, which is the same order.
      if (scratch != nullptr) {
        scratch[collected++] = zone;
      } else {
        compose(zone);
      }
    }
  }
  for (uint64_t i = 0; i < collected; ++i) compose(scratch[i]);
  if (scratch != nullptr) libstd::free(scratch);
}
