#include "compose.h"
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
    for (int32_t row = zone.y; row < zone.y + zone.height; ++row) {
      const uint32_t* __restrict source = back_buffer + int64_t{row} * screen_width + zone.x;
      uint32_t* __restrict destination = framebuffer + uint64_t(row) * framebuffer_stride + zone.x;
      for (int32_t c = 0; c < zone.width; ++c) destination[c] = source[c] & 0x00ffffffu;
    }
  }
  wm->zone_count = 0;
}
