/*
 * Checks how wm_panel() lists clients' named windows and paints one entry for each, and how
 * wm_panel_entry_at() maps a column back to a window. A test sets up through start_panel(), makes
 * windows, and usually calls repaint(), then reads the panel's pixels, the recorded font calls and
 * the panel fields of wm. Entries share the columns from 22 up to 50 before the right edge, at
 * most 256 each; their last column is a gap. wm_panel() acts only while panel_refresh is set, and
 * clears it when done.
 */
#include "wm/panel.h"

#include <cstring>
#include <string>

#include "wm_fixture.h"

namespace {

// The underline is green for the active window, grey_line for one that is only visible, and
// background for one that is neither. The name is white when the window is visible and grey_name
// when it is hidden, whether or not it is active.
constexpr uint32_t background = 0xff202020;
constexpr uint32_t green = 0xff8ab256;
constexpr uint32_t grey_line = 0xff404040;
constexpr uint32_t white = 0xffffffff;
constexpr uint32_t grey_name = 0xff808080;

class Panel : public WmTest {
 protected:
  // Start-up with the menu-button glyphs drawn and forgotten, so that only entry names are
  // recorded.
  void start_panel(int16_t width = 1024, int16_t height = 768) {
    start(width, height);
    p().font_calls.clear();
    // Cleared so that a test finding the flag set afterwards knows that wm_panel() set it.
    wm_flags_clear(wm->object_panel->descriptor, WM_OBJECT_FLAG_FLUSH);
  }

  // Writes the name straight into the descriptor. The length field holds eight bits, so text may
  // have at most 255 characters, and no terminator is written: the length alone says where the
  // name ends. No repaint is requested.
  static void name(wm_object_entry* o, const std::string& text) {
    o->descriptor->name_length = static_cast<uint8_t>(text.size());
    std::memcpy(o->descriptor->name, text.data(), text.size());
  }

  // Goes through client_window() because an object made directly with wm_object_create() is not
  // listed, even when it has a name.
  wm_object_entry* named_window(const std::string& text, uint64_t owner = 42) {
    wm_object_entry* o = client_window(0, 0, 10, 10, owner);
    name(o, text);
    return o;
  }

  // Without the flag wm_panel() returns having changed nothing, so it is set by hand before the
  // call.
  static void repaint() {
    wm->panel_refresh = 1;
    wm_panel();
  }

  static uint32_t at(int32_t column, int32_t row) {
    return pixels(wm->object_panel)[row * wm->object_panel->width + column];
  }
  // The address a font call must have been given to draw at this place; rows follow each other
  // without padding, so the pitch is the panel's width.
  static uint32_t* address(int32_t column, int32_t row) {
    return pixels(wm->object_panel) + row * wm->object_panel->width + column;
  }
  // Returns a copy, which keeps the old order when later removals shift the live list.
  static std::vector<wm_object_entry*> listed() {
    return {wm->panel_list, wm->panel_list + wm->panel_count};
  }
  static std::vector<uint32_t> panel_pixels() {
    uint32_t* first = pixels(wm->object_panel);
    return {first, first + wm->object_panel->width * wm->object_panel->height};
  }
};

TEST_F(Panel, OneEntryOnAWideScreen) {
  start_panel();
  wm_object_entry* window = named_window("term");
  wm->object_active = window;
  repaint();

  // The area has 1024 - 72 = 952 columns, but a single entry is capped at 256. It takes columns 22
  // to 277, and its underline on rows 20 and 21 stops at 276, leaving 277 as the gap.
  EXPECT_EQ(wm->panel_entry_width, 256u);
  for (int32_t row : {20, 21}) {
    EXPECT_EQ(at(21, row), background);
    for (int32_t column = 22; column <= 276; ++column) ASSERT_EQ(at(column, row), green) << column;
    EXPECT_EQ(at(277, row), background);
  }
  ASSERT_EQ(p().font_calls.size(), 1u);
  const fake::FontCall& call = p().font_calls[0];
  EXPECT_EQ(call.font, 1);
  EXPECT_EQ(call.text, "term");
  EXPECT_EQ(call.colour, white);
  // The name starts four columns into the entry, 22 + 4 = 26, and on row 4.
  EXPECT_EQ(call.destination, address(26, 4));
  EXPECT_EQ(call.pitch, 1024u);
  EXPECT_EQ(call.mode, 0);
  EXPECT_EQ(wm->panel_refresh, 0);
  EXPECT_TRUE(wm_flags_test(wm->object_panel->descriptor, WM_OBJECT_FLAG_FLUSH));
}

TEST_F(Panel, FiveEntriesShareTheArea) {
  start_panel();
  for (const char* text : {"e", "d", "c", "b", "a"}) named_window(text);
  repaint();

  // 952 columns shared by five entries give 190, rounded down, so entries start at 22, 212, 402,
  // 592 and 782.
  EXPECT_EQ(wm->panel_entry_width, 190u);
  // The stacking list is walked from the top, so the window made last is listed first.
  const struct {
    int32_t start;
    const char* text;
  } entries[] = {{22, "a"}, {212, "b"}, {402, "c"}, {592, "d"}, {782, "e"}};
  ASSERT_EQ(p().font_calls.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(p().font_calls[i].text, entries[i].text);
    EXPECT_EQ(p().font_calls[i].destination, address(entries[i].start + 4, 4)) << i;
    // In a 190-column entry the underline covers offsets 0 to 188 and offset 189 is the gap to the
    // next one.
    EXPECT_EQ(at(entries[i].start + 188, 20), grey_line) << i;
    EXPECT_EQ(at(entries[i].start + 189, 20), background) << i;
  }
}

TEST_F(Panel, ColoursTellTheWindowsState) {
  struct Case {
    const char* what;
    bool active, visible;
    uint32_t line, text;
  };
  const Case cases[] = {
      {"active", true, true, green, white},
      {"visible", false, true, grey_line, white},
      {"hidden", false, false, background, grey_name},
      {"active and hidden", true, false, green, grey_name},
  };
  for (const Case& c : cases) {
    fake::reset();
    start_panel();
    wm_object_entry* window = named_window("w");
    if (!c.visible) wm_flags_clear(window->descriptor, WM_OBJECT_FLAG_VISIBLE);
    wm->object_active = c.active ? window : wm->object_workbench;
    // Something else in the area first, so that a line in the background colour is seen drawn.
    for (int32_t column = 22; column < 300; ++column) *address(column, 20) = 0xff00ff00;
    repaint();
    // A hidden window keeps its entry; only the colours change.
    EXPECT_EQ(wm->panel_count, 1u) << c.what;
    EXPECT_EQ(at(22, 20), c.line) << c.what;
    EXPECT_EQ(at(22, 21), c.line) << c.what;
    ASSERT_EQ(p().font_calls.size(), 1u) << c.what;
    EXPECT_EQ(p().font_calls[0].colour, c.text) << c.what;
  }
}

TEST_F(Panel, OnlyNamedWindowsOfClientsAreListed) {
  start_panel();
  wm_object_entry* own = wm_object_create(0, 0, 10, 10, WM_OBJECT_FLAG_VISIBLE);
  name(own, "own");
  wm_object_entry* unnamed = client_window(0, 0, 10, 10);
  // Bytes in the name buffer do not make a name: while name_length is 0 the window counts as
  // unnamed and is not listed.
  std::memcpy(unnamed->descriptor->name, "ignored", 7);
  wm_object_entry* named = named_window("named");
  repaint();
  EXPECT_EQ(listed(), std::vector<wm_object_entry*>{named});

  // A name given later appends the window at the end, although it lies lower in the stacking list.
  wm_object_move_up(unnamed);
  name(unnamed, "late");
  repaint();
  EXPECT_EQ(listed(), (std::vector<wm_object_entry*>{named, unnamed}));

  // An entry stays when its name is emptied, and is drawn without text.
  p().font_calls.clear();
  unnamed->descriptor->name_length = 0;
  repaint();
  EXPECT_EQ(listed(), (std::vector<wm_object_entry*>{named, unnamed}));
  ASSERT_EQ(p().font_calls.size(), 1u);
  EXPECT_EQ(p().font_calls[0].text, "named");
}

TEST_F(Panel, InsertAndRemoveKeepTheOrder) {
  start_panel();
  wm_object_entry* a = client_window(0, 0, 1, 1);
  wm_object_entry* b = client_window(0, 0, 1, 1);
  wm_object_entry* c = client_window(0, 0, 1, 1);
  wm_object_entry* d = client_window(0, 0, 1, 1);
  wm->panel_refresh = 0;
  // Inserting a window that is already listed changes nothing, so the second a and b are dropped.
  // Insertion leaves panel_refresh alone.
  for (wm_object_entry* o : {a, b, c, a, b}) wm_panel_insert(o);
  EXPECT_EQ(listed(), (std::vector<wm_object_entry*>{a, b, c}));
  EXPECT_EQ(wm->panel_refresh, 0);

  // d was never listed, so its removal must neither shift the list nor ask for a repaint.
  wm_panel_remove(d);
  EXPECT_EQ(listed(), (std::vector<wm_object_entry*>{a, b, c}));
  EXPECT_EQ(wm->panel_refresh, 0);

  // A real removal closes the gap, so c moves from place 2 to place 1, the vacated last place
  // becomes null, and a repaint is requested.
  wm_panel_remove(b);
  EXPECT_EQ(listed(), (std::vector<wm_object_entry*>{a, c}));
  EXPECT_EQ(wm->panel_list[2], nullptr);
  EXPECT_EQ(wm->panel_refresh, 1);
  EXPECT_EQ(wm_panel_clock(), 0u);
}

// Entries keep the places they were drawn at until the next repaint, whatever leaves the list in
// between; a place whose object has left hits nothing.
TEST_F(Panel, ColumnsMapToTheEntriesAsTheyWereDrawn) {
  start_panel();
  for (char name = '0'; name < '5'; ++name) named_window(std::string(1, name));
  repaint();
  // Kept as a copy, because the steps below name windows by their original places while the live
  // list shrinks.
  const std::vector<wm_object_entry*> windows = listed();
  ASSERT_EQ(windows.size(), 5u);
  ASSERT_EQ(wm->panel_entry_width, 190u);
  wm_object_entry* const none = nullptr;
  // Probes the first and last column of six places: the five entries and the one after them. That
  // sixth place begins at 22 + 5 * 190 = 972, beyond the last entry, and must hit nothing, as must
  // column 21 on the left.
  auto places = [] {
    std::vector<wm_object_entry*> hit;
    for (uint16_t place = 0; place < 6; ++place) {
      const auto first = static_cast<uint16_t>(22 + place * 190);
      // Every column of a place hits the same entry.
      EXPECT_EQ(wm_panel_entry_at(first), wm_panel_entry_at(static_cast<uint16_t>(first + 189)));
      hit.push_back(wm_panel_entry_at(first));
    }
    EXPECT_EQ(wm_panel_entry_at(21), nullptr);
    return hit;
  };
  const std::vector<wm_object_entry*>& w = windows;
  struct Step {
    uint64_t removed;
    std::vector<wm_object_entry*> places;
  };
  // Removals add up from step to step. After the first, w[2] has moved to place 1 of the live
  // list, yet its columns 402 to 591 must still hit it, because that is where it was drawn.
  const Step steps[] = {
      {1, {w[0], none, w[2], w[3], w[4], none}},
      {3, {w[0], none, w[2], none, w[4], none}},
      {0, {none, none, w[2], none, w[4], none}},
      {4, {none, none, w[2], none, none, none}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.removed);
    wm_panel_remove(windows[step.removed]);
    EXPECT_EQ(places(), step.places);
  }

  // The objects are still in the stacking list, so the repaint lists them again, after w[2]; from
  // then on the places are those of the list as it is.
  repaint();
  const std::vector<wm_object_entry*> now = listed();
  ASSERT_EQ(now.size(), 5u);
  EXPECT_EQ(now[0], w[2]);
  // Runs one place past the end on purpose, to see that the column after the last entry hits
  // nothing.
  for (uint64_t i = 0; i <= now.size(); ++i) {
    const auto column = static_cast<uint16_t>(22 + i * wm->panel_entry_width);
    EXPECT_EQ(wm_panel_entry_at(column), i < now.size() ? now[i] : nullptr) << i;
  }
}

TEST_F(Panel, NoEntriesClearsTheAreaAndKeepsTheEntryWidth) {
  start_panel();
  // An arbitrary width that must survive: with no entries there is nothing to divide the area by,
  // so the field is left as it was.
  wm->panel_entry_width = 123;
  for (int32_t column = 0; column < 1024; ++column) *address(column, 10) = 0x12345678;
  repaint();
  // The clearing covers columns 22 to 973 only, the last being 1024 - 50 - 1; the marks on either
  // side must remain.
  EXPECT_EQ(at(21, 10), 0x12345678u);
  EXPECT_EQ(at(22, 10), background);
  EXPECT_EQ(at(973, 10), background);
  EXPECT_EQ(at(974, 10), 0x12345678u);
  EXPECT_EQ(wm->panel_entry_width, 123u);
  EXPECT_EQ(wm->panel_refresh, 0);
  EXPECT_TRUE(wm_flags_test(wm->object_panel->descriptor, WM_OBJECT_FLAG_FLUSH));
}

TEST_F(Panel, WithoutARefreshNothingIsWritten) {
  start_panel();
  named_window("first");
  repaint();
  wm_object_entry* second = named_window("second");
  wm->object_active = second;
  wm_flags_clear(wm->object_panel->descriptor, WM_OBJECT_FLAG_FLUSH);
  p().font_calls.clear();
  // By now a new named window exists and the active object has changed, and either would alter the
  // picture if a repaint ran. Unchanged pixels therefore show that wm_panel() stopped at the flag,
  // and the panel count of 1 that it did not extend the list either.
  const std::vector<uint32_t> before = panel_pixels();

  wm->panel_refresh = 0;
  wm_panel();
  EXPECT_EQ(panel_pixels(), before);
  EXPECT_TRUE(p().font_calls.empty());
  EXPECT_EQ(wm->panel_count, 1u);
  EXPECT_FALSE(wm_flags_test(wm->object_panel->descriptor, WM_OBJECT_FLAG_FLUSH));
}

// Every pixel the repaint changed, as (column, row), over a panel first filled with a mark.
std::vector<std::pair<int32_t, int32_t>> changed(const std::vector<uint32_t>& after, int32_t width,
                                                 uint32_t mark) {
  // A pixel painted in the mark's own value would go unnoticed, so the mark must differ from the
  // colours the panel draws.
  std::vector<std::pair<int32_t, int32_t>> where;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] != mark)
      where.emplace_back(static_cast<int32_t>(i) % width, static_cast<int32_t>(i) / width);
  }
  return where;
}

TEST_F(Panel, LongNamesStayInsideTheirSlots) {
  struct Case {
    int16_t screen_width;
    int entries;
    uint64_t shown;  // characters of the fake font's 8-pixel cells that fit in width - 5 pixels
  };
  // The entry width is the smaller of 256 and (screen - 72) / entries. For 320 columns and three
  // windows that is 248 / 3 = 82, and (82 - 5) / 8 leaves 9 characters; for 100 columns and four
  // windows it is 7, too narrow for even one. Two windows on 1024 columns hit the cap: (256 - 5) /
  // 8 = 31.
  const Case cases[] = {{320, 1, 30}, {320, 3, 9}, {100, 4, 0}, {1024, 2, 31}};
  constexpr uint32_t mark = 0x12345678;
  for (const Case& c : cases) {
    fake::reset();
    start_panel(c.screen_width, 200);
    for (int i = 0; i < c.entries; ++i) named_window(std::string(255, static_cast<char>('A' + i)));
    uint32_t* first = pixels(wm->object_panel);
    std::fill(first, first + c.screen_width * 22, mark);
    repaint();

    const int32_t w = static_cast<int32_t>(wm->panel_entry_width);
    const int32_t area_end = c.screen_width - 50;
    std::vector<int> glyph_pixels(static_cast<size_t>(c.entries));
    for (auto [column, row] : changed(panel_pixels(), c.screen_width, mark)) {
      ASSERT_GE(column, 22) << c.screen_width << " " << c.entries;
      ASSERT_LT(column, area_end) << c.screen_width << " " << c.entries;
      // Clearing to the background may reach the gaps as well, so only the other colours are held
      // to the limits within a slot.
      if (at(column, row) == background) continue;
      // With 82-column entries, column 110 gives 88 / 82 = 1 and 88 % 82 = 6: the second entry,
      // six columns in.
      const int32_t entry = (column - 22) / w;
      const int32_t offset = (column - 22) % w;
      ASSERT_LT(entry, c.entries);
      if (row >= 20) {
        ASSERT_LT(offset, w - 1) << "underline over the gap";
      } else {
        ASSERT_GE(offset, 4) << "name left of its slot";
        ASSERT_LT(offset, w - 1) << "name over the gap or the next entry";
        ++glyph_pixels[static_cast<size_t>(entry)];
      }
    }
    // When not even one character fits, no font call is made at all, rather than one with empty
    // text.
    ASSERT_EQ(p().font_calls.size(), c.shown == 0 ? 0u : static_cast<size_t>(c.entries));
    for (const fake::FontCall& call : p().font_calls) {
      EXPECT_EQ(call.text.size(), c.shown) << c.screen_width << " " << c.entries;
    }
    if (c.shown != 0) {
      for (int glyphs : glyph_pixels) EXPECT_GT(glyphs, 0);
    }
  }
}

TEST_F(Panel, NarrowPanelsAndCrowdedListsDrawNothingOutsideTheArea) {
  struct Case {
    int16_t screen_width;
    int entries;
    uint64_t entry_width;
  };
  // Below 73 columns there is no entry area at all; 8 columns shared by 8 or 9 windows leave 1 or
  // 0.
  const Case cases[] = {{60, 1, 0}, {72, 2, 0}, {80, 8, 1}, {80, 9, 0}};
  constexpr uint32_t mark = 0x12345678;
  for (const Case& c : cases) {
    fake::reset();
    start_panel(c.screen_width, 200);
    // A stale value, so that a width of 0 in the check below must have been written by the
    // repaint.
    wm->panel_entry_width = 99;
    for (int i = 0; i < c.entries; ++i) named_window("name");
    uint32_t* first = pixels(wm->object_panel);
    std::fill(first, first + c.screen_width * 22, mark);
    repaint();

    EXPECT_EQ(wm->panel_count, static_cast<uint64_t>(c.entries)) << c.screen_width;
    EXPECT_EQ(wm->panel_entry_width, c.entry_width) << c.screen_width;
    EXPECT_TRUE(p().font_calls.empty()) << c.screen_width;
    for (auto [column, row] : changed(panel_pixels(), c.screen_width, mark)) {
      // On screens of 60 and 72 columns these two limits admit no column, so there a single
      // changed pixel fails the test.
      ASSERT_GE(column, 22) << c.screen_width;
      ASSERT_LT(column, c.screen_width - 50) << c.screen_width;
      // A one-column entry is all gap, so not even an underline may show; only the cleared
      // background is allowed.
      ASSERT_EQ(at(column, row), background) << c.screen_width;
    }
    EXPECT_EQ(wm->panel_refresh, 0);
    EXPECT_TRUE(wm_flags_test(wm->object_panel->descriptor, WM_OBJECT_FLAG_FLUSH));
  }
}

}  // namespace
