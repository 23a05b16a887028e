// An in-process stand-in for the operating system's libraries, for unit tests of the window
// manager: scripted input and messages, recorded sends, execs, threads and drawing calls, a
// framebuffer with a chosen pitch, an in-memory file system, injectable allocation failures and
// page accounting.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../../platform/libstd.h"
#include "../../platform/libui.h"
#include "../../wm/protocol.h"

namespace fake {

struct Message {
  uint64_t pid;
  wm_message message;
};

struct Exec {
  std::string command;
  uint64_t length;
  uint64_t a;
  uint64_t b;
};

struct ThreadStart {
  std_thread_function function;
  std::string name;
  uint64_t name_size;
};

struct Share {
  uint64_t pid;
  void* block;
  uint64_t pages;
  uint64_t mode;
  uint64_t address;  // what the client was told
};

struct FontCall {
  uint8_t font;
  std::string text;
  uint32_t colour;
  uint32_t* destination;
  uint64_t pitch;
  uint8_t mode;
};

struct TextMeasure {
  uint8_t font;
  std::string text;
};

struct UiLabel {
  uint64_t x, y, width;
  const char* text;
  uint64_t style;
};

struct UiList {
  uint64_t x, y, width, height;
  wm_menu_entry* items;
  uint64_t count;
};

struct Ui {
  wm_descriptor* descriptor;
  std::vector<UiLabel> labels;
  std::vector<UiList> lists;
  uint64_t flushes = 0;
  uint64_t events = 0;
  // Every call on this handle by name ("label", "list", "flush", "event"), in order.
  std::vector<std::string> calls;
  // Items to mark as picked at the next lib_ui_event.
  std::vector<uint64_t> picks;
};

// The processes that exist, as the system's process table answers for them. Tests add and remove
// ids at any moment, from any thread; a look-up takes no lock, and for the small ids that programs
// get it reads one bit, as the hosted library's test of its status block does, so that a frame's
// process tests cost the window manager in the benchmarks no more than on the hosted machine
// (bench_process_test times the hosted test).
class PidTable {
 public:
  PidTable& operator=(std::initializer_list<uint64_t> pids);
  void insert(uint64_t pid);
  void erase(uint64_t pid);
  uint64_t count(uint64_t pid) const;  // 1 while the process exists, else 0

 private:
  static constexpr uint64_t direct_limit = 4096;  // ids below this have a bit of their own
  static constexpr uint64_t capacity = 1024;      // a power of two
  static constexpr uint64_t empty = 0;
  static constexpr uint64_t removed = ~uint64_t{0};
  // Open addressing: a look-up walks from the id's home slot to the id or to an empty slot.
  std::atomic<uint64_t>* find(uint64_t pid) const;
  std::atomic<uint64_t> direct_[direct_limit / 64] = {};
  mutable std::atomic<uint64_t> slots_[capacity] = {};
  std::atomic<bool> zero_{false};  // the two ids that mark slots are kept apart
  std::atomic<bool> all_ones_{false};
  std::mutex writers_;
};

// Glyph cell of the fake font: every character is 8 pixels wide and 16 high; a printable
// character other than a space draws a bar in column 3 of its cell, rows 2 to 13. Mode 1 centres
// the text on the destination, mode 0 starts it there.
inline constexpr uint64_t glyph_width = 8;
inline constexpr uint64_t glyph_height = 16;

class Platform {
 public:
  // Identity and framebuffer.
  uint64_t pid = 7;
  uint64_t framebuffer_owner = 7;
  int16_t width = 1024;
  int16_t height = 768;
  uint64_t pitch = 1024 * 4 + 64;  // wider than a row on purpose
  std::vector<uint32_t>
      framebuffer;  // pitch / 4 * height pixels, made by the first std_framebuffer

  // Processes that exist besides the window manager's own.
  PidTable live_pids;

  // Input.
  std::deque<Message> incoming;  // waiting messages, any type
  wm_mouse_state mouse{};
  std::deque<uint16_t> keys;

  // What the window manager did.
  std::vector<Message> sent;
  std::vector<Exec> execs;
  std::vector<ThreadStart> threads;
  std::vector<Share> shares;
  std::vector<FontCall> font_calls;
  std::vector<TextMeasure> measures;  // lib_font_length_string calls
  std::vector<Ui*> uis;
  uint64_t sleeps = 0;
  uint64_t syscall_empty_calls = 0;
  uint64_t blend_calls = 0;  // lib_color_blend, counted by the fake colour library only

  // Widths lib_font_length_string reports for given texts instead of the glyph cells.
  std::map<std::string, uint64_t> text_widths;

  // Files by absolute path.
  std::map<std::string, std::vector<uint8_t>> files;
  uint64_t open_files = 0;

  // Failure injection: a predicate over the running count of calls (1 for the first).
  std::function<bool(uint64_t call, uint64_t pages)> page_alloc_fails;
  std::function<bool(uint64_t call, uint64_t bytes)> malloc_fails;
  bool share_fails = false;
  uint64_t page_alloc_calls = 0;
  uint64_t malloc_calls = 0;

  // Called on every sleep, after it is counted.
  std::function<void()> on_sleep;
  // Called on every std_exec, on the calling thread, before the program is recorded as started.
  std::function<void(const std::string& command)> on_exec;
  // Called as the window manager makes a library call in the middle of a frame (messages, input,
  // process tests, page allocation, text drawing), before the call does anything, so that a test
  // can play a client that writes its descriptor at any moment.
  std::function<void()> on_call;

  uint64_t pages_held() const;
  uint64_t page_blocks() const { return blocks_.size(); }
  uint64_t malloc_blocks() const { return mallocs_.size(); }
  bool holds_block(const void* block) const { return blocks_.count(const_cast<void*>(block)) != 0; }
  // Bytes asked for when malloc or calloc gave the block; 0 when it is not one of theirs.
  uint64_t malloc_size(const void* block) const {
    auto it = find_malloc(block);
    return it == mallocs_.end() ? 0 : it->bytes;
  }

  // Framebuffer pixel at a screen position.
  uint32_t screen(int32_t x, int32_t y) const {
    return framebuffer[static_cast<size_t>(y) * (pitch / 4) + static_cast<size_t>(x)];
  }

  // Messages sent to one process, in order.
  std::vector<wm_message> sent_to(uint64_t to) const;

  // Queues a window request from a client.
  void request_window(uint64_t from, int16_t x, int16_t y, uint16_t w, uint16_t h,
                      uint8_t request = WM_WINDOW_CREATE);

  // Runs fn; true when it called exit (which does not return), false when it returned.
  bool runs_to_exit(const std::function<void()>& fn);

  ~Platform();

  // Implementation of the library calls; used by the C entry points only.
  std::recursive_mutex mutex;
  void* alloc_pages(uint64_t pages);
  uint8_t release_pages(void* block, uint64_t pages);
  void* alloc_bytes(uint64_t bytes, bool zero);
  void free_bytes(void* block);
  [[noreturn]] void exit_process();

 private:
  std::map<void*, uint64_t> blocks_;
  // The blocks malloc and calloc gave, in the order given. The window manager takes a scratch array
  // and gives it back within each frame, so the block freed is nearly always the last one: searched
  // from the end, its record is found and dropped at once, without the tree operations and the
  // record allocation of a map, which the benchmarks would pay every frame and the hosted library
  // does not.
  struct ByteBlock {
    void* block;
    uint64_t bytes;
  };
  std::vector<ByteBlock> mallocs_;
  std::vector<ByteBlock>::const_iterator find_malloc(const void* block) const {
    auto it = mallocs_.end();
    while (it != mallocs_.begin()) {
      if ((--it)->block == block) return it;
    }
    return mallocs_.end();
  }
};

// Thrown by exit, which never returns to its caller; runs_to_exit catches it. Throw it from
// on_sleep to end a thread that loops for ever.
struct Exited {};

// The platform of the current test; made anew by reset().
Platform& platform();
void reset();

// Builds a 32-bit uncompressed TGA file (top-left origin) from ARGB pixels.
std::vector<uint8_t> make_tga(uint16_t width, uint16_t height, const std::vector<uint32_t>& argb);

}  // namespace fake
