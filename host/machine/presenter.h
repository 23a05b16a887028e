// When the window shows the framebuffer: only after the window manager drew (it reports the frames
// that went on without a pause, see host/link/mailbox.h), only the parts that changed, and never
// more often than the display refreshes. The refresh is no fixed grid: a frame that comes a
// refresh or more after the last presentation is shown at once, one that comes sooner waits out
// the rest of the refresh. Right after input the loop looks often, so that the pointer's move
// reaches the window as soon as the window manager drew it; otherwise it looks once a refresh,
// for the clients' own redraws.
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
  bool whole = false;              // the window is to be drawn whole: it was uncovered or resized
  std::vector<screen_band> bands;  // the parts of the screen that changed since the last look
};

class presenter {
 public:
  static constexpr clock::duration refresh_interval = std::chrono::microseconds(16667);
  // From input until the window manager's next frame drew, the loop looks this often: it answers
  // within a fraction of a millisecond. Past prompt_for without a frame the input drew nothing.
  static constexpr clock::duration prompt_look = std::chrono::microseconds(250);
  static constexpr clock::duration prompt_for = std::chrono::milliseconds(4);
  // For a while after input the loop still looks every millisecond, for the frames that follow
  // (a client's answer to a click, the rest of a gesture).
  static constexpr clock::duration eager_look = std::chrono::milliseconds(1);
  static constexpr clock::duration eager_after_input = std::chrono::milliseconds(100);

  // One turn of the machine's loop: the owner's count of frames that drew, the count of input
  // changes, and whether the window asks to be drawn whole (it was uncovered or resized).
  presentation turn(const screen& shown, clock::time_point now, uint64_t frames_drawn,
                    uint64_t input_changes, bool redraw_asked);
  // How long the loop may wait for events before its next turn.
  clock::duration wait(clock::time_point now) const;

 private:
  screen_changes changes_;
  bool started_ = false;
  bool looking_ = true;  // the framebuffer may hold something not yet shown
  bool redraw_ = true;
  bool answered_ = true;  // a frame drew since the last input
  uint64_t frames_seen_ = 0;
  uint64_t input_seen_ = 0;
  clock::time_point last_present_{};
  clock::time_point last_input_{};
};

}  // namespace machine
