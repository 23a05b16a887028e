// "wm-audit": the hosted window manager, unchanged, with its state checked from inside its own
// process at the start of every frame, for the end-to-end tests that set hostile clients on it.
// The link wraps three of its system calls (-Wl,--wrap): the page calls, to count the pages the
// process holds, and the window-request poll, whose first call in a frame (after the release step,
// with the object lock held) is where the checks run. A broken check is printed and ends the
// process, which the session's "expect running wm-audit" then reports. Every few thousand frames a
// line says how far it got.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/libstd.h"
#include "tests/robust/accounting.h"
#include "wm/invariants.h"
#include "wm/protocol.h"

extern "C" {
void* __real_std_memory_alloc(uint64_t pages);
uint8_t __real_std_memory_release(void* address, uint64_t pages);
uint64_t __real_std_ipc_receive_by_type(void* message, uint8_t type);
}

namespace {

constexpr uint64_t report_every = 1000;

std::mutex blocks_lock;
std::map<void*, uint64_t> blocks;
uint64_t pages_held = 0;
bool frame_starts = true;
uint64_t frames = 0;

[[noreturn]] void broken(const char* what, uint64_t have, uint64_t want) {
  std::fprintf(stderr, "wm-audit: frame %llu: %s (%llu, expected %llu)\n",
               static_cast<unsigned long long>(frames), what, static_cast<unsigned long long>(have),
               static_cast<unsigned long long>(want));
  std::fflush(stderr);
  std::abort();
}

void audit() {
  ++frames;
  if (const char* why = wm_invariant_broken()) broken(why, 0, 0);
  if (const char* why = robust::dangling_pointer()) broken(why, 0, 0);
  if (const char* why = robust::orphan_found()) broken(why, 0, 0);
  std::lock_guard hold(blocks_lock);
  const uint64_t expected = robust::fixed_pages() + robust::object_pages();
  if (pages_held != expected)
    broken("pages held differ from the fixed and object pages", pages_held, expected);
  if (frames % report_every == 0) {
    std::fprintf(stderr, "wm-audit: %llu frames sound, %llu objects, %llu pages\n",
                 static_cast<unsigned long long>(frames),
                 static_cast<unsigned long long>(wm->object_count),
                 static_cast<unsigned long long>(pages_held));
  }
}

}  // namespace

extern "C" {

void* __wrap_std_memory_alloc(uint64_t pages) {
  void* block = __real_std_memory_alloc(pages);
  if (block != nullptr) {
    std::lock_guard hold(blocks_lock);
    blocks[block] = pages;
    pages_held += pages;
  }
  return block;
}

uint8_t __wrap_std_memory_release(void* address, uint64_t pages) {
  {
    std::lock_guard hold(blocks_lock);
    auto found = blocks.find(address);
    if (found == blocks.end()) broken("a release of a block that is not held", 0, 0);
    if (found->second != pages) broken("a release with another page count", pages, found->second);
    pages_held -= found->second;
    blocks.erase(found);
  }
  return __real_std_memory_release(address, pages);
}

uint64_t __wrap_std_ipc_receive_by_type(void* message, uint8_t type) {
  if (type == WM_MESSAGE_TYPE_WINDOW && frame_starts) audit();
  const uint64_t sender = __real_std_ipc_receive_by_type(message, type);
  frame_starts = sender == 0;
  return sender;
}
}
