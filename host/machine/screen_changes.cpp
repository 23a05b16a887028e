#include "screen_changes.h"

#include <string.h>

namespace machine {

std::vector<screen_band> screen_changes::take(const screen& shown) {
  const uint16_t width = shown.width(), height = shown.height();
  if (shown_.size() != size_t{width} * height) {
    shown_ = shown.copy();
    if (width == 0 || height == 0) return {};
    return {{0, 0, width, height}};
  }
  std::vector<screen_band> bands;
  bool in_band = false;
  row_.resize(width);
  const uint32_t* now = row_.data();
  for (uint16_t row = 0; row < height; ++row) {
    // The window manager draws into the framebuffer while it is looked at: each row is read once,
    // so the comparison, the search for its ends and the copy all see the same pixels.
    memcpy(row_.data(), shown.base() + size_t{row} * shown.pitch(), size_t{width} * 4);
    uint32_t* before = shown_.data() + size_t{row} * width;
    if (memcmp(now, before, size_t{width} * 4) == 0) {
      in_band = false;
      continue;
    }
    size_t first = 0, last = size_t{width} - 1;
    while (now[first] == before[first]) ++first;
    while (now[last] == before[last]) --last;
    memcpy(before + first, now + first, (last - first + 1) * 4);
    if (!in_band) {
      bands.push_back(
          {static_cast<uint16_t>(first), row, static_cast<uint16_t>(last - first + 1), 1});
      in_band = true;
      continue;
    }
    screen_band& band = bands.back();
    const size_t left = first < band.x ? first : band.x;
    const size_t right =
        last > size_t{band.x} + band.width - 1 ? last : size_t{band.x} + band.width - 1;
    band.x = static_cast<uint16_t>(left);
    band.width = static_cast<uint16_t>(right - left + 1);
    ++band.height;
  }
  return bands;
}

}  // namespace machine
