#include "../platform/libstd.h"
#include "compose.h"
#include "compose_order.h"
#include "pixel_rows.h"
#include "state.h"

namespace {

// The zone lies inside its object: assignment narrowed it to the object.
void compose(const wm_zone_entry& zone) {
  const wm_object_entry* object = zone.object;
  const int32_t screen_width = wm->canvas.width;
  uint32_t* destination =
      wm_descriptor_pixels(wm->canvas.descriptor) + int64_t{zone.y} * screen_width + zone.x;
  const uint32_t* source = wm_descriptor_pixels(object->descriptor) +
                           int64_t{zone.y - object->y} * object->width + (zone.x - object->x);
  wm_pixel_rows_compose(destination, uint64_t(screen_width), source, uint64_t(object->width),
                        zone.width, zone.height);
}

}  // namespace

void wm_fill() {
  auto* scratch =
      static_cast<wm_zone_entry*>(libstd::malloc(wm->zone_count * sizeof(wm_zone_entry)));
  if (scratch == nullptr) {
    // Without the scratch array each zone is composed where it is found, which is the same order.
    for (uint64_t k = wm->object_count; k-- > 0;) {
      const wm_object_entry* object = wm->object_list[k];
      for (uint64_t i = 0; i < wm->zone_count; ++i) {
        if (wm->zone_list[i].object == object) compose(wm->zone_list[i]);
      }
    }
    return;
  }
  const uint64_t collected = wm_compose_order(scratch);
  for (uint64_t i = 0; i < collected; ++i) compose(scratch[i]);
  libstd::free(scratch);
}
