#include "compose.h"
#include "pixel_rows.h"
#include "zone.h"

// Every pixel comes from the finished back buffer, so the zones are copied in list order.
// Unassigned zones are copied as well: the de-overlap below leaves unassigned pieces inside areas
// that were just composed, and skipping them would leave a stale picture on the screen.
void wm_sync() {
  wm_zone_substract();
  const int32_t screen_width = wm->canvas.width;
  const uint32_t* back_buffer = wm_descriptor_pixels(wm->canvas.descriptor);
  auto* framebuffer = reinterpret_cast<uint32_t*>(wm->framebuffer.base);
  const uint64_t framebuffer_stride = wm->framebuffer.pitch / 4;
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    const wm_zone_entry& zone = wm->zone_list[i];
    wm_pixel_rows_sync(framebuffer + uint64_t(zone.y) * framebuffer_stride + zone.x,
                       framebuffer_stride, back_buffer + int64_t{zone.y} * screen_width + zone.x,
                       uint64_t(screen_width), zone.width, zone.height);
  }
  wm->zone_count = 0;
}
