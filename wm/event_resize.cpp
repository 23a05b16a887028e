// Resizing: a translucent shade follows the pointer while the right button is held with the super
// key, and its geometry is offered to the window's client when the button goes up.
#include "event.h"
#include "flags.h"
#include "object.h"
#include "pixel_rows.h"
#include "zone.h"

namespace {

constexpr const char shade_name[] = "{shade}";

// One axis of a resize step: the near edge follows the pointer, but never past the far edge; the
// far edge follows it freely. Computed wide so that the limits apply before anything is narrowed.
void follow(bool near_edge, int16_t delta, int32_t& position, int32_t& length) {
  if (!near_edge) {
    length += delta;
  } else if (length > delta) {
    position += delta;
    length -= delta;
  }
}

int32_t limit(int32_t length, int32_t screen) {
  if (length <= 0) return 1;
  return length > screen ? screen : length;
}

// Ends the resize of a window that is gone: the shade goes, and nothing is offered.
bool drop_orphaned_resize() {
  if (wm_event_live(wm->object_resize)) return false;
  wm_flags_store(wm->object_shade->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm->object_shade = nullptr;
  wm->resize_active = 0;
  return true;
}

}  // namespace

void wm_event_resize_start(wm_object_entry* object) {
  if (wm->resize_active || !wm_flags_test(object->descriptor, WM_OBJECT_FLAG_RESIZABLE)) return;
  wm->object_resize = object;
  const auto mouse_x = static_cast<uint16_t>(object->descriptor->mouse_x);
  const auto mouse_y = static_cast<uint16_t>(object->descriptor->mouse_y);
  wm->resize_x = int32_t{mouse_x} < (object->width >> 1) ? 1 : 0;
  wm->resize_y = int32_t{mouse_y} < (object->height >> 1) ? 1 : 0;

  wm->object_shade = wm_object_create(object->x, object->y, static_cast<uint16_t>(object->width),
                                      static_cast<uint16_t>(object->height), wm_shade_flags);
  if (wm->object_shade == nullptr) return;
  wm_event_shade_fill();
  wm_object_name(wm->object_shade, shade_name);
  wm->resize_active = 1;
}

void wm_event_resize(int16_t dx, int16_t dy) {
  if (!wm->resize_active || !wm_event_live(wm->object_shade)) return;
  if (drop_orphaned_resize()) return;
  wm_object_entry* shade = wm->object_shade;

  int32_t x = shade->x;
  int32_t y = shade->y;
  int32_t width = shade->width;
  int32_t height = shade->height;
  follow(wm->resize_x != 0, dx, x, width);
  follow(wm->resize_y != 0, dy, y, height);
  width = limit(width, wm->canvas.width);
  height = limit(height, wm->canvas.height);

  // The new block is had before the old one goes: without memory the shade keeps its block and its
  // geometry for this motion, so nothing reads a freed block and the resize end still has an offer.
  const uint64_t pixel_bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  auto* block = static_cast<wm_descriptor*>(std_memory_alloc((pixel_bytes + 8191) / wm_page_size));
  if (block == nullptr) return;

  wm_zone_insert(shade, false);
  std_memory_release(shade->descriptor, (shade->size + wm_page_size - 1) / wm_page_size);
  shade->x = static_cast<int16_t>(x);
  shade->y = static_cast<int16_t>(y);
  shade->width = static_cast<int16_t>(width);
  shade->height = static_cast<int16_t>(height);
  shade->size = wm_descriptor_header_size + pixel_bytes;
  shade->descriptor = block;

  wm_event_shade_fill();
  wm_object_name(shade, shade_name);
  wm_flags_store(block, wm_shade_flags);
}

void wm_event_resize_end() {
  if (!wm_event_live(wm->object_shade)) return;
  if (drop_orphaned_resize()) return;
  const wm_object_entry* shade = wm->object_shade;
  wm_descriptor* window = wm->object_resize->descriptor;
  window->new_x = shade->x;
  window->new_y = shade->y;
  window->new_width = static_cast<uint16_t>(shade->width);
  window->new_height = static_cast<uint16_t>(shade->height);
  wm_flags_set(window, WM_OBJECT_FLAG_PROPERTIES);
  // Every other bit goes, VISIBLE included: the release step removes the shade next frame.
  wm_flags_store(shade->descriptor, WM_OBJECT_FLAG_RELEASE);
  wm->object_shade = nullptr;
}

void wm_event_shade_fill() {
  const wm_object_entry* shade = wm->object_shade;
  wm_pixel_rows_paint_framed(wm_descriptor_pixels(shade->descriptor), shade->width, shade->height,
                             wm_shade_fill_colour, wm_shade_frame_colour);
}
