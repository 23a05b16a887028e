// When the window shows the framebuffer: only after the window manager drew (it reports the frames
// that went on without a pause, see host/link/mailbox.h), only the rows that changed, and never
// more often than the display refreshes. Right after input the loop looks every millisecond, so
// that the pointer's move reaches the window at once; otherwise it looks once a refresh, for the
// clients' own redraws.
#pragma once

#include <stdint.h>

#include <chrono>
#include <vector>

#include "screen.h"
#include "screen_changes.h"

namespace machine {

using clock = std::chrono::steady_clock;

struct presentation {
  bool show = false;
  std::vector<screen_band> bands;  // the rows to upload; may be empty when a whole redraw is asked
};

class presenter {
 public:
  static constexpr clock::duration refresh_interval = std::chrono::microseconds(16667);
  static constexpr clock::duration eager_after_input = std::chrono::milliseconds(100);

  // One turn of the machine's loop: the owner's count of frames that drew, the count of input
  // changes, and whether the window asks to be drawn whole (it was uncovered or resized).
  presentation turn(const screen& shown, clock::time_point now, uint64_t frames_drawn,
                    uint64_t input_changes, bool redraw_asked);
  // How long the loop may wait for events before its next turn, in milliseconds.
  int wait_ms(clock::time_point now) const;

 private:
  screen_changes changes_;
  bool started_ = false;
  bool looking_ = true;  // the framebuffer may hold something not yet shown
  bool redraw_ = true;
  uint64_t frames_seen_ = 0;
  uint64_t input_seen_ = 0;
  clock::time_point last_present_{};
  clock::time_point last_input_{};
};

}  // namespace machine
