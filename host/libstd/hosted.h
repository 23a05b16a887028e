// The hosted process's side of the machine: what main sets up once and every call reads.
#pragma once

#include <stdint.h>

#include <mutex>

#include "host/link/mailbox.h"
#include "host/link/status_page.h"
#include "host/link/wire.h"

namespace hosted {

struct process_link {
  uint64_t pid = 0;
  int socket = -1;
  int root = -1;  // the system root, the only directory fopen resolves in
  const mlink::status_page* status = nullptr;
  mlink::mailbox* mailbox = nullptr;
  void* framebuffer = nullptr;  // mapped for the framebuffer's owner only
};

extern process_link self;
// Set on the thread that runs main and _entry only.
extern thread_local bool on_main_thread;

// How long a call waits for the machine's answer. The machine answers every request and drops no
// answer, so this bound is only reached when the machine itself is stuck.
inline constexpr uint64_t call_patience_ms = 10000;
// Sends a request and waits for the machine's answer; returns its result, 0 when none came within
// call_patience_ms. With received_fd given,
// the descriptor that came with the answer is stored there (-1 when none).
uint64_t call(mlink::header head, const void* payload, int fd, int* received_fd);
// A packet that wants no answer.
void notify(const mlink::header& head, const void* payload);
// Sends a packet, waiting while the socket is full, at most call_patience_ms; false when it did not
// go.
bool send(const mlink::header& head, const void* payload, int fd);
// Runs, on a thread of its own, the loop that takes the machine's packets: answers for waiting
// callers, and blocks shared with this process, which it maps and reports.
void start_service();

// Maps pages of a block's memfd between two inaccessible guard pages, so that running off either
// end of a block faults. 0 on failure.
void* map_block(int fd, uint64_t first_page, uint64_t pages);
// Reserves the range where the machine places the blocks shared with this process, and tells the
// machine where it lies.
void reserve_share_range();
// Maps pages of a block shared by `sharer` where the machine placed them; false when the place is
// not a free one of the share range or the mapping fails.
bool map_shared_in(int fd, uintptr_t address, uint64_t first_page, uint64_t pages, uint64_t sharer);
// Marks the shared-in blocks of the sender that the taken message points into as taken.
void note_taken(uint64_t sender, const uint8_t* message);
// The sharer of the block at address has ended: the block goes back unless this process has taken
// (or has waiting) a message from the sharer that points into it.
void give_back_if_untaken(uintptr_t address, uint64_t sharer);
// Whether address starts a block this process holds.
bool holds_block(const void* address);
// Counts the blocks the service thread has mapped. Its address reaches the program through a
// message that the machine wrote, an order the thread tools cannot see; the release increment
// here and the acquire load before a message is taken make it visible to them.
extern uint64_t blocks_mapped;

// Held while the mailbox is read, by receivers and by the look for waiting messages below.
extern std::mutex mailbox_lock;
// True when a message from the sender waits in the mailbox that points into [first, end). Called
// with mailbox_lock held.
bool waiting_message_points_into(uint64_t sender, uint64_t first, uint64_t end);

// Makes the process undumpable and narrows what it may read to the system root. Called once at
// start, on the main thread, before any other thread exists.
void confine_self(const char* root);
// Sets where std_keyboard starts reading.
void begin_keys();
// From now on the calling thread's sleeps end early on input too: on any change of the pointer or
// the keys for a thread that has read the pointer, and on a button's press or release or a key for
// one that has read only the buttons' history or the keys.
void note_pointer_read();
void note_presses_read();
// The main thread begins a frame (it samples the pointer once a frame).
void note_main_frame();

}  // namespace hosted
