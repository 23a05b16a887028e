// Dying clients: each client process is killed at every step of the scripted session, after its
// request, in the middle of a drag, with the shade up, while the panel lists it. The window manager
// stays sound, the dead client's windows go in the next frame, and their areas are composed again
// from what lies below, so that no pixel of the dead client's colour is left on the screen.
#include <gtest/gtest.h>

#include "tests/robust/session.h"
#include "wm_fixture.h"

namespace {

using namespace robust;

struct Victim {
  uint64_t pid;
  uint32_t colour;
};

bool shows(uint32_t colour) {
  for (int y = 0; y < session_height; ++y) {
    for (int x = 0; x < session_width; ++x) {
      if (p().screen(x, y) == (colour & 0xffffff)) return true;
    }
  }
  return false;
}

class DyingClients : public WmTest {};

TEST_F(DyingClients, KilledAtEveryStepLeaveNoTraceAndNoHarm) {
  const std::vector<Step> steps = session();
  for (const Victim victim :
       {Victim{client_a, colour_a}, Victim{client_b, colour_b}, Victim{client_c, colour_c}}) {
    for (size_t kill_at = 0; kill_at < steps.size(); ++kill_at) {
      SCOPED_TRACE(testing::Message() << "client " << victim.pid << " killed at step " << kill_at
                                      << " (" << steps[kill_at].gesture << ")");
      fake::reset();
      session_platform();
      start(session_width, session_height);
      for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        // The kill comes after the step's own doing, before the frame that would serve it. A dead
        // process sends nothing and is not started again.
        if (i >= kill_at) {
          p().live_pids.erase(victim.pid);
          std::erase_if(p().incoming, [&](const fake::Message& m) { return m.pid == victim.pid; });
        }
        wm_frame();
        ASSERT_EQ(unsound(), "") << "after step " << i;
        if (i >= kill_at) {
          ASSERT_EQ(window_of(victim.pid), nullptr) << "after step " << i;
          ASSERT_FALSE(shows(victim.colour)) << "after step " << i;
        }
      }
      // The window manager goes on composing: a window that asks for a redraw is shown.
      for (uint64_t client : {client_a, client_b, client_c}) {
        if (client == victim.pid) continue;
        wm_object_entry* window = window_of(client);
        if (window == nullptr || !wm_flags_test(window->descriptor, WM_OBJECT_FLAG_VISIBLE))
          continue;
        point(0, 0);
        wm_object_move_up(window);
        set_flags(client, WM_OBJECT_FLAG_FLUSH);
        wm_frame();
        ASSERT_EQ(unsound(), "");
        EXPECT_TRUE(shows(client == client_a   ? colour_a
                          : client == client_b ? colour_b
                                               : colour_c));
      }
    }
  }
}

}  // namespace
