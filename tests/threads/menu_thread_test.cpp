// The menu thread and the main loop, each on a thread of its own, as on the system: the menu is
// created while frames run, and the user shows it, picks from it and clicks elsewhere while both
// threads go on. Run under ThreadSanitizer (the tsan preset), a data race between them fails the
// test.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/fake/fake_platform.h"
#include "wm/flags.h"
#include "wm/init.h"
#include "wm/lock.h"
#include "wm/menu.h"
#include "wm/state.h"

namespace {

thread_local bool on_menu_thread = false;

// Plenty for the script below, which needs a few frames per step; the bound only keeps a broken
// build from looping for ever.
constexpr uint64_t frame_limit = 2'000'000;

// A user at the screen, played between frames on the main thread, doing to the menu what the menu
// button and a click on another object do there.
class User {
 public:
  enum class Step {
    wait_for_menu,
    pick_file_manager,
    pick_viewer,
    stay_open,
    click_elsewhere,
    done
  };

  Step step() const { return step_; }

  void act() {
    wm_object_entry* menu = wm_shared_load(&wm->object_menu);
    switch (step_) {
      case Step::wait_for_menu:
        if (menu != nullptr && ui() != nullptr) {
          show(menu);
          pick(0);
          step_ = Step::pick_file_manager;
        }
        break;
      case Step::pick_file_manager:
        if (hidden(menu)) {
          show(menu);
          pick(1);
          step_ = Step::pick_viewer;
        }
        break;
      case Step::pick_viewer:
        if (hidden(menu)) {
          show(menu);
          events_when_shown_ = events();
          step_ = Step::stay_open;
        }
        break;
      case Step::stay_open:
        // While it is shown and active the menu thread leaves it alone, turn after turn.
        if (hidden(menu)) {
          hidden_while_active_ = true;
        } else if (events() >= events_when_shown_ + 3) {
          wm_shared_store(&wm->object_active, wm->object_workbench);
          step_ = Step::click_elsewhere;
        }
        break;
      case Step::click_elsewhere:
        if (hidden(menu)) step_ = Step::done;
        break;
      case Step::done:
        break;
    }
  }

  bool hidden_while_active() const { return hidden_while_active_; }

 private:
  static fake::Ui* ui() {
    auto& p = fake::platform();
    std::lock_guard lock(p.mutex);
    return p.uis.empty() ? nullptr : p.uis[0];
  }

  static uint64_t events() {
    std::lock_guard lock(fake::platform().mutex);
    return ui()->events;
  }

  static void pick(uint64_t item) {
    std::lock_guard lock(fake::platform().mutex);
    ui()->picks.push_back(item);
  }

  // The menu becomes active before it becomes visible: in the other order the menu thread can poll
  // in between, find it shown but not active, and hide it again at once. As the menu button does,
  // the show cancels a hide of the menu thread's that the object pass has not served yet.
  static void show(wm_object_entry* menu) {
    wm_shared_store(&wm->object_active, menu);
    wm_flags_update(menu->descriptor, WM_OBJECT_FLAG_HIDE,
                    WM_OBJECT_FLAG_FLUSH | WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_ACTIVE);
  }

  static bool hidden(wm_object_entry* menu) {
    return !wm_flags_test(menu->descriptor, WM_OBJECT_FLAG_VISIBLE);
  }

  Step step_ = Step::wait_for_menu;
  uint64_t events_when_shown_ = 0;
  bool hidden_while_active_ = false;
};

// What a full frame reads of the object structures, read here as well so that a creation outside
// the lock shows also while the frame has few steps: the list is whole either before or after the
// creation.
bool stacking_list_whole() {
  wm_lock_take(&wm->object_lock);
  const uint64_t count = wm->object_count;
  const uint64_t top = wm->object_top_count;
  bool whole = (count == 3 && top == 2) || (count == 4 && top == 3);
  for (uint64_t i = 0; whole && i < count; ++i) {
    const wm_object_entry* entry = wm->object_list[i];
    whole = entry != nullptr && entry->descriptor != nullptr && entry->width > 0;
  }
  whole = whole && wm->object_list[count - 1] == wm->object_workbench;
  wm_lock_give(&wm->object_lock);
  return whole;
}

TEST(MenuThread, RunsBesideTheMainLoop) {
  // Each round starts the menu thread afresh, so that its creation meets the frames at another
  // point.
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    fake::reset();
    fake::Platform& p = fake::platform();
    p.width = 640;
    p.height = 480;
    p.pitch = 640 * 4 + 64;
    p.files["/var/share/media/icon/3d.tga"] =
        fake::make_tga(48, 48, std::vector<uint32_t>(48 * 48, 0xff336699));
    wm_init();

    std::atomic<bool> stop{false};
    p.on_sleep = [&stop] {
      if (on_menu_thread && stop.load()) throw fake::Exited{};
    };
    std::atomic<bool> menu_ended{false};
    std::thread menu_thread([&] {
      on_menu_thread = true;
      menu_ended = p.runs_to_exit(wm_menu);
    });

    User user;
    uint64_t frames = 0;
    for (; frames < frame_limit && user.step() != User::Step::done; ++frames) {
      wm_frame_locked();
      if (!stacking_list_whole()) {
        ADD_FAILURE() << "stacking list half changed after frame " << frames;
        break;
      }
      user.act();
    }
    stop = true;
    menu_thread.join();

    EXPECT_TRUE(menu_ended);
    EXPECT_EQ(user.step(), User::Step::done) << "after " << frames << " frames";
    EXPECT_FALSE(user.hidden_while_active());

    std::vector<std::string> commands;
    for (const fake::Exec& exec : p.execs) commands.push_back(exec.command);
    EXPECT_EQ(commands,
              (std::vector<std::string>{"test", "sarn", "3d /var/share/media/obj/demo.obj"}));

    wm_object_entry* menu = wm->object_menu;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->y, 480 - 22 - 69);
    ASSERT_EQ(wm->object_count, 4u);
    EXPECT_EQ(wm->object_top_count, 3u);
    EXPECT_EQ(wm->object_list[0], wm->object_cursor);
    EXPECT_EQ(wm->object_list[1], wm->object_panel);
    EXPECT_EQ(wm->object_list[2], menu);
    EXPECT_EQ(wm->object_list[3], wm->object_workbench);
    p.on_sleep = nullptr;
  }
  fake::reset();
}

// The menu thread decides to hide a shown menu that has lost the focus while a frame is under way,
// and the user closes the menu and opens it again in that frame. The test plays the main loop:
// it holds the object lock as a frame does and runs the frame's steps, waits until the menu thread
// has made its decision, and only then lets the frame end.
TEST(MenuThread, AHideDecidedDuringAFrameIsCheckedAgainAfterIt) {
  fake::reset();
  fake::Platform& p = fake::platform();
  p.width = 640;
  p.height = 480;
  p.pitch = 640 * 4 + 64;
  wm_init();

  std::atomic<uint64_t> turns{0};
  std::atomic<bool> stop{false};
  p.on_sleep = [&] {
    if (!on_menu_thread) return;
    ++turns;
    if (stop.load()) throw fake::Exited{};
  };
  std::thread menu_thread([&] {
    on_menu_thread = true;
    p.runs_to_exit(wm_menu);
  });
  while (turns.load() == 0) wm_frame_locked();
  wm_object_entry* menu = wm_shared_load(&wm->object_menu);
  ASSERT_NE(menu, nullptr);

  constexpr uint16_t button_x = 10;
  constexpr uint16_t button_y = 465;  // the panel starts at row 458
  auto step = [&p](uint16_t x, uint16_t y, uint8_t buttons) {
    p.mouse = wm_mouse_state{x, y, 0, 0, buttons, 0};
    wm_frame();
  };
  auto click = [&](uint16_t x, uint16_t y) {
    step(x, y, 0);
    step(x, y, 1);
    step(x, y, 0);
  };
  auto shown = [menu] { return wm_flags_test(menu->descriptor, WM_OBJECT_FLAG_VISIBLE); };
  auto waiting_for_the_lock = [] {
    return __atomic_load_n(&wm->object_lock.next, __ATOMIC_ACQUIRE) -
               __atomic_load_n(&wm->object_lock.serving, __ATOMIC_ACQUIRE) ==
           2;
  };

  wm_lock_take(&wm->object_lock);
  click(button_x, button_y);
  ASSERT_TRUE(shown());
  click(300, 200);  // the workbench takes the focus
  ASSERT_EQ(wm->object_active, wm->object_workbench);
  const uint64_t seen = turns.load();
  while (!waiting_for_the_lock() && turns.load() < seen + 2) std::this_thread::yield();
  EXPECT_TRUE(shown()) << "the menu thread hid the menu in the middle of a frame";
  EXPECT_TRUE(waiting_for_the_lock());

  click(button_x, button_y);
  EXPECT_FALSE(shown());
  click(button_x, button_y);
  EXPECT_TRUE(shown());
  EXPECT_EQ(wm->object_active, menu);
  wm_lock_give(&wm->object_lock);

  const uint64_t resumed = turns.load();
  while (turns.load() < resumed + 2) std::this_thread::yield();
  EXPECT_TRUE(shown()) << "the hide decided before the menu was opened again took it away";

  stop = true;
  menu_thread.join();
  p.on_sleep = nullptr;
  fake::reset();
}

}  // namespace
