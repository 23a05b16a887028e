#include "kernel.h"

#include <string.h>
#include <sys/resource.h>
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

kernel::kernel(process_table& table) : table_(table) {
  // Packets waiting for processes hold descriptors: allow as many as the system lets the machine
  // have.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

kernel::~kernel() {
  closing_ = true;
  for (uint64_t pid : table_.pids()) table_.finish(pid);
}

kernel::account& kernel::account_of(const process& which) {
  std::unique_ptr<account>& entry = accounts_[which.pid];
  if (!entry) entry = std::make_unique<account>();
  return *entry;
}

bool kernel::serve(process& sender) {
  return serve(sender, packets_per_turn);
}

bool kernel::serve(process& sender, int packets) {
  account& its = account_of(sender);
  // A process that can no longer be reached has gone; what it sent before is still served.
  const bool reachable = its.out.flush(sender.socket);
  mlink::packet packet;
  for (int i = 0; i < packets; ++i) {
    // A process that leaves its answers unread waits for them; its requests stay in its socket.
    if (!served(its)) break;
    const mlink::received got = mlink::receive_packet(sender.socket, packet, false);
    if (got == mlink::received::empty) break;
    if (got != mlink::received::packet) return false;
    handle(sender, packet);
    if (packet.fd >= 0) close(packet.fd);
  }
  update_interest(sender, its);
  return reachable;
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
    case mlink::op::reserve:
      account_of(sender).space.reserve(head.a[0], head.a[1]);
      break;
    case mlink::op::unshared:
      unshared(sender, packet);
      break;
    case mlink::op::wake:
      // Only a peer: a process that may wake another is one that shares memory with it.
      if (share_memory(sender.pid, head.a[0])) table_.status().wake_process(head.a[0]);
      break;
    case mlink::op::drained:
      account_of(sender).incoming.refill(*sender.mailbox, static_cast<uint8_t>(head.a[0]));
      table_.status().wake_process(sender.pid);
      // Asked with an id, the call waits until the queue is refilled.
      if (head.id != 0) answer(sender, head.id, 1);
      break;
    default:
      break;
  }
}

bool kernel::holds_blocks_of(uint64_t recipient, uint64_t sharer) const {
  auto its = accounts_.find(recipient);
  if (its == accounts_.end()) return false;
  auto link = its->second->sharers.find(sharer);
  return link != its->second->sharers.end() && link->second.live > 0;
}

bool kernel::share_memory(uint64_t one, uint64_t other) const {
  return one != other && (holds_blocks_of(one, other) || holds_blocks_of(other, one));
}

bool kernel::served(const account& its) const {
  return its.out.answers() < unread_answers_limit &&
         its.out.answer_descriptors() < unread_descriptors_limit;
}

void kernel::update_interest(process& which, account& its) {
  const bool read = served(its);
  const bool write = !its.out.empty();
  if (read == its.watched_read && write == its.watched_write) return;
  its.watched_read = read;
  its.watched_write = write;
  if (on_interest) on_interest(which, read, write);
}

bool kernel::send_to(process& to, const mlink::header& head, int fd, bool answer, bool may_wait) {
  account& its = account_of(to);
  const bool sent = its.out.push(to.socket, head, fd, answer, may_wait);
  update_interest(to, its);
  return sent;
}

size_t kernel::held_descriptors() const {
  size_t held = 0;
  for (const auto& [pid, its] : accounts_) held += its->out.descriptors();
  return held;
}

void kernel::answer(process& to, uint64_t call_id, uint64_t result, int fd) {
  send_to(to, {mlink::op::answer, 0, call_id, {result}}, fd, true);
}

void kernel::deliver(uint64_t from, uint64_t to, const uint8_t* message) {
  process* recipient = table_.find(to);
  if (recipient != nullptr) {
    account& its = account_of(*recipient);
    auto link = its.sharers.find(from);
    // A message that may carry the address of a block shared a moment ago goes in only once the
    // recipient has mapped the block there.
    if (link != its.sharers.end() && link->second.unmapped > 0) {
      if (link->second.held.size() == held_per_pair) {
        post(from, to, nullptr, link->second.held.front().bytes);
        link->second.held.pop_front();
      }
      held_message held;
      memcpy(held.bytes, message, mlink::message_size);
      link->second.held.push_back(held);
      return;
    }
  }
  post(from, to, recipient, message);
}

void kernel::post(uint64_t from, uint64_t to, process* recipient, const uint8_t* message) {
  // The recipient may find the message before its wake, even before the sender has its answer.
  if (recipient != nullptr) table_.status().note_activity();
  const bool delivered = recipient != nullptr &&
                         account_of(*recipient).incoming.post(*recipient->mailbox, from, message);
  if (delivered) table_.status().wake_process(to);
  routed_message entry{from, to, recipient ? recipient->program : std::string(), {}, delivered};
  memcpy(entry.bytes, message, mlink::message_size);
  if (log_.size() == log_capacity) log_.pop_front();
  log_.push_back(std::move(entry));
  ++routed_;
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
  uint64_t address = 0;
  if (allowed) {
    account& its = account_of(*recipient);
    auto link = its.sharers.find(sender.pid);
    if ((link == its.sharers.end() || link->second.live < shares_per_pair) &&
        its.placed.size() < shares_per_recipient && its.unmapped < unmapped_per_recipient) {
      address = its.space.take(pages);
    }
    const mlink::header request{mlink::op::map, 0, address, {sender.pid, first_page, pages}};
    if (address != 0 && !send_to(*recipient, request, packet.fd, false,
                                 held_descriptors() < held_descriptors_limit)) {
      its.space.give_back(address, pages);
      address = 0;
    }
    if (address != 0) {
      its.placed[address] = {sender.pid, pages};
      sharer_link& counts = its.sharers[sender.pid];
      ++counts.live;
      ++counts.unmapped;
      ++its.unmapped;
    }
  }
  answer(sender, packet.head.id, address);
}

void kernel::mapped(process& sender, const mlink::packet& packet) {
  account& its = account_of(sender);
  auto block = its.placed.find(packet.head.id);
  // Only the recipient answers, once for each block.
  if (block == its.placed.end() || block->second.mapped) return;
  const uint64_t sharer = block->second.from;
  sharer_link& link = its.sharers[sharer];
  --link.unmapped;
  --its.unmapped;
  if (packet.head.a[0] != 0) {
    block->second.mapped = true;
  } else {
    remove_block(its, block);
  }
  settle(sender, its, sharer);
}

void kernel::unshared(process& sender, const mlink::packet& packet) {
  account& its = account_of(sender);
  auto block = its.placed.find(packet.head.a[0]);
  if (block == its.placed.end() || !block->second.mapped) return;
  const uint64_t sharer = block->second.from;
  remove_block(its, block);
  settle(sender, its, sharer);
}

void kernel::remove_block(account& its, std::map<uint64_t, placed_block>::iterator block) {
  its.space.give_back(block->first, block->second.pages);
  --its.sharers[block->second.from].live;
  its.placed.erase(block);
}

void kernel::settle(process& recipient, account& its, uint64_t sharer) {
  auto link = its.sharers.find(sharer);
  if (link == its.sharers.end() || link->second.unmapped > 0) return;
  std::deque<held_message> held = std::move(link->second.held);
  link->second.held.clear();
  for (const held_message& message : held) post(sharer, recipient.pid, &recipient, message.bytes);
  if (link->second.sharer_ended) {
    for (auto& [address, block] : its.placed) {
      if (block.from != sharer || !block.mapped || block.sharer_end_told) continue;
      // A message on its way that points into the block may still hand it over; such a block
      // counts as taken, and stays until the recipient lets it go.
      if (its.incoming.holds_pointer(sharer, address, address + block.pages * mlink::page_size)) {
        continue;
      }
      block.sharer_end_told = true;
      send_to(recipient, {mlink::op::sharer_ended, 0, address, {sharer}}, -1);
    }
  }
  if (link->second.live == 0 && link->second.held.empty()) its.sharers.erase(link);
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

void kernel::turn() {
  for (auto& [pid, its] : accounts_) {
    if (its->incoming.waiting() == 0) continue;
    if (process* which = table_.find(pid)) {
      table_.status().note_activity();
      its->incoming.refill_all(*which->mailbox);
      table_.status().wake_process(pid);
    }
  }
  table_.status().deliver_wakes();
}

void kernel::forget(process& ending) {
  // What it sent before it ended still counts, as mail posted before a death is delivered.
  if (!closing_) serve(ending, leftover_packets_limit);
  notes_.forget(ending.pid, ending.program);
  // Whoever shares memory with it learns of the end at once, as a window manager whose client's
  // window has gone with its process does.
  for (const auto& [pid, its] : accounts_) {
    if (share_memory(pid, ending.pid)) table_.status().wake_process(pid);
  }
  // As a recipient: what waited for it, and the places of the blocks shared with it, go with it.
  auto own = accounts_.find(ending.pid);
  if (own != accounts_.end()) accounts_.erase(own);
  // As a sharer: its recipients may give back what they never took.
  for (auto& [pid, its] : accounts_) {
    auto link = its->sharers.find(ending.pid);
    if (link == its->sharers.end()) continue;
    link->second.sharer_ended = true;
    if (process* recipient = table_.find(pid)) settle(*recipient, *its, ending.pid);
  }
}

}  // namespace machine
