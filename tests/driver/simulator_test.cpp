// The simulated controller and devices on their own: the bytes they put on the wire and the
// interrupt lines as levels with edges.
#include <gtest/gtest.h>

#include <vector>

#include "controller.h"
#include "interval_timer.h"
#include "set1_keys.h"

namespace {

using i8042::Controller;
using i8042::ControllerConfig;
using i8042::Line;
using i8042::MouseConfig;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t port_data = 0x60;
// Reads of this port give the status and writes to it are commands; the data port carries the
// replies and parameters.
constexpr uint16_t port_status = 0x64;

// Reads every byte the controller has to give, as a polling driver would.
Bytes drain(Controller& controller) {
  Bytes bytes;
  // Stops as soon as the output buffer is reported empty. Keyboard and mouse bytes come back in
  // one list with nothing to tell them apart.
  while (controller.read(port_status) & Controller::status_output_full) {
    bytes.push_back(controller.read(port_data));
  }
  return bytes;
}

void to_mouse(Controller& controller, uint8_t byte) {
  // 0xD4 sends only the next data byte to the mouse, so parameters such as a sample rate need
  // their own 0xD4 as well.
  controller.write(port_status, 0xD4);
  controller.write(port_data, byte);
}

// Enables the mouse port and brings the mouse to reporting, in wheel mode if it has one.
void reporting_mouse(Controller& controller) {
  controller.write(port_status, 0x60);
  controller.write(port_data, 0x47);
  // Setting the rates 200, 100, 80 in that order is what switches a wheel mouse to four-byte
  // packets; 0xF4 then turns reporting on. The replies are drained afterwards so that a test sees
  // only packets.
  for (uint8_t byte : Bytes{0xF3, 200, 0xF3, 100, 0xF3, 80, 0xF4}) to_mouse(controller, byte);
  drain(controller);
}

TEST(SimulatedKeyboard, SendsSet1MakeAndBreakCodes) {
  Controller controller;
  controller.keyboard().press(i8042::keys::a);
  controller.keyboard().release(i8042::keys::a);
  controller.keyboard().press(i8042::keys::up);
  controller.keyboard().release(i8042::keys::up);
  // Pause sends its press and release codes in one go, so it has no separate release call.
  controller.keyboard().pause();
  EXPECT_EQ(drain(controller),
            (Bytes{0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
}

TEST(SimulatedMouse, SendsNothingUntilReportingIsOn) {
  Controller controller;
  controller.write(port_status, 0x60);
  controller.write(port_data, 0x47);
  // This motion is lost, not saved up: after reporting is turned on, only the acknowledgement 0xFA
  // comes out.
  controller.mouse().move(5, 5);
  EXPECT_EQ(drain(controller), Bytes{});
  to_mouse(controller, 0xF4);
  EXPECT_EQ(drain(controller), Bytes{0xFA});
  controller.mouse().move(5, 5);
  // Moving down by 5 is -5 on the wire, 0xFB, with the y sign bit 0x20 added to 0x08. Without the
  // rate sequence the packet has three bytes.
  EXPECT_EQ(drain(controller), (Bytes{0x28, 0x05, 0xFB}));
}

TEST(SimulatedMouse, WheelModePacketsAndSplitting) {
  Controller controller;
  reporting_mouse(controller);
  ASSERT_EQ(controller.mouse().id(), 3);
  controller.mouse().move(-200, 0);
  // -200 is split into -128 (0x80) and -72 (0xB8), with the x sign bit 0x10 set in both first
  // bytes.
  EXPECT_EQ(drain(controller), (Bytes{0x18, 0x80, 0x00, 0x00, 0x18, 0xB8, 0x00, 0x00}));
  controller.mouse().wheel(-9);
  // -9 is split into -8 and -1, and the wheel byte is sign-extended to 0xF8 and 0xFF.
  EXPECT_EQ(drain(controller), (Bytes{0x08, 0, 0, 0xF8, 0x08, 0, 0, 0xFF}));
  controller.mouse().set_buttons(i8042::Ps2Mouse::button_right);
  EXPECT_EQ(drain(controller), (Bytes{0x0A, 0, 0, 0}));
}

TEST(SimulatedMouse, PlainMouseIgnoresTheWheelSequence) {
  MouseConfig plain;
  plain.wheel = false;
  Controller controller({}, plain);
  reporting_mouse(controller);
  EXPECT_EQ(controller.mouse().id(), 0);
  // A plain mouse sends no packet at all for the wheel, so the three bytes expected below come
  // from the move alone.
  controller.mouse().wheel(3);
  controller.mouse().move(1, -1);
  EXPECT_EQ(drain(controller), (Bytes{0x08, 0x01, 0x01}));
}

TEST(SimulatedController, MouseBytesWaitWhileTheMouseClockIsOff) {
  ControllerConfig clock_off;
  // Bit 5 set turns the mouse clock off; the 0x47 written later clears it, and the held
  // acknowledgement and id then come through.
  clock_off.config_byte = 0x65;
  Controller controller(clock_off);
  to_mouse(controller, 0xF2);
  EXPECT_EQ(drain(controller), Bytes{});
  controller.write(port_status, 0x60);
  controller.write(port_data, 0x47);
  EXPECT_EQ(drain(controller), (Bytes{0xFA, 0x00}));
}

// The lines are levels; an interrupt controller that listens for edges sees one per byte, and
// none at all for a byte that was already waiting when it began to listen, until that byte is
// read: the reason the driver serves a waiting byte after routing.
TEST(SimulatedController, OneEdgePerByteAndNoneForAByteLeftWaiting) {
  Controller controller;
  controller.keyboard().press(i8042::keys::a);
  controller.keyboard().press(i8042::keys::space);
  controller.tick();
  EXPECT_TRUE(controller.line(Line::keyboard));
  // take_edges() returns the count and clears it, so this call also discards the edge that came
  // before anyone listened.
  EXPECT_EQ(controller.take_edges(Line::keyboard), 1u);  // nobody listened

  for (int i = 0; i < 10; ++i) controller.tick();
  EXPECT_EQ(controller.take_edges(Line::keyboard), 0u);
  EXPECT_TRUE(controller.bytes_queued());

  // Reading the byte drops the line. The next tick can then raise it for the second byte, which
  // makes a new edge.
  EXPECT_EQ(controller.read(port_data), 0x1E);
  EXPECT_FALSE(controller.line(Line::keyboard));
  controller.tick();
  EXPECT_EQ(controller.take_edges(Line::keyboard), 1u);
  EXPECT_EQ(controller.read(port_data), 0x39);
  EXPECT_EQ(controller.take_edges(Line::mouse), 0u);
}

TEST(SimulatedController, RecordsEveryByteExchanged) {
  Controller controller;
  controller.write(port_status, 0x20);
  // Status reads are left out of the record; otherwise polling in drain() would swamp the
  // exchanges the tests compare.
  controller.read(port_status);
  controller.read(port_data);
  to_mouse(controller, 0xF2);
  drain(controller);
  using i8042::command;
  using i8042::data_in;
  using i8042::data_out;
  EXPECT_EQ(controller.exchanges(),
            (std::vector<i8042::Exchange>{command(0x20), data_in(0x47), command(0xD4),
                                          data_out(0xF2), data_in(0xFA), data_in(0x00)}));
  EXPECT_EQ(testing::PrintToString(controller.exchanges()[0]), "C 0x20");
}

TEST(SimulatedController, KeepsTheMostRecentExchangesOfALongRun) {
  Controller controller;
  const size_t capacity = Controller::exchange_record_capacity;
  for (size_t i = 0; i < 5 * capacity; ++i) {
    // Alternates 0x20 and 0x21, ending on 0x21 as long as the capacity is even; the check of the
    // entry before the last relies on that.
    controller.write(port_status, static_cast<uint8_t>(0x20 + i % 2));
  }
  controller.write(port_status, 0xAA);
  const std::vector<i8042::Exchange>& kept = controller.exchanges();
  // The size may lie anywhere between one and two capacities, so tests should count from the end
  // of the list, not from its start.
  EXPECT_GE(kept.size(), capacity);
  EXPECT_LE(kept.size(), 2 * capacity);
  EXPECT_EQ(kept.back(), i8042::command(0xAA));
  EXPECT_EQ(kept[kept.size() - 2], i8042::command(0x21));
}

}  // namespace

namespace {

using i8042::IntervalTimer;

// One timer tick is 1 / 1193182 s, about 838 ns.
constexpr uint64_t ns_of_ticks(uint64_t ticks) {
  // Rounds up so that the given number of ticks has really passed: one tick is 838.095 ns and
  // gives 839, where 838 would fall just short.
  return (ticks * 1'000'000'000 + IntervalTimer::hz - 1) / IntervalTimer::hz;
}

void load_one_shot(IntervalTimer& timer, uint16_t count) {
  // 0xB0 selects channel 2, low byte then high byte, mode 0. The two writes must follow in that
  // order.
  timer.write(IntervalTimer::port_control, 0xB0);
  timer.write(IntervalTimer::port_channel2, static_cast<uint8_t>(count));
  timer.write(IntervalTimer::port_channel2, static_cast<uint8_t>(count >> 8));
}

uint16_t latched_count(IntervalTimer& timer) {
  // Latches the count so that both halves come from the same moment. The low byte is read in its
  // own statement because the order of two reads within one expression is not fixed.
  timer.write(IntervalTimer::port_control, 0x80);
  const uint8_t low = timer.read(IntervalTimer::port_channel2);
  return static_cast<uint16_t>(low | timer.read(IntervalTimer::port_channel2) << 8);
}

bool output_high(IntervalTimer& timer) {
  // Bit 5 of the system port is the output of channel 2.
  return (timer.read(IntervalTimer::port_system) & 0x20) != 0;
}

TEST(SimulatedTimer, OneShotCountsDownWhileGatedAndRaisesItsOutputAtZero) {
  uint64_t now = 0;
  IntervalTimer timer(now);
  // Bit 0 is the gate of channel 2; bit 1, the speaker, stays clear throughout.
  timer.write(IntervalTimer::port_system, 0x01);
  load_one_shot(timer, 1000);
  EXPECT_FALSE(output_high(timer));
  now += ns_of_ticks(400);
  EXPECT_EQ(latched_count(timer), 600);
  // The gate off holds the count.
  timer.write(IntervalTimer::port_system, 0x00);
  // Far more than the 600 ticks left, so a count that ignored the gate would have run out here.
  now += ns_of_ticks(5000);
  EXPECT_EQ(latched_count(timer), 600);
  EXPECT_FALSE(output_high(timer));
  timer.write(IntervalTimer::port_system, 0x01);
  // Leaves the count at 1, so the output must still be low; the single tick after it reaches zero.
  now += ns_of_ticks(599);
  EXPECT_FALSE(output_high(timer));
  now += ns_of_ticks(1);
  EXPECT_TRUE(output_high(timer));
  EXPECT_EQ(timer.unsupported_uses(), 0u);
  EXPECT_FALSE(timer.speaker_on());
}

TEST(SimulatedTimer, CountsWhatItDoesNotModel) {
  uint64_t now = 0;
  IntervalTimer timer(now);
  timer.write(IntervalTimer::port_control, 0x36);  // channel 0, square wave
  timer.write(IntervalTimer::port_control, 0xB6);  // channel 2, square wave
  timer.read(IntervalTimer::port_channel2);        // nothing loaded
  EXPECT_EQ(timer.unsupported_uses(), 3u);
}

}  // namespace
