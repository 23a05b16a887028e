// The driver's waits are bounded by time, whatever the speed of the machine: the clock it
// measures at start-up against the interval timer, the devices' late answers it waits for, and
// the silent ones it gives up on. Times are the simulated machine's.
#include <gtest/gtest.h>

#include <string>

#include "machine_fixture.h"
#include "ps2/clock.h"
#include "ps2/driver.h"
#include "ps2_machine.h"
#include "set1_keys.h"

namespace driver_test {
namespace {

using i8042::ControllerFault;
using i8042::MachineConfig;
using i8042::Ps2Machine;

constexpr uint64_t ms = 1'000'000;  // nanoseconds

// How fast the machine is: what a port access costs, and how fast the counter runs.
struct Speed {
  const char* name;
  uint64_t port_access_ns;
  uint64_t counter_hz;
  uint64_t counter_start;
};

const Speed speeds[] = {
    {"IsaPortsAt2GHz", 1000, 2'000'000'000, 0},
    {"FastPortsAt4500MHzWrappingCounter", 500, 4'500'000'000, ~uint64_t{0} - 3'000'000'000},
    {"SlowPortsAt1GHz", 4000, 1'000'000'000, 12345},
};

MachineConfig machine_at(const Speed& speed) {
  MachineConfig config;
  config.port_access_ns = speed.port_access_ns;
  config.counter_hz = speed.counter_hz;
  config.counter_start = speed.counter_start;
  return config;
}

const Exchanges before_reset = configure(0x47, 0x47);
const Exchanges reset_sent = before_reset + Exchanges{command(0xD4), data_out(0xFF)};

class Clock : public testing::TestWithParam<Speed> {};

TEST_P(Clock, IsMeasuredAgainstTheIntervalTimerAndLeavesTheSpeakerOff) {
  Ps2Machine machine(machine_at(GetParam()));
  machine.start();

  const uint64_t true_rate = GetParam().counter_hz / 1000;
  // Never below the true rate, which would shorten every wait; a poll's worth above it at most.
  EXPECT_GE(ps2_cycles_per_ms, true_rate);
  EXPECT_LE(ps2_cycles_per_ms, true_rate + true_rate / 1000);
  EXPECT_FALSE(machine.timer().speaker_on());
  EXPECT_EQ(machine.timer().unsupported_uses(), 0u);
  EXPECT_EQ(machine.foreign_port_accesses(), 0u);
  EXPECT_EQ(machine.gates().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Speeds, Clock, testing::ValuesIn(speeds),
                         [](const testing::TestParamInfo<Speed>& param) {
                           return std::string(param.param.name);
                         });

// A mouse answering late, or not at all, and when the driver must have gone on or given up.
struct Lateness {
  const char* name;
  uint64_t self_test_ns;  // after the reset's acknowledgement
  uint64_t reply_ns;      // every byte a device sends
  bool silent;
  bool installs;
  Exchanges exchanges;       // up to the stop; unchecked when the set-up completes
  uint64_t earliest_end_ns;  // of the set-up
  uint64_t latest_end_ns;
};

struct LateCase {
  Speed speed;
  Lateness lateness;
  friend void PrintTo(const LateCase& c, std::ostream* out) {
    *out << c.lateness.name << " on " << c.speed.name;
  }
};

class LateDevices : public testing::TestWithParam<LateCase> {};

TEST_P(LateDevices, AreWaitedForWithinTheirBoundAndGivenUpAfterIt) {
  const Lateness& late = GetParam().lateness;
  MachineConfig config = machine_at(GetParam().speed);
  config.mouse.self_test_ns = late.self_test_ns;
  config.mouse.silent = late.silent;
  config.controller.reply_delay_ns = late.reply_ns;
  Ps2Machine machine(config);

  machine.start();

  EXPECT_EQ(machine.gates().size(), late.installs ? 2u : 0u);
  if (late.installs) {
    EXPECT_EQ(ps2_mouse_id, 3);
    machine.key_tap(i8042::keys::a);
    EXPECT_EQ(machine.take_keys(), (std::vector<uint16_t>{0x0061, 0x00E1}));
  } else {
    EXPECT_EQ(machine.controller().exchanges(), late.exchanges);
  }
  EXPECT_GE(machine.init_ns(), late.earliest_end_ns);
  EXPECT_LE(machine.init_ns(), late.latest_end_ns);
}

// The set-up before the reset (the clock's 10 ms among it) and the rest after it take well under
// 50 ms of their own.
constexpr uint64_t own_time = 50 * ms;

const Lateness latenesses[] = {
    {"SelfTestAfter2s", 2000 * ms, 0, false, true, {}, 2000 * ms, 2000 * ms + own_time},
    {"SelfTestAfter3900ms", 3900 * ms, 0, false, true, {}, 3900 * ms, 3900 * ms + own_time},
    {"SelfTestAfter4100ms", 4100 * ms, 0, false, false, reset_sent + Exchanges{data_in(0xFA)},
     4000 * ms, 4000 * ms + own_time},
    // Ten commands to the mouse, each answered late.
    {"EveryReplyAfter450ms", 0, 450 * ms, false, true, {}, 10 * 450 * ms, 10 * 450 * ms + own_time},
    {"ResetAcknowledgedAfter600ms", 0, 600 * ms, false, false, reset_sent, 500 * ms,
     500 * ms + own_time},
    {"SilentMouse", 0, 0, true, false, reset_sent, 500 * ms, 500 * ms + own_time},
};

std::vector<LateCase> late_cases() {
  std::vector<LateCase> cases;
  for (const Speed& speed : speeds) {
    for (const Lateness& lateness : latenesses) cases.push_back({speed, lateness});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Speeds, LateDevices, testing::ValuesIn(late_cases()),
                         [](const testing::TestParamInfo<LateCase>& param) {
                           return std::string(param.param.lateness.name) + "On" +
                                  param.param.speed.name;
                         });

TEST(Controller, SilentEndsAfterOneReplyBound) {
  MachineConfig config;
  config.controller.fault = ControllerFault::silent;
  Ps2Machine machine(config);

  machine.start();

  // The command is taken (nothing seems busy), the configuration byte never comes.
  EXPECT_EQ(machine.controller().exchanges(), Exchanges{command(0x20)});
  EXPECT_GE(machine.init_ns(), 500 * ms);
  EXPECT_LE(machine.init_ns(), 500 * ms + own_time);
  EXPECT_TRUE(machine.gates().empty());
}

TEST(Controller, AbsentEndsAfterTheFlushAndOneReplyBound) {
  MachineConfig config;
  config.controller.fault = ControllerFault::absent;
  Ps2Machine machine(config);

  machine.start();

  // The floating bus reads 0xFF: always a byte waiting, never ready for a command.
  for (const i8042::Exchange& exchange : machine.controller().exchanges()) {
    ASSERT_EQ(exchange, data_in(0xFF));
  }
  EXPECT_FALSE(machine.controller().exchanges().empty());
  EXPECT_GE(machine.init_ns(), 1000 * ms);
  EXPECT_LE(machine.init_ns(), 1000 * ms + own_time);
  EXPECT_TRUE(machine.gates().empty());
}

// With no timer to measure against, the driver takes the fastest rate a processor may have: on
// this one, at a fifth of it, every bound lasts five times as long, never shorter.
TEST(ClockWithoutATimer, EveryBoundLastsAtLeastAsLong) {
  MachineConfig config;
  config.interval_timer = false;
  config.mouse.silent = true;
  Ps2Machine machine(config);

  machine.start();

  EXPECT_EQ(ps2_cycles_per_ms, ps2_fastest_cycles_per_ms);
  EXPECT_EQ(machine.controller().exchanges(), reset_sent);
  EXPECT_GE(machine.init_ns(), 5 * 500 * ms);
  EXPECT_LE(machine.init_ns(), 5 * 500 * ms + own_time);
}

}  // namespace
}  // namespace driver_test
