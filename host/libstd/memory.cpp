// Page blocks. Every block is a memfd that the machine made and registered as this process's; the
// process keeps its descriptor, which is what it hands over when it shares the block. Blocks shared
// into this process are mapped where the machine placed them, inside the range the process
// reserved at its start.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
  int fd;              // -1 for a block shared into this process
  uint64_t sharer;     // who shared it into this process
  bool taken = false;  // a message from the sharer that points into it was taken
};

std::mutex blocks_lock;
std::map<uintptr_t, block> blocks;

constexpr uint64_t page = mlink::page_size;
// Far beyond any screen; keeps the size arithmetic away from overflow.
constexpr uint64_t largest_block_pages = uint64_t{1} << 24;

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

void* std_memory_alloc(uint64_t pages) {
  if (pages == 0 || pages > hosted::largest_block_pages) return nullptr;
  int fd = -1;
  const uint64_t made = hosted::call({mlink::op::alloc, 0, 0, {pages}}, nullptr, -1, &fd);
  if (made == 0 || fd < 0) {
    if (fd >= 0) close(fd);
    return nullptr;
  }
  void* address = hosted::map_block(fd, 0, pages);
  if (address == nullptr) {
    struct stat identity {};
    fstat(fd, &identity);
    hosted::notify({mlink::op::release, 0, 0, {identity.st_dev, identity.st_ino}}, nullptr);
    close(fd);
    return nullptr;
  }
  std::lock_guard hold(blocks_lock);
  blocks[reinterpret_cast<uintptr_t>(address)] = {pages, fd, 0};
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
  hosted::unmap_block(address, released.pages);
  struct stat identity {};
  if (fstat(released.fd, &identity) == 0) {
    hosted::notify({mlink::op::release, 0, 0, {identity.st_dev, identity.st_ino}}, nullptr);
  }
  close(released.fd);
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
  }
  if (fd < 0) return 0;
  // The machine answers at once with the place it chose in the recipient's range; the recipient
  // maps the pages there before any later message of this process reaches it.
  const uint64_t shared =
      hosted::call({mlink::op::share, 0, 0, {pid, first_page, pages}}, nullptr, fd, nullptr);
  close(fd);
  return shared;
}
