// Which rows of the framebuffer changed since the last look: a copy of what was last shown, and a
// row-by-row comparison against it. The window uploads only the rows that changed.
#pragma once

#include <stdint.h>

#include <vector>

#include "screen.h"

namespace machine {

// Rows y .. y + height - 1 changed, and within them nothing left of x or right of x + width - 1.
struct screen_band {
  uint16_t x, y, width, height;
  bool operator==(const screen_band&) const = default;
};

class screen_changes {
 public:
  // The bands of rows that differ from the last look, top to bottom, each as many neighbouring
  // changed rows as there are; the first look finds the whole screen changed. The copy then holds
  // the screen as it is now.
  std::vector<screen_band> take(const screen& shown);

 private:
  std::vector<uint32_t> shown_;  // width x height pixels, without the pitch's slack
  std::vector<uint32_t> row_;    // the row being compared, as read from the framebuffer
};

}  // namespace machine
