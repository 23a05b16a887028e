// What the machine does for its processes, one packet at a time: routes messages into mailboxes,
// makes and registers page blocks, brokers their sharing, and starts programs. It never waits on a
// process: what a process has not read yet waits in the machine, bounded.
#pragma once

#include <stdint.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "host/link/packet.h"
#include "mail.h"
#include "outbox.h"
#include "process_log.h"
#include "process_table.h"
#include "share_space.h"

namespace machine {

using clock = std::chrono::steady_clock;

struct routed_message {
  uint64_t from;
  uint64_t to;
  std::string to_program;
  uint8_t bytes[mlink::message_size];
  bool delivered;  // false when the recipient was missing or a bound dropped a message
};

class kernel {
 public:
  // The limits that keep one process from taking the machine's memory.
  static constexpr uint64_t largest_block_pages = uint64_t{1} << 20;
  static constexpr size_t block_capacity = 16384;
  static constexpr size_t log_capacity = 4096;
  // The limits that keep one process from pushing memory into another: blocks one sharer has
  // placed in one recipient and the recipient has not let go, blocks of all sharers placed in one
  // recipient (each costs it two mappings of its address space), and of those the ones it has not
  // mapped yet. A client keeps the windows the window manager closed until it lets them go, so
  // the first bound is far above the window manager's 64 objects.
  static constexpr uint32_t shares_per_pair = 1024;
  static constexpr size_t shares_per_recipient = 8192;
  static constexpr uint32_t unmapped_per_recipient = 256;
  // Descriptors the machine may hold for blocks whose recipient's socket is full; beyond, such
  // sharings are refused, while recipients that read are not affected.
  static constexpr size_t held_descriptors_limit = 4096;
  // Messages from a sharer that wait until the recipient has mapped the sharer's blocks.
  static constexpr size_t held_per_pair = 256;
  // A process that leaves this many answers unread (or this many with descriptors) is not served
  // until it reads: it can only stop itself. What others cause to be sent to it (blocks shared with
  // it) is bounded above and never stops it.
  static constexpr size_t unread_answers_limit = 4096;
  static constexpr size_t unread_descriptors_limit = 64;
  // What a process that has ended left in its socket is still served, up to this many packets.
  static constexpr int leftover_packets_limit = 1024;

  explicit kernel(process_table& table);
  // The processes end first: ending one calls back into the kernel.
  ~kernel();

  // Sends what the process's socket takes, then serves the packets waiting on it, a bounded number
  // so that one busy process cannot starve the others. False when the process hung up or broke
  // the protocol's framing.
  bool serve(process& sender);
  // Once per turn of the machine's loop: moves waiting messages into mailboxes that have room.
  void turn();
  // Everything the machine keeps for a process that is about to go.
  void forget(process& ending);
  // Routes a message from one process to another.
  void deliver(uint64_t from, uint64_t to, const uint8_t* message);

  // Called when the kernel wants a process's socket watched for reading (its requests are served)
  // and for writing (packets wait for room).
  std::function<void(process&, bool read, bool write)> on_interest;

  // The most recent routed messages, oldest first, and how many were routed in all.
  const std::deque<routed_message>& log() const { return log_; }
  uint64_t routed() const { return routed_; }

 private:
  struct placed_block {  // a block placed in a recipient's share range
    uint64_t from;
    uint64_t pages;
    bool mapped = false;
    bool sharer_end_told = false;
  };
  struct held_message {
    uint8_t bytes[mlink::message_size];
  };
  struct sharer_link {  // what one sharer has placed in one recipient
    uint32_t live = 0;
    uint32_t unmapped = 0;
    std::deque<held_message> held;
    bool sharer_ended = false;
  };
  struct account {
    outbox out;
    mail incoming;
    share_space space;
    std::map<uint64_t, placed_block> placed;  // by address
    std::map<uint64_t, sharer_link> sharers;  // by sharer
    uint32_t unmapped = 0;
    bool reading = true;
    bool watched_read = true;
    bool watched_write = false;
  };

  account& account_of(const process& which);
  bool serve(process& sender, int packets);
  void handle(process& sender, mlink::packet& packet);
  void answer(process& to, uint64_t call_id, uint64_t result, int fd = -1);
  // False when the packet could not go at once and may_wait was false.
  bool send_to(process& to, const mlink::header& head, int fd, bool answer = false,
               bool may_wait = true);
  size_t held_descriptors() const;
  bool served(const account& its) const;
  // Whether the recipient holds a block the sharer placed in it and has not let go.
  bool holds_blocks_of(uint64_t recipient, uint64_t sharer) const;
  // Whether either of the two holds memory the other shared with it.
  bool share_memory(uint64_t one, uint64_t other) const;
  void update_interest(process& which, account& its);
  // Into the recipient's mailbox (recipient nullptr: it is gone, and the message is only logged).
  void post(uint64_t from, uint64_t to, process* recipient, const uint8_t* message);
  void alloc(process& sender, const mlink::packet& packet);
  void share(process& sender, const mlink::packet& packet);
  void mapped(process& sender, const mlink::packet& packet);
  void unshared(process& sender, const mlink::packet& packet);
  void exec(process& sender, const mlink::packet& packet);
  // Hands the recipient the messages that waited for its mappings, and tells it of the blocks of an
  // ended sharer that it may give back.
  void settle(process& recipient, account& its, uint64_t sharer);
  void remove_block(account& its, std::map<uint64_t, placed_block>::iterator block);

  process_table& table_;
  std::map<uint64_t, std::unique_ptr<account>> accounts_;
  bool closing_ = false;  // the machine is ending: nothing more is served
  std::deque<routed_message> log_;
  uint64_t routed_ = 0;
  process_log notes_;  // what the machine writes to its log on behalf of processes
};

}  // namespace machine
