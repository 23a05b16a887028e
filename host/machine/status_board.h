// The machine's side of the status block: it alone writes it; every process maps it read-only, and
// the block is sealed so that no process can map it any other way.
#pragma once

#include <stdint.h>

#include <bitset>
#include <vector>

#include "host/link/status_page.h"
#include "host/link/wire.h"
#include "ps2/kernel_interface.h"

namespace machine {

class status_board {
 public:
  // Makes the block; false when the memory cannot be had.
  bool create();

  void set_framebuffer(uint64_t width, uint64_t height, uint64_t pitch, uint64_t owner);
  void set_alive(uint64_t pid, bool alive);
  // Copies the pointer out of the kernel record, under the sequence count.
  void publish_pointer(const kernel_interface& record);
  void push_key(uint16_t code);
  // Ends the sleep of every thread that waits for input, once the pointer and keys are published:
  // first of those that follow the pointer, then, when a button or a key came since the last
  // wake, of those that wait for clicks and keys alone.
  void wake_input_readers();
  // Something happened: the library's clock ticks sixty times a second for a while from now. What
  // wakes a process calls it too, before the wake, and so does what puts a message in a mailbox,
  // before the message is there: whoever finds the message sees the lively clock.
  void note_activity();
  // Marks the process's threads for waking: a message is in its mailbox. Many messages in one turn
  // of the machine's loop cost one wake, given by deliver_wakes.
  void wake_process(uint64_t pid);
  // Ends the sleep of every process marked since the last call.
  void deliver_wakes();

  // A descriptor that can only be mapped for reading: the one every process gets.
  int read_only_fd() const { return read_only_fd_; }

 private:
  mlink::status_page* page_ = nullptr;
  int read_only_fd_ = -1;
  bool pressed_ = false;  // a button or a key since the last wake of the input readers
  std::bitset<mlink::wake_slots> marked_;
  std::vector<uint32_t> marked_slots_;
};

// How long the clock stays lively after the last thing that happened.
inline constexpr uint64_t lively_nanoseconds = 1000000000;

}  // namespace machine
