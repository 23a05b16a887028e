// A process's incoming messages, in memory shared between the machine and the process: one queue
// per message type, so that messages of a type the process never reads fill only their own queue
// and never cost it the messages it does read. In each queue the machine alone writes the slots and
// `written`, the process alone writes `taken`. What does not fit waits in the machine, per sender,
// and goes in round by round as the process takes (see host/machine/mail.h); `backlog` tells the
// process that more is waiting there, so that it says when it has made room.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace mlink {

inline constexpr uint32_t message_types = 256;  // byte 0 of a message
inline constexpr uint32_t queue_capacity = 31;

struct __attribute__((packed, aligned(8))) mailbox_slot {
  uint64_t sender;
  uint8_t message[40];
  uint8_t reserved_48[16];
};
static_assert(offsetof(mailbox_slot, sender) == 0);
static_assert(offsetof(mailbox_slot, message) == 8);
static_assert(sizeof(mailbox_slot) == 64);

struct __attribute__((packed, aligned(8))) mailbox_queue {
  uint64_t written;  // messages ever written (machine)
  uint64_t taken;    // messages ever taken (process)
  uint32_t backlog;  // non-zero while the machine holds more of this type (machine)
  uint8_t reserved_20[44];
  mailbox_slot slots[queue_capacity];
};
static_assert(offsetof(mailbox_queue, written) == 0);
static_assert(offsetof(mailbox_queue, taken) == 8);
static_assert(offsetof(mailbox_queue, backlog) == 16);
static_assert(offsetof(mailbox_queue, slots) == 64);
static_assert(sizeof(mailbox_queue) == 2048);

struct __attribute__((packed, aligned(8))) mailbox {
  // Calls of std_mouse by the process's main thread so far (process). The window manager samples
  // the pointer once per frame on its main thread, so this counts its frames; scripted sessions
  // pace their input by it.
  uint64_t mouse_reads;
  // Frames of the main thread that began without a sleep since the previous one (process): the
  // window manager sleeps only after a frame that drew nothing, so after one of these the
  // framebuffer may have changed. The machine's window looks for changes only then.
  uint64_t frames_unpaused;
  uint8_t reserved_16[48];
  mailbox_queue queues[message_types];
};
static_assert(offsetof(mailbox, mouse_reads) == 0);
static_assert(offsetof(mailbox, frames_unpaused) == 8);
static_assert(offsetof(mailbox, queues) == 64);
static_assert(sizeof(mailbox) == 64 + 2048 * message_types);

inline constexpr size_t mailbox_pages = (sizeof(mailbox) + 4095) / 4096;

// True when one of the message's aligned-or-not 8-byte words names an address in [first, end): the
// message carries a pointer into that range.
inline bool message_points_into(const uint8_t* message, uint64_t first, uint64_t end) {
  for (size_t offset = 0; offset + 8 <= 40; ++offset) {
    uint64_t word = 0;
    for (size_t i = 0; i < 8; ++i) word |= uint64_t{message[offset + i]} << (8 * i);
    if (word >= first && word < end) return true;
  }
  return false;
}

}  // namespace mlink
