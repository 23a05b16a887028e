#include "placement.h"

#include "platform/libstd.h"

namespace {

// The window manager has process id 1 and starts the first client next.
constexpr uint64_t first_client_pid = 2;

// The programs still running that started before this one: each has had its turn to open a
// window. A program started after one that has ended takes the place that one left.
uint64_t earlier_programs() {
  const uint64_t self = std_pid();
  uint64_t count = 0;
  for (uint64_t pid = first_client_pid; pid < self; ++pid) count += std_pid_exist(pid) != 0;
  return count;
}

int32_t at_most(int32_t value, int32_t limit) {
  return value < limit ? value : limit;
}

// A coordinate along one axis: the cascade's, folded back into the room there is.
int32_t fold(int32_t wanted, int32_t room) {
  return room <= 0 ? 0 : wanted % (room + 1);
}

}  // namespace

client_placement client_place(uint64_t index, uint16_t width, uint16_t height, int32_t screen_width,
                              int32_t screen_height) {
  const auto step = static_cast<int32_t>(index % client_cascade_length);
  const int32_t cascade_x = client_cascade_x + step * client_cascade_step_x;
  const int32_t cascade_y = client_cascade_y + step * client_cascade_step_y;
  // A system that reports no screen gets the window as asked.
  if (screen_width <= 0 || screen_height <= 0) {
    return {static_cast<int16_t>(cascade_x), static_cast<int16_t>(cascade_y), width, height};
  }
  const int32_t usable_height = screen_height - client_panel_height;
  const int32_t w = at_most(width, screen_width > 1 ? screen_width : 1);
  const int32_t h = at_most(height, usable_height > 1 ? usable_height : 1);
  const int32_t x = fold(cascade_x, screen_width - w);
  const int32_t y = fold(cascade_y, usable_height - h);
  return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(w),
          static_cast<uint16_t>(h)};
}

bool client_window_open_placed(client_window& window, uint16_t width, uint16_t height) {
  std_framebuffer_record screen{};
  std_framebuffer(&screen);
  const client_placement place =
      client_place(earlier_programs(), width, height, screen.width, screen.height);
  return client_window_open(window, place.x, place.y, place.width, place.height);
}
