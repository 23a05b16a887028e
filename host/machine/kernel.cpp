#include "kernel.h"

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared_memory.h"

namespace machine {

namespace {

constexpr int packets_per_turn = 64;

bool block_identity(int fd, block_key& key, uint64_t& bytes) {
  struct stat about {};
  if (fstat(fd, &about) != 0) return false;
  key = {static_cast<uint64_t>(about.st_dev), static_cast<uint64_t>(about.st_ino)};
  bytes = static_cast<uint64_t>(about.st_size);
  return true;
}

}  // namespace

bool kernel::serve(process& sender) {
  mlink::packet packet;
  for (int i = 0; i < packets_per_turn; ++i) {
    switch (mlink::receive_packet(sender.socket, packet, false)) {
      case mlink::received::empty:
        return true;
      case mlink::received::hung_up:
      case mlink::received::malformed:
        return false;
      case mlink::received::packet:
        handle(sender, packet);
        if (packet.fd >= 0) close(packet.fd);
        break;
    }
  }
  return true;
}

void kernel::handle(process& sender, mlink::packet& packet) {
  const mlink::header& head = packet.head;
  switch (head.operation) {
    case mlink::op::send:
      if (head.length == mlink::message_size) deliver(sender.pid, head.a[0], packet.payload);
      break;
    case mlink::op::alloc:
      alloc(sender, packet);
      break;
    case mlink::op::release:
      sender.blocks.erase(block_key{head.a[0], head.a[1]});
      break;
    case mlink::op::share:
      share(sender, packet);
      break;
    case mlink::op::mapped:
      mapped(sender, packet);
      break;
    case mlink::op::exec:
      exec(sender, packet);
      break;
    default:
      break;
  }
}

void kernel::answer(process& to, uint64_t call_id, uint64_t result, int fd) {
  mlink::header head{mlink::op::answer, 0, call_id, {result}};
  // The library's service thread always reads; a full socket means a stopped process, whose
  // answer may be lost rather than stall the machine.
  mlink::send_packet(to.socket, head, nullptr, fd, false);
}

bool kernel::deliver(uint64_t from, uint64_t to, const uint8_t* message) {
  process* recipient = table_.find(to);
  bool delivered = false;
  if (recipient != nullptr) {
    mlink::mailbox& box = *recipient->mailbox;
    const uint64_t written = box.written;
    const uint64_t taken = __atomic_load_n(&box.taken, __ATOMIC_ACQUIRE);
    // A `taken` beyond `written` is the recipient's own corruption; it reads as a full mailbox.
    if (written - taken < mlink::mailbox_capacity) {
      mlink::mailbox_slot& slot = box.slots[written % mlink::mailbox_capacity];
      slot.sender = from;
      memcpy(slot.message, message, mlink::message_size);
      slot.state = mlink::slot_waiting;
      __atomic_store_n(&box.written, written + 1, __ATOMIC_RELEASE);
      table_.status().wake_process(to);
      delivered = true;
    }
  }
  routed_message entry{from, to, recipient ? recipient->program : std::string(), {}, delivered};
  memcpy(entry.bytes, message, mlink::message_size);
  if (log_.size() == log_capacity) log_.pop_front();
  log_.push_back(std::move(entry));
  ++routed_;
  return delivered;
}

void kernel::alloc(process& sender, const mlink::packet& packet) {
  const uint64_t pages = packet.head.a[0];
  if (pages == 0 || pages > largest_block_pages || sender.blocks.size() >= block_capacity) {
    answer(sender, packet.head.id, 0);
    return;
  }
  const int fd = make_memfd("block", pages * mlink::page_size);
  block_key key{};
  uint64_t bytes = 0;
  if (fd < 0 || !block_identity(fd, key, bytes)) {
    if (fd >= 0) close(fd);
    answer(sender, packet.head.id, 0);
    return;
  }
  sender.blocks[key] = pages;
  answer(sender, packet.head.id, 1, fd);
  close(fd);
}

void kernel::share(process& sender, const mlink::packet& packet) {
  const uint64_t to = packet.head.a[0];
  const uint64_t first_page = packet.head.a[1];
  const uint64_t pages = packet.head.a[2];
  block_key key{};
  uint64_t bytes = 0;
  process* recipient = table_.find(to);
  bool allowed = packet.fd >= 0 && recipient != nullptr && block_identity(packet.fd, key, bytes);
  // Only a block the machine made for this very process, and only pages inside it.
  if (allowed) {
    auto owned = sender.blocks.find(key);
    allowed = owned != sender.blocks.end() && pages > 0 && first_page < owned->second &&
              pages <= owned->second - first_page;
  }
  if (allowed) {
    size_t waiting = 0;
    for (const auto& [id, pending] : shares_) waiting += pending.from == sender.pid;
    allowed = waiting < shares_per_process;
  }
  if (!allowed) {
    answer(sender, packet.head.id, 0);
    return;
  }
  const uint64_t share_id = next_share_id_++;
  mlink::header request{mlink::op::map, 0, share_id, {0, first_page, pages}};
  if (!mlink::send_packet(recipient->socket, request, nullptr, packet.fd, false)) {
    answer(sender, packet.head.id, 0);
    return;
  }
  shares_[share_id] = {sender.pid, packet.head.id, to, clock::now() + share_timeout};
}

void kernel::mapped(process& sender, const mlink::packet& packet) {
  auto found = shares_.find(packet.head.id);
  // Only the recipient of a sharing answers it.
  if (found == shares_.end() || found->second.to != sender.pid) return;
  if (process* from = table_.find(found->second.from)) {
    answer(*from, found->second.call_id, packet.head.a[0]);
  }
  shares_.erase(found);
}

void kernel::exec(process& sender, const mlink::packet& packet) {
  const std::string command(reinterpret_cast<const char*>(packet.payload), packet.head.length);
  std::string error;
  process* started = table_.start(command, {.parent = sender.pid}, error);
  if (started == nullptr) {
    notes_.write(sender.pid, sender.program, clock::now(),
                 "asked to start \"" + command + "\": " + error);
  }
  answer(sender, packet.head.id, started ? started->pid : 0);
}

void kernel::expire(clock::time_point now) {
  for (auto it = shares_.begin(); it != shares_.end();) {
    if (it->second.deadline <= now) {
      process* to = table_.find(it->second.to);
      notes_.write(it->second.to, to ? to->program : "a process", now,
                   "did not take a shared block in time");
      if (process* from = table_.find(it->second.from)) answer(*from, it->second.call_id, 0);
      it = shares_.erase(it);
    } else {
      ++it;
    }
  }
}

void kernel::forget(process& ending) {
  notes_.forget(ending.pid, ending.program);
  for (auto it = shares_.begin(); it != shares_.end();) {
    if (it->second.to == ending.pid) {
      if (process* from = table_.find(it->second.from)) answer(*from, it->second.call_id, 0);
      it = shares_.erase(it);
    } else if (it->second.from == ending.pid) {
      it = shares_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace machine
