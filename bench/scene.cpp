/*
 * Prepares state on the fake platform, lets the real window manager run over it, and gives the
 * benchmarks direct access to its buffers and lists. A scene begins with start; the other calls
 * work on the global wm and the platform it leaves behind. Input calls and flush_all only record
 * state, which has no effect until the passes run, for instance through frame_before_composition.
 */
#include "scene.h"

#include <cstring>

#include "tests/fake/fake_platform.h"
#include "wm/event.h"
#include "wm/flags.h"
#include "wm/init.h"
#include "wm/object.h"
#include "wm/object_pass.h"
#include "wm/panel.h"
#include "wm/release.h"
#include "wm/zone.h"

namespace bench {
namespace {

// Callers that keep pointers into a scene compare this count to learn that a later start has
// replaced it.
uint64_t started = 0;

constexpr uint16_t cursor_width = 16;
constexpr uint16_t cursor_height = 32;
constexpr uint8_t header_height = 20;

// An arrow: opaque inside the slanted edge, clear outside it, half-covered on it.
std::vector<uint32_t> cursor_pixels() {
  std::vector<uint32_t> argb(size_t{cursor_width} * cursor_height);
  for (int row = 0; row < cursor_height; ++row) {
    for (int column = 0; column < cursor_width; ++column) {
      // The edge moves one column every two rows and ends at 15, inside the width. In row 10 it is
      // 5: columns 0 to 4 are opaque, with 0 and 4 black, column 5 has alpha 128, and the rest are
      // clear.
      const int edge = row / 2;
      uint32_t alpha = column < edge ? 255 : column == edge ? 128 : 0;
      const uint32_t colour = column == 0 || column == edge - 1 ? 0x000000 : 0xffffff;
      argb[size_t(row) * cursor_width + column] = alpha << 24 | colour;
    }
  }
  return argb;
}

uint64_t next_client = first_client;

}  // namespace

uint64_t scenes_started() {
  return started;
}

void start(int16_t width, int16_t height) {
  ++started;
  fake::reset();
  fake::Platform& p = fake::platform();
  p.width = width;
  p.height = height;
  // Rows are padded by 64 bytes, so the framebuffer's stride differs from its width: 1024 pixels
  // give 4160 bytes, or 1040 pixels.
  p.pitch = uint64_t(width) * 4 + 64;
  p.files["/var/share/media/cursor/default.tga"] =
      fake::make_tga(cursor_width, cursor_height, cursor_pixels());
  // Restarting the pids gives the same windows the same tints in every scene.
  next_client = first_client;
  wm_init();
  wm_frame();
}

wm_object_entry* window(int16_t x, int16_t y, uint16_t width, uint16_t height,
                        uint16_t extra_flags) {
  wm_object_entry* object = wm_object_create(
      x, y, width, height, WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_FLUSH | extra_flags);
  if (object == nullptr) return nullptr;
  object->pid = next_client++;
  // The release pass tests whether owners' processes exist, so the invented pid has to be listed
  // as live.
  fake::platform().live_pids.insert(object->pid);
  wm_descriptor* descriptor = object->descriptor;
  descriptor->header_x = 0;
  descriptor->header_height = header_height;
  descriptor->header_width = width;
  uint32_t* pixel = pixels(object);
  // Each tint byte is at most 0x7f and the body's shade at most 0x3f, so their sum, at most 0xbe,
  // never carries into the next colour.
  const uint32_t tint = static_cast<uint32_t>(object->pid * 0x1f3d5b) & 0x7f7f7f;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const uint32_t shade = row < header_height ? 0x303030 : uint32_t((row ^ column) & 0x3f);
      *pixel++ = 0xff000000u | (tint + shade * 0x010101u);
    }
  }
  return object;
}

void flush_all() {
  for (const wm_object_entry* object : visible_bottom_up()) {
    wm_flags_set(object->descriptor, WM_OBJECT_FLAG_FLUSH);
  }
}

void move_pointer(int32_t x, int32_t y) {
  // Coordinates are cut to 16 bits: -1 arrives as 65535.
  fake::platform().mouse.x = static_cast<uint16_t>(x);
  fake::platform().mouse.y = static_cast<uint16_t>(y);
}

void press(uint8_t buttons) {
  // Replaces the whole button state, which stays held until the next call.
  fake::platform().mouse.buttons = buttons;
}

void key(uint16_t code) {
  fake::platform().keys.push_back(code);
}

void frame_before_composition() {
  wm_release();
  wm_event();
  wm_panel();
  wm_object();
}

void ZoneSnapshot::take() {
  zones.assign(wm->zone_list, wm->zone_list + wm->zone_count);
  marks_hold = wm->zone_marks_hold;
}

void ZoneSnapshot::restore() const {
  std::memcpy(wm->zone_list, zones.data(), zones.size() * sizeof(wm_zone_entry));
  wm->zone_count = zones.size();
  wm->zone_marks_hold = marks_hold;
}

uint32_t* back_buffer() {
  return wm_descriptor_pixels(wm->canvas.descriptor);
}

uint32_t* framebuffer() {
  return reinterpret_cast<uint32_t*>(wm->framebuffer.base);
}

uint64_t framebuffer_stride() {
  return wm->framebuffer.pitch / 4;
}

uint32_t* pixels(const wm_object_entry* object) {
  return wm_descriptor_pixels(object->descriptor);
}

std::vector<const wm_object_entry*> visible_bottom_up() {
  std::vector<const wm_object_entry*> objects;
  // The list runs from the top down, so it is walked backwards; testing before the decrement lets
  // the unsigned index stop after 0 and handles an empty list.
  for (uint64_t k = wm->object_count; k-- > 0;) {
    const wm_object_entry* object = wm->object_list[k];
    if (wm_flags_test(object->descriptor, WM_OBJECT_FLAG_VISIBLE)) objects.push_back(object);
  }
  return objects;
}

uint64_t zone_area() {
  uint64_t area = 0;
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    area += uint64_t(wm->zone_list[i].width) * uint64_t(wm->zone_list[i].height);
  }
  return area;
}

}  // namespace bench
