/*
 * Turns pointer, wheel, button and key actions into calls on a simulated PS/2 machine, then
 * carries the resulting kernel record to the status board. Each action ends in publish(), which
 * also runs once at construction, so the board holds a pointer position before any input.
 */
#include "input.h"

#include <algorithm>

namespace machine {

namespace {

constexpr int largest_step = 127;

}  // namespace

input::input(status_board& status, uint16_t width, uint16_t height) : status_(status) {
  i8042::MachineConfig config;
  config.limit_x = width;
  config.limit_y = height;
  ps2_ = std::make_unique<i8042::Ps2Machine>(config);
  // The kernel places the pointer before the first byte arrives: in the middle of the screen.
  ps2_->record().pointer_x = static_cast<uint16_t>(width / 2);
  ps2_->record().pointer_y = static_cast<uint16_t>(height / 2);
  ps2_->start();
  publish();
}

// Both axes shrink together: (300, -10) goes out as (127, -10), (127, 0) and (46, 0), and is
// published once at the end.
void input::move_by(int dx, int dy) {
  while (dx != 0 || dy != 0) {
    const int step_x = std::clamp(dx, -largest_step, largest_step);
    const int step_y = std::clamp(dy, -largest_step, largest_step);
    ps2_->mouse_move(step_x, step_y);
    dx -= step_x;
    dy -= step_y;
  }
  publish();
}

void input::move_to(int x, int y) {
  const kernel_interface& now = ps2_->record();
  move_by(x - now.pointer_x, y - now.pointer_y);
}

void input::set_buttons(uint8_t buttons) {
  buttons_ = buttons;
  ps2_->mouse_buttons(buttons);
  publish();
}

void input::wheel(int steps) {
  ps2_->mouse_wheel(steps);
  publish();
}

void input::key_press(i8042::Set1Key key) {
  ps2_->key_press(key);
  publish();
}

void input::key_release(i8042::Set1Key key) {
  ps2_->key_release(key);
  publish();
}

void input::publish() {
  status_.publish_pointer(ps2_->record());
  for (uint16_t code : ps2_->take_keys()) status_.push_key(code);
  // Readers are woken last, so the pointer and keys are already on the board when they look.
  status_.wake_input_readers();
  ++changes_;
}

}  // namespace machine
