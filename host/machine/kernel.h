// What the machine does for its processes, one packet at a time: routes messages into mailboxes,
// makes and registers page blocks, brokers their sharing, and starts programs.
#pragma once

#include <stdint.h>

#include <chrono>
#include <deque>
#include <map>
#include <string>

#include "host/link/packet.h"
#include "process_log.h"
#include "process_table.h"

namespace machine {

using clock = std::chrono::steady_clock;

struct routed_message {
  uint64_t from;
  uint64_t to;
  std::string to_program;
  uint8_t bytes[mlink::message_size];
  bool delivered;  // false when the recipient was missing or its mailbox full
};

class kernel {
 public:
  // A sharing that the recipient's library has not answered within this time fails, so that a
  // stopped client cannot stall the sender for long. Generous, since a failed sharing leaves the
  // window with the window manager, while the late recipient would still map it.
  static constexpr std::chrono::milliseconds share_timeout{2000};
  // The limits that keep one process from taking the machine's memory.
  static constexpr uint64_t largest_block_pages = uint64_t{1} << 20;
  static constexpr size_t block_capacity = 16384;
  static constexpr size_t log_capacity = 4096;
  static constexpr size_t shares_per_process = 64;  // sharings waiting for their recipients

  explicit kernel(process_table& table) : table_(table) {}

  // Serves the packets waiting on the process's socket, a bounded number so that one busy process
  // cannot starve the others. False when the process hung up or broke the protocol's framing.
  bool serve(process& sender);
  // Fails the sharings whose recipient did not answer in time.
  void expire(clock::time_point now);
  // Everything the machine keeps for a process that is about to go.
  void forget(process& ending);
  // Puts a message into the recipient's mailbox; false when it is missing or the mailbox is full.
  bool deliver(uint64_t from, uint64_t to, const uint8_t* message);

  // The most recent routed messages, oldest first, and how many were routed in all.
  const std::deque<routed_message>& log() const { return log_; }
  uint64_t routed() const { return routed_; }

 private:
  struct pending_share {
    uint64_t from;
    uint64_t call_id;
    uint64_t to;
    clock::time_point deadline;
  };

  void handle(process& sender, mlink::packet& packet);
  void answer(process& to, uint64_t call_id, uint64_t result, int fd = -1);
  void alloc(process& sender, const mlink::packet& packet);
  void share(process& sender, const mlink::packet& packet);
  void mapped(process& sender, const mlink::packet& packet);
  void exec(process& sender, const mlink::packet& packet);

  process_table& table_;
  std::map<uint64_t, pending_share> shares_;
  uint64_t next_share_id_ = 1;
  std::deque<routed_message> log_;
  uint64_t routed_ = 0;
  process_log notes_;  // what the machine writes to its log on behalf of processes
};

}  // namespace machine
