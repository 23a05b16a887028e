/*
 * Checks where a client's window opens: client_place turns a running number, the size asked for
 * and the screen's size into a position and a cut size. The first three tests call it directly,
 * for its bounds, its spread and its exact steps. The last goes through client_window_open_placed
 * against the process-wide stub platform, so it resets that state before filling in the screen,
 * the processes and the waiting reply, and again at the end.
 */
#include "clients/lib/placement.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform_stubs.h"

namespace {

struct screen_size {
  int32_t width, height;
};

// From the smallest screen the machine takes to the largest, and the shapes between.
constexpr screen_size screens[] = {{64, 64},   {64, 8192},  {8192, 64},   {100, 80},   {320, 200},
                                   {640, 480}, {1024, 768}, {1920, 1080}, {8192, 8192}};
// From a single pixel to 65535, the largest size the uint16_t arguments can carry, so the casts
// below lose nothing.
constexpr screen_size windows[] = {{1, 1},     {64, 64},    {340, 200},
                                   {360, 240}, {1024, 768}, {65535, 65535}};

TEST(Placement, EveryWindowOfTheCascadeLiesOnTheScreenAboveThePanel) {
  for (const screen_size& screen : screens) {
    for (const screen_size& asked : windows) {
      // Three times the cascade's length also covers the numbers after it has started again.
      for (uint64_t index = 0; index < 3 * client_cascade_length; ++index) {
        const client_placement place =
            client_place(index, static_cast<uint16_t>(asked.width),
                         static_cast<uint16_t>(asked.height), screen.width, screen.height);
        SCOPED_TRACE(::testing::Message()
                     << "screen " << screen.width << "x" << screen.height << ", window "
                     << asked.width << "x" << asked.height << ", number " << index);
        EXPECT_GE(place.x, 0);
        EXPECT_GE(place.y, 0);
        EXPECT_GE(place.width, 1);
        EXPECT_GE(place.height, 1);
        EXPECT_LE(place.x + place.width, screen.width);
        EXPECT_LE(place.y + place.height, screen.height - client_panel_height);
        // Only what does not fit is cut.
        EXPECT_EQ(place.width, std::min(asked.width, screen.width));
        EXPECT_EQ(place.height, std::min(asked.height, screen.height - client_panel_height));
      }
    }
  }
}

TEST(Placement, WindowsFollowingEachOtherDoNotPileUpWhereThereIsRoom) {
  struct step_case {
    screen_size screen, window;
  };
  const step_case cases[] = {{{1024, 768}, {360, 240}},
                             {{640, 480}, {340, 200}},
                             {{320, 200}, {200, 100}},
                             {{1920, 1080}, {1024, 768}}};
  for (const step_case& c : cases) {
    // Only neighbours within one round are compared; the last place and the first of the next
    // round are not.
    for (uint64_t index = 0; index + 1 < client_cascade_length; ++index) {
      const auto w = static_cast<uint16_t>(c.window.width);
      const auto h = static_cast<uint16_t>(c.window.height);
      const client_placement one = client_place(index, w, h, c.screen.width, c.screen.height);
      const client_placement next = client_place(index + 1, w, h, c.screen.width, c.screen.height);
      // Sharing one coordinate is allowed; only the same x and y together count as a pile-up.
      EXPECT_FALSE(one.x == next.x && one.y == next.y)
          << "screen " << c.screen.width << "x" << c.screen.height << ", number " << index;
    }
  }
}

TEST(Placement, TheCascadeStartsWhereTheFirstWindowAlwaysOpenedAndStepsDownTheScreen) {
  struct position_case {
    uint64_t index;
    int16_t x, y;
  };
  // Each step adds 28 to x and 24 to y, so number 9 opens at 120 + 9 * 28 = 372 and 90 + 9 * 24 =
  // 306, and number 10 is back at the start.
  const position_case cases[] = {{0, 120, 90},  {1, 148, 114}, {2, 176, 138},
                                 {9, 372, 306}, {10, 120, 90}, {11, 148, 114}};
  for (const position_case& c : cases) {
    const client_placement place = client_place(c.index, 360, 240, 1024, 768);
    EXPECT_EQ(place.x, c.x) << c.index;
    EXPECT_EQ(place.y, c.y) << c.index;
  }
  // Where a step would cross the edge it folds back onto the screen: 320 - 200 leaves 120.
  EXPECT_EQ(client_place(1, 200, 100, 320, 200).x, 148 % 121);
  // By the same rule 64 - 64 leaves 0, and 120 % 1 puts the window at the left edge.
  EXPECT_EQ(client_place(0, 64, 64, 64, 64).x, 0);
}

TEST(Placement, TheWindowIsRequestedAtItsPlaceAfterTheProgramsStillRunningBeforeIt) {
  stubs::reset();
  stubs::Platform& platform = stubs::platform();
  platform.screen_width = 320;
  platform.screen_height = 200;
  // The window manager, one client that ended (3), one that runs (4), and one started later (9).
  platform.own_pid = 5;
  platform.alive = {1, 2, 4, 5, 9};
  wm_descriptor* block = stubs::make_block(320, 178);
  wm_message reply{};
  reply.reply.type = WM_MESSAGE_TYPE_WINDOW;
  reply.reply.address = reinterpret_cast<uint64_t>(block);
  // The reply has to be queued before the window is opened: the stub mailbox never waits and
  // returns 0 when no message of the type is there.
  platform.incoming.push_back({platform.framebuffer_owner, reply});
  client_window window;
  ASSERT_TRUE(client_window_open_placed(window, 360, 240));
  const client_placement expected = client_place(2, 360, 240, 320, 200);
  ASSERT_EQ(platform.sent.size(), 1u);
  // The whole request is compared, so a wrong number, a wrong size or a stray byte all show.
  EXPECT_EQ(std::memcmp(platform.sent[0].message.bytes,
                        client_request(expected.x, expected.y, 320, 178).bytes, wm_message_size),
            0);
  EXPECT_EQ(window.width, 320);
  EXPECT_EQ(window.height, 178);
  stubs::reset();
}

}  // namespace
