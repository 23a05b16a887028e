/*
 * Answers the system, font, image, user interface and file calls from memory, so that tests can
 * run the code under test inside one ordinary process. The entry points reach one shared Platform
 * through platform(): they read the input a test put there, such as queued messages, keys and
 * files, and record much of what they were asked to do. Most of them hold the Platform's mutex
 * while they touch its state, but run a test's hooks before taking it or after letting it go, so
 * that a hook can itself call entry points. reset() swaps in a fresh Platform, after which
 * references to the earlier one are dead. Leaving the process is modelled as an exception that
 * runs_to_exit() catches.
 */
#include "fake_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../../platform/libfont.h"
#include "../../platform/libimage.h"
#include "../../platform/libstring.h"
#include "../../wm/state.h"

namespace fake {
namespace {

std::unique_ptr<Platform> current;
// Addresses given out by std_memory_share start above this base. They are only numbers: nothing is
// mapped there, so a test may compare them but not read through them.
constexpr uint64_t client_space_base = 0x500000000000;

}  // namespace

// Replaces the whole content, but not in one step: a reader on another thread can see the table
// empty or half filled. The lock ends before the loop because insert takes writers_ itself.
PidTable& PidTable::operator=(std::initializer_list<uint64_t> pids) {
  {
    std::lock_guard lock(writers_);
    for (auto& word : direct_) word.store(0, std::memory_order_release);
    // This also clears the removed marks, which erase only ever adds and insert only overwrites
    // one at a time.
    for (auto& slot : slots_) slot.store(empty, std::memory_order_release);
    zero_ = false;
    all_ones_ = false;
  }
  for (uint64_t pid : pids) insert(pid);
  return *this;
}

// Linear probing from a hashed start. The shift by 54 leaves the top 10 bits, a slot from 0 to
// 1023, so capacity must not be below 1024. A removed slot does not end the search; an empty one
// does. Callers must handle the values empty and removed first, since either would match a marker
// instead of a pid.
std::atomic<uint64_t>* PidTable::find(uint64_t pid) const {
  uint64_t slot = (pid * 0x9e3779b97f4a7c15u) >> 54;
  for (uint64_t probes = 0; probes < capacity; ++probes, slot = (slot + 1) % capacity) {
    const uint64_t held = slots_[slot].load(std::memory_order_acquire);
    if (held == pid) return &slots_[slot];
    if (held == empty) return nullptr;
  }
  return nullptr;
}

// A pid lives in one of three places: a small one is a bit in direct_, the two values that double
// as slot markers have a flag each, and the rest go into slots_. erase and count must split the
// range in the same way.
void PidTable::insert(uint64_t pid) {
  if (pid != empty && pid < direct_limit) {
    // The atomic OR changes one bit, so two threads adding pids of the same word lose nothing
    // without the lock. Pid 70, for example, is bit 6 of word 1.
    direct_[pid / 64].fetch_or(uint64_t{1} << (pid % 64), std::memory_order_release);
    return;
  }
  std::lock_guard lock(writers_);
  if (pid == empty || pid == removed) {
    (pid == empty ? zero_ : all_ones_) = true;
    return;
  }
  // This must come before the search for a free slot. A removed slot may lie ahead of the one that
  // already holds the pid, and filling it would store the pid twice, so that one erase would leave
  // a copy behind.
  if (find(pid) != nullptr) return;
  uint64_t slot = (pid * 0x9e3779b97f4a7c15u) >> 54;
  for (uint64_t probes = 0; probes < capacity; ++probes, slot = (slot + 1) % capacity) {
    // Relaxed is enough here, because slots are only written under writers_, which this thread
    // holds.
    const uint64_t held = slots_[slot].load(std::memory_order_relaxed);
    if (held == empty || held == removed) {
      slots_[slot].store(pid, std::memory_order_release);
      return;
    }
  }
  // Reached when every slot holds some other pid. The test fails and the pid is not stored.
  ADD_FAILURE() << "the fake's process table is full";
}

void PidTable::erase(uint64_t pid) {
  if (pid != empty && pid < direct_limit) {
    direct_[pid / 64].fetch_and(~(uint64_t{1} << (pid % 64)), std::memory_order_release);
    return;
  }
  std::lock_guard lock(writers_);
  if (pid == empty || pid == removed) {
    (pid == empty ? zero_ : all_ones_) = false;
    return;
  }
  // The slot becomes removed, not empty. If two pids both hash to slot 5 and the second sits in 6,
  // emptying 5 would stop find there and hide the second.
  if (std::atomic<uint64_t>* slot = find(pid)) slot->store(removed, std::memory_order_release);
}

uint64_t PidTable::count(uint64_t pid) const {
  if (pid != empty && pid < direct_limit) {
    return (direct_[pid / 64].load(std::memory_order_acquire) >> (pid % 64)) & 1;
  }
  if (pid == empty) return zero_ ? 1 : 0;
  if (pid == removed) return all_ones_ ? 1 : 0;
  return find(pid) != nullptr ? 1 : 0;
}

namespace {

// Apart from the first call, platform() is one load, small enough to be inlined into every call.
[[gnu::noinline]] void make_platform() {
  current = std::make_unique<Platform>();
}

}  // namespace

Platform& platform() {
  if (!current) [[unlikely]]
    make_platform();
  return *current;
}

// The old Platform is destroyed with its blocks and handles; wm is only set to null, not freed
// here.
void reset() {
  current = std::make_unique<Platform>();
  wm = nullptr;
}

// Frees whatever the code under test still held, so one test's leaks do not pile up in the next.
Platform::~Platform() {
  for (auto& [block, pages] : blocks_) std::free(block);
  for (const ByteBlock& given : mallocs_) std::free(given.block);
  for (Ui* ui : uis) delete ui;
}

uint64_t Platform::pages_held() const {
  uint64_t pages = 0;
  for (auto& [block, count] : blocks_) pages += count;
  return pages;
}

std::vector<wm_message> Platform::sent_to(uint64_t to) const {
  std::vector<wm_message> messages;
  for (const Message& m : sent) {
    if (m.pid == to) messages.push_back(m.message);
  }
  return messages;
}

// Queues a window request as if process from had sent it. Negative positions keep their 16 bits:
// -5 travels as 65531 and turns back into -5 when read as signed.
void Platform::request_window(uint64_t from, int16_t x, int16_t y, uint16_t w, uint16_t h,
                              uint8_t request) {
  Message m{from, {}};
  m.message.request.type = WM_MESSAGE_TYPE_WINDOW;
  m.message.request.request = request;
  m.message.request.x = static_cast<uint16_t>(x);
  m.message.request.y = static_cast<uint16_t>(y);
  m.message.request.width = w;
  m.message.request.height = h;
  incoming.push_back(m);
}

// True when fn ended through exit_process, false when it returned. Other exceptions pass through
// to the caller.
bool Platform::runs_to_exit(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exited&) {
    return true;
  }
  return false;
}

void* Platform::alloc_pages(uint64_t pages) {
  std::lock_guard lock(mutex);
  // Counted before any check, so the first call is number 1 for page_alloc_fails, and calls for
  // zero pages count too.
  ++page_alloc_calls;
  if (pages == 0) return nullptr;
  if (page_alloc_fails && page_alloc_fails(page_alloc_calls, pages)) return nullptr;
  void* block = std::aligned_alloc(wm_page_size, pages * wm_page_size);
  if (block == nullptr) return nullptr;
  std::memset(block, 0, pages * wm_page_size);
  blocks_[block] = pages;
  return block;
}

uint8_t Platform::release_pages(void* block, uint64_t pages) {
  std::lock_guard lock(mutex);
  auto it = blocks_.find(block);
  if (it == blocks_.end()) {
    ADD_FAILURE() << "std_memory_release of a block that is not held: " << block;
    return 0;
  }
  // A wrong page count fails the test, but the block is still freed and the call still reports
  // success.
  EXPECT_EQ(it->second, pages) << "std_memory_release with another page count than allocated";
  std::free(block);
  blocks_.erase(it);
  return 1;
}

void* Platform::alloc_bytes(uint64_t bytes, bool zero) {
  std::lock_guard lock(mutex);
  ++malloc_calls;
  if (malloc_fails && malloc_fails(malloc_calls, bytes)) return nullptr;
  // malloc(0) may return null, which would look like a failed allocation, so an empty request
  // takes one byte. The recorded size stays 0.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (zero) std::memset(block, 0, bytes);
  mallocs_.push_back({block, bytes});
  return block;
}

void Platform::free_bytes(void* block) {
  std::lock_guard lock(mutex);
  if (block == nullptr) return;
  auto it = find_malloc(block);
  if (it == mallocs_.end()) {
    ADD_FAILURE() << "free of a block that malloc did not give: " << block;
    return;
  }
  std::free(block);
  mallocs_.erase(it);
}

void Platform::exit_process() {
  throw Exited{};
}

// Builds a file that lib_image_tga_parse below can read. Sizes are stored low byte first, and so
// are pixels: 0xff102030 becomes 30 20 10 ff, which is blue, green, red, alpha. The caller must
// pass width times height pixels, as the count is not checked.
std::vector<uint8_t> make_tga(uint16_t width, uint16_t height, const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> file(18, 0);
  file[2] = 2;  // uncompressed true colour
  file[12] = static_cast<uint8_t>(width);
  file[13] = static_cast<uint8_t>(width >> 8);
  file[14] = static_cast<uint8_t>(height);
  file[15] = static_cast<uint8_t>(height >> 8);
  file[16] = 32;
  file[17] = 0x28;  // top-left origin, 8 alpha bits
  for (uint32_t pixel : argb) {
    for (int shift = 0; shift < 32; shift += 8)
      file.push_back(static_cast<uint8_t>(pixel >> shift));
  }
  return file;
}

}  // namespace fake

using fake::platform;

namespace {

void call_hook() {
  // Keeps a hook that calls entry points from starting itself again without end. The flag is per
  // thread, so calls on other threads still run the hook meanwhile.
  thread_local bool in_hook = false;
  auto& p = platform();
  if (!p.on_call || in_hook) return;
  in_hook = true;
  p.on_call();
  in_hook = false;
}

}  // namespace

extern "C" {

void* std_memory_alloc(uint64_t pages) {
  call_hook();
  return platform().alloc_pages(pages);
}

uint8_t std_memory_release(void* address, uint64_t pages) {
  return platform().release_pages(address, pages);
}

uint64_t std_memory_share(uint64_t pid, void* address, uint64_t pages, uint64_t mode) {
  auto& p = platform();
  std::lock_guard lock(p.mutex);
  if (!p.holds_block(address)) ADD_FAILURE() << "std_memory_share of a block that is not held";
  if (p.share_fails) return 0;
  // Each share gets its own range, 0x10000000 bytes apart: the first is at 0x500010000000, the
  // second at 0x500020000000.
  const uint64_t client_address = fake::client_space_base + (p.shares.size() + 1) * 0x10000000;
  p.shares.push_back({pid, address, pages, mode, client_address});
  return client_address;
}

// Takes the oldest message of the given type and leaves the others queued in order. The result is
// the sender's pid, or 0 when none matches.
uint64_t std_ipc_receive_by_type(void* message, uint8_t type) {
  call_hook();
  auto& p = platform();
  std::lock_guard lock(p.mutex);
  auto it = std::find_if(p.incoming.begin(), p.incoming.end(),
                         [type](const fake::Message& m) { return m.message.type == type; });
  if (it == p.incoming.end()) return 0;
  std::memcpy(message, &it->message, sizeof(wm_message));
  const uint64_t sender = it->pid;
  p.incoming.erase(it);
  return sender;
}

uint8_t std_ipc_send(uint64_t pid, const void* message) {
  auto& p = platform();
  std::lock_guard lock(p.mutex);
  fake::Message m{pid, {}};
  std::memcpy(&m.message, message, sizeof(wm_message));
  p.sent.push_back(m);
  return 1;
}

void std_mouse(wm_mouse_state* state) {
  call_hook();
  auto& p = platform();
  std::lock_guard lock(p.mutex);
  *state = p.mouse;
}

uint16_t std_keyboard() {
  call_hook();
  auto& p = platform();
  std::lock_guard lock(p.mutex);
  if (p.keys.empty()) return 0;
  const uint16_t key = p.keys.front();
  p.keys.pop_front();
  return key;
}

void std_framebuffer(std_framebuffer_record* record) {
  auto& p = platform();
  std::lock_guard lock(p.mutex);
  // Allocated on the first call from the pitch and height of that moment; later changes to them do
  // not resize it unless a test empties it. Pitch is in bytes, so pitch 64 and height 2 give 32
  // pixels. The fill value makes pixels that were never drawn easy to tell.
  if (p.framebuffer.empty()) {
    p.framebuffer.assign(p.pitch / 4 * static_cast<uint64_t>(p.height), 0xdeadbeef);
  }
  std::memset(record, 0, sizeof(*record));
  record->base = reinterpret_cast<uint64_t>(p.framebuffer.data());
  record->width = p.width;
  record->height = p.height;
  record->pitch = p.pitch;
  record->pid = p.framebuffer_owner;
}

uint64_t std_pid() {
  return platform().pid;
}

uint8_t std_pid_exist(uint64_t pid) {
  auto& p = platform();
  if (p.on_call) call_hook();
  // The process itself counts as alive even when live_pids does not list it.
  return pid == p.pid || p.live_pids.count(pid) != 0;
}

uint64_t std_exec(const char* command, uint64_t length, uint64_t a, uint64_t b) {
  auto& p = platform();
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(p.mutex);
    // The hook is copied under the lock and run without it. The command is recorded afterwards, so
    // the hook does not yet find it in execs.
    hook = p.on_exec;
  }
  if (hook) hook(std::string(command, length));
  std::lock_guard lock(p.mutex);
  p.execs.push_back({std::string(command, length), length, a, b});
  return 1;
}

// Only records the request; the function is not started here.
uint64_t std_thread(std_thread_function function, const char* name, uint64_t name_size) {
  auto& p = platform();
  std::lock_guard lock(p.mutex);
  p.threads.push_back({function, std::string(name, name_size), name_size});
  return 1;
}

void std_syscall_empty() {
  ++platform().syscall_empty_calls;
}

uint64_t lib_font(uint8_t font, const char* text, uint64_t length, uint32_t colour,
                  uint32_t* destination, uint64_t pitch, uint8_t mode) {
  call_hook();
  auto& p = platform();
  std::lock_guard lock(p.mutex);
  // The destination is recorded as passed, before any centring moves it.
  p.font_calls.push_back({font, std::string(text, length), colour, destination, pitch, mode});
  // Mode 1 centres the text on the destination, as the menu button's glyphs are placed.
  if (mode == 1) destination -= length * fake::glyph_width / 2;
  // Each visible character becomes a bar one pixel wide in column 3 of its cell, from row 2 to 13.
  // Spaces, control characters and bytes outside ASCII draw nothing. Pitch counts pixels here, not
  // bytes.
  for (uint64_t i = 0; i < length; ++i) {
    if (text[i] <= ' ' || text[i] > '~') continue;
    for (uint64_t row = 2; row < 14; ++row)
      destination[row * pitch + i * fake::glyph_width + 3] = colour;
  }
  return 0;
}

// A test can set the width of an exact text in text_widths; other texts measure a fixed width per
// character.
uint64_t lib_font_length_string(uint8_t font, const char* text, uint64_t length) {
  auto& p = platform();
  std::lock_guard lock(p.mutex);
  std::string measured(text, length);
  p.measures.push_back({font, measured});
  auto it = p.text_widths.find(measured);
  return it != p.text_widths.end() ? it->second : length * fake::glyph_width;
}

uint8_t lib_image_tga_parse(const uint8_t* file, uint32_t* pixels, uint64_t file_length) {
  if (file_length < 18 || file[2] != 2) return 0;
  const uint64_t width = file[12] | (file[13] << 8);
  const uint64_t height = file[14] | (file[15] << 8);
  const uint64_t depth = file[16] / 8;
  const bool top_down = (file[17] & 0x20) != 0;
  // The header's first byte is the length of an optional field that sits between header and
  // pixels.
  const uint64_t start = 18 + file[0];
  if (depth != 3 && depth != 4) return 0;
  for (uint64_t row = 0; row < height; ++row) {
    for (uint64_t column = 0; column < width; ++column) {
      const uint64_t at = start + (row * width + column) * depth;
      // A file that ends early is refused only at this point, so the rows before it are already
      // written to pixels.
      if (at + depth > file_length) return 0;
      const uint32_t alpha = depth == 4 ? file[at + 3] : 0xff;
      // Files stored bottom row first are flipped: with height 4, file row 0 lands in row 3.
      const uint64_t target_row = top_down ? row : height - 1 - row;
      pixels[target_row * width + column] =
          alpha << 24 | uint32_t{file[at + 2]} << 16 | uint32_t{file[at + 1]} << 8 | file[at];
    }
  }
  return 1;
}

// Picks the nearest source pixel by whole division, without blending: scaling width 4 to 8, column
// 5 reads source column 2. The result comes from libstd::malloc and belongs to the caller.
uint32_t* lib_image_scale(const uint32_t* source, uint64_t source_width, uint64_t source_height,
                          uint64_t destination_width, uint64_t destination_height) {
  if (source == nullptr) return nullptr;
  auto* scaled = static_cast<uint32_t*>(libstd::malloc(destination_width * destination_height * 4));
  for (uint64_t y = 0; y < destination_height; ++y) {
    for (uint64_t x = 0; x < destination_width; ++x) {
      scaled[y * destination_width + x] =
          source[(y * source_height / destination_height) * source_width +
                 x * source_width / destination_width];
    }
  }
  return scaled;
}

// Only computes the shorter length and leaves the text as it is: a, b, space, newline and a zero
// byte, length 5, gives 2. Leading blanks stay.
uint64_t lib_string_trim(char* text, uint64_t length) {
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\n' ||
                        text[length - 1] == '\t' || text[length - 1] == '\0')) {
    --length;
  }
  return length;
}

uint64_t lib_string_length(const char* text) {
  return std::strlen(text);
}

lib_ui_handle* lib_ui(wm_descriptor* descriptor) {
  auto& p = platform();
  std::lock_guard lock(p.mutex);
  // The handle is this object's own address. The Platform deletes it, so it stays valid until
  // reset.
  auto* ui = new fake::Ui{descriptor, {}, {}, 0, 0, {}, {}};
  p.uis.push_back(ui);
  return reinterpret_cast<lib_ui_handle*>(ui);
}

void lib_ui_add_label(lib_ui_handle* handle, uint64_t x, uint64_t y, uint64_t width,
                      const char* text, uint64_t style) {
  std::lock_guard lock(platform().mutex);
  auto* ui = reinterpret_cast<fake::Ui*>(handle);
  ui->calls.push_back("label");
  ui->labels.push_back({x, y, width, text, style});
}

void lib_ui_add_list(lib_ui_handle* handle, uint64_t x, uint64_t y, uint64_t width, uint64_t height,
                     wm_menu_entry* items, uint64_t count) {
  std::lock_guard lock(platform().mutex);
  auto* ui = reinterpret_cast<fake::Ui*>(handle);
  ui->calls.push_back("list");
  ui->lists.push_back({x, y, width, height, items, count});
}

void lib_ui_flush(lib_ui_handle* handle) {
  std::lock_guard lock(platform().mutex);
  auto* ui = reinterpret_cast<fake::Ui*>(handle);
  ui->calls.push_back("flush");
  ++ui->flushes;
}

void lib_ui_event(lib_ui_handle* handle) {
  std::lock_guard lock(platform().mutex);
  auto* ui = reinterpret_cast<fake::Ui*>(handle);
  ui->calls.push_back("event");
  ++ui->events;
  // Picks act on the first list only, and an index past its end is ignored. They are cleared
  // afterwards, so each takes effect in one event.
  for (uint64_t pick : ui->picks) {
    if (!ui->lists.empty() && pick < ui->lists[0].count) {
      ui->lists[0].items[pick].state |= wm_menu_entry_picked;
    }
  }
  ui->picks.clear();
}

}  // extern "C"

namespace libstd {

std_file* fopen(const char* path, uint64_t) {
  auto& p = platform();
  std::lock_guard lock(p.mutex);
  auto it = p.files.find(path);
  if (it == p.files.end()) return nullptr;
  ++p.open_files;
  // The handle is the address of the stored bytes, so the entry must stay in files while it is
  // open.
  return new std_file{reinterpret_cast<uint64_t>(&it->second), it->second.size()};
}

uint64_t fread(std_file* file, void* destination, uint64_t bytes) {
  std::lock_guard lock(platform().mutex);
  const auto* data = reinterpret_cast<const std::vector<uint8_t>*>(file->handle);
  const uint64_t count = std::min<uint64_t>(bytes, data->size());
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes. No position is kept, so each read starts at the first byte.
  if (count > 0) std::memcpy(destination, data->data(), count);
  return count;
}

void fclose(std_file* file) {
  auto& p = platform();
  std::lock_guard lock(p.mutex);
  --p.open_files;
  delete file;
}

void exit() {
  platform().exit_process();
}

// Returns without waiting. The hook runs after the lock is released, so it can change the input or
// end a loop by calling exit.
void sleep(uint64_t) {
  auto& p = platform();
  std::function<void()> hook;
  {
    std::lock_guard lock(p.mutex);
    ++p.sleeps;
    hook = p.on_sleep;
  }
  if (hook) hook();
}

}  // namespace libstd
