// Messages: sending is one packet to the machine, which knows the sender by its socket; receiving
// reads this process's mailbox, one queue per type, without a round trip. A peer's wake is one
// packet too, and wakes as a message does.
#include <string.h>

#include <mutex>

#include "host/link/packet.h"
#include "hosted.h"
#include "peer_wake.h"
#include "platform/libstd.h"

namespace hosted {

std::mutex mailbox_lock;

bool waiting_message_points_into(uint64_t sender, uint64_t first, uint64_t end) {
  for (uint32_t type = 0; type < mlink::message_types; ++type) {
    const mlink::mailbox_queue& queue = self.mailbox->queues[type];
    const uint64_t written = __atomic_load_n(&queue.written, __ATOMIC_ACQUIRE);
    const uint64_t taken = queue.taken;
    if (taken > written || written - taken > mlink::queue_capacity) continue;
    for (uint64_t i = taken; i < written; ++i) {
      const mlink::mailbox_slot& slot = queue.slots[i % mlink::queue_capacity];
      if (slot.sender == sender && mlink::message_points_into(slot.message, first, end)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace hosted

uint8_t std_ipc_send(uint64_t pid, const void* message) {
  return hosted::send({mlink::op::send, mlink::message_size, 0, {pid}}, message, -1) ? 1 : 0;
}

namespace {

// Takes the next message of the type from its queue; 0 when the queue is empty, with `more` telling
// whether the machine holds more of the type.
uint64_t take(void* message, uint8_t type, bool& more) {
  std::lock_guard hold(hosted::mailbox_lock);
  __atomic_load_n(&hosted::blocks_mapped, __ATOMIC_ACQUIRE);
  mlink::mailbox_queue& queue = hosted::self.mailbox->queues[type];
  const uint64_t written = __atomic_load_n(&queue.written, __ATOMIC_ACQUIRE);
  uint64_t taken = queue.taken;
  more = __atomic_load_n(&queue.backlog, __ATOMIC_ACQUIRE) != 0;
  // A queue that cannot be (this process wrote over its own counts) starts again empty.
  if (taken > written || written - taken > mlink::queue_capacity) {
    __atomic_store_n(&queue.taken, written, __ATOMIC_RELEASE);
    return 0;
  }
  if (taken == written) return 0;
  const mlink::mailbox_slot& slot = queue.slots[taken % mlink::queue_capacity];
  memcpy(message, slot.message, mlink::message_size);
  const uint64_t sender = slot.sender;
  // The machine reuses the slot only after it sees it taken here.
  __atomic_store_n(&queue.taken, ++taken, __ATOMIC_RELEASE);
  hosted::note_taken(sender, static_cast<const uint8_t*>(message));
  // Once the queue is half empty, the machine hears that it may send more, without waiting for
  // an answer (it also refills on its own, at every turn of its loop).
  if (more && written - taken <= mlink::queue_capacity / 2) {
    mlink::send_packet(hosted::self.socket, {mlink::op::drained, 0, 0, {type}}, nullptr, -1, false);
  }
  return sender;
}

}  // namespace

uint64_t std_ipc_receive_by_type(void* message, uint8_t type) {
  bool more = false;
  if (const uint64_t sender = take(message, type, more)) return sender;
  if (!more) return 0;
  // The queue is empty but more of the type waits in the machine: one round trip brings it in,
  // so that 0 means that nothing of the type waits anywhere.
  hosted::call({mlink::op::drained, 0, 0, {type}}, nullptr, -1, nullptr);
  return take(message, type, more);
}

void std_wake_peer(uint64_t pid) {
  hosted::notify({mlink::op::wake, 0, 0, {pid}}, nullptr);
}
