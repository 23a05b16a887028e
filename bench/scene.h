// Scenes for the benchmarks: a window manager brought up by its real start-up on the fake platform,
// client windows with drawn pixels, input that drives the real event pass, and snapshots of the
// zone list so that one step of composition can be timed on its own.
#pragma once

#include <stdint.h>

#include <vector>

#include "wm/state.h"

namespace bench {

inline constexpr uint64_t first_client = 100;

// Starts the window manager on a screen of the given size, with a cursor of mixed alpha (opaque
// body, clear surround, soft edge), and runs the first frame so that the screen is composed.
void start(int16_t width, int16_t height);
// How many scenes start has brought up: a scene's buffers hold until the next one.
uint64_t scenes_started();

// A client window that shows a pattern of opaque pixels, with a header strip to drag it by. It asks
// to be composed at the next frame.
wm_object_entry* window(int16_t x, int16_t y, uint16_t width, uint16_t height,
                        uint16_t extra_flags = 0);

// Asks for every visible object to be composed at the next frame, as start-up leaves them.
void flush_all();

// Input as the kernel would report it.
void move_pointer(int32_t x, int32_t y);
void press(uint8_t buttons);
void key(uint16_t code);

// Runs the frame's passes that come before composition, which fill the zone list.
void frame_before_composition();

// The zone list at one moment, to be put back before each timed step.
struct ZoneSnapshot {
  std::vector<wm_zone_entry> zones;
  uint8_t marks_hold = 0;  // whether the zones' isolated marks held, as the next step reads them
  void take();
  void restore() const;
};

// The pixel buffers.
uint32_t* back_buffer();
uint32_t* framebuffer();
uint64_t framebuffer_stride();  // pixels
uint32_t* pixels(const wm_object_entry* object);

// The visible objects from the lowest up.
std::vector<const wm_object_entry*> visible_bottom_up();

// Total area of the zones in the list, in pixels (overlaps counted twice).
uint64_t zone_area();

}  // namespace bench
