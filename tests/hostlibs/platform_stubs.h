// The few system-library calls the hosted libraries and the client helper make, answered in
// process for their unit tests: a scripted mouse, a scripted mailbox, recorded sends and releases.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "clients/lib/directory.h"
#include "host/libstd/button_counts.h"
#include "host/libstd/peer_wake.h"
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
  int16_t screen_width = 0;  // 0: the record reports no screen
  int16_t screen_height = 0;
  uint64_t own_pid = 9;
  std::vector<uint64_t> alive;              // the process ids std_pid_exist knows
  std::vector<std_directory_entry> folder;  // what std_directory lists, for any path
  bool folder_missing = false;
  std::vector<std::string> listed;  // the paths std_directory was asked for
  std::deque<Incoming> incoming;
  std::vector<Sent> sent;
  std::vector<Release> releases;
  std::vector<uint64_t> woken;  // the peers std_wake_peer was asked to wake, in order
  uint64_t sleeps = 0;
};

// The platform of the current test, made anew by reset().
Platform& platform();
void reset();

// A page-aligned, zero-filled descriptor block for a window of that size, as the window manager
// would share it; freed at the next reset().
wm_descriptor* make_block(uint16_t width, uint16_t height);

}  // namespace stubs
