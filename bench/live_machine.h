// The hosted machine's own parts, run inside the benchmark: the status block, the framebuffer, the
// simulated PS/2 input, the process table and the kernel, serving the real window manager and
// clients on a thread of their own, as the machine's loop serves them. The benchmark's thread
// injects input through the same path as the machine and watches the framebuffer with the same
// clock as the redraw probe, so that latencies are measured from one end to the other. With a
// window, the loop also presents the screen through the machine's presenter and SDL display.
#pragma once

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/link/mailbox.h"
#include "input.h"
#include "screen.h"
#include "screen_changes.h"
#include "status_board.h"

namespace bench {

using clock = std::chrono::steady_clock;

class live_machine {
 public:
  // Starts the window manager, and beside it every command of `programs`. With a window, DISPLAY
  // names the X server to open it on. False when something could not be had.
  bool start(const std::vector<std::string>& programs, bool windowed);
  ~live_machine();

  const machine::screen& framebuffer() const { return framebuffer_; }
  // Input, as the machine injects it.
  void move_to(int x, int y);
  void set_buttons(uint8_t buttons);
  // The first presentation of the window that looked at the framebuffer after `after` and showed
  // any of the rows first .. end - 1: when it looked, and when the window showed it; nothing while
  // there is none yet.
  struct presentation_time {
    clock::time_point look, end;
  };
  std::optional<presentation_time> presented(clock::time_point after, int first, int end) const;
  // The window manager's frames so far (its samples of the pointer).
  uint64_t frames() const {
    const mlink::mailbox* box = owner_mailbox_.load(std::memory_order_acquire);
    return box ? __atomic_load_n(&box->mouse_reads, __ATOMIC_ACQUIRE) : 0;
  }

 private:
  void loop(std::vector<std::string> programs, bool windowed);

  machine::status_board status_;
  machine::screen framebuffer_;
  std::unique_ptr<machine::input> devices_;
  std::mutex devices_lock_;  // the window's pump may inject too
  std::atomic<uint64_t> input_changes_{0};
  struct presentation_record {
    clock::time_point look, end;
    std::vector<machine::screen_band> bands;
  };
  mutable std::mutex presented_lock_;
  std::vector<presentation_record> presented_;
  std::atomic<const mlink::mailbox*> owner_mailbox_{nullptr};
  std::atomic<bool> stop_{false};
  int input_event_ = -1;  // wakes the loop after input, as the display's events wake the machine's
  std::atomic<int> started_{0};  // 1 up, -1 failed
  std::thread thread_;
};

}  // namespace bench
