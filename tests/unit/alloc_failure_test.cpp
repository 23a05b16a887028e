// Allocation failure: across the scripted session, the n-th page or heap allocation of a frame is
// made to fail, for every n of every frame, once or for good until two frames later. The window
// manager must not crash or write outside its blocks (the asan preset runs this), must keep its
// structures sound after every frame, and must compose and take new windows once memory returns.
#include <gtest/gtest.h>

#include "tests/robust/session.h"
#include "wm_fixture.h"

namespace {

using namespace robust;

enum class Kind { pages, heap };
enum class Mode { once, exhausted };

struct Failure {
  Kind kind;
  Mode mode;
  size_t frame;    // index of the step whose frame sees the failure
  uint64_t first;  // running number of the first call that fails
};

std::ostream& operator<<(std::ostream& out, const Failure& f) {
  return out << (f.kind == Kind::pages ? "page" : "heap") << " call " << f.first << " in frame "
             << f.frame << (f.mode == Mode::once ? " fails once" : " starts an exhaustion");
}

class AllocationFailure : public WmTest {
 protected:
  std::vector<Step> steps = session();
  size_t frame = 0;

  void come_up() {
    session_platform();
    start(session_width, session_height);
    ASSERT_EQ(unsound(), "") << "after start-up";
  }

  // Runs the session; calls[i] gets the running call counts at the start of step i.
  void run_session(std::vector<std::pair<uint64_t, uint64_t>>* calls = nullptr) {
    for (frame = 0; frame < steps.size(); ++frame) {
      if (calls != nullptr) calls->push_back({p().page_alloc_calls, p().malloc_calls});
      steps[frame].act();
      wm_frame();
      ASSERT_EQ(unsound(), "") << "after step " << frame << " (" << steps[frame].gesture << ")";
    }
    if (calls != nullptr) calls->push_back({p().page_alloc_calls, p().malloc_calls});
  }

  void inject(const Failure& f) {
    auto fails = [this, f](uint64_t call) {
      if (call < f.first) return false;
      if (f.mode == Mode::once) return call == f.first;
      return frame <= f.frame + 2;
    };
    if (f.kind == Kind::pages) {
      p().page_alloc_fails = [fails](uint64_t call, uint64_t) { return fails(call); };
    } else {
      p().malloc_fails = [fails](uint64_t call, uint64_t) { return fails(call); };
    }
  }

  // With memory back: the surviving windows redraw, and a new window is taken and shown.
  void expect_recovery() {
    p().page_alloc_fails = nullptr;
    p().malloc_fails = nullptr;
    point(1, 1);
    buttons(0);
    for (uint64_t client : {client_a, client_b, client_c}) set_flags(client, WM_OBJECT_FLAG_FLUSH);
    wm_frame();
    ASSERT_EQ(unsound(), "") << "in the first frame with memory back";

    constexpr uint64_t newcomer = 104;
    p().live_pids.insert(newcomer);
    p().request_window(newcomer, 240, 150, 40, 30);
    wm_frame();
    const std::vector<wm_message> replies = p().sent_to(newcomer);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_NE(replies[0].reply.address, 0u);
    wm_object_entry* window = window_of(newcomer);
    ASSERT_NE(window, nullptr);
    dress(window, "newcomer", 0xff123456);
    wm_frame();
    ASSERT_EQ(unsound(), "");
    EXPECT_EQ(p().screen(260, 165), 0x123456u) << "the new window is composed";
  }
};

TEST_F(AllocationFailure, EveryAllocationOfEveryFrameFailsInTurn) {
  come_up();
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  run_session(&calls);
  ASSERT_FALSE(HasFailure()) << "the session fails without any injected failure";

  std::vector<Failure> failures;
  for (size_t f = 0; f < steps.size(); ++f) {
    for (Mode mode : {Mode::once, Mode::exhausted}) {
      for (uint64_t call = calls[f].first + 1; call <= calls[f + 1].first; ++call) {
        failures.push_back({Kind::pages, mode, f, call});
      }
      for (uint64_t call = calls[f].second + 1; call <= calls[f + 1].second; ++call) {
        failures.push_back({Kind::heap, mode, f, call});
      }
    }
  }
  // The session allocates pages (windows, the shade at every resize step) and heap (composition).
  ASSERT_GT(calls.back().first - calls.front().first, 5u);
  ASSERT_GT(calls.back().second - calls.front().second, 10u);

  RecordProperty("failures", static_cast<int>(failures.size()));
  for (const Failure& failure : failures) {
    SCOPED_TRACE(testing::Message() << failure);
    fake::reset();
    come_up();
    inject(failure);
    run_session();
    if (HasFailure()) return;
    expect_recovery();
    if (HasFailure()) return;
  }
}

// Start-up with the n-th page allocation failing: either the process ends, or it comes up sound and
// runs the whole session.
TEST_F(AllocationFailure, StartUpEitherEndsOrComesUpSound) {
  session_platform();
  start(session_width, session_height);
  const uint64_t start_up_calls = p().page_alloc_calls;
  ASSERT_GT(start_up_calls, 5u);

  int came_up = 0;
  for (uint64_t n = 1; n <= start_up_calls; ++n) {
    SCOPED_TRACE(testing::Message() << "page call " << n << " of start-up fails");
    fake::reset();
    session_platform();
    p().page_alloc_fails = [n](uint64_t call, uint64_t) { return call == n; };
    if (p().runs_to_exit([&] { start(session_width, session_height); })) continue;
    ++came_up;
    ASSERT_EQ(unsound(), "");
    run_session();
    if (HasFailure()) return;
    expect_recovery();
    if (HasFailure()) return;
  }
  // The cursor file's buffer and the block of the cursor made from it: without either the built-in
  // cursor is made. Every other start-up allocation is needed.
  EXPECT_EQ(came_up, 2);
}

}  // namespace
