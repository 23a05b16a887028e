// Page blocks. Every block is a memfd that the machine made and registered as this process's; the
// process keeps its descriptor, which is what it hands over when it shares the block. Blocks shared
// into this process are mapped where the machine placed them, inside the range the process
// reserved at its start.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "host/link/mailbox.h"
#include "host/link/packet.h"
#include "hosted.h"
#include "platform/libstd.h"

namespace hosted {

namespace {

struct block {
  uint64_t pages;
  int fd;                   // -1 for a block shared into this process
  uint64_t sharer;          // who shared it into this process
  bool taken = false;       // a message from the sharer that points into it was taken
  uint64_t capacity = 0;    // an own block's mapped pages, the first `pages` of them accessible
  bool shared_out = false;  // an own block offered to another process, never to be reused
};

// The last own block released that no other process was ever offered: kept mapped, inaccessible,
// for the next allocation. A block given up and asked for again every step (the resize shade) then
// costs a clearing of the pages it had in use instead of a new memory file, its mapping and a fault
// per page. Every page of the spare is zero: those its block had in use were cleared at the
// release, and the others have been inaccessible since an earlier release cleared them or the
// memfd was made.
struct spare_block {
  uintptr_t address = 0;
  uint64_t capacity = 0;
  int fd = -1;
};
spare_block spare;

std::mutex blocks_lock;
std::map<uintptr_t, block> blocks;

constexpr uint64_t page = mlink::page_size;
// Far beyond any screen; keeps the size arithmetic away from overflow.
constexpr uint64_t largest_block_pages = uint64_t{1} << 24;
// A block asked for while the spare does not fit it is made twice as large, and some: a block that
// grows a little each step (the shade of a growing window) then fits a spare for many steps. The
// pages past those asked for stay inaccessible until a larger request opens them, so they take no
// memory until then.
constexpr uint64_t spare_slack_pages = 16;

uintptr_t share_first = 0;
uintptr_t share_end = 0;

void unmap_block(void* address, uint64_t pages) {
  munmap(static_cast<uint8_t*>(address) - page, (pages + 2) * page);
}

// Puts the reservation back over a shared-in block, so that the place stays this process's and
// its pages are inaccessible again.
void cover(uintptr_t address, uint64_t pages) {
  mmap(reinterpret_cast<void*>(address), pages * page, PROT_NONE,
       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
}

// True when [address, address + pages pages) lies inside the share range, off its last page,
// and overlaps no block this process holds. Called with blocks_lock held.
bool free_place(uintptr_t address, uint64_t pages) {
  if (pages == 0 || pages > largest_block_pages || address % page != 0) return false;
  if (address <= share_first || address >= share_end) return false;
  if (pages > (share_end - address) / page - 1) return false;
  const uintptr_t end = address + pages * page;
  auto after = blocks.lower_bound(address);
  if (after != blocks.end() && after->first < end) return false;
  if (after != blocks.begin()) {
    auto before = std::prev(after);
    if (before->first + before->second.pages * page > address) return false;
  }
  return true;
}

}  // namespace

void reserve_share_range() {
  const uint64_t bytes = mlink::share_range_pages * page;
  void* range = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (range == MAP_FAILED) return;
  share_first = reinterpret_cast<uintptr_t>(range);
  share_end = share_first + bytes;
  notify({mlink::op::reserve, 0, 0, {share_first, mlink::share_range_pages}}, nullptr);
}

void* map_block(int fd, uint64_t first_page, uint64_t pages) {
  if (pages == 0 || pages > largest_block_pages || first_page > largest_block_pages) return nullptr;
  void* reserved = mmap(nullptr, (pages + 2) * page, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) return nullptr;
  auto* start = static_cast<uint8_t*>(reserved) + page;
  void* mapped = mmap(start, pages * page, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd,
                      static_cast<off_t>(first_page * page));
  if (mapped == MAP_FAILED) {
    munmap(reserved, (pages + 2) * page);
    return nullptr;
  }
  return start;
}

uint64_t blocks_mapped;

void give_back(void* address, uint64_t capacity, int fd) {
  unmap_block(address, capacity);
  struct stat identity {};
  if (fstat(fd, &identity) == 0) {
    notify({mlink::op::release, 0, 0, {identity.st_dev, identity.st_ino}}, nullptr);
  }
  close(fd);
}

// The pages of a block past those asked for, as inaccessible as the guard after it.
void close_tail(void* address, uint64_t pages, uint64_t capacity) {
  if (capacity > pages) {
    mprotect(static_cast<uint8_t*>(address) + pages * page, (capacity - pages) * page, PROT_NONE);
  }
}

// A spare serves a request it holds without wasting more than half of itself.
bool spare_fits(uint64_t capacity, uint64_t pages) {
  return capacity >= pages && capacity - pages <= pages + spare_slack_pages;
}

bool map_shared_in(int fd, uintptr_t address, uint64_t first_page, uint64_t pages,
                   uint64_t sharer) {
  if (fd < 0 || first_page > largest_block_pages) return false;
  {
    std::lock_guard hold(blocks_lock);
    if (!free_place(address, pages)) return false;
    void* mapped = mmap(reinterpret_cast<void*>(address), pages * page, PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_FIXED, fd, static_cast<off_t>(first_page * page));
    if (mapped == MAP_FAILED) {
      cover(address, pages);
      return false;
    }
    blocks[address] = {pages, -1, sharer};
  }
  __atomic_fetch_add(&blocks_mapped, 1, __ATOMIC_RELEASE);
  return true;
}

void note_taken(uint64_t sender, const uint8_t* message) {
  std::lock_guard hold(blocks_lock);
  for (size_t offset = 0; offset + 8 <= mlink::message_size; ++offset) {
    uint64_t word = 0;
    for (size_t i = 0; i < 8; ++i) word |= uint64_t{message[offset + i]} << (8 * i);
    if (word <= share_first || word >= share_end) continue;
    auto found = blocks.upper_bound(word);
    if (found == blocks.begin()) continue;
    --found;
    block& held = found->second;
    if (held.fd < 0 && held.sharer == sender && word < found->first + held.pages * page) {
      held.taken = true;
    }
  }
}

void give_back_if_untaken(uintptr_t address, uint64_t sharer) {
  {
    std::lock_guard mail(mailbox_lock);
    std::lock_guard hold(blocks_lock);
    auto found = blocks.find(address);
    if (found == blocks.end() || found->second.fd >= 0 || found->second.sharer != sharer ||
        found->second.taken) {
      return;
    }
    const uint64_t pages = found->second.pages;
    if (waiting_message_points_into(sharer, address, address + pages * page)) {
      found->second.taken = true;
      return;
    }
    blocks.erase(found);
    cover(address, pages);
  }
  notify({mlink::op::unshared, 0, 0, {address}}, nullptr);
}

bool holds_block(const void* address) {
  std::lock_guard hold(blocks_lock);
  return blocks.count(reinterpret_cast<uintptr_t>(address)) != 0;
}

}  // namespace hosted

using hosted::blocks;
using hosted::blocks_lock;

namespace hosted {
namespace {

void* reuse_spare(spare_block reused, uint64_t pages) {
  // The spare is inaccessible whole and already zero; only the pages asked for open again.
  if (mprotect(reinterpret_cast<void*>(reused.address), pages * page, PROT_READ | PROT_WRITE) !=
      0) {
    give_back(reinterpret_cast<void*>(reused.address), reused.capacity, reused.fd);
    return nullptr;
  }
  std::lock_guard hold(blocks_lock);
  blocks[reused.address] = {pages, reused.fd, 0, false, reused.capacity};
  return reinterpret_cast<void*>(reused.address);
}

bool clear_and_close(void* address, uint64_t pages) {
  std::memset(address, 0, pages * page);
  return mprotect(address, pages * page, PROT_NONE) == 0;
}

void* make_block(uint64_t pages, uint64_t capacity) {
  int fd = -1;
  const uint64_t made = call({mlink::op::alloc, 0, 0, {capacity}}, nullptr, -1, &fd);
  if (made == 0 || fd < 0) {
    if (fd >= 0) close(fd);
    return nullptr;
  }
  void* address = map_block(fd, 0, capacity);
  if (address == nullptr) {
    struct stat identity {};
    fstat(fd, &identity);
    notify({mlink::op::release, 0, 0, {identity.st_dev, identity.st_ino}}, nullptr);
    close(fd);
    return nullptr;
  }
  close_tail(address, pages, capacity);
  std::lock_guard hold(blocks_lock);
  blocks[reinterpret_cast<uintptr_t>(address)] = {pages, fd, 0, false, capacity};
  return address;
}

}  // namespace
}  // namespace hosted

void* std_memory_alloc(uint64_t pages) {
  if (pages == 0 || pages > hosted::largest_block_pages) return nullptr;
  hosted::spare_block spare;
  {
    std::lock_guard hold(blocks_lock);
    spare = hosted::spare;
    hosted::spare = {};
  }
  uint64_t capacity = pages;
  if (spare.fd >= 0) {
    if (hosted::spare_fits(spare.capacity, pages)) {
      if (void* reused = hosted::reuse_spare(spare, pages)) return reused;
    } else {
      hosted::give_back(reinterpret_cast<void*>(spare.address), spare.capacity, spare.fd);
    }
    capacity = std::min(2 * pages + hosted::spare_slack_pages, hosted::largest_block_pages);
  }
  void* address = hosted::make_block(pages, capacity);
  if (address == nullptr && capacity > pages) address = hosted::make_block(pages, pages);
  return address;
}

uint8_t std_memory_release(void* address, uint64_t) {
  const auto where = reinterpret_cast<uintptr_t>(address);
  hosted::block released;
  {
    std::lock_guard hold(blocks_lock);
    auto found = blocks.find(where);
    if (found == blocks.end()) return 0;
    released = found->second;
    blocks.erase(found);
    // A shared-in block's place is covered again before another block can be put there.
    if (released.fd < 0) hosted::cover(where, released.pages);
  }
  if (released.fd < 0) {
    hosted::notify({mlink::op::unshared, 0, 0, {where}}, nullptr);
    return 1;
  }
  // Gone from the map, the block is this call's alone. One that another process was offered keeps
  // its pages to itself. Any other becomes the spare: cleared while still in reach, then
  // inaccessible at once as if it were gone (the pages past those in use already are); the spare
  // it replaces is given back.
  if (released.shared_out || !hosted::clear_and_close(address, released.pages)) {
    hosted::give_back(address, released.capacity, released.fd);
    return 1;
  }
  hosted::spare_block dropped;
  {
    std::lock_guard hold(blocks_lock);
    dropped = hosted::spare;
    hosted::spare = {where, released.capacity, released.fd};
  }
  if (dropped.fd >= 0) {
    hosted::give_back(reinterpret_cast<void*>(dropped.address), dropped.capacity, dropped.fd);
  }
  return 1;
}

uint64_t std_memory_share(uint64_t pid, void* address, uint64_t pages, uint64_t) {
  const auto wanted = reinterpret_cast<uintptr_t>(address);
  if (pages == 0 || wanted % hosted::page != 0) return 0;
  int fd = -1;
  uint64_t first_page = 0;
  {
    std::lock_guard hold(blocks_lock);
    auto found = blocks.upper_bound(wanted);
    if (found == blocks.begin()) return 0;
    --found;
    const uint64_t offset_pages = (wanted - found->first) / hosted::page;
    // Only a block this process owns, and only pages inside it.
    if (found->second.fd < 0 || offset_pages >= found->second.pages ||
        pages > found->second.pages - offset_pages) {
      return 0;
    }
    // A descriptor of its own, so that a release on another thread cannot close it under the call.
    fd = dup(found->second.fd);
    first_page = offset_pages;
    // Even an offer that fails may have reached the other process's mapping: never reused.
    found->second.shared_out = true;
  }
  if (fd < 0) return 0;
  // The machine answers at once with the place it chose in the recipient's range; the recipient
  // maps the pages there before any later message of this process reaches it.
  const uint64_t shared =
      hosted::call({mlink::op::share, 0, 0, {pid, first_page, pages}}, nullptr, fd, nullptr);
  close(fd);
  return shared;
}
