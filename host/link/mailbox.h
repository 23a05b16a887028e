// A process's incoming messages: a ring in memory shared between the machine (the only writer of
// slots and of `written`) and the process (the only writer of `taken` and of the slots' states).
// Messages are taken by type, so a slot in the middle can be taken before older ones; it stays
// counted until every slot before it is taken too. The ring is bounded: when it is full the
// machine drops the new message and the sender never waits.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace mlink {

inline constexpr uint32_t mailbox_capacity = 255;

enum : uint8_t { slot_waiting = 1, slot_taken = 2 };

struct __attribute__((packed, aligned(8))) mailbox_slot {
  uint64_t sender;
  uint8_t state;
  uint8_t reserved_9[7];
  uint8_t message[40];
  uint8_t reserved_56[8];
};
static_assert(offsetof(mailbox_slot, sender) == 0);
static_assert(offsetof(mailbox_slot, state) == 8);
static_assert(offsetof(mailbox_slot, message) == 16);
static_assert(sizeof(mailbox_slot) == 64);

struct __attribute__((packed, aligned(8))) mailbox {
  uint64_t written;  // slots ever written (machine)
  uint64_t taken;    // slots ever retired from the ring's start (process)
  // Calls of std_mouse by the process's main thread so far (process). The window manager samples
  // the pointer once per frame on its main thread, so this counts its frames; scripted sessions
  // pace their input by it.
  uint64_t mouse_reads;
  // Frames of the main thread that began without a sleep since the previous one (process): the
  // window manager sleeps only after a frame that drew nothing, so after one of these the
  // framebuffer may have changed. The machine's window looks for changes only then.
  uint64_t frames_unpaused;
  uint8_t reserved_32[32];
  mailbox_slot slots[mailbox_capacity];
};
static_assert(offsetof(mailbox, written) == 0);
static_assert(offsetof(mailbox, taken) == 8);
static_assert(offsetof(mailbox, mouse_reads) == 16);
static_assert(offsetof(mailbox, frames_unpaused) == 24);
static_assert(offsetof(mailbox, slots) == 64);
static_assert(sizeof(mailbox) == 64 * (mailbox_capacity + 1));

inline constexpr size_t mailbox_pages = (sizeof(mailbox) + 4095) / 4096;

}  // namespace mlink
