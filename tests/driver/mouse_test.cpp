// Mouse packets to pointer, buttons and wheel, fed byte by byte through the mouse interrupt.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ps2/driver.h"
#include "ps2_machine.h"

namespace {

using i8042::MachineConfig;
using i8042::Ps2Machine;
using Bytes = std::vector<uint8_t>;

// The wheel flag decides the packet length the tests must feed: three bytes without a wheel, four
// with one. The default limits leave room around the positions used, so only tests that pass their
// own limits meet the edges.
MachineConfig mouse_config(bool wheel, uint16_t limit_x = 1024, uint16_t limit_y = 768) {
  MachineConfig config;
  config.mouse.wheel = wheel;
  config.limit_x = limit_x;
  config.limit_y = limit_y;
  return config;
}

struct Pointer {
  uint16_t x;
  uint16_t y;
};

class Mouse : public testing::Test {
 protected:
  // Builds a fresh machine for each call and puts the pointer in the record before the driver
  // starts, so the first packet moves it from there.
  void start(const MachineConfig& config, Pointer at) {
    machine.emplace(config);
    machine->record().pointer_x = at.x;
    machine->record().pointer_y = at.y;
    machine->start();
  }
  kernel_interface& record() { return machine->record(); }

  // Empty until start() is called, because the configuration is known only in the test body;
  // record() and machine-> must not be used before that.
  std::optional<Ps2Machine> machine;
};

TEST_F(Mouse, PlainPacket) {
  start(mouse_config(false), {100, 100});
  // 0x09 is the left button plus bit 3, which a first byte must have set. The record keeps the
  // whole byte, not just the button bits. Upward motion is positive on the wire while rows count
  // downward, so y becomes 100 - 3 = 97.
  machine->mouse_bytes(Bytes{0x09, 0x05, 0x03});
  EXPECT_EQ(record().pointer_buttons, 0x09);
  EXPECT_EQ(record().pointer_x, 105);
  EXPECT_EQ(record().pointer_y, 97);
  EXPECT_EQ(record().pointer_z, 0);
  EXPECT_EQ(ps2_mouse_state, 0);
}

TEST_F(Mouse, FieldsChangeByteByByte) {
  start(mouse_config(false), {100, 100});
  // Each byte takes effect as it arrives, not when the packet is complete, so a reader between two
  // interrupts can see the new x beside the old y.
  machine->mouse_bytes(Bytes{0x0B});
  EXPECT_EQ(record().pointer_buttons, 0x0B);
  EXPECT_EQ(record().pointer_x, 100);
  machine->mouse_bytes(Bytes{0x05});
  EXPECT_EQ(record().pointer_x, 105);
  EXPECT_EQ(record().pointer_y, 100);
  machine->mouse_bytes(Bytes{0x03});
  EXPECT_EQ(record().pointer_y, 97);
}

struct WheelCase {
  uint8_t byte;
  int16_t step;
  friend void PrintTo(const WheelCase& wheel, std::ostream* out) {
    *out << "byte " << int{wheel.byte} << ", step " << wheel.step;
  }
};

class MouseWheel : public Mouse, public testing::WithParamInterface<WheelCase> {};

// The step is the low nibble, signed; bits 4 to 7 carry nothing.
TEST_P(MouseWheel, AddsTheLowNibble) {
  start(mouse_config(true), {100, 100});
  machine->mouse_bytes(Bytes{0x09, 0x05, 0x03, GetParam().byte});
  EXPECT_EQ(record().pointer_x, 105);
  EXPECT_EQ(record().pointer_y, 97);
  // pointer_z is unsigned, so a step of -1 is stored as 0xFFFF and needs the cast to compare. Byte
  // 0x0F has nibble 15, read as 15 - 16 = -1; 0xF1 has nibble 1 and gives 1.
  EXPECT_EQ(static_cast<int16_t>(record().pointer_z), GetParam().step);
  EXPECT_EQ(ps2_mouse_state, 0);
}

INSTANTIATE_TEST_SUITE_P(Nibbles, MouseWheel,
                         testing::Values(WheelCase{0x0F, -1}, WheelCase{0x01, 1},
                                         WheelCase{0x21, 1}, WheelCase{0xF1, 1},
                                         WheelCase{0x08, -8}, WheelCase{0x07, 7},
                                         WheelCase{0xFF, -1}));

TEST_F(Mouse, WheelCounterWraps) {
  start(mouse_config(true), {0, 0});
  // The wheel is a running 16-bit total with no clamp, unlike the coordinates: 0x7FFF + 1 gives
  // 0x8000, and 0 - 1 gives 0xFFFF.
  record().pointer_z = 0x7FFF;
  machine->mouse_bytes(Bytes{0x08, 0x00, 0x00, 0x01});
  EXPECT_EQ(record().pointer_z, 0x8000);
  record().pointer_z = 0;
  machine->mouse_bytes(Bytes{0x08, 0x00, 0x00, 0x0F});
  EXPECT_EQ(record().pointer_z, 0xFFFF);
}

struct ClampCase {
  const char* name;
  uint16_t limit_x, limit_y;
  Pointer from;
  // Raw packet bytes in two's complement, so 0xFB is -5. step_y is positive upward, the opposite
  // of the rows in from and to.
  uint8_t step_x, step_y;
  Pointer to;
  friend void PrintTo(const ClampCase& clamp, std::ostream* out) { *out << clamp.name; }
};

class MouseClamp : public Mouse, public testing::WithParamInterface<ClampCase> {};

TEST_P(MouseClamp, KeepsThePointerInsideTheLimits) {
  const ClampCase& c = GetParam();
  start(mouse_config(false, c.limit_x, c.limit_y), c.from);
  // The first byte stays 0x08 even for negative steps, so the sign has to come from the motion
  // byte itself: 0x80 moves x from 300 to 300 - 128 = 172 with the sign bit clear.
  machine->mouse_bytes(Bytes{0x08, c.step_x, c.step_y});
  EXPECT_EQ(record().pointer_x, c.to.x);
  EXPECT_EQ(record().pointer_y, c.to.y);
}

// Limits are exclusive: 636 + 10 = 646 is held at 639 for a limit of 640, and 2 - 5 = -3 is held
// at 0. A y byte of 0x80 is -128, so row 400 would become 528 and stops at 479.
INSTANTIATE_TEST_SUITE_P(
    Steps, MouseClamp,
    testing::Values(ClampCase{"LeftEdge", 1024, 768, {2, 50}, 0xFB, 0x00, {0, 50}},
                    ClampCase{"RightEdge", 640, 480, {636, 50}, 0x0A, 0x00, {639, 50}},
                    ClampCase{"UpIsFewerRows", 640, 480, {10, 50}, 0x00, 0x03, {10, 47}},
                    ClampCase{"DownIsMoreRows", 640, 480, {10, 50}, 0x00, 0xFD, {10, 53}},
                    ClampCase{"TopEdge", 640, 480, {10, 2}, 0x00, 0x7F, {10, 0}},
                    ClampCase{"ByteOf0x80Is128RowsDown", 640, 480, {10, 50}, 0x00, 0x80, {10, 178}},
                    ClampCase{"ByteOf0x80AtTheBottom", 640, 480, {10, 400}, 0x00, 0x80, {10, 479}},
                    ClampCase{"FullStepsLeft", 640, 480, {300, 50}, 0x80, 0x00, {172, 50}},
                    // No range set yet: the coordinate stays at 0 rather than wrapping to 0xFFFF.
                    ClampCase{"LimitZeroForward", 0, 0, {0, 0}, 0x05, 0xFB, {0, 0}},
                    ClampCase{"LimitZeroBackward", 0, 0, {0, 0}, 0xFB, 0x05, {0, 0}},
                    ClampCase{"LimitOne", 1, 1, {0, 0}, 0x05, 0x05, {0, 0}}),
    [](const testing::TestParamInfo<ClampCase>& param) { return std::string(param.param.name); });

// A byte that cannot start a packet (an overflow bit set, or bit 3 clear) is dropped, and the
// next byte is tried as a start again.
TEST_F(Mouse, DropsBytesThatCannotStartAPacket) {
  start(mouse_config(false), {100, 100});
  // The first three set bit 6, bit 7 or both; the last two have bit 3 clear. They go in one at a
  // time so the state can be checked after each.
  for (uint8_t byte : Bytes{0x48, 0x88, 0xC8, 0x00, 0x07}) {
    machine->mouse_bytes(Bytes{byte});
    EXPECT_EQ(ps2_mouse_state, 0) << int{byte};
  }
  // Even 0x07, with all three button bits set, must leave the buttons alone: the check on the byte
  // comes before the store.
  EXPECT_EQ(record().pointer_buttons, 0);
  machine->mouse_bytes(Bytes{0x09, 0x05, 0x03});
  EXPECT_EQ(record().pointer_buttons, 0x09);
  EXPECT_EQ(record().pointer_x, 105);
  EXPECT_EQ(record().pointer_y, 97);
}

// Global because the hook is a plain function that gets no context; a test that uses it must reset
// it first.
int hook_calls;
void count_hook_call() {
  ++hook_calls;
}

// The hook takes every byte and nothing is decoded; decoding resumes where it stood.
TEST_F(Mouse, HookTakesTheBytesAndSuspendsDecoding) {
  start(mouse_config(true), {100, 100});
  machine->mouse_bytes(Bytes{0x09});
  ASSERT_EQ(ps2_mouse_state, 1);

  hook_calls = 0;
  record().pointer_hook = reinterpret_cast<uint64_t>(&count_hook_call);
  // Decoded from state 1, these bytes would finish the packet and move the pointer to 110, 36, so
  // the unchanged fields show that none of them reached the decoder.
  machine->mouse_bytes(Bytes{0x0A, 0x40, 0x40, 0x07});
  EXPECT_EQ(hook_calls, 4);
  EXPECT_EQ(record().pointer_buttons, 0x09);
  EXPECT_EQ(record().pointer_x, 100);
  EXPECT_EQ(record().pointer_y, 100);
  EXPECT_EQ(record().pointer_z, 0);
  EXPECT_EQ(ps2_mouse_state, 1);

  // Zero means no hook. The next three bytes complete the packet that 0x09 began before the hook
  // was set.
  record().pointer_hook = 0;
  machine->mouse_bytes(Bytes{0x05, 0x03, 0x01});
  EXPECT_EQ(hook_calls, 4);
  EXPECT_EQ(record().pointer_x, 105);
  EXPECT_EQ(record().pointer_y, 97);
  EXPECT_EQ(record().pointer_z, 1);
}

TEST_F(Mouse, SimulatedMotionButtonsAndWheel) {
  start(mouse_config(true), {500, 400});
  // A packet carries at most 127 in the positive direction, so 300 goes as 127 + 127 + 46 and the
  // 200 rows upward as 127 + 73.
  machine->mouse_move(300, -200);  // three packets for x, two for y
  EXPECT_EQ(record().pointer_x, 800);
  EXPECT_EQ(record().pointer_y, 200);
  machine->mouse_buttons(i8042::Ps2Mouse::button_left | i8042::Ps2Mouse::button_middle);
  EXPECT_EQ(record().pointer_buttons, 0x0D);
  // The buttons are still held, so 0x0D stays in the first byte. Left sets the x sign 0x10, and
  // down, negative on the wire, sets the y sign 0x20.
  machine->mouse_move(-10, 10);
  EXPECT_EQ(record().pointer_buttons, 0x0D | 0x10 | 0x20);  // with both sign bits
  // Beyond the -8 that a nibble can hold, so the total of -10 has to be reached over more than one
  // packet.
  machine->mouse_wheel(-10);
  EXPECT_EQ(static_cast<int16_t>(record().pointer_z), -10);
  machine->mouse_buttons(0);
  EXPECT_EQ(record().pointer_buttons, 0x08);
  EXPECT_EQ(ps2_mouse_state, 0);
}

}  // namespace
