// Scenes for the composition tests: a bare window manager with a back buffer and a framebuffer,
// objects with chosen pixels, and the zone list read back as plain rectangles.
#pragma once

#include <ostream>
#include <vector>

#include "wm/zone.h"
#include "wm_fixture.h"

struct ZoneRect {
  int x, y, width, height;
  const wm_object_entry* object = nullptr;
  bool operator==(const ZoneRect&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ZoneRect& r) {
  return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ", "
             << static_cast<const void*>(r.object) << ")";
}

inline std::vector<ZoneRect> zones() {
  std::vector<ZoneRect> list;
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    const wm_zone_entry& z = wm->zone_list[i];
    list.push_back({z.x, z.y, z.width, z.height, z.object});
  }
  return list;
}

inline void add_zone(int x, int y, int width, int height, wm_object_entry* object = nullptr) {
  const wm_zone_entry zone{static_cast<int16_t>(x),
                           static_cast<int16_t>(y),
                           0,
                           static_cast<int16_t>(width),
                           static_cast<int16_t>(height),
                           0,
                           object};
  wm_zone_insert(&zone, object != nullptr);
}

class SceneTest : public WmTest {
 protected:
  // A bare state on a screen of the given size, with a back buffer and a framebuffer whose rows are
  // longer than the screen's.
  void screen(int16_t width, int16_t height) {
    p().width = width;
    p().height = height;
    p().pitch = static_cast<uint64_t>(width) * 4 + 32;
    bare(width, height);
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    auto* back_buffer = static_cast<wm_descriptor*>(std_memory_alloc((bytes + 8191) / 4096));
    back_buffer->pixel = reinterpret_cast<uint64_t>(wm_descriptor_pixels(back_buffer));
    wm->canvas.descriptor = back_buffer;
    std_framebuffer(&wm->framebuffer);
  }

  // An object created on top of the normal section, every pixel set to fill.
  wm_object_entry* object(int x, int y, int width, int height, uint16_t object_flags,
                          uint32_t fill) {
    wm_object_entry* o =
        wm_object_create(static_cast<int16_t>(x), static_cast<int16_t>(y),
                         static_cast<uint16_t>(width), static_cast<uint16_t>(height), object_flags);
    EXPECT_NE(o, nullptr);
    if (o != nullptr) std::fill_n(pixels(o), width * height, fill);
    return o;
  }

  static uint32_t& back(int x, int y) {
    return wm_descriptor_pixels(wm->canvas.descriptor)[y * wm->canvas.width + x];
  }
  static uint32_t& pixel(wm_object_entry* o, int x, int y) { return pixels(o)[y * o->width + x]; }
};

inline constexpr uint16_t opaque = WM_OBJECT_FLAG_VISIBLE;
inline constexpr uint16_t transparent = WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_TRANSPARENT;
