// The end-of-interrupt rule: every handler path ends with exactly one store of 0 to the local
// APIC's end-of-interrupt register, and nothing else writes it.
#include <gtest/gtest.h>

#include <vector>

#include "ps2/controller.h"
#include "ps2/driver.h"
#include "ps2_machine.h"

namespace {

using i8042::Ps2Machine;
using Bytes = std::vector<uint8_t>;

void expect_one_end_of_interrupt_each(const Ps2Machine& machine, size_t interrupts) {
  ASSERT_EQ(machine.interrupts().size(), interrupts);
  for (size_t i = 0; i < interrupts; ++i) {
    EXPECT_EQ(machine.interrupts()[i].end_of_interrupts, 1u) << "interrupt " << i;
  }
  EXPECT_EQ(machine.stray_end_of_interrupts(), 0u);
  EXPECT_EQ(machine.wrong_lapic_stores(), 0u);
}

TEST(EndOfInterrupt, EveryKeyboardPath) {
  Ps2Machine machine;
  machine.start();
  // A prefix, a prefixed code, a plain code, a key without entry, a byte past the tables,
  // a shift code, then seven more codes of which the last ones find the slots full.
  Bytes bytes{0xE0, 0x48, 0x1E, 0x55, 0x7F, 0x2A, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  machine.keyboard_bytes(bytes);
  // An interrupt with no byte waiting: the bounded wait gives up.
  machine.interrupt(ps2_vector_keyboard);
  expect_one_end_of_interrupt_each(machine, bytes.size() + 1);
}

TEST(EndOfInterrupt, EveryMousePath) {
  Ps2Machine machine;
  machine.start();
  // A dropped first byte, then each state of a four-byte packet.
  Bytes bytes{0x00, 0x09, 0x01, 0x01, 0x01};
  machine.mouse_bytes(bytes);
  // Nothing waiting at all.
  machine.interrupt(ps2_vector_mouse);
  // A keyboard byte waiting instead: the mouse handler leaves it to the keyboard's interrupt.
  machine.controller().keyboard().press({0, 0x1E});
  machine.interrupt(ps2_vector_mouse);
  machine.run();
  EXPECT_EQ(machine.take_keys(), std::vector<uint16_t>{0x0061});
  // A hook in place.
  machine.record().pointer_hook = reinterpret_cast<uint64_t>(+[] {});
  machine.mouse_bytes(Bytes{0x09});
  expect_one_end_of_interrupt_each(machine, bytes.size() + 4);
}

TEST(EndOfInterrupt, NoneDuringInitialisation) {
  Ps2Machine machine;
  machine.on_set_gate = [&machine](const i8042::GateCall& call) {
    if (call.vector == ps2_vector_keyboard) machine.controller().keyboard().press({0, 0x1E});
  };
  machine.start();
  // The byte served right after routing is not in service at the APIC.
  EXPECT_EQ(machine.take_keys(), std::vector<uint16_t>{0x0061});
  expect_one_end_of_interrupt_each(machine, 0);
}

// A session that runs for days delivers millions of interrupts: the machine keeps only the recent
// ones, so its memory stays flat, and still counts them all and checks every end of interrupt.
TEST(EndOfInterrupt, TheRecordOfALongSessionStaysBounded) {
  Ps2Machine machine;
  machine.start();
  constexpr int moves = 20000;
  auto move_back_and_forth = [&machine](int count) {
    for (int i = 0; i < count; ++i) machine.mouse_move(i % 2 == 0 ? 5 : -5, 1);
  };
  move_back_and_forth(moves);
  const size_t kept = machine.interrupts().size();
  const uint64_t delivered = machine.interrupts_delivered();
  // A packet is three or four bytes, each byte one interrupt.
  EXPECT_GE(delivered, uint64_t{3 * moves});
  move_back_and_forth(moves);
  EXPECT_EQ(machine.interrupts().size(), kept);
  EXPECT_EQ(machine.interrupts_delivered(), 2 * delivered);
  for (const i8042::Interrupt& kept_interrupt : machine.interrupts()) {
    ASSERT_EQ(kept_interrupt.end_of_interrupts, 1u);
  }
  EXPECT_EQ(machine.stray_end_of_interrupts(), 0u);
}

}  // namespace
