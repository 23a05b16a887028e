// A scripted session on a 320 x 240 screen, one step per frame: three clients open windows, the
// user clicks, drags, resizes with the shade, uses the panel and the menu button, and clients
// close, die and come back. Every step tolerates a window that is not there, so the same script
// runs on when an allocation failed or a client was killed on the way.
#pragma once

#include <functional>
#include <vector>

#include "world.h"

namespace robust {

inline constexpr int16_t session_width = 320;
inline constexpr int16_t session_height = 240;
inline constexpr uint64_t client_a = 101;
inline constexpr uint64_t client_b = 102;
inline constexpr uint64_t client_c = 103;
inline constexpr int panel_row = session_height - 11;
// Each client paints its windows in a colour of its own that nothing else on the screen has.
inline constexpr uint32_t colour_a = 0xff3060a0;
inline constexpr uint32_t colour_b = 0xffa03060;
inline constexpr uint32_t colour_c = 0xff60a030;

struct Step {
  const char* gesture;  // the gesture the step belongs to
  std::function<void()> act;
};

// Holds the session's clients alive and ready for a start-up.
inline void session_platform() {
  p().width = session_width;
  p().height = session_height;
  p().pitch = session_width * 4 + 64;
  p().live_pids = {client_a, client_b, client_c};
  p().files["/var/share/media/cursor/default.tga"] =
      fake::make_tga(6, 10, std::vector<uint32_t>(60, 0x80ffffff));
}

inline std::vector<Step> session() {
  std::vector<Step> steps;
  auto add = [&](const char* gesture, std::function<void()> act) {
    steps.push_back({gesture, std::move(act)});
  };

  add("request", [] {
    p().request_window(client_a, 20, 20, 120, 80);
    p().request_window(client_b, 60, 50, 100, 70);
    p().request_window(client_c, 150, 30, 80, 60);
    p().request_window(client_c, 10, 10, 0, 5);          // malformed: no reply
    p().request_window(client_c, -1, -1, 65535, 65535);  // too large: reply 0
    p().request_window(client_c, 10, 10, 5, 5, 1);       // not a create request
  });
  add("request", [] {
    dress(window_of(client_a), "alpha", colour_a, WM_OBJECT_FLAG_RESIZABLE);
    dress(window_of(client_b), "beta", colour_b);
    dress(window_of(client_c), "gamma", colour_c);
  });

  // A click on A's body raises it; the release goes to A.
  add("click", [] {
    point_into(window_of(client_a), 5, 40);
    buttons(left);
  });
  add("click", [] { buttons(0); });

  // B dragged by the part of its header strip that A and C leave uncovered.
  add("drag", [] {
    point_into(window_of(client_b), 85, 4);
    buttons(left);
  });
  for (int i = 0; i < 3; ++i) {
    add("drag", [] { point(p().mouse.x + 7, p().mouse.y + 5); });
  }
  add("drag", [] { buttons(0); });

  // A resized with the super key and the right button: the shade follows the pointer.
  add("resize", [] {
    key(WM_KEY_SUPER_PRESS);
    point_into(window_of(client_a), 100, 70);
    buttons(right);
  });
  for (int i = 0; i < 3; ++i) {
    add("resize", [] { point(p().mouse.x + 9, p().mouse.y + 6); });
  }
  add("resize", [] { buttons(0); });
  add("resize", [] { key(WM_KEY_SUPER_RELEASE); });

  // Panel entries: the first hides or shows its window, the second raises its own. A press counts
  // on the panel once the cursor is there, which takes a frame with the pointer on it.
  add("panel", [] { point(25, panel_row); });
  add("panel", [] { buttons(left); });
  add("panel", [] { buttons(0); });
  add("panel", [] { point(22 + 90, panel_row); });
  add("panel", [] { buttons(left); });
  add("panel", [] { buttons(0); });
  add("panel", [] { point(25, panel_row); });
  add("panel", [] { buttons(left); });
  add("panel", [] {
    buttons(0);
    wheel(2);
    key(0x1e);
  });
  add("panel", [] { buttons(left); });  // the first entry's window is active now: it hides
  add("panel", [] { buttons(0); });

  // The menu button, twice.
  add("menu", [] { point(5, panel_row); });
  add("menu", [] { buttons(left); });
  add("menu", [] { buttons(0); });
  add("menu", [] { buttons(left); });
  add("menu", [] { buttons(0); });

  // C closes its window, A asks to be maximised, B's process ends, and a new client comes.
  add("close", [] { set_flags(client_c, WM_OBJECT_FLAG_RELEASE); });
  add("close", [] { set_flags(client_a, WM_OBJECT_FLAG_MAXIMIZE | WM_OBJECT_FLAG_HIDE); });
  add("close", [] { p().live_pids.erase(client_b); });
  add("close", [] {
    p().live_pids.insert(client_b);
    p().request_window(client_b, 200, 100, 60, 40);
  });
  add("close", [] { dress(window_of(client_b), "beta again", colour_b); });
  return steps;
}

}  // namespace robust
