// A small framebuffer that a test paints: the machine's screen, whose pixels the window manager
// would write through its own mapping.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include "screen.h"

class SmallScreen : public ::testing::Test {
 protected:
  static constexpr uint16_t width = 40;
  static constexpr uint16_t height = 30;

  void SetUp() override { ASSERT_TRUE(shown.create(width, height)); }

  void put(int x, int y, uint32_t value) {
    auto* row = const_cast<uint8_t*>(shown.base()) + uint64_t(y) * shown.pitch();
    memcpy(row + uint64_t(x) * 4, &value, sizeof value);
  }

  machine::screen shown;
};
