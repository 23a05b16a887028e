// Page blocks. Every block is a memfd that the machine made and registered as this process's; the
// process keeps its descriptor, which is what it hands over when it shares the block.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "host/link/packet.h"
#include "hosted.h"
#include "platform/libstd.h"

namespace hosted {

namespace {

struct block {
  uint64_t pages;
  int fd;  // -1 for a block shared into this process
};

std::mutex blocks_lock;
std::map<uintptr_t, block> blocks;

constexpr uint64_t page = mlink::page_size;
// Far beyond any screen; keeps the size arithmetic away from overflow.
constexpr uint64_t largest_block_pages = uint64_t{1} << 24;

void unmap_block(void* address, uint64_t pages) {
  munmap(static_cast<uint8_t*>(address) - page, (pages + 2) * page);
}

}  // namespace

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

void remember_foreign_block(void* address, uint64_t pages) {
  {
    std::lock_guard hold(blocks_lock);
    blocks[reinterpret_cast<uintptr_t>(address)] = {pages, -1};
  }
  __atomic_fetch_add(&blocks_mapped, 1, __ATOMIC_RELEASE);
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
  blocks[reinterpret_cast<uintptr_t>(address)] = {pages, fd};
  return address;
}

uint8_t std_memory_release(void* address, uint64_t) {
  hosted::block released;
  {
    std::lock_guard hold(blocks_lock);
    auto found = blocks.find(reinterpret_cast<uintptr_t>(address));
    if (found == blocks.end()) return 0;
    released = found->second;
    blocks.erase(found);
  }
  hosted::unmap_block(address, released.pages);
  if (released.fd >= 0) {
    struct stat identity {};
    if (fstat(released.fd, &identity) == 0) {
      hosted::notify({mlink::op::release, 0, 0, {identity.st_dev, identity.st_ino}}, nullptr);
    }
    close(released.fd);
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
  }
  if (fd < 0) return 0;
  const uint64_t shared =
      hosted::call({mlink::op::share, 0, 0, {pid, first_page, pages}}, nullptr, fd, nullptr);
  close(fd);
  return shared;
}
