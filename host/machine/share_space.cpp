/*
 * Keeps the free extents as page indexes in a map sorted by start: take splits the first one large
 * enough, and give_back merges the returned one with its free neighbours.
 */
#include "share_space.h"

#include "host/link/wire.h"

namespace machine {

namespace {

constexpr uint64_t page = mlink::page_size;

}  // namespace

bool share_space::reserve(uint64_t first_address, uint64_t pages) {
  if (reserved() || pages < 3 || pages > mlink::share_range_pages || first_address % page != 0 ||
      first_address == 0 || first_address + pages * page < first_address) {
    return false;
  }
  first_ = first_address;
  pages_ = pages;
  free_[0] = pages - 1;
  return true;
}

// For 2 pages out of an extent at index 0, the block starts at index 1 and the free rest at index
// 3.
uint64_t share_space::take(uint64_t pages) {
  if (!reserved() || pages == 0 || pages >= pages_) return 0;
  const uint64_t extent = pages + 1;
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < extent) continue;
    const uint64_t start = it->first;
    const uint64_t left = it->second - extent;
    free_.erase(it);
    if (left > 0) free_[start + extent] = left;
    return first_ + (start + 1) * page;
  }
  return 0;
}

// Needs the address and page count of the take; the page in front goes back too, hence the - 1.
void share_space::give_back(uint64_t address, uint64_t pages) {
  uint64_t start = (address - first_) / page - 1;
  uint64_t extent = pages + 1;
  auto next = free_.lower_bound(start);
  if (next != free_.end() && next->first == start + extent) {
    extent += next->second;
    next = free_.erase(next);
  }
  if (next != free_.begin()) {
    auto before = std::prev(next);
    if (before->first + before->second == start) {
      start = before->first;
      extent += before->second;
      free_.erase(before);
    }
  }
  free_[start] = extent;
}

}  // namespace machine
