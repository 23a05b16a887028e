// What the file manager shows: one folder of the system root, its entries in order, the selected
// one and the first of those in view. Paths are absolute, without a trailing "/" but for the root.
#pragma once

#include <stdint.h>

#include "clients/lib/directory.h"
#include "clients/lib/line_text.h"

struct folder_view {
  static constexpr uint64_t path_capacity = 1024;
  static constexpr uint64_t most_entries = 512;

  char path[path_capacity] = "/";
  uint64_t path_length = 1;
  // ".." first (except in the root), then the folders, then everything else, each by name.
  std_directory_entry entries[most_entries] = {};
  uint64_t count = 0;
  uint64_t unlisted = 0;  // entries the folder holds beyond most_entries
  bool readable = false;
  uint64_t selected = 0;
  uint64_t first = 0;  // the entry at the top of the list
};

// Lists view.path again; the selection goes to the entry of that name if there is one, else to the
// first entry.
void folder_load(folder_view& view, const char* select_name = nullptr, uint64_t select_length = 0);
// Puts ".." first, then folders before the rest, each group in byte order of the names.
void folder_sort(std_directory_entry* entries, uint64_t count);

// The folder below the current one; false when the path would not fit.
bool folder_path_enter(folder_view& view, const char* name, uint64_t length);
// Cuts the last name off the path and says where it began, so that the folder just left can be
// selected; false in the root.
bool folder_path_up(folder_view& view, uint64_t& name_start);

// Moves the selection by delta, within the list.
void folder_select(folder_view& view, int64_t delta);
// Scrolls the list by delta entries, keeping a whole page in view where the list is long enough.
void folder_scroll(folder_view& view, int64_t delta, uint64_t rows);
// Scrolls just enough to show the selected entry in a list of that many rows.
void folder_show_selected(folder_view& view, uint64_t rows);

bool folder_is_up(const std_directory_entry& entry);
// The program that opens a file of that name (by its ending, in any case), or nullptr.
const char* folder_program_for(const char* name, uint64_t length);
// "512 B", "9000 B", "12 KiB", "3 MiB": the largest unit that leaves at least 10 of it, rounded
// down, so that no size loses more than a tenth.
void folder_size_text(uint64_t bytes, line_text& into);
