// Input as it reaches the kernel: a simulated i8042 with a keyboard and a wheel mouse, the real
// ps2 handlers run on every byte as the interrupt would run them, and the kernel's side that takes
// the results out of the kernel record into the status block every process reads.
#pragma once

#include <stdint.h>

#include <memory>

#include "ps2_machine.h"
#include "set1_keyboard.h"
#include "status_board.h"

namespace machine {

class input {
 public:
  input(status_board& status, uint16_t width, uint16_t height);

  // Motion of the mouse, in screen terms; sent as packets of at most 127 steps per axis.
  void move_by(int dx, int dy);
  // Moves until the kernel's pointer is at (x, y) (clamped by the driver to the screen).
  void move_to(int x, int y);
  void set_buttons(uint8_t buttons);  // i8042::Ps2Mouse::button_*
  uint8_t buttons() const { return buttons_; }
  // Positive steps turn the wheel towards the user, as PS/2 counts them.
  void wheel(int steps);
  void key_press(i8042::Set1Key key);
  void key_release(i8042::Set1Key key);
  // How many times the pointer or the keys have changed.
  uint64_t changes() const { return changes_; }

 private:
  void publish();

  status_board& status_;
  std::unique_ptr<i8042::Ps2Machine> ps2_;
  uint8_t buttons_ = 0;
  uint64_t changes_ = 0;
};

}  // namespace machine
