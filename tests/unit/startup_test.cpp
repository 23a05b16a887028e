/*
 * Runs the real wm_init on the fake platform and checks what it leaves behind: three built-in
 * objects, the pages held, the cursor with and without its image file, and the exits when the
 * framebuffer has another owner or an allocation fails. Files, owners and failing allocations are
 * set on p() before start-up runs, and the results are read from the global wm and the platform's
 * records. The word splitter is tested on its own, without the fixture.
 */
#include <cstring>

#include "wm_fixture.h"

namespace {

// Repeats level in the three low bytes: 40 is 0x28, so grey(40) is 0xff282828. A level above 255
// would carry into the next byte.
uint32_t grey(uint32_t level) {
  return 0xff000000u + level * 0x010101u;
}

using Startup = WmTest;

TEST_F(Startup, BuildsTheBuiltInObjectsOn1024x768) {
  start();

  EXPECT_EQ(wm->pid, p().pid);
  EXPECT_EQ(wm->canvas.width, 1024);
  EXPECT_EQ(wm->canvas.height, 768);
  ASSERT_TRUE(p().holds_block(wm->canvas.descriptor));
  EXPECT_EQ(wm->canvas.descriptor->pixel, reinterpret_cast<uint64_t>(wm->canvas.descriptor) + 4096);

  // Slots follow the order of creation: workbench 0, panel 1, cursor 2. The stacking list checked
  // below runs the other way, the last one created on top.
  wm_object_entry* workbench = wm->object_workbench;
  EXPECT_EQ(slot(workbench), 0u);
  EXPECT_EQ(flags(workbench), 0x100e);
  EXPECT_STREQ(workbench->descriptor->name, "{workbench}");
  EXPECT_EQ(workbench->descriptor->name_length, 0);
  uint32_t* gradient = pixels(workbench);
  // Object rows are exactly 1024 pixels long, while start() makes framebuffer rows 64 bytes
  // longer. Rows 383 and 384 pin where the shade steps from 24 to 23.
  EXPECT_EQ(gradient[0 * 1024], grey(40));
  EXPECT_EQ(gradient[383 * 1024 + 1023], grey(24));
  EXPECT_EQ(gradient[384 * 1024 + 7], grey(23));
  EXPECT_EQ(gradient[767 * 1024 + 500], grey(8));

  wm_object_entry* panel = wm->object_panel;
  EXPECT_EQ(slot(panel), 1u);
  EXPECT_EQ(panel->x, 0);
  // 768 - 22 = 746, so the panel ends on the screen's last row.
  EXPECT_EQ(panel->y, 746);
  EXPECT_EQ(panel->width, 1024);
  EXPECT_EQ(panel->height, 22);
  EXPECT_EQ(flags(panel), 0x300e);
  EXPECT_STREQ(panel->descriptor->name, "{panel}");
  EXPECT_EQ(pixels(panel)[0], 0xff202020u);
  EXPECT_EQ(pixels(panel)[21 * 1024 + 1023], 0xff202020u);

  ASSERT_EQ(p().font_calls.size(), 1u);
  const fake::FontCall& glyphs = p().font_calls[0];
  EXPECT_EQ(glyphs.font, 1);
  EXPECT_EQ(glyphs.text, "|||");
  EXPECT_EQ(glyphs.colour, 0xffffffffu);
  // Row 3, column 11 of the panel; the pitch below counts pixels, not bytes.
  EXPECT_EQ(glyphs.destination, pixels(panel) + 3 * 1024 + 11);
  EXPECT_EQ(glyphs.pitch, 1024u);
  EXPECT_EQ(glyphs.mode, 1);

  wm_object_entry* cursor = wm->object_cursor;
  EXPECT_EQ(slot(cursor), 2u);
  EXPECT_EQ(cursor->x, 512);
  EXPECT_EQ(cursor->y, 384);
  EXPECT_STREQ(cursor->descriptor->name, "{cursor}");

  EXPECT_EQ(stacking(), (std::vector<wm_object_entry*>{cursor, panel, workbench}));
  EXPECT_EQ(wm->object_top_count, 2u);
  EXPECT_EQ(wm->panel_count, 0u);

  ASSERT_EQ(p().execs.size(), 1u);
  EXPECT_EQ(p().execs[0].command, "test");
  EXPECT_EQ(p().execs[0].length, 4u);
  EXPECT_EQ(p().execs[0].a, 0u);
  EXPECT_EQ(p().execs[0].b, 1u);
}

TEST_F(Startup, BackBufferAndBlocksHaveTheirPageCounts) {
  start();
  // state, table, list, panel list, zone list, back buffer, workbench, panel, cursor
  const uint64_t back_buffer = 769;
  // 8191 is the 4096 bytes ahead of the pixels plus 4095 to round up: the pixels fill 768 pages,
  // so the block takes 769.
  const uint64_t workbench = (1024 * 768 * 4 + 8191) / 4096;
  const uint64_t panel = 23;
  const uint64_t cursor = 2;
  EXPECT_EQ(p().pages_held(), 1 + 1 + 1 + 1 + 192 + back_buffer + workbench + panel + cursor);
  EXPECT_EQ(wm->object_panel->size, 4096u + 1024 * 22 * 4);
}

TEST_F(Startup, BuiltInCursorWithoutTheFile) {
  start();
  wm_object_entry* cursor = wm->object_cursor;
  EXPECT_EQ(cursor->width, 16);
  EXPECT_EQ(cursor->height, 32);
  EXPECT_EQ(cursor->size, 6144u);
  EXPECT_EQ(wm->object_list[0], cursor);
  // Visible, so that it is drawn: a cursor on top that is never shown would be a wrong picture.
  EXPECT_EQ(flags(cursor), 0x5042);
  for (int i = 0; i < 16 * 32; ++i) ASSERT_EQ(pixels(cursor)[i], 0xffffffffu) << i;
  EXPECT_EQ(p().open_files, 0u);
}

TEST_F(Startup, CursorFromTheImageFile) {
  std::vector<uint32_t> image(5 * 3, 0x80ff0000);
  image[0] = 0xff00ff00;
  p().files["/var/share/media/cursor/default.tga"] = fake::make_tga(5, 3, image);
  start();

  wm_object_entry* cursor = wm->object_cursor;
  EXPECT_EQ(cursor->width, 5);
  EXPECT_EQ(cursor->height, 3);
  EXPECT_EQ(cursor->size, 4096u + 5 * 3 * 4);
  EXPECT_EQ(flags(cursor), 0x5042);
  EXPECT_EQ(pixels(cursor)[0], 0xff00ff00u);
  EXPECT_EQ(pixels(cursor)[14], 0x80ff0000u);
  // The read buffer went back and the file was closed.
  EXPECT_EQ(p().open_files, 0u);
  // State, object table, stacking list, panel list, zone list, back buffer, workbench, panel and
  // cursor make nine; a read buffer still held would be a tenth.
  EXPECT_EQ(p().page_blocks(), 9u);
}

TEST_F(Startup, CursorFileWithoutAReadBufferGivesTheBuiltInCursor) {
  p().files["/var/share/media/cursor/default.tga"] =
      fake::make_tga(5, 3, std::vector<uint32_t>(15, 0xff0000ff));
  // Page allocations in order: state, object table, stacking list, panel list, zone list, back
  // buffer, workbench, panel, then the cursor file's read buffer.
  p().page_alloc_fails = [](uint64_t call, uint64_t) { return call == 9; };
  // Only call 9 fails, so the built-in cursor can still get its own block. A new allocation
  // earlier in start-up would shift that number.
  start();
  EXPECT_EQ(wm->object_cursor->width, 16);
  EXPECT_EQ(wm->object_cursor->height, 32);
  EXPECT_EQ(p().open_files, 0u);
}

TEST_F(Startup, CursorFileWithAnUnusableHeaderGivesTheBuiltInCursor) {
  const std::vector<std::vector<uint8_t>> files = {
      {1, 2, 3},                     // shorter than a header
      fake::make_tga(0, 3, {}),      // no width
      fake::make_tga(40000, 1, {}),  // wider than any object can be
  };
  for (const auto& file : files) {
    // Each start needs a fresh platform, and the file goes in after the reset so that it is there
    // when wm_init looks.
    fake::reset();
    p().files["/var/share/media/cursor/default.tga"] = file;
    start();
    EXPECT_EQ(wm->object_cursor->width, 16);
    EXPECT_EQ(wm->object_cursor->height, 32);
    EXPECT_EQ(p().open_files, 0u);
  }
}

TEST_F(Startup, NotTheFramebufferOwnerExitsBeforeAllocatingTheLists) {
  p().framebuffer_owner = 99;
  EXPECT_TRUE(p().runs_to_exit([] { wm_init(); }));
  EXPECT_EQ(p().page_blocks(), 1u);  // the state page only
  EXPECT_TRUE(p().execs.empty());
  EXPECT_TRUE(p().font_calls.empty());
}

TEST_F(Startup, AFailedAllocationEndsCleanly) {
  start();
  // The full run only counts the allocations; each pass below then fails exactly one of them, from
  // the first to the last.
  const uint64_t calls = p().page_alloc_calls;
  for (uint64_t failing = 1; failing <= calls; ++failing) {
    fake::reset();
    p().page_alloc_fails = [failing](uint64_t call, uint64_t) { return call == failing; };
    const bool exited = p().runs_to_exit([] { wm_init(); });
    EXPECT_TRUE(exited) << "allocation " << failing;
    // Holds even when the last allocation fails, so the first program may be started only after
    // every allocation has succeeded.
    EXPECT_TRUE(p().execs.empty()) << "allocation " << failing;
  }
}

TEST(WordSplit, SplitsOnSpacesInPlace) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"wm", {"wm"}},
      {"wm --fast now", {"wm", "--fast", "now"}},
      {"  a   b ", {"a", "b"}},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // A text of n characters holds at most (n + 1) / 2 words, so n + 1 entries suffice, and the
    // empty text still gets a valid array. The words point into text, which must outlive them.
    std::vector<char*> words(text.size() + 1);
    const uint64_t count = wm_split_words(text.data(), text.size(), words.data());
    ASSERT_EQ(count, c.words.size()) << '"' << c.text << '"';
    for (uint64_t i = 0; i < count; ++i) EXPECT_STREQ(words[i], c.words[i].c_str());
  }
}

}  // namespace
