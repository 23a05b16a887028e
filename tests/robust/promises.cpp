// "promises CASE": the first program of a machine, in the place of the window manager, with hostile
// processes set on it (trespasser, speaking the machine's packets itself, and helpers of its own
// built on the system library alone). Each case is one promise of the machine to every process;
// the verdict is the exit status, which the machine passes on as its own.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/libstd/hosted.h"
#include "host/link/packet.h"
#include "host/machine/kernel.h"
#include "platform/libstd.h"

namespace {

int failures = 0;

void check(bool holds, const std::string& what) {
  if (!holds) {
    fprintf(stderr, "promises: failed: %s\n", what.c_str());
    ++failures;
  }
}

[[noreturn]] void verdict() {
  fflush(nullptr);
  _exit(failures == 0 ? 0 : 1);
}

struct message {
  uint8_t bytes[40];
  uint64_t value() const {
    uint64_t v = 0;
    memcpy(&v, bytes + 1, sizeof v);
    return v;
  }
};

message make_message(uint8_t type, uint64_t value) {
  message m{};
  m.bytes[0] = type;
  memcpy(m.bytes + 1, &value, sizeof value);
  return m;
}

// Waits up to five seconds for a message of the type from the sender (any sender when 0).
bool await(message& into, uint8_t type, uint64_t from = 0) {
  for (int i = 0; i < 5000; ++i) {
    const uint64_t sender = std_ipc_receive_by_type(into.bytes, type);
    if (sender != 0 && (from == 0 || sender == from)) return true;
    if (sender == 0) libstd::sleep(1);
  }
  return false;
}

bool await_gone(uint64_t pid) {
  for (int i = 0; i < 10000 && std_pid_exist(pid); ++i) libstd::sleep(1);
  return !std_pid_exist(pid);
}

uint64_t exec(const std::string& command) {
  return std_exec(command.c_str(), command.size(), 0, 1);
}

uint64_t owner() {
  std_framebuffer_record record{};
  std_framebuffer(&record);
  return record.pid;
}

// Starts a trespasser that stays mute after it has reserved its range; 0 when it did not start.
uint64_t start_mute() {
  const uint64_t mute = exec("trespasser mute 0");
  message ready{};
  return mute != 0 && await(ready, 7, mute) ? mute : 0;
}

// Every request is answered, however many a process leaves unread.
void answers() {
  constexpr uint64_t count = 1000;
  const uint64_t child = exec("trespasser unread-answers " + std::to_string(count));
  message report{};
  check(child != 0 && await(report, 7, child), "the trespasser reports");
  check(report.value() == count,
        "answers kept: " + std::to_string(report.value()) + " of " + std::to_string(count));
}

// Twenty processes share pages with this one as fast as they can, and never read their answers;
// this process's own calls are answered all along.
void crowd() {
  for (int i = 0; i < 20; ++i) check(exec("trespasser share-flood 5000") != 0, "a flooder");
  bool all_allocated = true;
  for (int i = 0; i < 3000; ++i) {
    void* block = std_memory_alloc(1);
    all_allocated = all_allocated && block != nullptr;
    if (block != nullptr) std_memory_release(block, 1);
  }
  check(all_allocated, "every allocation while the others share");
}

// Sharing answers at once, with the place in the recipient, also when the recipient never reads.
void mute_share() {
  const uint64_t mute = start_mute();
  check(mute != 0, "the mute process is ready");
  auto* block = static_cast<uint8_t*>(std_memory_alloc(2));
  check(block != nullptr, "a block");
  std::vector<uint64_t> places;
  for (int i = 0; i < 8; ++i) places.push_back(std_memory_share(mute, block, 2, 1));
  for (size_t i = 0; i < places.size(); ++i) {
    check(places[i] != 0 && places[i] % mlink::page_size == 0,
          "sharing " + std::to_string(i) + " answered with a place in the mute process");
    for (size_t j = 0; j < i; ++j) {
      check(places[i] == 0 || places[i] != places[j], "a place of its own");
    }
  }
}

// The machine ends cleanly while a sharing between two other processes waits for its recipient.
void exit_pending() {
  const uint64_t mute = start_mute();
  check(mute != 0, "the mute process is ready");
  const uint64_t sharer = exec("promises child-pending-share " + std::to_string(mute));
  message m{};
  check(sharer != 0 && await(m, 7, sharer), "the sharer has shared");
}

void child_pending_share(uint64_t mute) {
  // A block's descriptor, as the library would hand it over, and sharings sent but not awaited;
  // the message after them reaches the parent once the machine has taken them.
  int own = -1;
  if (hosted::call({mlink::op::alloc, 0, 0, {1}}, nullptr, -1, &own) != 1 || own < 0) return;
  for (uint64_t id = 1000000; id < 1000008; ++id) {
    mlink::send_packet(hosted::self.socket, {mlink::op::share, 0, id, {mute, 0, 1}}, nullptr, own,
                       true);
  }
  message m = make_message(7, 0);
  std_ipc_send(owner(), m.bytes);
  for (;;) libstd::sleep(1000);
}

// One process can place only so many blocks in another; what the recipient lets go makes room.
void bound() {
  const uint64_t keeper = exec("promises child-keeper");
  message m{};
  check(keeper != 0 && await(m, 7, keeper), "the keeper is ready");
  void* block = std_memory_alloc(1);
  check(block != nullptr, "a block");
  uint64_t first = 0;
  for (uint32_t i = 0; i < machine::kernel::shares_per_pair; ++i) {
    const uint64_t place = std_memory_share(keeper, block, 1, 1);
    if (i == 0) first = place;
    check(place != 0, "sharing " + std::to_string(i) + " within the bound");
    // Now and then the keeper echoes a message, which reaches it once it has mapped all so far:
    // the sharings stay within what may wait for their recipient.
    if (i % 32 == 31) {
      message ping = make_message(10, i);
      std_ipc_send(keeper, ping.bytes);
      check(await(m, 11, keeper) && m.value() == i, "the keeper's echo");
    }
  }
  check(std_memory_share(keeper, block, 1, 1) == 0, "a sharing beyond the bound is refused");
  message release = make_message(8, first);
  std_ipc_send(keeper, release.bytes);
  check(await(m, 9, keeper) && m.bytes[9] == 1, "the keeper let one go");
  check(std_memory_share(keeper, block, 1, 1) != 0, "a sharing after the keeper let one go");
}

void child_keeper() {
  const uint64_t parent = owner();
  message m = make_message(7, 0);
  std_ipc_send(parent, m.bytes);
  while (std_ipc_receive_by_type(m.bytes, 8) != parent) {
    if (std_ipc_receive_by_type(m.bytes, 10) == parent) {
      m.bytes[0] = 11;
      std_ipc_send(parent, m.bytes);
    }
    libstd::sleep(1);
  }
  message done = m;
  done.bytes[0] = 9;
  done.bytes[9] = std_memory_release(reinterpret_cast<void*>(m.value()), 1);
  std_ipc_send(parent, done.bytes);
  for (;;) libstd::sleep(1000);
}

constexpr uint64_t hidden = 0x5a5a5a5a5a5a5a5aull;
constexpr int given_blocks = 8;

bool resident(uint64_t address) {
  return hosted::holds_block(reinterpret_cast<void*>(address));
}

// What a process that ended had shared, and nobody took a message pointing to, is given back; the
// block whose address it sent is kept.
void give_back() {
  const uint64_t giver = exec("promises child-giver");
  std::vector<uint64_t> places;
  message m{};
  for (int i = 0; i < given_blocks; ++i) {
    check(giver != 0 && await(m, 7, giver), "the giver tells of a block");
    places.push_back(i == 0 ? m.value() : m.value() ^ hidden);
  }
  check(await_gone(giver), "the giver ends");
  // Every block is there until the machine and this process's library have given the others back.
  auto any_hidden_kept = [&] {
    for (int i = 1; i < given_blocks; ++i) {
      if (resident(places[i])) return true;
    }
    return false;
  };
  for (int i = 0; i < 5000 && any_hidden_kept(); ++i) libstd::sleep(1);
  for (int i = 0; i < given_blocks; ++i) {
    const bool kept = resident(places[i]);
    check(i == 0 ? kept : !kept, "block " + std::to_string(i) + (i == 0 ? " kept" : " given back"));
  }
  check(*reinterpret_cast<uint32_t*>(places[0]) == 0xb10c, "the kept block holds what was written");
}

void child_giver() {
  const uint64_t parent = owner();
  auto* block = static_cast<uint32_t*>(std_memory_alloc(given_blocks));
  if (block == nullptr) return;
  for (int i = 0; i < given_blocks; ++i) {
    uint32_t* page = block + i * mlink::page_size / 4;
    *page = 0xb10c;
    const uint64_t place = std_memory_share(parent, page, 1, 1);
    // Only the first address travels as it is; the others are hidden from anyone reading along.
    message m = make_message(7, i == 0 ? place : place ^ hidden);
    std_ipc_send(parent, m.bytes);
  }
}

// Messages of a type this process never reads do not cost it those it does read.
void unread_type() {
  const uint64_t flooder = exec("trespasser flood 1 2000 2");
  check(flooder != 0 && await_gone(flooder), "the flooder has sent and ended");
  message m{};
  check(await(m, 0, flooder) && m.value() == 0, "the first request after the flood");
  check(await(m, 0, flooder) && m.value() == 1, "the second request after the flood");
}

// A sender that floods a type does not starve the others who send it.
void fair() {
  const uint64_t flooder = exec("trespasser flood 0 3000 0");
  check(flooder != 0 && await_gone(flooder), "the flooder has sent and ended");
  const uint64_t other = exec("trespasser flood 0 0 1");
  check(other != 0 && await_gone(other), "the other sender has sent and ended");
  message m{};
  uint64_t from_flooder = 0;
  bool other_seen = false;
  uint64_t flooder_before_other = 0;
  for (uint64_t sender; (sender = std_ipc_receive_by_type(m.bytes, 0)) != 0;) {
    if (sender == flooder) ++from_flooder;
    if (sender == other && !other_seen) {
      other_seen = true;
      flooder_before_other = from_flooder;
    }
  }
  check(other_seen, "the other sender's message");
  // The queue was full of the flooder's when it came; it goes in with the next round.
  check(flooder_before_other <= mlink::queue_capacity + 1,
        "the other sender's turn came after " + std::to_string(flooder_before_other) +
            " of the flooder's");
  fprintf(stderr, "promises: the other sender's message came after %llu of the flooder's %llu\n",
          static_cast<unsigned long long>(flooder_before_other),
          static_cast<unsigned long long>(from_flooder));
}

}  // namespace

extern "C" void _entry(uint64_t length, char* text) {
  const std::string argument(text, length);
  const std::string name = argument.substr(0, argument.find(' '));
  const std::string rest = name.size() < argument.size() ? argument.substr(name.size() + 1) : "";
  if (name == "answers")
    answers();
  else if (name == "crowd")
    crowd();
  else if (name == "mute-share")
    mute_share();
  else if (name == "exit-pending")
    exit_pending();
  else if (name == "child-pending-share")
    child_pending_share(strtoull(rest.c_str(), nullptr, 10));
  else if (name == "bound")
    bound();
  else if (name == "child-keeper")
    child_keeper();
  else if (name == "give-back")
    give_back();
  else if (name == "child-giver")
    child_giver();
  else if (name == "unread-type")
    unread_type();
  else if (name == "fair")
    fair();
  else
    check(false, "a known case");
  verdict();
}
