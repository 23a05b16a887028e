// The messages on their way into one process's mailbox. Each type has its own queue in the mailbox;
// a message whose queue is full waits here, in a line of its sender's, and the lines go in round by
// round as the process makes room, so that a sender flooding a type gets no more of its queue than
// any other sender of that type. What waits here is bounded: past the bound, the sender with the
// most waiting loses the oldest message of its longest line, so a flood costs the flooder.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <map>

#include "host/link/mailbox.h"
#include "host/link/wire.h"

namespace machine {

class mail {
 public:
  static constexpr size_t backlog_capacity = 1024;

  // Every message for the process comes through here. False when a message (this one or an older
  // one waiting) was dropped to keep within the bound.
  bool post(mlink::mailbox& box, uint64_t from, const uint8_t* message);
  // Moves what waits into the queues that have room again.
  void refill(mlink::mailbox& box, uint8_t type);
  void refill_all(mlink::mailbox& box);
  // True when a waiting message from the sender points into [first, end).
  bool holds_pointer(uint64_t from, uint64_t first, uint64_t end) const;
  size_t waiting() const { return waiting_; }

 private:
  struct entry {
    uint8_t bytes[mlink::message_size];
  };
  struct line_up {
    std::map<uint64_t, std::deque<entry>> senders;  // only senders with something waiting
    uint64_t next_sender = 0;                       // where the next round starts
  };

  // Where a message lands in the mailbox: the only place that writes a queue's slots.
  static void arrive(mlink::mailbox_queue& queue, uint64_t from, const uint8_t* message);
  static uint64_t room(const mlink::mailbox_queue& queue);
  void drop_one();

  std::map<uint8_t, line_up> waiting_by_type_;
  size_t waiting_ = 0;
};

}  // namespace machine
