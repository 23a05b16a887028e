// The few system-library calls the hosted libraries and the client helper make, answered in
// process for their unit tests: a scripted mouse, a scripted mailbox, recorded sends and releases.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "host/libstd/button_counts.h"
#include "platform/libstd.h"
#include "wm/protocol.h"

namespace stubs {

struct Incoming {
  uint64_t sender;
  wm_message message;
};

struct Sent {
  uint64_t pid;
  wm_message message;
};

struct Release {
  void* address;
  uint64_t pages;
};

struct Platform {
  wm_mouse_state mouse{};
  std_button_counts button_counts{};
  uint64_t framebuffer_owner = 3;
  std::deque<Incoming> incoming;
  std::vector<Sent> sent;
  std::vector<Release> releases;
  uint64_t sleeps = 0;
};

// The platform of the current test, made anew by reset().
Platform& platform();
void reset();

// A page-aligned, zero-filled descriptor block for a window of that size, as the window manager
// would share it; freed at the next reset().
wm_descriptor* make_block(uint16_t width, uint16_t height);

}  // namespace stubs
