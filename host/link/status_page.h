// The machine's status block, mapped read-only in every process: framebuffer geometry, the pointer
// and its buttons' history, the keys the kernel took out of the driver's slots, which process ids
// are alive, and the words a sleeping process waits on. Reading it costs no round trip.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace mlink {

inline constexpr uint32_t status_magic = 0x4d53544b;
inline constexpr uint32_t key_ring_capacity = 256;  // a power of two
inline constexpr uint32_t pid_limit = 65536;        // ids are 1 .. pid_limit - 1
inline constexpr uint32_t wake_slots = 1024;        // message wake words, one per pid modulo this

struct __attribute__((packed, aligned(8))) status_page {
  uint32_t magic;
  uint32_t reserved_4;
  // Framebuffer geometry and owner; fixed before the first process starts.
  uint64_t framebuffer_width;
  uint64_t framebuffer_height;
  uint64_t framebuffer_pitch;
  uint64_t framebuffer_owner;
  // The pointer, under a sequence count: odd while the machine writes.
  uint32_t mouse_sequence;
  uint16_t mouse_x;
  uint16_t mouse_y;
  uint16_t mouse_z;
  uint8_t mouse_buttons;
  uint8_t reserved_51[5];
  // Every key code in arrival order; key_written counts all codes ever written. Each process reads
  // from its own position, so no process can take keys from another's view.
  uint64_t key_written;
  uint16_t keys[key_ring_capacity];
  // Bit p set while process p exists.
  uint64_t alive[pid_limit / 64];
  // Presses and releases of the left, right and middle buttons since the machine started, written
  // with the pointer under its sequence count: a reader that polls less often than the user clicks
  // still learns of every click.
  uint32_t button_presses[3];
  uint32_t button_releases[3];
  // Wake words, futexes that a sleeping process waits on. The machine adds one to a word and wakes
  // its waiters whenever something new is there: input_wake after every change of the pointer or
  // the keys, press_wake only after those that pressed or released a button or brought keys,
  // message_wake[p % wake_slots] after every message put into process p's mailbox and for every
  // wake a peer of p asks for. Two processes whose ids share a slot share its wakes too, which
  // only ends a sleep early. A thread that acts on clicks and keys alone waits on press_wake, so
  // that a motion wakes only the threads that follow the pointer.
  uint32_t input_wake;
  uint32_t press_wake;
  uint32_t message_wake[wake_slots];
  // Until when (CLOCK_MONOTONIC, nanoseconds) the library's clock ticks sixty times a second:
  // the machine moves it on whenever something happens, and only forward.
  uint64_t lively_until;
};
static_assert(offsetof(status_page, framebuffer_width) == 8);
static_assert(offsetof(status_page, framebuffer_owner) == 32);
static_assert(offsetof(status_page, mouse_sequence) == 40);
static_assert(offsetof(status_page, mouse_x) == 44);
static_assert(offsetof(status_page, mouse_y) == 46);
static_assert(offsetof(status_page, mouse_z) == 48);
static_assert(offsetof(status_page, mouse_buttons) == 50);
static_assert(offsetof(status_page, key_written) == 56);
static_assert(offsetof(status_page, keys) == 64);
static_assert(offsetof(status_page, alive) == 64 + 2 * key_ring_capacity);
static_assert(offsetof(status_page, button_presses) == 64 + 2 * key_ring_capacity + pid_limit / 8);
static_assert(offsetof(status_page, button_releases) == offsetof(status_page, button_presses) + 12);
static_assert(offsetof(status_page, input_wake) == offsetof(status_page, button_presses) + 24);
static_assert(offsetof(status_page, press_wake) == offsetof(status_page, input_wake) + 4);
static_assert(offsetof(status_page, message_wake) == offsetof(status_page, input_wake) + 8);
static_assert(offsetof(status_page, message_wake) % 4 == 0);
static_assert(offsetof(status_page, lively_until) ==
              offsetof(status_page, message_wake) + 4 * wake_slots);
static_assert(offsetof(status_page, lively_until) % 8 == 0);
static_assert(sizeof(status_page) ==
              64 + 2 * key_ring_capacity + pid_limit / 8 + 24 + 8 + 4 * wake_slots + 8);

inline constexpr uint32_t wake_slot(uint64_t pid) {
  return static_cast<uint32_t>(pid % wake_slots);
}

inline constexpr size_t status_pages = (sizeof(status_page) + 4095) / 4096;

}  // namespace mlink
