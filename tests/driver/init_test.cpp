// Controller and mouse set-up: the exact exchange on the ports, every point where it stops, and
// what the kernel is asked to install.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "ps2/controller.h"
#include "ps2/driver.h"
#include "ps2_machine.h"
#include "set1_keys.h"

namespace driver_test {
namespace {

using i8042::GateCall;
using i8042::MachineConfig;
using i8042::Ps2Machine;
using i8042::RouteCall;

// Reset command, then three replies: acknowledge 0xFA, self-test passed 0xAA and the device id
// 0x00.
const Exchanges reset_plain = to_mouse(0xFF, {0xFA, 0xAA, 0x00});
// Setting the rates 200, 100 and 80 in this order is the well-known sequence that switches a wheel
// mouse to four-byte packets and id 3.
const Exchanges wheel_knock = accepted_rate(200) + accepted_rate(100) + accepted_rate(80);

// Records the kernel calls in the order they were made.
struct KernelLog {
  // Both kinds of call go into one list, so a test can check their order relative to each other as
  // well as their arguments.
  std::vector<std::string> calls;
  // The hooks capture this object's address, so the log must stay where it is for as long as the
  // machine may call them.
  void attach(Ps2Machine& machine) {
    machine.on_set_gate = [this](const GateCall& call) {
      calls.push_back("set_gate " + hex(call.vector) + " " + hex(call.attributes) + " " +
                      stub_name(call.stub));
    };
    machine.on_route_irq = [this](const RouteCall& call) {
      calls.push_back("route_irq " + hex(call.vector) + " " + hex(call.redirection));
    };
  }
  static std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
  }
  // Turns the installed address back into a name; any other address gives "unknown", which fails
  // the comparison with a readable message.
  static std::string stub_name(uint64_t stub) {
    if (stub == reinterpret_cast<uint64_t>(&ps2_mouse_stub)) return "mouse_stub";
    if (stub == reinterpret_cast<uint64_t>(&ps2_keyboard_stub)) return "keyboard_stub";
    return "unknown";
  }
};

// Each gate is set before its line is routed; the other way round, an interrupt could arrive with
// no handler in place. The keyboard's route is the last call, which later tests use as a marker.
const std::vector<std::string> installed = {
    "set_gate 0x2c 0x8f00 mouse_stub",
    "route_irq 0x2c 0x28",
    "set_gate 0x21 0x8f00 keyboard_stub",
    "route_irq 0x21 0x12",
};

TEST(Init, WheelMouseExchangeAndInstall) {
  Ps2Machine machine;
  KernelLog kernel;
  kernel.attach(machine);
  // A key struck before the driver loaded waits in the controller; the flush takes it.
  machine.controller().keyboard().press(i8042::keys::a);
  machine.controller().tick();

  machine.start();

  // The order matters as much as the bytes: the flushed key, the configuration byte, reset,
  // defaults (0xF6), the rate sequence, identify (0xF2) answering 3, and only at the end reporting
  // on (0xF4), so no motion packet can mix with the replies.
  EXPECT_EQ(machine.controller().exchanges(), Exchanges{data_in(0x1E)} + configure(0x47, 0x47) +
                                                  reset_plain + to_mouse(0xF6, {0xFA}) +
                                                  wheel_knock + to_mouse(0xF2, {0xFA, 0x03}) +
                                                  to_mouse(0xF4, {0xFA}));
  EXPECT_EQ(kernel.calls, installed);
  EXPECT_EQ(ps2_mouse_id, 3);
  EXPECT_EQ(ps2_kernel, &machine.record());
  EXPECT_EQ(machine.stray_end_of_interrupts(), 0u);

  // Four-byte packets from here on.
  machine.record().pointer_x = 100;
  machine.record().pointer_y = 100;
  machine.mouse_move(5, 3);
  machine.mouse_wheel(2);
  EXPECT_EQ(machine.record().pointer_x, 105);
  EXPECT_EQ(machine.record().pointer_y, 103);
  EXPECT_EQ(machine.record().pointer_z, 2);
  // Back at 0 means the last packet was complete and the next byte starts a new one.
  EXPECT_EQ(ps2_mouse_state, 0);
  // Two packets of four bytes, one interrupt for each byte.
  EXPECT_EQ(machine.interrupts().size(), 8u);
}

TEST(Init, PlainMouseTakesTheRatesAndReportsIdZero) {
  MachineConfig config;
  config.mouse.wheel = false;
  Ps2Machine machine(config);
  KernelLog kernel;
  kernel.attach(machine);

  machine.start();

  // A plain mouse acknowledges the same rates, so the exchange differs from the wheel mouse's only
  // in the id, 0x00 instead of 0x03.
  EXPECT_EQ(machine.controller().exchanges(),
            configure(0x47, 0x47) + reset_plain + to_mouse(0xF6, {0xFA}) + wheel_knock +
                to_mouse(0xF2, {0xFA, 0x00}) + to_mouse(0xF4, {0xFA}));
  EXPECT_EQ(kernel.calls, installed);
  EXPECT_EQ(ps2_mouse_id, 0);

  machine.record().pointer_x = 100;
  machine.record().pointer_y = 100;
  machine.mouse_move(-4, -6);
  machine.mouse_wheel(3);  // a plain mouse has no wheel to send
  EXPECT_EQ(machine.record().pointer_x, 96);
  EXPECT_EQ(machine.record().pointer_y, 94);
  EXPECT_EQ(machine.record().pointer_z, 0);
  EXPECT_EQ(ps2_mouse_state, 0);
  // The move is one three-byte packet and the wheel adds nothing. A driver expecting four bytes
  // would still be waiting, and ps2_mouse_state would not be 0.
  EXPECT_EQ(machine.interrupts().size(), 3u);
}

// Applies one change to a default mouse and returns it, so each row of the table below can build
// its faulty mouse in place.
template <typename Change>
i8042::MouseConfig mouse(Change change) {
  i8042::MouseConfig config;
  change(config);
  return config;
}

// One faulty mouse and the whole exchange up to the reply that ends the set-up. Because the
// comparison is exact, a single command sent after that reply fails the test.
struct Stop {
  const char* name;
  i8042::MouseConfig mouse;
  Exchanges exchanges;
  friend void PrintTo(const Stop& stop, std::ostream* out) { *out << stop.name; }
};

class InitStops : public testing::TestWithParam<Stop> {};

// After a stop nothing is installed, so neither keys nor motion reach the record.
TEST_P(InitStops, InstallsNothingAndLeavesKeyboardAndMouseSilent) {
  MachineConfig config;
  config.mouse = GetParam().mouse;
  Ps2Machine machine(config);

  machine.start();

  EXPECT_EQ(machine.controller().exchanges(), GetParam().exchanges);
  EXPECT_TRUE(machine.gates().empty());
  EXPECT_TRUE(machine.routes().empty());
  machine.key_tap(i8042::keys::a);
  // This packet would be accepted if it were handled: 0x09 & 0xC8 is 0x08. The zeros checked below
  // therefore show that it never reached the decoder, not that it was rejected there.
  machine.controller().mouse().send_raw(std::vector<uint8_t>{0x09, 0x05, 0x03});
  machine.run();
  EXPECT_TRUE(machine.interrupts().empty());
  EXPECT_TRUE(machine.take_keys().empty());
  EXPECT_EQ(machine.record().pointer_x, 0);
  EXPECT_EQ(machine.record().pointer_buttons, 0);
}

// 0x47 already has bit 1 set and bit 5 clear, so the driver writes back the value it read.
const Exchanges before_reset = configure(0x47, 0x47);

// These four replies are fatal: a refused reset, a failed self-test, refused defaults and refused
// reporting. Refused rates or a refused identify are not among them; the tests that follow show
// the driver going on after those.
INSTANTIATE_TEST_SUITE_P(
    Replies, InitStops,
    testing::Values(Stop{"ResetNotAcknowledged", mouse([](auto& m) { m.reset_ack = 0xFE; }),
                         before_reset + to_mouse(0xFF, {0xFE})},
                    Stop{"SelfTestFailed", mouse([](auto& m) { m.self_test = 0xFC; }),
                         before_reset + to_mouse(0xFF, {0xFA, 0xFC})},
                    Stop{"DefaultsRefused", mouse([](auto& m) { m.refused_commands = {0xF6}; }),
                         before_reset + reset_plain + to_mouse(0xF6, {0xFE})},
                    Stop{"ReportingRefused", mouse([](auto& m) { m.refused_commands = {0xF4}; }),
                         before_reset + reset_plain + to_mouse(0xF6, {0xFA}) + wheel_knock +
                             to_mouse(0xF2, {0xFA, 0x03}) + to_mouse(0xF4, {0xFE})}),
    [](const testing::TestParamInfo<Stop>& param) { return std::string(param.param.name); });

TEST(Init, RefusedRateCommandsSkipTheRateByteAndGoOn) {
  MachineConfig config;
  config.mouse.refused_commands = {0xF3};
  Ps2Machine machine(config);

  machine.start();

  // After 0xFE to 0xF3 the rate must not be sent, as the mouse is not waiting for a parameter and
  // would take it as a command. Each of the three rates is still tried, hence three refusals.
  const Exchanges refused = to_mouse(0xF3, {0xFE});
  EXPECT_EQ(machine.controller().exchanges(),
            before_reset + reset_plain + to_mouse(0xF6, {0xFA}) + refused + refused + refused +
                to_mouse(0xF2, {0xFA, 0x00}) + to_mouse(0xF4, {0xFA}));
  EXPECT_EQ(ps2_mouse_id, 0);  // the wheel mouse never saw its sequence
  EXPECT_EQ(machine.gates().size(), 2u);
}

TEST(Init, RefusedRateByteLeavesThePlainMode) {
  MachineConfig config;
  config.mouse.refused_rates = {80};
  Ps2Machine machine(config);

  machine.start();

  // 200 and 100 are accepted and only 80 is refused. The sequence stays incomplete, so identify
  // answers 0 and packets keep three bytes.
  EXPECT_EQ(machine.controller().exchanges(),
            before_reset + reset_plain + to_mouse(0xF6, {0xFA}) + accepted_rate(200) +
                accepted_rate(100) + to_mouse(0xF3, {0xFA}) + to_mouse(80, {0xFE}) +
                to_mouse(0xF2, {0xFA, 0x00}) + to_mouse(0xF4, {0xFA}));
  EXPECT_EQ(ps2_mouse_id, 0);
  EXPECT_EQ(machine.gates().size(), 2u);
}

TEST(Init, RefusedIdentifyKeepsTheIdOfTheReset) {
  MachineConfig config;
  // An id that differs from both 0 and 3 shows where the final value comes from: with identify
  // refused, the 4 sent after the reset remains.
  config.mouse.reset_id = 4;
  config.mouse.refused_commands = {0xF2};
  Ps2Machine machine(config);

  machine.start();

  EXPECT_EQ(machine.controller().exchanges(), before_reset + to_mouse(0xFF, {0xFA, 0xAA, 0x04}) +
                                                  to_mouse(0xF6, {0xFA}) + wheel_knock +
                                                  to_mouse(0xF2, {0xFE}) + to_mouse(0xF4, {0xFA}));
  EXPECT_EQ(ps2_mouse_id, 4);
  EXPECT_EQ(machine.gates().size(), 2u);
}

struct ConfigCase {
  uint8_t read;
  uint8_t written;
  // The bytes are widened to int because a stream would print uint8_t as a character.
  friend void PrintTo(const ConfigCase& config, std::ostream* out) {
    *out << "read " << int{config.read} << ", written " << int{config.written};
  }
};

class InitConfigByte : public testing::TestWithParam<ConfigCase> {};

// Bit 1 (mouse interrupt) set, bit 5 (mouse clock off) cleared, every other bit as read.
TEST_P(InitConfigByte, EnablesTheMousePortAndKeepsTheRest) {
  MachineConfig config;
  config.controller.config_byte = GetParam().read;
  Ps2Machine machine(config);

  machine.start();

  const Exchanges& exchanges = machine.controller().exchanges();
  // Protects the iterator arithmetic below, which needs at least four exchanges.
  ASSERT_GE(exchanges.size(), 4u);
  EXPECT_EQ(Exchanges(exchanges.begin(), exchanges.begin() + 4),
            configure(GetParam().read, GetParam().written));
  EXPECT_EQ(machine.controller().config_byte(), GetParam().written);
}

// 0x65 is 0110 0101 in binary: setting bit 1 gives 0x67 and clearing bit 5 gives 0x47. 0x00 only
// gains bit 1, and 0xFF only loses bit 5, giving 0xDF.
INSTANTIATE_TEST_SUITE_P(Bytes, InitConfigByte,
                         testing::Values(ConfigCase{0x65, 0x47}, ConfigCase{0x47, 0x47},
                                         ConfigCase{0x00, 0x02}, ConfigCase{0xFF, 0xDF}));

// A key struck while the kernel installs the keyboard's gate reaches the controller before the
// keyboard line is routed: its edge is lost, and without the driver serving the waiting byte the
// controller would hold it, and every later key, for ever.
TEST(Init, KeyStruckBeforeRoutingIsServedAndTheLineLivesOn) {
  Ps2Machine machine;
  // The gate call comes before the routing call, so a press from this hook falls in the gap
  // between the two.
  machine.on_set_gate = [&machine](const GateCall& call) {
    if (call.vector == ps2_vector_keyboard) machine.controller().keyboard().press(i8042::keys::a);
  };

  machine.start();

  EXPECT_EQ(machine.take_keys(), std::vector<uint16_t>{0x0061});
  machine.key_release(i8042::keys::a);
  machine.key_tap(i8042::keys::digit_1);
  // A release is the key's code with bit 7 set: 0x61 becomes 0xE1, and 0x31 becomes 0xB1. Seeing
  // these proves that the line still delivers after the early byte.
  EXPECT_EQ(machine.take_keys(), (std::vector<uint16_t>{0x00E1, 0x0031, 0x00B1}));
  EXPECT_EQ(machine.stray_end_of_interrupts(), 0u);
}

TEST(Init, MouseMovedBeforeRoutingIsServedAndTheLineLivesOn) {
  Ps2Machine machine;
  machine.record().pointer_x = 10;
  machine.on_set_gate = [&machine](const GateCall& call) {
    if (call.vector == ps2_vector_mouse) machine.controller().mouse().move(5, 0);
  };

  machine.start();

  // 10 + 5: the whole early packet was decoded, although its first byte came before the line was
  // routed.
  EXPECT_EQ(machine.record().pointer_x, 15);
  machine.mouse_move(7, 0);
  // The second packet adds exactly 7. A byte lost or decoded twice would have shifted the packet
  // boundary and spoiled this sum.
  EXPECT_EQ(machine.record().pointer_x, 22);
  EXPECT_EQ(ps2_mouse_state, 0);
}

// Once a line is routed its interrupt may come at any moment, also between the status read and the
// data read of the byte served after routing. Here the device's byte arrives at that status read,
// and the machine delivers its interrupt at once unless the processor's interrupts are off: the
// byte must be handled once, by one of the two, never by both.
struct ArrivalAtServing {
  // arrive puts the device's bytes into the machine at the critical status read; expect checks the
  // record after start() has returned.
  const char* name;
  std::function<void(Ps2Machine&)> arrive;
  std::function<void(Ps2Machine&)> expect;
  friend void PrintTo(const ArrivalAtServing& arrival, std::ostream* out) { *out << arrival.name; }
};

class ByteArrivingAtTheServing : public testing::TestWithParam<ArrivalAtServing> {};

TEST_P(ByteArrivingAtTheServing, IsHandledOnceAndTheInterruptEnds) {
  Ps2Machine machine;
  machine.record().pointer_x = 10;
  // Keeps the hook quiet during the many status reads of the set-up. It is armed when the keyboard
  // is routed, the last kernel call of the installation, so the next status read is the one that
  // belongs to the serving.
  bool armed = false;
  machine.on_route_irq = [&armed](const RouteCall& call) {
    if (call.vector == ps2_vector_keyboard) armed = true;
  };
  machine.on_port_in = [&](uint16_t port) {
    if (armed && port == 0x64) {
      // Cleared before the arrival, so that status reads made by an interrupt handler running
      // inside arrive do not trigger it again.
      armed = false;
      GetParam().arrive(machine);
    }
  };

  machine.start();

  GetParam().expect(machine);
  // The serving turns interrupts off around its status and data reads; they must be on again
  // afterwards.
  EXPECT_TRUE(machine.interrupts_enabled());
  // A byte served by polling is not in service at the APIC, so handling it must not store an end
  // of interrupt, while each interrupt really delivered needs exactly one.
  EXPECT_EQ(machine.stray_end_of_interrupts(), 0u);
  for (const i8042::Interrupt& interrupt : machine.interrupts()) {
    EXPECT_EQ(interrupt.end_of_interrupts, 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ByteArrivingAtTheServing,
    testing::Values(
        ArrivalAtServing{
            "KeyPress",
            [](Ps2Machine& machine) { machine.controller().keyboard().press(i8042::keys::a); },
            [](Ps2Machine& machine) {
              // A byte handled twice would show up as a second 0x0061 in this list.
              EXPECT_EQ(machine.take_keys(), std::vector<uint16_t>{0x0061});
              machine.key_release(i8042::keys::a);
              EXPECT_EQ(machine.take_keys(), std::vector<uint16_t>{0x00E1});
            }},
        ArrivalAtServing{
            "PrefixedKeyPress",
            [](Ps2Machine& machine) { machine.controller().keyboard().press(i8042::keys::up); },
            [](Ps2Machine& machine) {
              // The key sends 0xE0 and then 0x48. A single entry 0xE048 shows that the two bytes
              // were joined, even if one was polled and the other came by interrupt.
              EXPECT_EQ(machine.take_keys(), std::vector<uint16_t>{0xE048});
              EXPECT_EQ(ps2_key, 0);
            }},
        ArrivalAtServing{"MousePacket",
                         [](Ps2Machine& machine) { machine.controller().mouse().move(5, 0); },
                         [](Ps2Machine& machine) {
                           EXPECT_EQ(machine.record().pointer_x, 15);
                           // No button is held; 0x08 is bit 3 of the packet's first byte, which is
                           // set in every accepted packet.
                           EXPECT_EQ(machine.record().pointer_buttons, 0x08);
                           EXPECT_EQ(ps2_mouse_state, 0);
                           machine.mouse_move(7, 0);
                           EXPECT_EQ(machine.record().pointer_x, 22);
                         }}),
    [](const testing::TestParamInfo<ArrivalAtServing>& param) {
      return std::string(param.param.name);
    });

// The kernel may enter the driver with interrupts off; the serving leaves them so.
TEST(Init, ServingKeepsTheInterruptsOffWhenTheyWereOff) {
  MachineConfig config;
  // With interrupts off for the whole run, the key expected below can only come from the driver's
  // own polling.
  config.interrupts_enabled = false;
  Ps2Machine machine(config);
  machine.on_set_gate = [&machine](const GateCall& call) {
    if (call.vector == ps2_vector_keyboard) machine.controller().keyboard().press(i8042::keys::a);
  };

  machine.start();

  // The driver must restore the earlier state and not simply enable interrupts; a kernel that
  // entered with them off may not be ready for one.
  EXPECT_FALSE(machine.interrupts_enabled());
  EXPECT_EQ(machine.take_keys(), std::vector<uint16_t>{0x0061});
}

}  // namespace
}  // namespace driver_test

namespace driver_test {
namespace {

// The hosted machine may keep the record where others read it, such as in shared memory.
TEST(Init, MachineWorksOnARecordItIsGiven) {
  // Zeroed by the caller and declared before the machine, so it outlives the machine that works on
  // it.
  kernel_interface shared{};
  Ps2Machine machine({}, &shared);
  machine.start();
  EXPECT_EQ(ps2_kernel, &shared);
  EXPECT_EQ(shared.limit_x, 1024);
  machine.key_tap(i8042::keys::left_super);
  // Read straight from the slots to show that the driver writes to the caller's record. The
  // release sets bit 7 of the low byte only: 0x5B becomes 0xDB and the 0xE0 prefix stays.
  EXPECT_EQ(shared.key_slots[0], 0xE05B);
  EXPECT_EQ(shared.key_slots[1], 0xE0DB);
}

}  // namespace
}  // namespace driver_test
