/*
 * Exercises the folder view of the file manager against a stubbed platform, whose folder contents
 * the tests set and whose list of requested paths they read back. A path is built or cut first,
 * folder_load then fills the entries from it, and selection and scrolling move within what was
 * loaded. The last two tests cover the free functions that pick a program by a name's ending and
 * write a size as text.
 */
#include "clients/sarn/folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform_stubs.h"

namespace {

// The length is stored in one byte, so a name must stay within 255 bytes and within the entry's
// name array; nothing here checks that. Readers go by name_length rather than by a terminator.
std_directory_entry entry(const std::string& name, uint8_t kind, uint64_t size = 0) {
  std_directory_entry made{};
  made.kind = kind;
  made.size = size;
  made.name_length = static_cast<uint8_t>(name.size());
  std::memcpy(made.name, name.data(), name.size());
  return made;
}

std::string name_of(const std_directory_entry& listed) {
  return std::string(listed.name, listed.name_length);
}

std::vector<std::string> names(const folder_view& view) {
  std::vector<std::string> shown;
  for (uint64_t i = 0; i < view.count; ++i) shown.push_back(name_of(view.entries[i]));
  return shown;
}

std::string path_of(const folder_view& view) {
  return std::string(view.path, view.path_length);
}

class FolderTest : public ::testing::Test {
 protected:
  // The stub state is shared by the whole program, so it is reset before and after each test. The
  // entries are given out of order and with kinds mixed, so that a listing left unsorted would
  // fail.
  void SetUp() override {
    stubs::reset();
    stubs::platform().folder = {entry("zeta.obj", STD_ENTRY_FILE, 10), entry("b", STD_ENTRY_FOLDER),
                                entry("Alpha.tga", STD_ENTRY_FILE, 20),
                                entry("pipe", STD_ENTRY_OTHER), entry("a", STD_ENTRY_FOLDER)};
  }
  void TearDown() override { stubs::reset(); }

  // The fixture is built anew for each test, so the view starts at the root with nothing loaded.
  folder_view view;
};

TEST_F(FolderTest, TheRootListsFoldersFirstThenTheRestEachByName) {
  folder_load(view);
  EXPECT_TRUE(view.readable);
  EXPECT_EQ(stubs::platform().listed, std::vector<std::string>{"/"});
  // Only folders form a group of their own: "pipe", neither file nor folder, sorts by name among
  // the files.
  EXPECT_EQ(names(view), (std::vector<std::string>{"a", "b", "Alpha.tga", "pipe", "zeta.obj"}));
  EXPECT_EQ(view.selected, 0u);
}

TEST_F(FolderTest, BelowTheRootTheWayUpComesFirst) {
  ASSERT_TRUE(folder_path_enter(view, "var", 3));
  ASSERT_TRUE(folder_path_enter(view, "share", 5));
  EXPECT_EQ(path_of(view), "/var/share");
  folder_load(view, "zeta.obj", 8);
  EXPECT_EQ(stubs::platform().listed.back(), "/var/share");
  EXPECT_EQ(names(view),
            (std::vector<std::string>{"..", "a", "b", "Alpha.tga", "pipe", "zeta.obj"}));
  EXPECT_TRUE(folder_is_up(view.entries[0]));
  EXPECT_EQ(view.selected, 5u) << "the named entry is selected";
}

TEST_F(FolderTest, GoingUpCutsOneNameAndSaysWhichFolderWasLeft) {
  struct up_case {
    const char* from;
    const char* to;
    const char* left;
  };
  const up_case cases[] = {
      {"/var/share/media", "/var/share", "media"}, {"/var", "/", "var"}, {"/a/b", "/a", "b"}};
  for (const up_case& c : cases) {
    folder_view at;
    std::strcpy(at.path, c.from);
    // The view keeps the length beside the bytes, so both must be set when a path is written
    // directly.
    at.path_length = std::strlen(c.from);
    uint64_t start = 0;
    ASSERT_TRUE(folder_path_up(at, start)) << c.from;
    EXPECT_EQ(path_of(at), c.to);
    // Going up shortens the length but leaves the old bytes in place, which is why the name left
    // behind can still be read. For "/var/share/media" start is 11, and 16 - 11 = 5 bytes give
    // "media".
    EXPECT_EQ(std::string(at.path + start, std::strlen(c.from) - start), c.left);
  }
  uint64_t start = 0;
  EXPECT_FALSE(folder_path_up(view, start)) << "nothing above the root";
  EXPECT_EQ(path_of(view), "/");
}

TEST_F(FolderTest, APathThatWouldNotFitIsNotEntered) {
  // With the leading slash this name makes a path of path_capacity - 1 bytes. Entering "x" would
  // add a slash and a letter and reach path_capacity + 1, so it is refused and the length stays as
  // it was.
  const std::string long_name(folder_view::path_capacity - 2, 'n');
  EXPECT_TRUE(folder_path_enter(view, long_name.data(), long_name.size()));
  EXPECT_FALSE(folder_path_enter(view, "x", 1));
  EXPECT_EQ(view.path_length, long_name.size() + 1);
  EXPECT_FALSE(folder_path_enter(view, "", 0));
}

TEST_F(FolderTest, AFolderThatCannotBeListedShowsOnlyTheWayUp) {
  stubs::platform().folder_missing = true;
  folder_load(view);
  EXPECT_FALSE(view.readable);
  // At the root there is no way up, so an unreadable folder leaves the list empty; below it the
  // single entry ".." remains.
  EXPECT_EQ(view.count, 0u);
  folder_path_enter(view, "gone", 4);
  folder_load(view);
  EXPECT_EQ(names(view), std::vector<std::string>{".."});
}

TEST_F(FolderTest, AFolderLargerThanTheListKeepsItsFirstEntriesAndCountsTheRest) {
  stubs::platform().folder.clear();
  // Below the root ".." takes one place, so most_entries - 1 files fit and 7 + 1 = 8 are left
  // over.
  for (uint64_t i = 0; i < folder_view::most_entries + 7; ++i) {
    stubs::platform().folder.push_back(entry("f" + std::to_string(i), STD_ENTRY_FILE, i));
  }
  folder_path_enter(view, "big", 3);
  folder_load(view);
  EXPECT_EQ(view.count, folder_view::most_entries);
  EXPECT_EQ(view.unlisted, 8u) << "one place went to the way up";
}

TEST_F(FolderTest, SelectionAndScrollingStayInTheList) {
  stubs::platform().folder.clear();
  for (int i = 0; i < 30; ++i) {
    // Numbers from 100 to 129 all have three digits, so order by name is also order by number and
    // entry i is at index i.
    stubs::platform().folder.push_back(entry("f" + std::to_string(100 + i), STD_ENTRY_FILE));
  }
  folder_load(view);
  constexpr uint64_t rows = 10;
  struct move_case {
    int64_t select;  // applied first
    int64_t scroll;  // then this
    uint64_t selected, first;
  };
  // Each case starts from the state the previous one left.
  const move_case cases[] = {{-1, 0, 0, 0},    {1, 0, 1, 0},    {12, 0, 13, 4},   {0, 3, 13, 7},
                             {0, 100, 13, 20}, {-100, 0, 0, 0}, {100, 0, 29, 20}, {0, -3, 29, 17}};
  for (const move_case& c : cases) {
    folder_select(view, c.select);
    // This must come before the scroll, or it would pull the list back to the selection. Moving
    // from 1 by 12 selects 13, and first becomes 4 so that 13 is the last of ten rows. Scrolling
    // may then leave the selection out of sight: by 100 it stops at 30 - 10 = 20 while 13 stays
    // selected.
    folder_show_selected(view, rows);
    folder_scroll(view, c.scroll, rows);
    EXPECT_EQ(view.selected, c.selected) << c.select << " " << c.scroll;
    EXPECT_EQ(view.first, c.first) << c.select << " " << c.scroll;
  }
}

TEST(Folder, FilesOpenInTheProgramForTheirEnding) {
  struct program_case {
    const char* name;
    const char* program;
  };
  // Only the last ending counts, in either case of letters, and something must stand before the
  // dot: ".obj" alone has no program.
  const program_case cases[] = {{"demo.obj", "3d"},     {"DEMO.OBJ", "3d"}, {"icon.tga", "image"},
                                {"a.Tga", "image"},     {".obj", nullptr},  {"obj", nullptr},
                                {"x.obj.txt", nullptr}, {"readme", nullptr}};
  for (const program_case& c : cases) {
    const char* found = folder_program_for(c.name, std::strlen(c.name));
    if (c.program == nullptr) {
      EXPECT_EQ(found, nullptr) << c.name;
    } else {
      ASSERT_NE(found, nullptr) << c.name;
      EXPECT_STREQ(found, c.program) << c.name;
    }
  }
}

TEST(Folder, SizesKeepAtLeastTenOfTheirUnit) {
  struct size_case {
    uint64_t bytes;
    const char* text;
  };
  // A size moves to the next unit once it holds at least ten of it, and the remainder is dropped.
  // So 10239 stays in bytes while 10240 becomes 10 KiB, and three GiB plus five bytes is still
  // written as 3072 MiB. TiB is the last unit, however large the number gets.
  const size_case cases[] = {{0, "0 B"},
                             {5, "5 B"},
                             {10239, "10239 B"},
                             {10240, "10 KiB"},
                             {9234 * 1024, "9234 KiB"},
                             {10ull << 20, "10 MiB"},
                             {(3ull << 30) + 5, "3072 MiB"},
                             {~0ull, "16777215 TiB"}};
  for (const size_case& c : cases) {
    line_text text;
    folder_size_text(c.bytes, text);
    EXPECT_EQ(std::string(text.bytes, text.length), c.text) << c.bytes;
  }
}

}  // namespace
