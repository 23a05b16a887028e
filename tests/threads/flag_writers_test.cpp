// Clients write their flag words while the main loop serves them, each on a thread of its own, as
// client processes do on the system. A request bit set at any moment is served, never lost, and a
// bit only the client writes keeps the value the client gave it, whatever the window manager's
// passes did to the same word meanwhile. Under ThreadSanitizer (the tsan preset) a data race fails
// the test.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/robust/world.h"

namespace {

using namespace robust;

constexpr int writers = 4;
constexpr int rounds = 20000;
constexpr uint64_t frame_limit = 5'000'000;
// A bit the window manager neither sets nor tests.
constexpr uint16_t own_bit = 0x0080;

struct Writer {
  wm_descriptor* descriptor;
  std::atomic<int> served{0};
  bool own_bit_last = false;
};

// Asks for the maximal geometry again and again, each time waiting for the offer that serves it,
// and toggles its own bit all the while. A request bit lost to a write-back of the window manager
// would leave it waiting for ever.
void write_requests(Writer& writer, const std::atomic<bool>& stop) {
  bool own = false;
  for (int round = 0; round < rounds && !stop; ++round) {
    wm_flags_update(writer.descriptor, WM_OBJECT_FLAG_PROPERTIES,
                    WM_OBJECT_FLAG_MAXIMIZE | WM_OBJECT_FLAG_FLUSH);
    while (!wm_flags_test(writer.descriptor, WM_OBJECT_FLAG_PROPERTIES) && !stop) {
      own = !own;
      if (own) {
        wm_flags_set(writer.descriptor, own_bit);
      } else {
        wm_flags_clear(writer.descriptor, own_bit);
      }
    }
    if (!stop) writer.served.fetch_add(1);
  }
  writer.own_bit_last = own;
}

class FlagWriters : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  void TearDown() override { fake::reset(); }
};

TEST_F(FlagWriters, EveryRequestIsServedAndNoClientBitIsLost) {
  p().width = 160;
  p().height = 120;
  p().pitch = 160 * 4 + 32;
  wm_init();
  for (int i = 0; i < writers; ++i) {
    p().live_pids.insert(301 + i);
    p().request_window(301 + i, static_cast<int16_t>(10 * i), static_cast<int16_t>(8 * i), 50, 40);
  }
  wm_frame();
  std::vector<Writer> clients(writers);
  for (int i = 0; i < writers; ++i) {
    wm_object_entry* window = window_of(301 + i);
    ASSERT_NE(window, nullptr);
    clients[i].descriptor = window->descriptor;
  }

  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (Writer& writer : clients) {
    threads.emplace_back([&writer, &stop] { write_requests(writer, stop); });
  }
  auto all_served = [&] {
    for (const Writer& writer : clients) {
      if (writer.served < rounds) return false;
    }
    return true;
  };
  uint64_t frames = 0;
  while (!all_served() && frames < frame_limit) {
    wm_frame();
    ++frames;
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();

  EXPECT_TRUE(all_served()) << "a request was lost: not all served after " << frames << " frames";
  for (const Writer& writer : clients) {
    EXPECT_EQ(wm_flags_test(writer.descriptor, own_bit), writer.own_bit_last);
  }
  EXPECT_EQ(unsound(), "");
}

}  // namespace
