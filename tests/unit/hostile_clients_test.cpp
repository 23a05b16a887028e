// Several hostile clients beside the scripted user and three well-behaved clients, acting between
// frames and in the middle of them. The window manager stays sound after every frame, and once the
// hostile processes are gone it takes a new window and composes it. Set ROBUST_SEED to replay or
// vary a run; the seeds in use are printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "tests/robust/crowd.h"
#include "tests/robust/session.h"
#include "wm_fixture.h"

namespace {

using namespace robust;

constexpr uint64_t first_hostile = 201;
constexpr int hostile_count = 4;
constexpr int rounds = 10;

std::vector<uint64_t> seeds() {
  if (const char* chosen = std::getenv("ROBUST_SEED")) return {std::strtoull(chosen, nullptr, 0)};
  return {1, 2, 3, 4, 5};
}

class HostileClients : public WmTest {};

TEST_F(HostileClients, TheWindowManagerStaysSoundAndComposes) {
  const std::vector<Step> steps = session();
  for (const uint64_t seed : seeds()) {
    std::cout << "hostile clients, seed " << seed << std::endl;
    SCOPED_TRACE(testing::Message() << "ROBUST_SEED=" << seed);
    fake::reset();
    session_platform();
    start(session_width, session_height);
    limit_memory(16384);
    Crowd crowd(first_hostile, hostile_count, seed);
    crowd.act_mid_frame(8);

    for (int round = 0; round < rounds; ++round) {
      for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        crowd.act();
        wm_frame();
        ASSERT_EQ(unsound(), "") << "round " << round << ", step " << i;
      }
    }
    EXPECT_GT(crowd.processes(), uint64_t{hostile_count}) << "no hostile process ever ended";

    // The hostile processes end; what they leave is released and the screen is composed again.
    p().on_call = nullptr;
    p().page_alloc_fails = nullptr;
    for (uint64_t pid = first_hostile; pid < first_hostile + crowd.processes(); ++pid) {
      p().live_pids.erase(pid);
    }
    std::erase_if(p().incoming, [](const fake::Message& m) { return m.pid >= first_hostile; });
    buttons(0);
    wm_frame();
    ASSERT_EQ(unsound(), "");
    constexpr uint64_t newcomer = 104;
    p().live_pids.insert(newcomer);
    p().request_window(newcomer, 240, 150, 40, 30);
    wm_frame();
    wm_object_entry* window = window_of(newcomer);
    ASSERT_NE(window, nullptr);
    dress(window, "newcomer", 0xff123456);
    point(0, 0);
    wm_frame();
    ASSERT_EQ(unsound(), "");
    EXPECT_EQ(p().screen(260, 165), 0x123456u) << "the new window is composed";
  }
}

}  // namespace
