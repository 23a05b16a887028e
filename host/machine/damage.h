// What changed on the screen between two presented frames, found by comparing the framebuffer
// with a copy of the last frame: for --show-damage, which outlines each frame's changes for a
// moment so that whoever tunes composition sees what a gesture redraws.
#pragma once

#include <stdint.h>

#include <chrono>
#include <vector>

namespace machine {

struct damage_rect {
  int x, y, width, height;
  bool operator==(const damage_rect&) const = default;
};

class damage_finder {
 public:
  // The screen is compared in squares of this side; each run of changed squares along a row, and
  // the run below it with the same squares, become one rectangle cut to the changed pixels.
  static constexpr int tile = 16;

  // The rectangles that changed since the last call, and the frame kept for the next one. The first
  // call finds the whole screen changed.
  std::vector<damage_rect> take(const uint8_t* base, uint64_t pitch, int width, int height);

 private:
  std::vector<uint32_t> previous_;
  int width_ = 0;
  int height_ = 0;
};

// The rectangles found in recent frames, each shown for a moment after its frame.
class damage_marks {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds shown_for{400};

  void add(const std::vector<damage_rect>& found, clock::time_point now);
  // Forgets the marks whose moment is over; what remains, with how much of its moment is left
  // (1 when new, towards 0 at its end).
  struct mark {
    damage_rect rect;
    float left;
  };
  std::vector<mark> live(clock::time_point now);

 private:
  struct timed {
    damage_rect rect;
    clock::time_point until;
  };
  std::vector<timed> marks_;
};

}  // namespace machine
