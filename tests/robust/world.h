// The world of the robustness tests: the real window manager on the fake platform, client processes
// that own windows and may write anything into them, and a user at the mouse and the keyboard.
#pragma once

#include <cstring>
#include <string>

#include "accounting.h"
#include "tests/fake/fake_platform.h"
#include "wm/flags.h"
#include "wm/init.h"
#include "wm/invariants.h"
#include "wm/state.h"

namespace robust {

inline fake::Platform& p() {
  return fake::platform();
}

// Empty when the window manager is sound between two frames, else what is wrong. Besides the
// structural invariants: every frame ends with an empty zone list, no heap block outlives a frame,
// the pages held are exactly the fixed ones plus the live objects' blocks, and no object pointer of
// the state page names a free slot.
inline std::string unsound() {
  if (const char* broken = wm_invariant_broken()) return broken;
  if (wm->zone_count != 0) return "zones left over after the frame";
  if (p().malloc_blocks() != 0) return "heap blocks outlive the frame";
  const uint64_t expected = fixed_pages() + object_pages();
  if (p().pages_held() != expected) {
    return "pages held " + std::to_string(p().pages_held()) + ", fixed and object pages " +
           std::to_string(expected);
  }
  if (const char* dangling = dangling_pointer()) return dangling;
  if (const char* orphan = orphan_found()) return orphan;
  return {};
}

// A machine with little memory: a window of up to 2 GiB is a valid request, which the system rather
// than the window manager refuses when it does not have the pages.
inline void limit_memory(uint64_t pages) {
  p().page_alloc_fails = [pages](uint64_t, uint64_t asked) {
    return asked + p().pages_held() > pages;
  };
}

// The n-th live window (slot order) owned by a client process, or 0.
inline wm_object_entry* window_of(uint64_t pid, int nth = 0) {
  if (wm == nullptr) return nullptr;
  for (uint64_t slot = 0; slot < wm_object_capacity; ++slot) {
    wm_object_entry& entry = wm->object_table[slot];
    if (entry.descriptor != nullptr && entry.pid == pid && nth-- == 0) return &entry;
  }
  return nullptr;
}

// What a well-behaved client does with a new window: paint it, name it, give it a header strip and
// ask for a redraw.
inline void dress(wm_object_entry* window, const char* name, uint32_t colour, uint16_t extra = 0) {
  if (window == nullptr) return;
  wm_descriptor* d = window->descriptor;
  uint32_t* pixels = wm_descriptor_pixels(d);
  for (int32_t i = 0; i < int32_t{window->width} * window->height; ++i) pixels[i] = colour;
  d->name_length = static_cast<uint8_t>(std::strlen(name));
  std::memcpy(d->name, name, d->name_length);
  d->header_x = 0;
  d->header_height = 12;
  d->header_width = static_cast<uint16_t>(window->width);
  wm_flags_set(d, static_cast<uint16_t>(WM_OBJECT_FLAG_NAME | WM_OBJECT_FLAG_FLUSH | extra));
}

inline void set_flags(uint64_t pid, uint16_t bits) {
  if (wm_object_entry* window = window_of(pid)) wm_flags_set(window->descriptor, bits);
}

// The user.
// The system keeps the pointer on the screen.
inline void point(int x, int y) {
  const int width = p().width;
  const int height = p().height;
  p().mouse.x = static_cast<uint16_t>(x < 0 ? 0 : x >= width ? width - 1 : x);
  p().mouse.y = static_cast<uint16_t>(y < 0 ? 0 : y >= height ? height - 1 : y);
}
inline void buttons(uint8_t held) {
  p().mouse.buttons = held;
}
inline void key(uint16_t code) {
  p().keys.push_back(code);
}
inline void wheel(int8_t step) {
  p().mouse.wheel = static_cast<int8_t>(p().mouse.wheel + step);
}

inline constexpr uint8_t left = 1;
inline constexpr uint8_t right = 2;

// Pointer positions relative to an object, for gestures on windows that may have moved.
inline void point_into(const wm_object_entry* object, int dx, int dy) {
  if (object != nullptr) point(object->x + dx, object->y + dy);
}

}  // namespace robust
