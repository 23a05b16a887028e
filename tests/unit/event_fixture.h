// Set-up for the event pass's tests: a started window manager, passes with a scripted mouse, and
// the messages and zones a pass leaves behind in a form that compares in one line.
#pragma once

#include <ostream>
#include <vector>

#include "wm/event.h"
#include "wm/zone.h"
#include "wm_fixture.h"

// One sent message: recipient, type and its bytes 1 and 2.
struct Sent {
  uint64_t pid;
  uint8_t type;
  uint8_t byte1;
  uint8_t byte2;
  bool operator==(const Sent&) const = default;
};

inline Sent key(uint64_t pid, uint16_t code) {
  return {pid, WM_MESSAGE_TYPE_KEYBOARD, static_cast<uint8_t>(code),
          static_cast<uint8_t>(code >> 8)};
}
inline Sent button(uint64_t pid, uint8_t code) {
  return {pid, WM_MESSAGE_TYPE_MOUSE, code, 0};
}
inline Sent wheel(uint64_t pid, int8_t movement) {
  return {pid, WM_MESSAGE_TYPE_MOUSE, WM_MOUSE_NONE, static_cast<uint8_t>(movement)};
}

inline std::ostream& operator<<(std::ostream& out, const Sent& s) {
  return out << "{pid " << s.pid << " type " << int{s.type} << " " << std::hex << int{s.byte1}
             << " " << int{s.byte2} << std::dec << "}";
}

struct Rect {
  int16_t x, y, width, height;
  bool operator==(const Rect&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

inline Rect rect(const wm_object_entry* o) {
  return {o->x, o->y, o->width, o->height};
}

class EventTest : public WmTest {
 protected:
  static constexpr uint64_t self = 7;  // the window manager's own pid on the fake platform
  static constexpr uint8_t left = 1;
  static constexpr uint8_t right = 2;

  void SetUp() override {
    WmTest::SetUp();
    start();
  }

  // One pass with the mouse in the given state.
  void pass(uint16_t x, uint16_t y, uint8_t buttons = 0, int8_t wheel_counter = 0) {
    p().mouse = wm_mouse_state{x, y, wheel_counter, 0, buttons, 0};
    wm_event();
  }

  // Brings the pointer to a place with the buttons up and forgets what that took.
  void settle(uint16_t x, uint16_t y, int8_t wheel_counter = 0) {
    pass(x, y, 0, wheel_counter);
    forget();
  }

  void forget() {
    p().sent.clear();
    wm->zone_count = 0;
    wm->panel_refresh = 0;
  }

  static std::vector<Sent> sent() {
    std::vector<Sent> out;
    for (const fake::Message& m : fake::platform().sent) {
      out.push_back({m.pid, m.message.bytes[0], m.message.bytes[1], m.message.bytes[2]});
    }
    return out;
  }

  static std::vector<Rect> zones() {
    std::vector<Rect> out;
    for (uint64_t i = 0; i < wm->zone_count; ++i) {
      const wm_zone_entry& z = wm->zone_list[i];
      out.push_back({z.x, z.y, z.width, z.height});
    }
    return out;
  }

  // Does to an object what the release step does, gesture pointers included.
  static void release_like_the_release_step(wm_object_entry* o) {
    wm_zone_insert(o, false);
    std_memory_release(o->descriptor, (o->size + 4095) / 4096);
    o->descriptor = nullptr;
    wm_object_list_remove(wm_object_list_index(o));
    for (wm_object_entry** named :
         {&wm->object_drag, &wm->object_resize, &wm->object_active, &wm->object_shade}) {
      if (*named == o) *named = nullptr;
    }
  }
};
