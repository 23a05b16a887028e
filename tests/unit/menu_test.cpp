#include "wm/menu.h"

#include <cstring>
#include <functional>
#include <string>

#include "wm/lock.h"
#include "wm_fixture.h"

namespace {

constexpr const char file_manager_icon[] =
    "/var/share/media/icon/default/app/system-file-manager.tga";
constexpr const char viewer_icon[] = "/var/share/media/icon/3d.tga";
constexpr uint16_t hidden_flags = 0x080c;
constexpr uint16_t shown_flags = hidden_flags | 0x1003;

// A 48 x 48 icon whose pixel at (x, y) is base + y * 48 + x, so scaled samples show where they came
// from.
std::vector<uint8_t> icon_file(uint32_t base, uint16_t side = 48) {
  std::vector<uint32_t> pixels(static_cast<size_t>(side) * side);
  for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = base + i;
  return fake::make_tga(side, side, pixels);
}

class Menu : public WmTest {
 protected:
  void with_icons() {
    p().files[file_manager_icon] = icon_file(0xff000000);
    p().files[viewer_icon] = icon_file(0xff100000);
  }

  // Runs the menu thread on this thread until the end of its turn `turns`; after_turn(k) runs at
  // the end of turn k, where the thread pauses, as if the main thread acted in that pause.
  void run_menu(uint64_t turns, const std::function<void(uint64_t)>& after_turn = {}) {
    uint64_t turn = 0;
    p().on_sleep = [&] {
      ++turn;
      if (after_turn) after_turn(turn);
      if (turn >= turns) throw fake::Exited{};
    };
    EXPECT_TRUE(p().runs_to_exit(wm_menu));
    p().on_sleep = nullptr;
  }

  static fake::Ui& ui() { return *fake::platform().uis.at(0); }
  static wm_menu_entry* entries() { return ui().lists.at(0).items; }
  static wm_object_entry* menu() { return wm->object_menu; }

  // What the menu button does to a hidden menu: active first, then visible.
  static void show_menu() {
    wm->object_active = menu();
    wm_flags_set(menu()->descriptor, 0x1003);
  }

  void pick(std::vector<uint64_t> items) { ui().picks = std::move(items); }
};

TEST_F(Menu, StartUpStartsTheMenuThreadBeforeTheFirstProgram) {
  start();
  ASSERT_EQ(p().threads.size(), 1u);
  EXPECT_EQ(p().threads[0].function, &wm_menu);
  EXPECT_EQ(p().threads[0].name, std::string("wm menu", 8));
  EXPECT_EQ(p().threads[0].name_size, 8u);
  // The thread is only recorded, so the menu does not exist yet.
  EXPECT_EQ(wm->object_menu, nullptr);
  EXPECT_EQ(wm->object_count, 3u);
}

TEST_F(Menu, SetUpBuildsTheMenuAndHandsItToTheUiLibrary) {
  start();
  with_icons();
  p().pid = 99;  // the menu's owner is what std_pid says in the menu thread
  std::vector<std::string> calls_at_first_pause;
  run_menu(1, [&](uint64_t) { calls_at_first_pause = ui().calls; });

  EXPECT_STREQ(wm_menu_header, "Merul v0.635");
  EXPECT_EQ(sizeof(wm_menu_header), 13u);

  ASSERT_EQ(p().measures.size(), 3u);
  const char* measured[] = {"Merul v0.635", "File Manager", "3D Viewer"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(p().measures[i].font, 1);
    EXPECT_EQ(p().measures[i].text, measured[i]);
  }

  // Fake font: 8 pixels a character. "File Manager" with its icon is the widest: 96 + 20.
  ASSERT_NE(menu(), nullptr);
  const uint16_t width = 96 + 20 + 10;
  EXPECT_EQ(menu()->x, -1);
  EXPECT_EQ(menu()->y, 677);  // covers rows 677 to 746 on a 768-row screen
  EXPECT_EQ(menu()->y + menu()->height - 1,
            wm->object_panel->y);  // its bottom row, under the panel
  EXPECT_EQ(menu()->width, width);
  EXPECT_EQ(menu()->height, 70);
  EXPECT_EQ(menu()->descriptor->x, -1);
  EXPECT_EQ(menu()->descriptor->width, width);
  EXPECT_EQ(flags(menu()), hidden_flags);
  EXPECT_EQ(menu()->pid, 99u);
  EXPECT_STREQ(menu()->descriptor->name, "{menu}");
  EXPECT_EQ(menu()->descriptor->name_length, 0);
  EXPECT_EQ(stacking(), (std::vector<wm_object_entry*>{wm->object_cursor, wm->object_panel, menu(),
                                                       wm->object_workbench}));
  EXPECT_EQ(wm->object_top_count, 3u);
  EXPECT_EQ(wm->panel_refresh, 1);

  ASSERT_EQ(p().uis.size(), 1u);
  EXPECT_EQ(ui().descriptor, menu()->descriptor);
  EXPECT_EQ(calls_at_first_pause, (std::vector<std::string>{"label", "list", "flush", "event"}));
  ASSERT_EQ(ui().labels.size(), 1u);
  const fake::UiLabel& label = ui().labels[0];
  EXPECT_EQ(label.x, 5u);
  EXPECT_EQ(label.y, 5u);
  EXPECT_EQ(label.width, width - 10u);
  EXPECT_EQ(label.text, wm_menu_header);
  EXPECT_EQ(label.style, 9u);
  ASSERT_EQ(ui().lists.size(), 1u);
  const fake::UiList& list = ui().lists[0];
  EXPECT_EQ(list.x, 5u);
  EXPECT_EQ(list.y, 25u);
  EXPECT_EQ(list.width, width - 10u);
  EXPECT_EQ(list.height, 40u);
  EXPECT_EQ(list.count, 2u);

  // The two records lie back to back in one zero-filled 80-byte block.
  wm_menu_entry* records = list.items;
  EXPECT_EQ(p().malloc_size(records), 80u);
  const char* labels[] = {"File Manager", "3D Viewer"};
  const char* commands[] = {"sarn", "3d /var/share/media/obj/demo.obj"};
  const uint32_t icon_base[] = {0xff000000, 0xff100000};
  for (size_t i = 0; i < 2; ++i) {
    const wm_menu_entry& e = records[i];
    SCOPED_TRACE(labels[i]);
    EXPECT_EQ(e.state, 0);
    for (uint8_t byte : e.reserved_1) EXPECT_EQ(byte, 0);
    EXPECT_EQ(e.reserved_32, 0u);
    EXPECT_STREQ(e.label, labels[i]);
    EXPECT_STREQ(e.command, commands[i]);
    EXPECT_EQ(p().malloc_size(e.label), std::strlen(labels[i]) + 1);
    EXPECT_EQ(p().malloc_size(e.command), std::strlen(commands[i]) + 1);
    // The 16 x 16 icon scaled from the 48 x 48 file: every third pixel of every third row.
    ASSERT_NE(e.icon, nullptr);
    EXPECT_EQ(p().malloc_size(e.icon), 16u * 16 * 4);
    EXPECT_EQ(e.icon[0], icon_base[i]);
    EXPECT_EQ(e.icon[15 * 16 + 15], icon_base[i] + 45 * 48 + 45);
  }
  EXPECT_EQ(p().open_files, 0u);
  EXPECT_EQ(p().execs.size(), 1u);  // only start-up's
}

TEST_F(Menu, WidthCountsTheIconAllowanceOnlyForEntriesWithAnIcon) {
  struct Case {
    const char* name;
    uint64_t header, file_manager, viewer;
    bool icon0, icon1;
    uint16_t width;
  };
  const Case cases[] = {
      {"both icons", 60, 70, 65, true, true, 100},
      {"no icons", 60, 70, 65, false, false, 80},
      {"only the viewer's icon", 60, 70, 65, false, true, 95},
      {"only the file manager's icon", 60, 70, 65, true, false, 100},
      {"header widest", 200, 70, 65, true, true, 210},
      {"viewer widest", 10, 20, 300, true, true, 330},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();
    start();
    p().text_widths = {
        {"Merul v0.635", c.header}, {"File Manager", c.file_manager}, {"3D Viewer", c.viewer}};
    if (c.icon0) p().files[file_manager_icon] = icon_file(0xff000000);
    if (c.icon1) p().files[viewer_icon] = icon_file(0xff000000);
    run_menu(1);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->width, c.width);
    EXPECT_EQ(ui().labels.at(0).width, c.width - 10u);
    EXPECT_EQ(entries()[0].icon != nullptr, c.icon0);
    EXPECT_EQ(entries()[1].icon != nullptr, c.icon1);
  }
}

TEST_F(Menu, APickStartsItsCommandsAndHidesTheMenuInTheSameTurn) {
  struct Case {
    const char* name;
    std::vector<uint64_t> picks;
    std::vector<std::string> commands;
  };
  const std::string viewer = "3d /var/share/media/obj/demo.obj";
  const Case cases[] = {
      {"file manager", {0}, {"sarn"}},
      {"3d viewer", {1}, {viewer}},
      {"both in one turn", {1, 0}, {"sarn", viewer}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();
    start();
    with_icons();
    uint16_t flags_after_pick = 0;
    std::vector<fake::Exec> execs_after_pick;
    run_menu(3, [&](uint64_t turn) {
      if (turn == 1) {
        show_menu();
        // Bits of the UI library's own beside the pick bit stay as they are.
        entries()[0].state = 0x05;
        entries()[1].state = 0x41;
        pick(c.picks);
      } else if (turn == 2) {
        flags_after_pick = flags(menu());
        execs_after_pick = p().execs;
      }
    });
    // Hidden in the turn that saw the pick: VISIBLE cleared, HIDE set, ACTIVE and FLUSH kept.
    EXPECT_EQ(flags_after_pick, (shown_flags & 0x7ffd) | 0x8000);
    ASSERT_EQ(execs_after_pick.size(), 1 + c.commands.size());
    for (size_t i = 0; i < c.commands.size(); ++i) {
      const fake::Exec& exec = execs_after_pick[1 + i];
      EXPECT_EQ(exec.command, c.commands[i]);
      EXPECT_EQ(exec.length, c.commands[i].size());
      EXPECT_EQ(exec.a, 0u);
      EXPECT_EQ(exec.b, 1u);
    }
    EXPECT_EQ(entries()[0].state, 0x05);
    EXPECT_EQ(entries()[1].state, 0x41);
    // Nothing more in the next turn: each pick starts its program once.
    EXPECT_EQ(p().execs.size(), execs_after_pick.size());
  }
}

// The menu thread is held up while it starts the picked program, and in that pause the user closes
// the menu with the menu button and opens it again: the thread's hide was for the showing it saw
// the pick in, and leaves the new one alone. The main thread's frames run in the pause, on this
// thread, so the two threads meet in this one order.
TEST_F(Menu, APickHidesOnlyTheShowingItWasMadeIn) {
  start();
  bool in_frame = false;
  auto frame = [&](uint8_t buttons) {
    p().mouse = wm_mouse_state{10, 750, 0, 0, buttons, 0};
    in_frame = true;
    wm_frame_locked();
    in_frame = false;
  };
  auto press_menu_button = [&] {
    frame(1);
    frame(0);
  };
  bool reopened = false;
  p().on_exec = [&](const std::string&) {
    press_menu_button();
    ASSERT_FALSE(flags(menu()) & WM_OBJECT_FLAG_VISIBLE);
    press_menu_button();
    ASSERT_TRUE(flags(menu()) & WM_OBJECT_FLAG_VISIBLE);
    reopened = true;
  };
  // The frames sleep too; only the menu thread's own sleeps end its turns.
  uint64_t turn = 0;
  uint16_t after_pick = 0;
  p().on_sleep = [&] {
    if (in_frame) return;
    if (++turn == 1) {
      frame(0);
      press_menu_button();
      pick({0});
      return;
    }
    after_pick = flags(menu());
    throw fake::Exited{};
  };
  EXPECT_TRUE(p().runs_to_exit(wm_menu));
  p().on_sleep = nullptr;
  p().on_exec = nullptr;
  ASSERT_TRUE(reopened);
  EXPECT_EQ(p().execs.back().command, "sarn");
  EXPECT_TRUE(after_pick & WM_OBJECT_FLAG_VISIBLE);
  EXPECT_FALSE(after_pick & WM_OBJECT_FLAG_HIDE);
  EXPECT_EQ(wm->object_active, menu());
  EXPECT_EQ(entries()[0].state & wm_menu_entry_picked, 0);
}

TEST_F(Menu, HidesTheShownMenuAtTheNextPollOnceAnotherObjectIsActive) {
  start();
  uint16_t while_active = 0;
  uint16_t after_focus_moved = 0;
  run_menu(3, [&](uint64_t turn) {
    if (turn == 1) show_menu();
    if (turn == 2) {
      while_active = flags(menu());
      wm->object_active = wm->object_workbench;  // a click elsewhere
    }
    if (turn == 3) after_focus_moved = flags(menu());
  });
  EXPECT_EQ(while_active, shown_flags);
  EXPECT_EQ(after_focus_moved, 0x980d);  // VISIBLE cleared, HIDE set, ACTIVE kept
  EXPECT_EQ(p().execs.size(), 1u);
}

TEST_F(Menu, WritesNothingWhileTheMenuNeedsNoChange) {
  struct Case {
    const char* name;
    uint16_t flags;
    bool menu_active;
  };
  const Case cases[] = {
      {"hidden and inactive", hidden_flags, false},
      {"hidden and still active", hidden_flags, true},
      {"shown and active", shown_flags, true},
      {"hidden with a request pending", hidden_flags | WM_OBJECT_FLAG_FLUSH, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();
    start();
    std::vector<uint16_t> seen;
    run_menu(4, [&](uint64_t turn) {
      if (turn == 1) {
        wm_flags_store(menu()->descriptor, c.flags);
        wm->object_active = c.menu_active ? menu() : wm->object_workbench;
        entries()[0].state = 0x01;
      } else {
        seen.push_back(flags(menu()));
      }
    });
    EXPECT_EQ(seen, std::vector<uint16_t>(3, c.flags));
    EXPECT_EQ(entries()[0].state, 0x01);
    EXPECT_EQ(p().execs.size(), 1u);
  }
}

TEST_F(Menu, AMissingIconFileLeavesTheEntryWithoutAnIcon) {
  start();
  p().files[viewer_icon] = icon_file(0xff000000);
  run_menu(1);
  EXPECT_EQ(entries()[0].icon, nullptr);
  EXPECT_NE(entries()[1].icon, nullptr);
  // Without the file manager's 20 pixels the header (96) and "File Manager" (96) are the widest.
  EXPECT_EQ(menu()->width, 96 + 10);
}

TEST_F(Menu, WithoutAMenuObjectTheThreadKeepsRunningAndTouchesNothing) {
  start();
  const std::vector<wm_object_entry*> before = stacking();
  p().page_alloc_fails = [](uint64_t, uint64_t) { return true; };
  run_menu(5);
  EXPECT_EQ(wm->object_menu, nullptr);
  EXPECT_EQ(stacking(), before);
  EXPECT_EQ(wm->object_top_count, 2u);
  EXPECT_TRUE(p().uis.empty());
  EXPECT_EQ(p().sleeps, 5u);
}

TEST_F(Menu, WithoutMemoryForTheRecordsTheThreadMakesNoMenu) {
  start();
  p().malloc_fails = [](uint64_t, uint64_t) { return true; };
  run_menu(3);
  EXPECT_EQ(wm->object_menu, nullptr);
  EXPECT_EQ(wm->object_count, 3u);
  EXPECT_TRUE(p().uis.empty());
}

TEST_F(Menu, IconLoadReadsOnlyWhatTheFileAndThePixelsHold) {
  const std::vector<uint8_t> good = icon_file(0xff000000);
  std::vector<uint8_t> short_data(good.begin(), good.begin() + 18 + 100);
  std::vector<uint8_t> header_only(good.begin(), good.begin() + 18);
  std::vector<uint8_t> huge = fake::make_tga(0xffff, 0xffff, {});
  struct Case {
    const char* name;
    const std::vector<uint8_t>* file;
    bool icon;
  };
  const std::vector<uint8_t> tiny(good.begin(), good.begin() + 10);
  const std::vector<uint8_t> empty;
  const std::vector<uint8_t> small = icon_file(0xff000000, 32);
  const std::vector<uint8_t> large = icon_file(0xff000000, 64);
  const Case cases[] = {
      {"missing", nullptr, false},
      {"empty", &empty, false},
      {"shorter than the header", &tiny, false},
      {"header without pixels", &header_only, true},
      {"pixel data ending early", &short_data, true},
      {"32 x 32", &small, false},
      {"64 x 64", &large, false},
      {"65535 x 65535 header", &huge, false},
      {"48 x 48", &good, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();
    if (c.file != nullptr) p().files["/icon.tga"] = *c.file;
    uint32_t* pixels = menu_icon_load("/icon.tga");
    EXPECT_EQ(pixels != nullptr, c.icon);
    EXPECT_EQ(p().open_files, 0u);
    // Only the pixel buffer outlives the call.
    EXPECT_EQ(p().malloc_blocks(), c.icon ? 1u : 0u);
    if (pixels == nullptr) continue;
    EXPECT_EQ(p().malloc_size(pixels), 48u * 48 * 4);
    const uint64_t decoded = (c.file->size() - 18) / 4;
    EXPECT_EQ(pixels[0], decoded > 0 ? 0xff000000u : 0u);
    // What the file did not hold stays transparent.
    EXPECT_EQ(pixels[48 * 48 - 1], decoded == 48 * 48 ? 0xff000000u + 48 * 48 - 1 : 0u);
  }
}

TEST_F(Menu, IconLoadGivesNoIconWhenItsBuffersCannotBeHad) {
  for (uint64_t failing_call : {1u, 2u}) {
    SCOPED_TRACE(failing_call);
    fake::reset();
    p().files["/icon.tga"] = icon_file(0xff000000);
    p().malloc_fails = [failing_call](uint64_t call, uint64_t) { return call == failing_call; };
    EXPECT_EQ(menu_icon_load("/icon.tga"), nullptr);
    EXPECT_EQ(p().open_files, 0u);
    EXPECT_EQ(p().malloc_blocks(), 0u);
  }
}

}  // namespace
