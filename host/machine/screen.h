// The framebuffer: a memfd of pitch x height bytes, the pitch deliberately wider than the visible
// row so that whoever writes it must honour the pitch.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace machine {

class screen {
 public:
  // Bytes beyond width x 4 in every row.
  static constexpr uint64_t row_slack = 256;

  bool create(uint16_t width, uint16_t height);

  uint16_t width() const { return width_; }
  uint16_t height() const { return height_; }
  uint64_t pitch() const { return pitch_; }
  uint64_t bytes() const { return pitch_ * height_; }
  int fd() const { return fd_; }
  const uint8_t* base() const { return base_; }

  uint32_t pixel(int x, int y) const;
  // The visible pixels, row after row, without the slack.
  std::vector<uint32_t> copy() const;
  // Writes a PNG; false with the reason in error.
  bool write_png(const std::string& path, std::string& error) const;

 private:
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  uint64_t pitch_ = 0;
  int fd_ = -1;
  uint8_t* base_ = nullptr;
};

}  // namespace machine
