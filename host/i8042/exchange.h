// One byte crossing the controller's ports, as the simulated controller records it.
#pragma once

#include <cstdint>
#include <ostream>

namespace i8042 {

struct Exchange {
  enum class Kind : uint8_t {
    command,   // written to port 0x64
    data_out,  // written to port 0x60
    data_in,   // read from port 0x60
  };
  Kind kind;
  uint8_t byte;

  friend bool operator==(const Exchange&, const Exchange&) = default;
};

inline constexpr Exchange command(uint8_t byte) {
  return {Exchange::Kind::command, byte};
}
inline constexpr Exchange data_out(uint8_t byte) {
  return {Exchange::Kind::data_out, byte};
}
inline constexpr Exchange data_in(uint8_t byte) {
  return {Exchange::Kind::data_in, byte};
}

// "C 0x20", "D 0x47", "R 0xFA": the notation of the controller's exchange tables.
std::ostream& operator<<(std::ostream& out, const Exchange& exchange);

}  // namespace i8042
