// Where the blocks shared with one process go: the address range it reserved at its start, handed
// out first fit. Each block gets an inaccessible page in front of it, and the range's last page is
// never handed out, so that every block lies between inaccessible pages.
#pragma once

#include <stdint.h>

#include <iterator>
#include <map>

namespace machine {

class share_space {
 public:
  // Only once, and only for a range that is page-aligned and does not wrap around.
  bool reserve(uint64_t first_address, uint64_t pages);
  bool reserved() const { return pages_ != 0; }

  // The address of a place for a block of that many pages, or 0 when none is free.
  uint64_t take(uint64_t pages);
  // Gives back the place of the block at address, of that many pages.
  void give_back(uint64_t address, uint64_t pages);

 private:
  uint64_t first_ = 0;
  uint64_t pages_ = 0;
  std::map<uint64_t, uint64_t> free_;  // first page index -> pages, never adjacent to each other
};

}  // namespace machine
