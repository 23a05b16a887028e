// A hosted program that checks the machine and libstd from the inside. The machine runs it as its
// first program with a case name as its argument text; the case's verdict is the exit status,
// which the machine passes on as its own. Some cases start more probes as helpers ("child-...").
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "clients/lib/directory.h"
#include "host/libstd/button_counts.h"
#include "host/libstd/hosted.h"
#include "host/libstd/peer_wake.h"
#include "host/libstd/ticks.h"
#include "host/machine/mail.h"
#include "platform/libstd.h"

namespace {

int failures = 0;

// Five seconds in sleep units while the clock is lively (longer while the machine idles): the bound
// of every wait below.
constexpr int five_seconds = 300;

void check(bool holds, const char* what) {
  if (!holds) {
    fprintf(stderr, "probe: failed: %s\n", what);
    ++failures;
  }
}

[[noreturn]] void verdict() {
  fflush(nullptr);
  _exit(failures == 0 ? 0 : 1);
}

struct message {
  uint8_t bytes[40];
};

message make_message(uint8_t type, const std::string& text = {}) {
  message m{};
  m.bytes[0] = type;
  memcpy(m.bytes + 1, text.data(), text.size() < 39 ? text.size() : 39);
  return m;
}

// Waits up to five seconds for a message of the type; returns the sender, 0 when none came.
uint64_t await(message& into, uint8_t type) {
  for (int i = 0; i < five_seconds; ++i) {
    if (uint64_t sender = std_ipc_receive_by_type(into.bytes, type)) return sender;
    libstd::sleep(1);
  }
  return 0;
}

bool await_gone(uint64_t pid) {
  for (int i = 0; i < five_seconds && std_pid_exist(pid); ++i) libstd::sleep(1);
  return !std_pid_exist(pid);
}

uint64_t exec(const std::string& command) {
  return std_exec(command.c_str(), command.size(), 0, 1);
}

std::atomic<uint64_t> thread_pid{0};

void record_thread_pid() {
  thread_pid = std_pid();
}

void identity() {
  const uint64_t pid = std_pid();
  check(pid != 0, "a process id");
  std_thread(record_thread_pid, "pid", 4);
  for (int i = 0; i < five_seconds && thread_pid == 0; ++i) libstd::sleep(1);
  check(thread_pid == pid, "the same process id on another thread");
  check(std_pid_exist(pid) != 0, "the process exists");
  check(std_pid_exist(pid + 1000) == 0, "an unused id does not exist");
  check(std_pid_exist(0) == 0, "id 0 does not exist");
  check(std_pid_exist(~uint64_t{0}) == 0, "a huge id does not exist");

  std_framebuffer_record record{};
  std_framebuffer(&record);
  check(record.pid == pid, "the first program owns the framebuffer");
  check(record.base != 0, "the owner has the framebuffer mapped");
  check(record.width == 320 && record.height == 200, "the size given with --size");
  check(record.pitch > uint64_t(record.width) * 4, "rows wider than the visible pixels");
  // The last byte of the last row is there to write.
  reinterpret_cast<uint8_t*>(record.base)[record.pitch * uint64_t(record.height) - 1] = 1;

  const uint64_t child = exec("probe child-framebuffer");
  message reply{};
  check(child != 0 && await(reply, 7) == child, "the child answers");
  check(reply.bytes[1] == 1, "a child sees the owner's id and no framebuffer of its own");
}

void child_framebuffer() {
  std_framebuffer_record record{};
  std_framebuffer(&record);
  message m = make_message(7);
  m.bytes[1] = record.base == 0 && record.pid != std_pid() && std_pid_exist(record.pid);
  std_ipc_send(record.pid, m.bytes);
}

void files() {
  const char* readable[] = {"/data/hello.txt", "/data/../data/hello.txt", "/../data/hello.txt",
                            "/data/./hello.txt"};
  for (const char* path : readable) {
    std_file* file = libstd::fopen(path, 0);
    check(file != nullptr, path);
    if (file == nullptr) continue;
    char text[16] = {};
    check(file->size == 5, "the file's length");
    check(libstd::fread(file, text, 5) == 5 && strcmp(text, "hello") == 0, "the file's bytes");
    libstd::fclose(file);
  }
  // Outside the root, by "..", by an absolute or a relative symbolic link, or by a relative
  // path; and things that are not plain files.
  const char* refused[] = {"/../../../../../../etc/passwd",
                           "/escape/passwd",
                           "/data/up/outside.txt",
                           "data/hello.txt",
                           "/data",
                           "/missing",
                           ""};
  for (const char* path : refused) check(libstd::fopen(path, 0) == nullptr, path);
  check(libstd::fopen(nullptr, 0) == nullptr, "no path");
}

// The entry of that name in a listing, or nullptr.
const std_directory_entry* entry_named(const std_directory_entry* entries, uint64_t count,
                                       const std::string& name) {
  for (uint64_t i = 0; i < count; ++i) {
    if (std::string(entries[i].name, entries[i].name_length) == name) return &entries[i];
  }
  return nullptr;
}

void directories() {
  constexpr uint64_t room = 32;
  std_directory_entry entries[room] = {};

  // The root itself, however many ".." a path climbs: never the host's own root.
  for (const char* path : {"/", "/..", "/../../../..", "/data/..", "/data/up", "/data/up/.."}) {
    const uint64_t count = std_directory(path, entries, room);
    check(count != std_directory_failed && count <= room, path);
    if (count == std_directory_failed || count > room) continue;
    check(entry_named(entries, count, "data") != nullptr, path);
    check(entry_named(entries, count, "bin") != nullptr, path);
    for (const char* host_folder : {"etc", "proc", "usr", "dev"}) {
      check(entry_named(entries, count, host_folder) == nullptr, host_folder);
    }
  }

  struct expected_entry {
    const char* name;
    uint8_t kind;
    uint64_t size;
  };
  // Links are followed inside the root only: one that climbs out, or names a host path, or
  // leads to the host's /proc, finds nothing there and is neither a file nor a folder.
  const expected_entry in_data[] = {
      {"hello.txt", STD_ENTRY_FILE, 5},  {"sub", STD_ENTRY_FOLDER, 0}, {"up", STD_ENTRY_FOLDER, 0},
      {"inside", STD_ENTRY_FILE, 5},     {"out", STD_ENTRY_OTHER, 0},  {"proc", STD_ENTRY_OTHER, 0},
      {"self-root", STD_ENTRY_OTHER, 0}, {"etc", STD_ENTRY_OTHER, 0},
  };
  const uint64_t count = std_directory("/data", entries, room);
  check(count == sizeof in_data / sizeof in_data[0], "the entries of /data, without . and ..");
  for (const expected_entry& wanted : in_data) {
    const std_directory_entry* found =
        count <= room ? entry_named(entries, count, wanted.name) : nullptr;
    check(found != nullptr, wanted.name);
    if (found == nullptr) continue;
    check(found->kind == wanted.kind, wanted.name);
    check(found->size == wanted.size, wanted.name);
  }

  // Folders that are not there inside the root, or are not folders, or are not named from it.
  for (const char* path : {"/escape", "/proc", "/proc/self", "/data/proc", "/data/self-root",
                           "/data/etc", "/data/out", "/data/hello.txt", "/missing", "data", ""}) {
    check(std_directory(path, entries, room) == std_directory_failed, path);
  }
  check(std_directory(nullptr, entries, room) == std_directory_failed, "no path");

  // A name too long for an entry is left out, not cut: it would name another file.
  check(std_directory("/long", entries, room) == 1, "only the name that fits is listed");
  check(entries[0].name_length == std_entry_name_capacity && entries[0].kind == STD_ENTRY_FILE,
        "the longest name, whole");

  // A short array gets what fits; the count is the folder's.
  std_directory_entry two[2] = {};
  two[1].name_length = 77;
  check(std_directory("/data", two, 1) == count, "the whole count with room for one");
  check(two[0].name_length > 0 && two[1].name_length == 77, "only the room given is written");
  check(std_directory("/data", nullptr, 5) == count, "counting without room");
}

void programs() {
  const char* refused[] = {"../bin/probe", "/bin/sh", "sh -c true", "nothing", "probe;true", "",
                           "   ",          ".",       ".."};
  for (const char* command : refused) check(exec(command) == 0, command);

  const uint64_t child = exec("probe   child-echo \t one  two");
  check(child != 0 && child != std_pid(), "a child with its own id");
  message m{};
  check(await(m, 7) == child, "the child's message comes from its id");
  check(strcmp(reinterpret_cast<char*>(m.bytes + 1), "child-echo one two") == 0,
        "the argument text: the words after the program's name, single blanks");
  message ping = make_message(8, "ping");
  std_ipc_send(child, ping.bytes);
  check(await(m, 9) == child && strcmp(reinterpret_cast<char*>(m.bytes + 1), "ping") == 0,
        "the echo");
  check(await_gone(child), "a child that exits is gone");
}

void child_echo(const std::string& text, uint64_t parent) {
  message m = make_message(7, text);
  std_ipc_send(parent, m.bytes);
  message in{};
  if (await(in, 8) == parent) {
    in.bytes[0] = 9;
    std_ipc_send(parent, in.bytes);
  }
  libstd::exit();
}

// The parent shares a page with the child through a message; flag words in it order the steps.
struct rendezvous {
  std::atomic<uint32_t> flooded;
  std::atomic<uint32_t> counted;
  uint32_t received;
  uint32_t in_order;
  uint32_t reshare;
  uint32_t first_of_backlog;  // the first message after a full queue's worth
  uint32_t last;
};

void flood() {
  const uint64_t child = exec("probe child-flood");
  message m{};
  check(child != 0 && await(m, 7) == child, "the child is ready");
  auto* shared = static_cast<rendezvous*>(std_memory_alloc(1));
  check(shared != nullptr, "a page");
  const uint64_t there = std_memory_share(child, shared, 1, 1);
  check(there != 0, "shared with the child");
  check(std_memory_share(child, shared, 2, 1) == 0, "more pages than the block has");
  check(std_memory_share(child, reinterpret_cast<uint8_t*>(shared) + 8, 1, 1) == 0,
        "an address that does not start a page");
  check(std_memory_share(child + 1000, shared, 1, 1) == 0, "a process that does not exist");
  int stack_page;
  check(std_memory_share(child, &stack_page, 1, 1) == 0, "memory that is not a block");
  message address = make_message(4);
  memcpy(address.bytes + 1, &there, sizeof there);
  std_ipc_send(child, address.bytes);
  check(await(m, 6) == child, "the child has the page");

  // Far more than a type's queue and the machine's backlog hold; the child does not read until all
  // are sent.
  constexpr uint32_t sent = 2000;
  constexpr uint32_t kept = mlink::queue_capacity + machine::mail::backlog_capacity;
  for (uint32_t i = 0; i < sent; ++i) {
    message numbered = make_message(5);
    memcpy(numbered.bytes + 1, &i, sizeof i);
    std_ipc_send(child, numbered.bytes);
  }
  // Sends are asynchronous: wait until the machine has routed them all, which a message to
  // oneself, sent last, shows.
  message self_note = make_message(10);
  std_ipc_send(std_pid(), self_note.bytes);
  check(await(m, 10) == std_pid(), "a message to oneself");
  shared->flooded = 1;
  for (int i = 0; i < five_seconds && shared->counted == 0; ++i) libstd::sleep(1);
  check(shared->counted == 1, "the child counted");
  check(shared->received == kept, "a full queue and backlog keep what they hold");
  check(shared->in_order == 1, "the kept messages come in order");
  check(shared->first_of_backlog == sent - machine::mail::backlog_capacity,
        "the queue keeps the first ones, the backlog drops its oldest");
  check(shared->last == sent - 1, "the newest message is kept");
  check(shared->reshare == 0, "a process cannot share a block it was given");
}

uint64_t owner() {
  std_framebuffer_record record{};
  std_framebuffer(&record);
  return record.pid;
}

void child_flood() {
  const uint64_t parent = owner();
  message m = make_message(7);
  std_ipc_send(parent, m.bytes);
  if (await(m, 4) != parent) return;
  uint64_t address = 0;
  memcpy(&address, m.bytes + 1, sizeof address);
  auto* shared = reinterpret_cast<rendezvous*>(address);
  m = make_message(6);
  std_ipc_send(parent, m.bytes);
  for (int i = 0; i < five_seconds && shared->flooded == 0; ++i) libstd::sleep(1);
  uint32_t count = 0;
  bool in_order = true;
  uint32_t last = 0;
  while (std_ipc_receive_by_type(m.bytes, 5) == parent) {
    uint32_t value = 0;
    memcpy(&value, m.bytes + 1, sizeof value);
    in_order = in_order && (count == 0 ? value == 0 : value > last);
    if (count == mlink::queue_capacity) shared->first_of_backlog = value;
    last = value;
    ++count;
  }
  shared->last = last;
  shared->reshare = static_cast<uint32_t>(std_memory_share(parent, shared, 1, 1) != 0);
  shared->received = count;
  shared->in_order = in_order;
  shared->counted = 1;
}

void blocks() {
  check(std_memory_alloc(0) == nullptr, "a block of no pages");
  auto* block = static_cast<uint8_t*>(std_memory_alloc(3));
  check(block != nullptr, "a block");
  bool zero = true;
  for (int i = 0; i < 3 * 4096; ++i) zero = zero && block[i] == 0;
  check(zero, "a fresh block is zero-filled");
  check(reinterpret_cast<uintptr_t>(block) % 4096 == 0, "a block starts a page");

  // A memfd of this process's own making is not a block the machine gave it.
  const int own = memfd_create("forged", MFD_CLOEXEC);
  check(own >= 0 && ftruncate(own, 4096) == 0, "a memfd");
  check(hosted::call({mlink::op::share, 0, 0, {std_pid(), 0, 1}}, nullptr, own, nullptr) == 0,
        "the machine refuses a memfd it did not make");
  close(own);

  check(std_memory_release(block, 3) == 1, "released");
  check(std_memory_share(std_pid(), block, 1, 1) == 0, "a released block cannot be shared");
  check(std_memory_release(block, 3) == 0, "released only once");

  // A block given up and asked for again each step, a little larger each time (as the resize
  // shade is): every block comes zero-filled, whatever the one before it held.
  auto* held = static_cast<uint8_t*>(std_memory_alloc(2));
  check(held != nullptr, "the first of the growing blocks");
  if (held != nullptr) memset(held, 0xa5, 2 * 4096);
  for (uint64_t pages = 3; pages < 60; ++pages) {
    auto* next = static_cast<uint8_t*>(std_memory_alloc(pages));
    check(next != nullptr, "a growing block");
    bool clear = true;
    for (uint64_t i = 0; i < pages * 4096; ++i) clear = clear && next[i] == 0;
    check(clear, "a block after a released one is zero-filled");
    memset(next, 0xa5, pages * 4096);
    check(std_memory_release(held, pages - 1) == 1, "the growing block before released");
    held = next;
  }
  check(std_memory_release(held, 59) == 1, "the last growing block released");

  // The same with blocks that shrink and grow again, each one written whole: every block comes
  // zero-filled, also where a smaller one before it left pages unused that a larger one before
  // that had written.
  const uint64_t sequences[][6] = {
      {40, 6, 30, 3, 36, 50}, {8, 24, 4, 20, 2, 12}, {1, 33, 9, 33, 1, 17}};
  for (const auto& sizes : sequences) {
    uint8_t* before = nullptr;
    uint64_t before_pages = 0;
    for (uint64_t pages : sizes) {
      auto* next = static_cast<uint8_t*>(std_memory_alloc(pages));
      check(next != nullptr, "a block of the sequence");
      if (next == nullptr) break;
      bool clear = true;
      for (uint64_t i = 0; i < pages * 4096; ++i) clear = clear && next[i] == 0;
      check(clear, "a block after shrinking and growing ones is zero-filled");
      memset(next, 0xa5, pages * 4096);
      if (before != nullptr) {
        check(std_memory_release(before, before_pages) == 1, "the block before released");
      }
      before = next;
      before_pages = pages;
    }
    if (before != nullptr) {
      check(std_memory_release(before, before_pages) == 1, "the sequence's last released");
    }
  }

  // A block that was offered to a process keeps its pages to itself after its release: the next
  // block is not made of them.
  auto* offered = static_cast<uint8_t*>(std_memory_alloc(1));
  check(offered != nullptr, "a block to offer");
  offered[0] = 0x5a;
  const uint64_t copy_place = std_memory_share(std_pid(), offered, 1, 1);
  check(copy_place != 0, "offered to this process itself");
  // A message sent after the offer is taken only once the offered pages are mapped.
  message mapped = make_message(8);
  check(std_ipc_send(std_pid(), mapped.bytes) == 1 && await(mapped, 8) == std_pid(),
        "a message to this process itself after the offer");
  check(std_memory_release(offered, 1) == 1, "the offered block released");
  auto* after = static_cast<uint8_t*>(std_memory_alloc(1));
  check(after != nullptr && after[0] == 0, "the block after it zero-filled");
  if (after != nullptr) after[0] = 0x33;
  check(*reinterpret_cast<volatile uint8_t*>(copy_place) == 0x5a,
        "the offered pages keep what they held");
  check(std_memory_release(after, 1) == 1, "the block after it released");

  // Running off either end of a block, or writing to one released, ends the process that does
  // it; the same for a block made of a released one's pages.
  for (const char* side : {"child-overrun 1", "child-overrun -1", "child-overrun recycled",
                           "child-overrun released"}) {
    const uint64_t child = exec(std::string("probe ") + side);
    message m{};
    check(child != 0 && await(m, 7) == child, "the child wrote inside its block");
    check(await_gone(child), side);
  }
}

void child_overrun(const std::string& side) {
  if (side == "recycled") {
    void* larger = std_memory_alloc(16);
    if (larger == nullptr || std_memory_release(larger, 16) != 1) return;
  }
  auto* block = static_cast<volatile uint8_t*>(std_memory_alloc(2));
  if (block == nullptr) return;
  block[0] = 1;
  block[2 * 4096 - 1] = 1;
  message m = make_message(7);
  std_ipc_send(owner(), m.bytes);
  if (side == "1" || side == "recycled") {
    block[2 * 4096] = 1;
  } else if (side == "released") {
    std_memory_release(const_cast<uint8_t*>(block), 2);
    block[0] = 1;
  } else {
    block[-1] = 1;
  }
  // Still here: the guard did not work; the parent sees the process stay.
  for (;;) libstd::sleep(1000);
}

// Driven by a script: move 100 150, press left, key a, wheel 2. Every turn of its loops samples the
// pointer, as a frame of the window manager does: the script's input keeps pace with those turns.
void input() {
  wm_mouse_state mouse{};
  auto turn = [&] {
    libstd::sleep(1);
    std_mouse(&mouse);
  };
  std_mouse(&mouse);
  for (int i = 0; i < five_seconds && !(mouse.x == 100 && mouse.y == 150); ++i) turn();
  check(mouse.x == 100 && mouse.y == 150, "the pointer reaches (100, 150)");
  for (int i = 0; i < five_seconds && (mouse.buttons & 1) == 0; ++i) turn();
  check((mouse.buttons & 1) != 0, "the left button is held");
  uint16_t codes[2] = {};
  for (int got = 0, i = 0; got < 2 && i < five_seconds; ++i) {
    if (uint16_t code = std_keyboard()) {
      codes[got++] = code;
    } else {
      turn();
    }
  }
  check(codes[0] == 0x0061 && codes[1] == 0x00E1, "the key a pressed and released");
  const int8_t wheel_before = mouse.wheel;
  for (int i = 0; i < five_seconds && mouse.wheel == wheel_before; ++i) turn();
  check(static_cast<int8_t>(mouse.wheel - wheel_before) == 2, "the wheel turned two steps");
  check(std_keyboard() == 0, "no more keys");
}

// Driven by probe_pacing.script: move 10 10, a click, key a. Pacing must follow the frames of
// this main thread and nothing else: another thread reads the pointer a thousand times a second,
// as the window manager's menu thread does, and the frame that first sees the pointer at (10, 10)
// takes more than two seconds, as a frame on a starved machine may. The click must still arrive as
// a press in one frame and a release in a later one.
std::atomic<bool> pacing_done{false};

void pacing_reader() {
  wm_mouse_state mouse{};
  while (!pacing_done.load()) {
    std_mouse(&mouse);
    libstd::sleep(1);
  }
}

void pacing() {
  std_thread(pacing_reader, "reader", 7);
  wm_mouse_state mouse{};
  bool arrived = false;
  uint8_t buttons = 0;
  int presses = 0, releases = 0;
  uint16_t code = 0;
  for (int frame = 0; frame < 20000 && code != 0x0061; ++frame) {
    std_mouse(&mouse);
    if ((mouse.buttons & 1) != (buttons & 1)) ((mouse.buttons & 1) ? presses : releases) += 1;
    buttons = mouse.buttons;
    code = std_keyboard();
    const bool arriving = !arrived && mouse.x == 10 && mouse.y == 10;
    arrived = arrived || arriving;
    // The host's own sleep: the frame's length must not depend on how the library sleeps.
    usleep(arriving ? 2200000 : 1000);
  }
  pacing_done.store(true);
  check(arrived, "the pointer reaches (10, 10)");
  check(presses == 1 && releases == 1, "the press and the release in frames of their own");
  check(code == 0x0061, "the key a after the click");
}

// Ends by a signal of its own making, as a crashing program does.
void child_crash() {
  raise(SIGSEGV);
}

// A program that crashes while the session goes on.
void crash() {
  const uint64_t child = exec("probe child-crash");
  check(child != 0 && await_gone(child), "the crashing child is gone");
}

// Messages taken by type out of arrival order: each type keeps its own order, the slots taken
// early are reused once the older ones are taken too, and the ring wraps around.
void mailbox() {
  const uint64_t child = exec("probe child-mailbox");
  message m{};
  check(child != 0 && await(m, 7) == child, "the child is ready");
  for (int round = 0; round < 2; ++round) {
    const uint32_t count = round == 0 ? 200 : 250;
    for (uint32_t i = 0; i < count; ++i) {
      message numbered = make_message(static_cast<uint8_t>(round == 0 ? 11 + i % 2 : 15));
      memcpy(numbered.bytes + 1, &i, sizeof i);
      std_ipc_send(child, numbered.bytes);
    }
    message done = make_message(13);
    std_ipc_send(child, done.bytes);
    check(await(m, 14) == child, "the child's count");
    check(m.bytes[1] == 1, round == 0 ? "each type in its order" : "the ring after wrapping");
  }
}

void child_mailbox() {
  const uint64_t parent = owner();
  message m = make_message(7);
  std_ipc_send(parent, m.bytes);
  auto take_in_order = [&](uint8_t type, uint32_t first, uint32_t step, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t value = ~0u;
      if (std_ipc_receive_by_type(m.bytes, type) != parent) return false;
      memcpy(&value, m.bytes + 1, sizeof value);
      if (value != first + i * step) return false;
    }
    return std_ipc_receive_by_type(m.bytes, type) == 0;
  };
  for (int round = 0; round < 2; ++round) {
    // The last message, taken before the ones in front of it.
    bool right = await(m, 13) == parent;
    if (round == 0) {
      right = right && take_in_order(12, 1, 2, 100) && take_in_order(11, 0, 2, 100);
    } else {
      right = right && take_in_order(15, 0, 1, 250);
    }
    message report = make_message(14);
    report.bytes[1] = right;
    std_ipc_send(parent, report.bytes);
  }
}

// A process that breaks the packets' framing is ended; the machine goes on serving the others.
void hostile() {
  for (const char* how : {"child-garbage length", "child-garbage descriptors"}) {
    const uint64_t child = exec(std::string("probe ") + how);
    message m{};
    check(child != 0 && await(m, 7) == child, "the child is about to misbehave");
    check(await_gone(child), how);
  }
  message note = make_message(10);
  std_ipc_send(std_pid(), note.bytes);
  check(await(note, 10) == std_pid(), "messages are still routed");
}

void child_garbage(const std::string& how) {
  message m = make_message(7);
  std_ipc_send(owner(), m.bytes);
  mlink::header head{mlink::op::send, mlink::message_size, 0, {owner()}};
  if (how == "length") {
    // The header promises a payload that is not there.
    send(mlink::socket_fd, &head, sizeof head, MSG_NOSIGNAL);
  } else {
    int fds[3] = {0, 1, 2};
    iovec parts[2] = {{&head, sizeof head}, {m.bytes, sizeof m.bytes}};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
    msghdr packet{};
    packet.msg_iov = parts;
    packet.msg_iovlen = 2;
    packet.msg_control = control;
    packet.msg_controllen = sizeof control;
    cmsghdr* item = CMSG_FIRSTHDR(&packet);
    item->cmsg_level = SOL_SOCKET;
    item->cmsg_type = SCM_RIGHTS;
    item->cmsg_len = CMSG_LEN(sizeof fds);
    memcpy(CMSG_DATA(item), fds, sizeof fds);
    sendmsg(mlink::socket_fd, &packet, MSG_NOSIGNAL);
  }
  for (;;) libstd::sleep(1000);
}

// Longer than any test runs: a sleep this long ends only when something wakes it.
constexpr uint64_t an_hour = 60 * 60 * 60;

std::atomic<int> sleeper_state{0};  // 1 about to sleep long, 2 woke

void sleep_until_woken() {
  libstd::sleep(1);  // the thread's first sleep takes in what arrived before it
  sleeper_state = 1;
  libstd::sleep(an_hour);
  sleeper_state = 2;
}

// A message for the process ends the long sleep of a thread that has never read anything.
void wake_message() {
  std_thread(sleep_until_woken, "sleeper", 8);
  for (int i = 0; i < five_seconds && sleeper_state == 0; ++i) libstd::sleep(1);
  check(sleeper_state == 1, "the sleeper is about to sleep");
  message m = make_message(7, "wake");
  check(std_ipc_send(std_pid(), &m) != 0, "the message is sent");
  for (int i = 0; i < five_seconds && sleeper_state != 2; ++i) libstd::sleep(1);
  check(sleeper_state == 2, "the message ended the sleeper's long sleep");
  check(await(m, 7) == std_pid(), "the message is there to take");
}

// Driven by a script that moves the pointer to (100, 150): input ends a long sleep of a thread that
// reads the pointer.
void wake_input() {
  wm_mouse_state mouse{};
  std_mouse(&mouse);
  libstd::sleep(1);
  std_mouse(&mouse);
  // The script moves once it sees this pixel: the probe has taken in every earlier wake.
  std_framebuffer_record screen{};
  std_framebuffer(&screen);
  check(screen.base != 0, "the probe holds the framebuffer");
  if (screen.base != 0) *reinterpret_cast<volatile uint32_t*>(screen.base) = 0xff00ff00;
  for (int i = 0; i < 10 && !(mouse.x == 100 && mouse.y == 150); ++i) {
    libstd::sleep(an_hour);
    std_mouse(&mouse);
  }
  check(mouse.x == 100 && mouse.y == 150, "the move ended the long sleep");
}

// Driven by a script that presses the left button: a press ends a long sleep of a thread that reads
// only the buttons' history, as the menu's toolkit does while the menu is hidden.
void wake_press() {
  std_button_counts counts{};
  std_mouse_button_counts(&counts);
  const uint32_t presses = counts.presses[0];
  libstd::sleep(1);
  std_mouse_button_counts(&counts);
  std_framebuffer_record screen{};
  std_framebuffer(&screen);
  check(screen.base != 0, "the probe holds the framebuffer");
  if (screen.base != 0) *reinterpret_cast<volatile uint32_t*>(screen.base) = 0xff00ff00;
  for (int i = 0; i < 10 && counts.presses[0] == presses; ++i) {
    libstd::sleep(an_hour);
    std_mouse_button_counts(&counts);
  }
  check(counts.presses[0] != presses, "the press ended the long sleep");
}

// Driven by a script that moves the pointer and then, once the probe has seen the move, presses
// the left button: the move does not end the long sleep of a thread that reads only the buttons'
// history, the press does.
std::atomic<int> clicks_sleeper{0};  // 1 about to sleep long, 2 woke with the press, 3 without
void sleep_until_clicked() {
  std_button_counts counts{};
  std_mouse_button_counts(&counts);
  const uint32_t presses = counts.presses[0];
  libstd::sleep(1);
  clicks_sleeper = 1;
  libstd::sleep(an_hour);
  std_mouse_button_counts(&counts);
  clicks_sleeper = counts.presses[0] != presses ? 2 : 3;
}

void motion_quiet() {
  wm_mouse_state mouse{};
  std_mouse(&mouse);
  std_thread(sleep_until_clicked, "clicks", 7);
  for (int i = 0; i < five_seconds && clicks_sleeper == 0; ++i) libstd::sleep(1);
  check(clicks_sleeper == 1, "the clicks' sleeper is about to sleep");
  libstd::sleep(1);
  std_mouse(&mouse);
  std_framebuffer_record screen{};
  std_framebuffer(&screen);
  check(screen.base != 0, "the probe holds the framebuffer");
  if (screen.base == 0) return;
  auto* pixels = reinterpret_cast<volatile uint32_t*>(screen.base);
  pixels[0] = 0xff00ff00;
  for (int i = 0; i < 10 && !(mouse.x == 100 && mouse.y == 150); ++i) {
    libstd::sleep(an_hour);
    std_mouse(&mouse);
  }
  check(mouse.x == 100 && mouse.y == 150, "the move ended the pointer reader's long sleep");
  // The script presses once it sees this pixel, and after the frames it gives every input line:
  // the main thread's samples of the pointer.
  pixels[1] = 0xff0000ff;
  for (int i = 0; i < five_seconds && clicks_sleeper == 1; ++i) {
    libstd::sleep(1);
    std_mouse(&mouse);
  }
  check(clicks_sleeper != 3, "the move left the clicks' sleeper asleep");
  check(clicks_sleeper == 2, "the press ended the clicks' sleeper's long sleep");
}

uint64_t now_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * hosted::nanoseconds_per_second +
         static_cast<uint64_t>(now.tv_nsec);
}

// Paints one frame the way the window manager copies one to the framebuffer: the frame begins with
// a sample of the pointer, and its copy takes a while, here a fifth of a second between the top
// half and the bottom one. The script takes the screen as soon as the top half shows, and then
// compares it with the screen once the probe is done: the picture taken must hold the whole frame.
// The press at the end of the script lets the probe go.
void half_frame() {
  std_framebuffer_record screen{};
  std_framebuffer(&screen);
  check(screen.base != 0, "the probe holds the framebuffer");
  if (screen.base == 0) return;
  const auto paint_rows = [&screen](int16_t from, int16_t to) {
    for (int16_t y = from; y < to; ++y) {
      auto* row = reinterpret_cast<volatile uint32_t*>(screen.base + uint64_t(y) * screen.pitch);
      for (int16_t x = 0; x < screen.width; ++x) row[x] = 0x00ff8000;
    }
  };
  wm_mouse_state mouse{};
  std_mouse(&mouse);
  const auto half = static_cast<int16_t>(screen.height / 2);
  paint_rows(0, half);
  // A sleep ends early when input comes, so the pause is counted on the clock.
  const uint64_t pause_ends = now_nanoseconds() + hosted::nanoseconds_per_second / 5;
  while (now_nanoseconds() < pause_ends) libstd::sleep(1);
  paint_rows(half, screen.height);
  std_button_counts counts{};
  std_mouse_button_counts(&counts);
  const uint32_t presses = counts.presses[0];
  for (int i = 0; i < five_seconds && counts.presses[0] == presses; ++i) {
    std_mouse(&mouse);
    libstd::sleep(1);
    std_mouse_button_counts(&counts);
  }
  check(counts.presses[0] != presses, "the script's press came");
}

uint64_t lively_until() {
  return __atomic_load_n(&hosted::self.status->lively_until, __ATOMIC_ACQUIRE);
}

uint32_t own_wake_word() {
  return __atomic_load_n(&hosted::self.status->message_wake[mlink::wake_slot(std_pid())],
                         __ATOMIC_ACQUIRE);
}

// Once nothing has happened for a while the clock idles: a sleep of one unit then lasts until the
// next idle tick at least (the owner's ticks fall half a tick late). A message makes it lively.
void idle_clock() {
  const uint64_t give_up = now_nanoseconds() + 20 * hosted::nanoseconds_per_second;
  while (lively_until() >= now_nanoseconds() && now_nanoseconds() < give_up) libstd::sleep(1);
  const uint64_t lag = hosted::nanoseconds_per_tick / 2;
  // From just after an idle tick, so that the next one is a quarter of a second away.
  libstd::sleep(1);
  const uint64_t before = now_nanoseconds();
  check(lively_until() < before, "the clock idles once nothing happens");
  libstd::sleep(1);
  const uint64_t idle_tick = hosted::tick_deadline(before - lag, 1, 0) + lag;
  check(now_nanoseconds() >= idle_tick, "an idle clock's unit lasts until its next idle tick");
  check(idle_tick - before > hosted::nanoseconds_per_tick, "that tick is more than a unit away");

  message m = make_message(7);
  const uint64_t sent = now_nanoseconds();
  check(std_ipc_send(std_pid(), &m) != 0, "the message is sent");
  check(await(m, 7) == std_pid(), "the message arrives");
  check(lively_until() > sent, "a message makes the clock lively");
}

// A child that shares nothing with the probe asks the machine to wake it, then ends once its own
// message, sent after the wake, is back: by then the machine has weighed the wake.
void child_stranger() {
  std_wake_peer(owner());
  message m = make_message(8);
  std_ipc_send(std_pid(), m.bytes);
  check(await(m, 8) == std_pid(), "the child's own message");
  verdict();
}

// A child that the probe shares a page with wakes it when told to, then ends when told to.
void child_peer() {
  message ready = make_message(7);
  std_ipc_send(owner(), ready.bytes);
  message go{};
  check(await(go, 9) == owner(), "the probe says go");
  std_wake_peer(owner());
  message end{};
  check(await(end, 10) == owner(), "the probe says end");
  verdict();
}

// A peer's wake ends a long sleep without a message; a process that shares no memory with the probe
// cannot wake it.
void wake_peer() {
  const uint32_t word = own_wake_word();
  const uint64_t stranger = exec("probe child-stranger");
  check(stranger != 0 && await_gone(stranger), "the stranger asked and ended");
  check(own_wake_word() == word, "a stranger's wake is refused");

  // The peer first: its message would end the sleep below.
  const uint64_t peer = exec("probe child-peer");
  message ready{};
  void* page = std_memory_alloc(1);
  check(peer != 0 && await(ready, 7) == peer && page != nullptr &&
            std_memory_share(peer, page, 1, 1) != 0,
        "a page shared with the peer");
  std_thread(sleep_until_woken, "sleeper", 8);
  const uint64_t give_up = now_nanoseconds() + 20 * hosted::nanoseconds_per_second;
  while (sleeper_state == 0 && now_nanoseconds() < give_up) libstd::sleep(1);
  check(sleeper_state == 1, "the sleeper is about to sleep");
  message go = make_message(9);
  check(std_ipc_send(peer, go.bytes) != 0, "the peer is told to wake the probe");
  while (sleeper_state != 2 && now_nanoseconds() < give_up) libstd::sleep(1);
  check(sleeper_state == 2, "the peer's wake ended the long sleep");
  check(std_pid_exist(peer) != 0, "and not its end");
  message none{};
  check(std_ipc_receive_by_type(none.bytes, 9) == 0, "no message came with it");

  // A peer's end wakes too, as a window manager learns at once that a client has gone.
  sleeper_state = 0;
  std_thread(sleep_until_woken, "sleeper", 8);
  while (sleeper_state == 0 && now_nanoseconds() < give_up) libstd::sleep(1);
  message end = make_message(10);
  check(std_ipc_send(peer, end.bytes) != 0, "the peer is told to end");
  while (sleeper_state != 2 && now_nanoseconds() < give_up) libstd::sleep(1);
  check(sleeper_state == 2 && std_pid_exist(peer) == 0, "the peer's end ended the long sleep");
}

}  // namespace

extern "C" void _entry(uint64_t length, char* text) {
  const std::string argument(text, length);
  const std::string name = argument.substr(0, argument.find(' '));
  const std::string rest = name.size() < argument.size() ? argument.substr(name.size() + 1) : "";
  if (name == "identity")
    identity();
  else if (name == "files")
    files();
  else if (name == "directories")
    directories();
  else if (name == "programs")
    programs();
  else if (name == "flood")
    flood();
  else if (name == "blocks")
    blocks();
  else if (name == "input")
    input();
  else if (name == "wake-message")
    wake_message();
  else if (name == "wake-input")
    wake_input();
  else if (name == "wake-press")
    wake_press();
  else if (name == "motion-quiet")
    motion_quiet();
  else if (name == "half-frame")
    half_frame();
  else if (name == "wake-peer")
    wake_peer();
  else if (name == "child-stranger")
    child_stranger();
  else if (name == "child-peer")
    child_peer();
  else if (name == "idle-clock")
    idle_clock();
  else if (name == "pacing")
    pacing();
  else if (name == "crash")
    crash();
  else if (name == "child-crash")
    child_crash();
  else if (name == "idle")
    for (;;) libstd::sleep(1000);
  else if (name == "mailbox")
    mailbox();
  else if (name == "child-mailbox")
    child_mailbox();
  else if (name == "hostile")
    hostile();
  else if (name == "child-garbage")
    child_garbage(rest);
  else if (name == "child-framebuffer")
    child_framebuffer();
  else if (name == "child-echo")
    child_echo(argument, owner());
  else if (name == "child-flood")
    child_flood();
  else if (name == "child-overrun")
    child_overrun(rest);
  else
    check(false, "a known case");
  verdict();
}
