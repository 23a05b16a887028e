/*
 * Holds the framebuffer in shared memory and reads it back as single pixels, a packed copy or a
 * PNG. Creation must have succeeded before pixels are read, since the readers go through its
 * mapping and step from row to row by the pitch.
 */
#include "screen.h"

#include <stb/stb_image_write.h>
#include <string.h>

#include "shared_memory.h"

namespace machine {

bool screen::create(uint16_t width, uint16_t height) {
  width_ = width;
  height_ = height;
  // A width of 640 gives 2560 + 256 = 2816 bytes a row.
  pitch_ = uint64_t{width} * 4 + row_slack;
  fd_ = make_memfd("framebuffer", bytes());
  if (fd_ < 0) return false;
  base_ = static_cast<uint8_t*>(map_memfd(fd_, bytes()));
  return base_ != nullptr;
}

uint32_t screen::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  uint32_t value;
  memcpy(&value, base_ + uint64_t(y) * pitch_ + uint64_t(x) * 4, sizeof value);
  return value;
}

std::vector<uint32_t> screen::copy() const {
  std::vector<uint32_t> pixels(size_t{width_} * height_);
  for (uint64_t row = 0; row < height_; ++row) {
    memcpy(pixels.data() + row * width_, base_ + row * pitch_, size_t{width_} * 4);
  }
  return pixels;
}

bool screen::write_png(const std::string& path, std::string& error) const {
  std::vector<uint8_t> rgba(size_t{width_} * height_ * 4);
  const std::vector<uint32_t> pixels = copy();
  for (size_t i = 0; i < pixels.size(); ++i) {
    // A pixel holds red, green and blue from bit 16 down, while the PNG writer wants bytes in that
    // order: 0x00123456 becomes 12 34 56 ff.
    rgba[i * 4 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
    rgba[i * 4 + 3] = 0xff;  // the screen is opaque whatever the top byte holds
  }
  if (stbi_write_png(path.c_str(), width_, height_, 4, rgba.data(), width_ * 4) == 0) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace machine
