/*
 * Answers the system calls from one global Platform: a test fills in its fields, the stubs read
 * them, and what the code under test sends, releases or wakes is appended there for the test to
 * check. Blocks and heap memory are tracked beside it so that reset() can free them, after which
 * pointers into them are dead.
 */
#include "platform_stubs.h"

#include <cstdlib>
#include <cstring>
#include <set>

namespace stubs {

Platform current;
std::vector<void*> blocks;
// What the libraries took from libstd's heap and did not give back; freed by reset().
std::set<void*> heap;

Platform& platform() {
  return current;
}

void reset() {
  current = Platform{};
  for (void* block : blocks) std::free(block);
  blocks.clear();
  for (void* block : heap) std::free(block);
  heap.clear();
}

wm_descriptor* make_block(uint16_t width, uint16_t height) {
  // Rounded up to whole pages, a multiple of the alignment given to aligned_alloc: 4097 bytes
  // become 8192. size_t{width} keeps the product out of int, which a very large window would
  // overflow.
  const size_t bytes =
      (wm_descriptor_header_size + size_t{width} * height * 4 + 4095) / 4096 * 4096;
  void* block = std::aligned_alloc(4096, bytes);
  std::memset(block, 0, bytes);
  blocks.push_back(block);
  auto* descriptor = static_cast<wm_descriptor*>(block);
  descriptor->width = width;
  descriptor->height = height;
  return descriptor;
}

}  // namespace stubs

extern "C" {

void std_mouse(wm_mouse_state* state) {
  *state = stubs::platform().mouse;
}

void std_mouse_button_counts(std_button_counts* counts) {
  *counts = stubs::platform().button_counts;
}

void std_framebuffer(std_framebuffer_record* record) {
  *record = {};
  record->pid = stubs::platform().framebuffer_owner;
  record->width = stubs::platform().screen_width;
  record->height = stubs::platform().screen_height;
}

void std_wake_peer(uint64_t pid) {
  stubs::platform().woken.push_back(pid);
}

uint64_t std_pid() {
  return stubs::platform().own_pid;
}

uint64_t std_directory(const char* path, std_directory_entry* entries, uint64_t capacity) {
  stubs::Platform& platform = stubs::platform();
  platform.listed.emplace_back(path);
  if (platform.folder_missing) return std_directory_failed;
  for (uint64_t i = 0; i < capacity && i < platform.folder.size(); ++i) {
    entries[i] = platform.folder[i];
  }
  // The full count, even above capacity, so a caller can tell that entries were left out.
  return platform.folder.size();
}

uint8_t std_pid_exist(uint64_t pid) {
  for (uint64_t alive : stubs::platform().alive) {
    if (alive == pid) return 1;
  }
  return 0;
}

uint8_t std_ipc_send(uint64_t pid, const void* message) {
  stubs::Sent sent{pid, {}};
  std::memcpy(&sent.message, message, wm_message_size);
  stubs::platform().sent.push_back(sent);
  return 1;
}

// Takes the oldest message of the type and leaves the others queued in their order. On 0 nothing
// matched and the caller's buffer is unwritten.
uint64_t std_ipc_receive_by_type(void* message, uint8_t type) {
  auto& incoming = stubs::platform().incoming;
  for (auto it = incoming.begin(); it != incoming.end(); ++it) {
    if (it->message.type != type) continue;
    std::memcpy(message, &it->message, wm_message_size);
    // Copied before the erase, which invalidates the iterator.
    const uint64_t sender = it->sender;
    incoming.erase(it);
    return sender;
  }
  return 0;
}

uint8_t std_memory_release(void* address, uint64_t pages) {
  // Only noted: a block from make_block() stays readable until reset().
  stubs::platform().releases.push_back({address, pages});
  return 1;
}

}  // extern "C"

void* libstd::malloc(uint64_t bytes) {
  void* block = std::malloc(bytes);
  stubs::heap.insert(block);
  return block;
}

void* libstd::calloc(uint64_t bytes) {
  void* block = std::calloc(1, bytes);
  stubs::heap.insert(block);
  return block;
}

void libstd::free(void* block) {
  // Forgotten here, or reset() would free the block a second time.
  stubs::heap.erase(block);
  std::free(block);
}
void libstd::sleep(uint64_t) {
  ++stubs::platform().sleeps;
}
