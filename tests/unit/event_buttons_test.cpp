#include <string>

#include "event_fixture.h"
#include "wm/init.h"
#include "wm/panel.h"

namespace {

using LeftButton = EventTest;

TEST_F(LeftButton, HeldButtonPressesOnceAndTheReleaseGoesToThePressedOwner) {
  wm_object_entry* a = client_window(100, 100, 100, 100, 42);
  wm_object_entry* b = client_window(300, 100, 100, 100, 43);
  wm->object_active = b;
  ASSERT_EQ(wm->object_list[wm->object_top_count], b);
  settle(150, 150);

  for (int i = 0; i < 3; ++i) pass(150, 150, left);
  EXPECT_EQ(sent(), std::vector<Sent>{button(42, WM_MOUSE_LEFT_PRESS)});
  EXPECT_EQ(wm->object_list[wm->object_top_count], a);
  EXPECT_EQ(wm->object_active, a);
  EXPECT_EQ(wm->object_drag, a);
  EXPECT_EQ(flags(a) & (WM_OBJECT_FLAG_FLUSH | WM_OBJECT_FLAG_ACTIVE),
            WM_OBJECT_FLAG_FLUSH | WM_OBJECT_FLAG_ACTIVE);
  EXPECT_EQ(wm->panel_refresh, 1);

  pass(350, 150, left);
  pass(350, 150, 0);
  EXPECT_EQ(sent(), (std::vector<Sent>{button(42, WM_MOUSE_LEFT_PRESS),
                                       button(42, WM_MOUSE_LEFT_RELEASE)}));
  EXPECT_EQ(wm->mouse_left, 0);
  // The body was pressed, not a header: nothing was dragged.
  EXPECT_EQ(a->x, 100);

  // A press on the object that already has the focus leaves the panel alone.
  forget();
  pass(150, 150, 0);
  pass(150, 150, left);
  EXPECT_EQ(wm->panel_refresh, 0);
}

TEST_F(LeftButton, WithSuperOnlyThePressedObjectAndHeaderAreNoted) {
  wm_object_entry* w = client_window(100, 100, 100, 100, 42);
  w->descriptor->header_height = 20;
  w->descriptor->header_width = 100;
  wm_object_entry* top = client_window(300, 100, 100, 100, 43);
  wm->object_active = top;
  const auto before = stacking();
  settle(150, 110);
  wm->key_super = 1;
  wm_flags_clear(w->descriptor, WM_OBJECT_FLAG_FLUSH);

  pass(150, 110, left);
  EXPECT_EQ(stacking(), before);
  EXPECT_EQ(wm->object_active, top);
  EXPECT_EQ(flags(w) & (WM_OBJECT_FLAG_FLUSH | WM_OBJECT_FLAG_ACTIVE), 0);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(wm->object_drag, w);
  EXPECT_EQ(wm->drag_header, 1);
  EXPECT_EQ(wm->mouse_left, 1);
}

TEST_F(LeftButton, HeaderAreaIsTestedUnsigned) {
  struct Case {
    uint8_t header_x, header_height;
    uint16_t header_width;
    uint16_t x, y;  // press position inside a window at (100, 100)
    bool header;
  };
  const Case cases[] = {
      {0, 20, 100, 150, 119, true}, {0, 20, 100, 150, 120, false}, {10, 20, 30, 109, 105, false},
      {10, 20, 30, 110, 105, true}, {10, 20, 30, 139, 105, true},  {10, 20, 30, 140, 105, false},
      {0, 0, 0, 100, 100, false},
  };
  for (const Case& c : cases) {
    fake::reset();
    start();
    wm_object_entry* w = client_window(100, 100, 100, 100);
    w->descriptor->header_x = c.header_x;
    w->descriptor->header_height = c.header_height;
    w->descriptor->header_width = c.header_width;
    settle(c.x, c.y);
    pass(c.x, c.y, left);
    EXPECT_EQ(wm->drag_header, c.header) << c.x << "," << c.y;
    pass(c.x, c.y, 0);
    EXPECT_EQ(wm->drag_header, 0) << "cleared while the button is up";
  }
}

TEST_F(LeftButton, NoRaiseObjectIsActivatedWithoutRaiseOrRedraw) {
  wm_object_entry* low =
      client_window(100, 100, 100, 100, 42, WM_OBJECT_FLAG_VISIBLE | WM_OBJECT_FLAG_NO_RAISE);
  client_window(150, 100, 100, 100, 43);
  const auto before = stacking();
  settle(110, 110);
  pass(110, 110, left);
  EXPECT_EQ(stacking(), before);
  EXPECT_EQ(wm->object_active, low);
  EXPECT_EQ(flags(low) & (WM_OBJECT_FLAG_FLUSH | WM_OBJECT_FLAG_ACTIVE), WM_OBJECT_FLAG_ACTIVE);
  EXPECT_EQ(sent(), std::vector<Sent>{button(42, WM_MOUSE_LEFT_PRESS)});
}

TEST_F(LeftButton, PressedWithoutSuperReleasedWithSuperSendsNoRelease) {
  client_window(100, 100, 100, 100, 42);
  settle(150, 150);
  pass(150, 150, left);
  wm->key_super = 1;
  pass(150, 150, 0);
  EXPECT_EQ(sent(), std::vector<Sent>{button(42, WM_MOUSE_LEFT_PRESS)});
  EXPECT_EQ(wm->mouse_left, 0);
}

// The panel at the bottom of a 1024 x 768 screen, with two listed windows 100 pixels wide each:
// entries at columns 22..121 and 122..221.
class PanelClick : public EventTest {
 protected:
  wm_object_entry* a = nullptr;
  wm_object_entry* b = nullptr;
  static constexpr uint16_t panel_row = 750;

  void SetUp() override {
    EventTest::SetUp();
    a = client_window(100, 100, 100, 100, 42);
    b = client_window(300, 100, 100, 100, 43);
    wm->panel_list[0] = a;
    wm->panel_list[1] = b;
    wm->panel_count = 2;
    wm->panel_entry_width = 100;
  }

  // The entry test reads where the pointer is; the menu button where the cursor was.
  void click(uint16_t x) {
    settle(x, panel_row);
    pass(x, panel_row, left);
    pass(x, panel_row, 0);
  }
};

TEST_F(PanelClick, PressOutsideTheEntriesActivatesNothing) {
  struct Case {
    uint64_t entry_width;
    uint16_t x;
  };
  const Case cases[] = {{100, 222}, {100, 600}, {0, 22}, {0, 300}};
  for (const Case& c : cases) {
    wm->panel_entry_width = c.entry_width;
    wm->object_active = a;
    const auto before = stacking();
    click(c.x);
    EXPECT_EQ(wm->object_active, a) << c.x;
    EXPECT_EQ(stacking(), before);
    EXPECT_FALSE(flags(a) & WM_OBJECT_FLAG_HIDE);
    EXPECT_FALSE(flags(b) & WM_OBJECT_FLAG_HIDE);
    EXPECT_TRUE(sent().empty());
    // The panel itself was pressed while another object had the focus.
    EXPECT_EQ(wm->panel_refresh, 1);
  }
}

TEST_F(PanelClick, ActiveWindowsEntryHidesIt) {
  wm->object_active = a;
  click(121);
  EXPECT_TRUE(flags(a) & WM_OBJECT_FLAG_HIDE);
  EXPECT_FALSE(flags(b) & WM_OBJECT_FLAG_HIDE);
  EXPECT_EQ(wm->object_active, a) << "the per-frame pass moves the focus when it hides";
}

TEST_F(PanelClick, AnotherEntryRaisesShowsAndActivatesItsWindow) {
  wm_flags_clear(a->descriptor, WM_OBJECT_FLAG_VISIBLE);
  wm->object_active = b;
  ASSERT_EQ(wm->object_list[wm->object_top_count], b);
  click(22);
  EXPECT_EQ(wm->object_list[wm->object_top_count], a);
  EXPECT_EQ(flags(a) & 0x1003, 0x1003);
  EXPECT_EQ(wm->object_active, a);
  EXPECT_EQ(wm->object_list[wm->object_top_count + 1], b);
}

TEST_F(PanelClick, MenuButtonTogglesTheMenu) {
  wm->object_menu = wm_object_create(0, 400, 200, 300, 0x080c);
  wm_object_entry* menu = wm->object_menu;
  wm->object_active = a;

  // The press in the pass that first reaches the button finds the cursor still elsewhere.
  settle(600, 300);
  pass(10, panel_row, left);
  pass(10, panel_row, 0);
  EXPECT_EQ(flags(menu), 0x080c);

  click(10);
  EXPECT_EQ(flags(menu), 0x080c | 0x1003);
  EXPECT_EQ(wm->object_active, menu);
  click(21);
  EXPECT_EQ(flags(menu), (0x080c | 0x1001 | WM_OBJECT_FLAG_HIDE) & ~WM_OBJECT_FLAG_VISIBLE);
  EXPECT_TRUE(sent().empty());
}

TEST_F(PanelClick, MenuButtonBeforeTheMenuExistsDoesNothing) {
  wm->object_active = a;
  const auto before = stacking();
  click(10);
  EXPECT_EQ(wm->object_menu, nullptr);
  EXPECT_EQ(wm->object_active, a);
  EXPECT_EQ(stacking(), before);
}

// Whole frames on a 1024 x 768 screen: windows a, b and c of three clients, listed as [c, b, a]
// with entries of 256 pixels from column 22, b active. c's client closes its window in the frame
// of a press on the panel: the release step takes c out of the list before the press is served,
// and the panel is repainted only later in that frame. The press hits what the screen shows.
class PanelClickAfterARelease : public WmTest {
 protected:
  static constexpr uint8_t left = 1;
  static constexpr uint16_t panel_row = 750;
  wm_object_entry* a = nullptr;
  wm_object_entry* b = nullptr;
  wm_object_entry* c = nullptr;

  void SetUp() override {
    WmTest::SetUp();
    start();
    a = named_window(100, 42, "a");
    b = named_window(300, 43, "b");
    c = named_window(500, 44, "c");
    frame(150, 150);
    // A click on b's body raises it and gives it the focus.
    frame(350, 150, left);
    frame(350, 150);
    ASSERT_EQ(std::vector<wm_object_entry*>(wm->panel_list, wm->panel_list + wm->panel_count),
              (std::vector<wm_object_entry*>{c, b, a}));
    ASSERT_EQ(wm->panel_entry_width, 256u);
    ASSERT_EQ(wm->object_active, b);
  }

  wm_object_entry* named_window(int16_t x, uint64_t owner, const char* name) {
    wm_object_entry* o = client_window(x, 100, 100, 100, owner);
    o->descriptor->name_length = 1;
    o->descriptor->name[0] = name[0];
    return o;
  }

  void frame(uint16_t x, uint16_t y, uint8_t buttons = 0) {
    p().mouse = wm_mouse_state{x, y, 0, 0, buttons, 0};
    wm_frame();
  }

  wm_object_entry* window(char name) const { return name == 'a' ? a : name == 'b' ? b : c; }

  static std::vector<wm_object_entry*> normal_section() {
    return {wm->object_list + wm->object_top_count, wm->object_list + wm->object_count - 1};
  }
};

TEST_F(PanelClickAfterARelease, ThePressHitsTheEntryThatWasDrawnUnderThePointer) {
  struct Case {
    const char* name;
    uint16_t x;
    bool b_visible;
    char active;
    std::string stacking;  // the client windows, top first
  };
  const Case cases[] = {
      // b, active, is hidden; the focus moves on to a, which keeps its place.
      {"on b", 300, false, 'a', "ba"},
      // c's place shows c until the repaint: the press finds nothing there.
      {"on c, gone", 30, true, 'b', "ba"},
      // a, drawn third, is raised and activated.
      {"on a", 600, true, 'a', "ab"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fake::reset();
    SetUp();
    frame(k.x, panel_row);
    wm_flags_set(c->descriptor, WM_OBJECT_FLAG_RELEASE);
    frame(k.x, panel_row, left);
    frame(k.x, panel_row);
    EXPECT_EQ(c->descriptor, nullptr);
    EXPECT_EQ((flags(b) & WM_OBJECT_FLAG_VISIBLE) != 0, k.b_visible);
    EXPECT_TRUE(flags(a) & WM_OBJECT_FLAG_VISIBLE);
    EXPECT_EQ(wm->object_active, window(k.active));
    std::vector<wm_object_entry*> expected;
    for (char name : k.stacking) expected.push_back(window(name));
    EXPECT_EQ(normal_section(), expected);
    // The repaint of that frame drew the list as it is now, and presses map to it from then on.
    EXPECT_EQ(std::vector<wm_object_entry*>(wm->panel_list, wm->panel_list + wm->panel_count),
              (std::vector<wm_object_entry*>{b, a}));
    EXPECT_EQ(wm_panel_entry_at(30), b);
    EXPECT_EQ(wm_panel_entry_at(300), a);
    EXPECT_EQ(wm_panel_entry_at(600), nullptr);
  }
}

using RightButton = EventTest;

TEST_F(RightButton, PressGoesToTheObjectUnderItAndSoDoesTheRelease) {
  client_window(100, 100, 100, 100, 42);
  client_window(300, 100, 100, 100, 43);
  settle(150, 150);
  pass(150, 150, right);
  pass(150, 150, right);
  pass(350, 150, right);
  pass(350, 150, 0);
  EXPECT_EQ(sent(), (std::vector<Sent>{button(42, WM_MOUSE_RIGHT_PRESS),
                                       button(43, WM_MOUSE_RIGHT_RELEASE)}));
  EXPECT_EQ(wm->mouse_right, 0);
}

TEST_F(RightButton, OwnObjectsGetNoButtonEvents) {
  settle(500, 500);
  pass(500, 500, left | right);
  pass(500, 760, 0);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(wm->object_active, wm->object_workbench);
}

}  // namespace
