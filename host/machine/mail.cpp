/*
 * Moves messages into a process's mailbox, which has a ring for each message type, chosen by the
 * message's first byte. What finds no room waits here, sorted by type and then by sender, until
 * refill() moves it in, taking the senders in turn. A queue's backlog flag tells the process
 * whether messages of that type still wait, and waiting_ counts them over all types.
 */
#include "mail.h"

#include <string.h>

namespace machine {

namespace {

using mlink::queue_capacity;

}  // namespace

// The caller must have found room first, or an untaken slot is overwritten. The slot is filled
// before the release store of `written`, so a reader that acquires the new count sees the whole
// message.
void mail::arrive(mlink::mailbox_queue& queue, uint64_t from, const uint8_t* message) {
  const uint64_t written = __atomic_load_n(&queue.written, __ATOMIC_RELAXED);
  mlink::mailbox_slot& slot = queue.slots[written % queue_capacity];
  slot.sender = from;
  memcpy(slot.message, message, mlink::message_size);
  __atomic_store_n(&queue.written, written + 1, __ATOMIC_RELEASE);
}

uint64_t mail::room(const mlink::mailbox_queue& queue) {
  const uint64_t written = __atomic_load_n(&queue.written, __ATOMIC_RELAXED);
  const uint64_t taken = __atomic_load_n(&queue.taken, __ATOMIC_ACQUIRE);
  // A `taken` beyond `written`, or a queue longer than it can be, is the process's own doing; the
  // queue then counts as full, and only that process misses messages.
  if (taken > written || written - taken > queue_capacity) return 0;
  return queue_capacity - (written - taken);
}

// False means that the bound cost a message, which may be an older one from another sender and not
// this one.
bool mail::post(mlink::mailbox& box, uint64_t from, const uint8_t* message) {
  const uint8_t type = message[0];
  mlink::mailbox_queue& queue = box.queues[type];
  auto waiting = waiting_by_type_.find(type);
  // Straight in when nobody waits for this queue; behind the others otherwise, to keep their turn.
  if (waiting == waiting_by_type_.end() && room(queue) > 0) {
    arrive(queue, from, message);
    return true;
  }
  line_up& lines = waiting_by_type_[type];
  entry copy;
  memcpy(copy.bytes, message, mlink::message_size);
  lines.senders[from].push_back(copy);
  ++waiting_;
  bool kept = true;
  if (waiting_ > backlog_capacity) {
    drop_one();
    kept = false;
  }
  refill(box, type);
  return kept;
}

// Takes from the sender with the most messages over all types, and there the oldest of its longest
// line. If one sender waits with 5 and 2 messages in two types and another with 6 in one, the
// first has 7 in all and loses the oldest of its 5.
void mail::drop_one() {
  std::map<uint64_t, size_t> per_sender;
  for (const auto& [type, lines] : waiting_by_type_) {
    for (const auto& [sender, line] : lines.senders) per_sender[sender] += line.size();
  }
  uint64_t flooder = 0;
  size_t most = 0;
  for (const auto& [sender, count] : per_sender) {
    if (count > most) {
      most = count;
      flooder = sender;
    }
  }
  auto longest_type = waiting_by_type_.end();
  size_t longest = 0;
  for (auto it = waiting_by_type_.begin(); it != waiting_by_type_.end(); ++it) {
    auto line = it->second.senders.find(flooder);
    if (line != it->second.senders.end() && line->second.size() > longest) {
      longest = line->second.size();
      longest_type = it;
    }
  }
  if (longest_type == waiting_by_type_.end()) return;
  auto line = longest_type->second.senders.find(flooder);
  line->second.pop_front();
  --waiting_;
  if (line->second.empty()) longest_type->second.senders.erase(line);
  // An emptied line-up stays until the next refill clears the queue's backlog flag.
}

// Each sender gives one message per round, so a long line cannot hold up a short one. With senders
// 3, 5 and 9 waiting and next_sender at 6, the order is 9, 3, 5, then 9 again if it has more.
void mail::refill(mlink::mailbox& box, uint8_t type) {
  auto found = waiting_by_type_.find(type);
  if (found == waiting_by_type_.end()) return;
  mlink::mailbox_queue& queue = box.queues[type];
  line_up& lines = found->second;
  for (uint64_t free = room(queue); free > 0 && !lines.senders.empty(); --free) {
    auto next = lines.senders.lower_bound(lines.next_sender);
    if (next == lines.senders.end()) next = lines.senders.begin();
    arrive(queue, next->first, next->second.front().bytes);
    next->second.pop_front();
    --waiting_;
    lines.next_sender = next->first + 1;
    if (next->second.empty()) lines.senders.erase(next);
  }
  const bool more = !lines.senders.empty();
  __atomic_store_n(&queue.backlog, more ? 1u : 0u, __ATOMIC_RELEASE);
  if (!more) waiting_by_type_.erase(found);
}

void mail::refill_all(mlink::mailbox& box) {
  for (auto it = waiting_by_type_.begin(); it != waiting_by_type_.end();) {
    const uint8_t type = it->first;
    ++it;  // refill may erase the entry of this type
    refill(box, type);
  }
}

// Searches only the messages still waiting here, not those already in the mailbox queues.
bool mail::holds_pointer(uint64_t from, uint64_t first, uint64_t end) const {
  for (const auto& [type, lines] : waiting_by_type_) {
    auto line = lines.senders.find(from);
    if (line == lines.senders.end()) continue;
    for (const entry& waiting : line->second) {
      if (mlink::message_points_into(waiting.bytes, first, end)) return true;
    }
  }
  return false;
}

}  // namespace machine
