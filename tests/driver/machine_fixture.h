// Shared helpers for the driver tests: exchange lists written as the controller's tables are.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "exchange.h"

namespace driver_test {

using i8042::command;
using i8042::data_in;
using i8042::data_out;
using i8042::Exchange;
using Exchanges = std::vector<Exchange>;

inline Exchanges operator+(Exchanges a, const Exchanges& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// C 0xD4, D byte, then the mouse's replies.
inline Exchanges to_mouse(uint8_t byte, std::initializer_list<uint8_t> replies) {
  Exchanges exchanges{command(0xD4), data_out(byte)};
  for (uint8_t reply : replies) exchanges.push_back(data_in(reply));
  return exchanges;
}

inline Exchanges configure(uint8_t read, uint8_t written) {
  return {command(0x20), data_in(read), command(0x60), data_out(written)};
}

inline Exchanges accepted_rate(uint8_t rate) {
  return to_mouse(0xF3, {0xFA}) + to_mouse(rate, {0xFA});
}

}  // namespace driver_test
