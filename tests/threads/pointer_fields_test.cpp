// The pointer fields of a descriptor are written by the main loop in every frame and read at the
// same time by other threads: the menu thread's UI library reads the menu's, as a client reads its
// window's. Run under ThreadSanitizer (the tsan preset), a plain write in the main loop against
// those reads is a data race and fails the test; in every build the reader only ever sees a
// position inside the object or -1.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/robust/world.h"

namespace {

using namespace robust;

class PointerFields : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  void TearDown() override { fake::reset(); }
};

TEST_F(PointerFields, AreWrittenSoThatAnotherThreadMayReadThemAtAnyTime) {
  p().width = 160;
  p().height = 120;
  p().pitch = 160 * 4 + 32;
  wm_init();
  wm_descriptor* workbench = wm->object_workbench->descriptor;

  std::atomic<bool> stop{false};
  std::atomic<int> outside{0};
  std::thread reader([&] {
    while (!stop) {
      const int16_t x = __atomic_load_n(&workbench->mouse_x, __ATOMIC_RELAXED);
      const int16_t y = __atomic_load_n(&workbench->mouse_y, __ATOMIC_RELAXED);
      if (x < -1 || x > 160 || y < -1 || y > 120) ++outside;
    }
  });
  for (int frame = 0; frame < 20000; ++frame) {
    point(frame % 160, (frame / 160) % 98);
    wm_frame();
  }
  stop = true;
  reader.join();
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(unsound(), "");
}

}  // namespace
