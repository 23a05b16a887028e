// Messages: sending is one packet to the machine, which knows the sender by its socket; receiving
// reads this process's mailbox ring without a round trip.
#include <string.h>

#include <mutex>

#include "host/link/packet.h"
#include "hosted.h"
#include "platform/libstd.h"

namespace {

std::mutex mailbox_lock;

}  // namespace

uint8_t std_ipc_send(uint64_t pid, const void* message) {
  return mlink::send_packet(hosted::self.socket, {mlink::op::send, mlink::message_size, 0, {pid}},
                            message, -1, true)
             ? 1
             : 0;
}

uint64_t std_ipc_receive_by_type(void* message, uint8_t type) {
  std::lock_guard hold(mailbox_lock);
  __atomic_load_n(&hosted::blocks_mapped, __ATOMIC_ACQUIRE);
  mlink::mailbox& box = *hosted::self.mailbox;
  const uint64_t written = __atomic_load_n(&box.written, __ATOMIC_ACQUIRE);
  uint64_t taken = box.taken;
  if (written - taken > mlink::mailbox_capacity) taken = written;
  uint64_t sender = 0;
  for (uint64_t i = taken; i < written; ++i) {
    mlink::mailbox_slot& slot = box.slots[i % mlink::mailbox_capacity];
    if (slot.state != mlink::slot_waiting || slot.message[0] != type) continue;
    memcpy(message, slot.message, mlink::message_size);
    sender = slot.sender;
    slot.state = mlink::slot_taken;
    break;
  }
  while (taken < written && box.slots[taken % mlink::mailbox_capacity].state == mlink::slot_taken) {
    ++taken;
  }
  // The machine reuses a slot only after it sees it retired here.
  __atomic_store_n(&box.taken, taken, __ATOMIC_RELEASE);
  return sender;
}
