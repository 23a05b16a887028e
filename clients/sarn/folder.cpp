/*
 * Keeps a folder_view consistent as the user moves through folders: its path text, sorted entries,
 * selection and first visible row. folder_path_enter and folder_path_up edit only the path, so
 * folder_load has to follow before the entries match it again. folder_select moves the selection
 * without scrolling, and folder_scroll scrolls without moving the selection; folder_show_selected
 * brings the two together. The remaining functions judge a single name or size and touch no view.
 */
#include "folder.h"

namespace {

bool same(const char* a, uint64_t a_length, const char* b, uint64_t b_length) {
  if (a_length != b_length) return false;
  for (uint64_t i = 0; i < a_length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Rank in the listing's order: ".." first, then folders, then the rest.
int rank(const std_directory_entry& entry) {
  if (folder_is_up(entry)) return 0;
  return entry.kind == STD_ENTRY_FOLDER ? 1 : 2;
}

// A strict order: equal entries are not before each other. Bytes compare as unsigned, so those
// from 0x80 up sort after ASCII, and a name that is the start of another comes first.
bool before(const std_directory_entry& a, const std_directory_entry& b) {
  if (rank(a) != rank(b)) return rank(a) < rank(b);
  const uint64_t shorter = a.name_length < b.name_length ? a.name_length : b.name_length;
  for (uint64_t i = 0; i < shorter; ++i) {
    const auto x = static_cast<uint8_t>(a.name[i]);
    const auto y = static_cast<uint8_t>(b.name[i]);
    if (x != y) return x < y;
  }
  return a.name_length < b.name_length;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The ending must be given in lower case, since only the name is lowered. A name that consists of
// nothing but the ending does not match.
bool ends_with(const char* name, uint64_t length, const char* ending) {
  uint64_t ending_length = 0;
  while (ending[ending_length] != '\0') ++ending_length;
  if (length <= ending_length) return false;
  for (uint64_t i = 0; i < ending_length; ++i) {
    if (lower(name[length - ending_length + i]) != ending[i]) return false;
  }
  return true;
}

uint64_t clamp(int64_t value, uint64_t high) {
  if (value < 0) return 0;
  return static_cast<uint64_t>(value) > high ? high : static_cast<uint64_t>(value);
}

}  // namespace

bool folder_is_up(const std_directory_entry& entry) {
  return entry.kind == STD_ENTRY_FOLDER && entry.name_length == 2 && entry.name[0] == '.' &&
         entry.name[1] == '.';
}

void folder_sort(std_directory_entry* entries, uint64_t count) {
  // Insertion sort: a folder holds a few hundred entries at most here.
  for (uint64_t i = 1; i < count; ++i) {
    const std_directory_entry moving = entries[i];
    uint64_t at = i;
    while (at > 0 && before(moving, entries[at - 1])) {
      entries[at] = entries[at - 1];
      --at;
    }
    entries[at] = moving;
  }
}

void folder_load(folder_view& view, const char* select_name, uint64_t select_length) {
  view.path[view.path_length] = '\0';
  const bool root = view.path_length == 1;
  uint64_t room = folder_view::most_entries;
  std_directory_entry* into = view.entries;
  if (!root) {
    // The way up is an entry like the others, so that it is clicked and selected like them.
    view.entries[0] = {};
    view.entries[0].kind = STD_ENTRY_FOLDER;
    view.entries[0].name_length = 2;
    view.entries[0].name[0] = view.entries[0].name[1] = '.';
    ++into;
    --room;
  }
  const uint64_t held = std_directory(view.path, into, room);
  view.readable = held != std_directory_failed;
  // The call may report more entries than fit. With 600 in a folder below the root, room is 511,
  // so 511 are listed, 89 are unlisted and count becomes 512 with "..".
  const uint64_t listed = !view.readable ? 0 : held < room ? held : room;
  view.unlisted = view.readable ? held - listed : 0;
  // A folder that cannot be read still keeps its ".." entry here, so there is a way out of it.
  view.count = listed + (root ? 0 : 1);
  folder_sort(view.entries, view.count);
  view.selected = 0;
  view.first = 0;
  for (uint64_t i = 0; select_name != nullptr && i < view.count; ++i) {
    if (same(view.entries[i].name, view.entries[i].name_length, select_name, select_length)) {
      view.selected = i;
    }
  }
}

bool folder_path_enter(folder_view& view, const char* name, uint64_t length) {
  const bool root = view.path_length == 1;
  const uint64_t needed = view.path_length + (root ? 0 : 1) + length;
  // Needing strictly less than the capacity leaves a byte for the terminator. Nothing has been
  // written yet, so a refusal leaves the path as it was.
  if (length == 0 || needed >= folder_view::path_capacity) return false;
  if (!root) view.path[view.path_length++] = '/';
  for (uint64_t i = 0; i < length; ++i) view.path[view.path_length++] = name[i];
  view.path[view.path_length] = '\0';
  return true;
}

bool folder_path_up(folder_view& view, uint64_t& name_start) {
  if (view.path_length <= 1) return false;
  uint64_t slash = view.path_length - 1;
  while (slash > 0 && view.path[slash] != '/') --slash;
  // For "/obj/a" the slash is at 4, so the name starts at 5 and the length becomes 4. No
  // terminator is written here: the old name stays readable until folder_load puts one at the new
  // end.
  name_start = slash + 1;
  view.path_length = slash == 0 ? 1 : slash;
  return true;
}

void folder_select(folder_view& view, int64_t delta) {
  if (view.count == 0) return;
  view.selected = clamp(static_cast<int64_t>(view.selected) + delta, view.count - 1);
}

void folder_scroll(folder_view& view, int64_t delta, uint64_t rows) {
  // The highest first entry that still fills the page; a list shorter than the page stays at 0.
  const uint64_t last_first = view.count > rows ? view.count - rows : 0;
  view.first = clamp(static_cast<int64_t>(view.first) + delta, last_first);
}

void folder_show_selected(folder_view& view, uint64_t rows) {
  if (rows == 0) return;
  if (view.selected < view.first) view.first = view.selected;
  // With 10 rows, first 0 and selected 12, first becomes 3, which puts the selection on the bottom
  // row.
  if (view.selected >= view.first + rows) view.first = view.selected + 1 - rows;
}

const char* folder_program_for(const char* name, uint64_t length) {
  if (ends_with(name, length, ".obj")) return "3d";
  if (ends_with(name, length, ".tga")) return "image";
  return nullptr;
}

void folder_size_text(uint64_t bytes, line_text& into) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  uint64_t unit = 0;
  // Moves up a unit only from 10240 on: 10239 stays "10239 B", while 10240 becomes "10 KiB". The
  // last unit takes whatever is left.
  while (bytes >= 1024 * 10 && unit + 1 < sizeof units / sizeof units[0]) {
    bytes /= 1024;
    ++unit;
  }
  into.add_unsigned(bytes).add(' ').add(units[unit]);
}
