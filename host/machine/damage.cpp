/*
 * Finds the screen areas that differ from the last frame and keeps them for a fading display. The
 * finder skips rows equal to its own copy, gathers differing pixels into one box per square, joins
 * neighbouring squares into runs and stacks matching runs from one row of squares to the next.
 * Each call also updates that copy, so a change is reported once. The marks hold such rectangles
 * with an expiry time and drop the expired ones when asked for the live ones.
 */
#include "damage.h"

#include <string.h>

#include <algorithm>

namespace machine {

namespace {

struct run {
  int first_tile, last_tile;  // columns of squares, inclusive
  damage_rect box;            // the changed pixels in it, exactly
};

// Smallest rectangle around both: {2, 3, 4, 1} and {5, 3, 3, 2} give {2, 3, 6, 2}.
damage_rect unite(const damage_rect& a, const damage_rect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

std::vector<damage_rect> damage_finder::take(const uint8_t* base, uint64_t pitch, int width,
                                             int height) {
  std::vector<damage_rect> found;
  if (width <= 0 || height <= 0) return found;
  const size_t row_bytes = size_t(width) * 4;
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    // The copy is packed at width pixels a row, without the framebuffer's pitch padding.
    previous_.assign(size_t(width) * height, 0);
    for (int y = 0; y < height; ++y)
      memcpy(&previous_[size_t(y) * width], base + y * pitch, row_bytes);
    found.push_back({0, 0, width, height});
    return found;
  }
  // Rounded up so that a partial square at the right edge counts: width 100 gives 7 columns, the
  // last 4 pixels wide.
  const int columns = (width + tile - 1) / tile;
  std::vector<run> above;  // the runs of the row of squares above, still open for merging
  std::vector<damage_rect> boxes(static_cast<size_t>(columns));
  std::vector<bool> changed(static_cast<size_t>(columns));
  for (int top = 0; top < height; top += tile) {
    const int bottom = std::min(top + tile, height);
    std::fill(changed.begin(), changed.end(), false);
    for (int y = top; y < bottom; ++y) {
      const auto* now = reinterpret_cast<const uint32_t*>(base + y * pitch);
      uint32_t* was = &previous_[size_t(y) * width];
      if (memcmp(now, was, row_bytes) == 0) continue;
      for (int column = 0; column < columns; ++column) {
        const int x0 = column * tile, x1 = std::min(x0 + tile, width);
        for (int x = x0; x < x1; ++x) {
          if (now[x] == was[x]) continue;
          const damage_rect pixel{x, y, 1, 1};
          // Boxes are not cleared between rows of squares; the changed flag tells whether this one
          // is current or left over.
          boxes[size_t(column)] =
              changed[size_t(column)] ? unite(boxes[size_t(column)], pixel) : pixel;
          changed[size_t(column)] = true;
        }
      }
      // Only after every column has been compared, since the comparison needs the old pixels.
      memcpy(was, now, row_bytes);
    }
    std::vector<run> here;
    for (int column = 0; column < columns; ++column) {
      if (!changed[size_t(column)]) continue;
      if (!here.empty() && here.back().last_tile == column - 1) {
        here.back().last_tile = column;
        here.back().box = unite(here.back().box, boxes[size_t(column)]);
      } else {
        here.push_back({column, column, boxes[size_t(column)]});
      }
    }
    // A run below one of the same squares continues its rectangle; the others are done.
    for (run& current : here) {
      auto same = std::find_if(above.begin(), above.end(), [&](const run& r) {
        return r.first_tile == current.first_tile && r.last_tile == current.last_tile;
      });
      if (same != above.end()) {
        current.box = unite(current.box, same->box);
        // Taken out because its box lives on in the current run; what stays in above ended here
        // and is reported below.
        above.erase(same);
      }
    }
    for (const run& done : above) found.push_back(done.box);
    above = std::move(here);
  }
  // Runs that reach the last row of squares have no row below to close them.
  for (const run& done : above) found.push_back(done.box);
  return found;
}

void damage_marks::add(const std::vector<damage_rect>& found, clock::time_point now) {
  for (const damage_rect& rect : found) marks_.push_back({rect, now + shown_for});
}

std::vector<damage_marks::mark> damage_marks::live(clock::time_point now) {
  std::erase_if(marks_, [&](const timed& m) { return m.until <= now; });
  std::vector<mark> shown;
  for (const timed& m : marks_) {
    // With 100 ms of the 400 left this is 0.25; expired marks are gone already, so it stays above
    // 0.
    const auto rest =
        std::chrono::duration<float>(m.until - now) / std::chrono::duration<float>(shown_for);
    shown.push_back({m.rect, rest});
  }
  return shown;
}

}  // namespace machine
