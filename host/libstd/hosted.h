// The hosted process's side of the machine: what main sets up once and every call reads.
#pragma once

#include <stdint.h>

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

// Sends a request and waits for the machine's answer; returns its result. With received_fd given,
// the descriptor that came with the answer is stored there (-1 when none).
uint64_t call(mlink::header head, const void* payload, int fd, int* received_fd);
// A packet that wants no answer.
void notify(const mlink::header& head, const void* payload);
// Runs, on a thread of its own, the loop that takes the machine's packets: answers for waiting
// callers, and blocks shared with this process, which it maps and reports.
void start_service();

// Maps pages of a block's memfd between two inaccessible guard pages, so that running off either
// end of a block faults. 0 on failure.
void* map_block(int fd, uint64_t first_page, uint64_t pages);
// Records a block shared into this process; release gives it back like an own one.
void remember_foreign_block(void* address, uint64_t pages);
// Counts the blocks the service thread has mapped. Its address reaches the program through a
// message that the machine wrote, an order the thread tools cannot see; the release increment
// here and the acquire load before a message is taken make it visible to them.
extern uint64_t blocks_mapped;
// Makes the process undumpable and narrows what it may read to the system root. Called once at
// start, on the main thread, before any other thread exists.
void confine_self(const char* root);
// Sets where std_keyboard starts reading.
void begin_keys();
// From now on the calling thread's sleeps end early on input too.
void note_input_read();
// The main thread begins a frame (it samples the pointer once a frame).
void note_main_frame();

}  // namespace hosted
