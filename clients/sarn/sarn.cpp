// "sarn", the file manager: one folder of the system root at a time. A click on a folder or Enter
// opens it, Backspace or ".." goes up, the wheel and the arrow keys scroll, and a file opens in its
// program: a model in "3d", a picture in "image". A click on a file selects it; a second click
// or Enter opens it.
#include "clients/lib/client.h"
#include "clients/lib/decor.h"
#include "clients/lib/line_text.h"
#include "clients/lib/placement.h"
#include "clients/sarn/folder.h"
#include "platform/libstd.h"

namespace {

constexpr uint16_t window_width = 380;
constexpr uint16_t window_height = 300;
constexpr int32_t row_height = 18;
constexpr int32_t path_top = client_header_height + 4;
// The path strip is drawn 22 pixels high below the header, so the list starts 2 pixels under it.
constexpr int32_t list_top = client_header_height + 24;
constexpr int32_t status_height = 22;
constexpr int32_t wheel_rows = 3;
constexpr uint64_t poll_pause = 1;

constexpr uint32_t colour_body = 0xfff2f2ee;
constexpr uint32_t colour_path = 0xffdcdcd4;
constexpr uint32_t colour_text = 0xff1c1c1c;
constexpr uint32_t colour_quiet = 0xff6a6a6a;
constexpr uint32_t colour_selected = 0xff3b6ea5;
constexpr uint32_t colour_selected_text = 0xffffffff;
constexpr uint32_t colour_folder = 0xffe0a838;
constexpr uint32_t colour_folder_tab = 0xffb98320;
constexpr uint32_t colour_file = 0xffffffff;
constexpr uint32_t colour_file_edge = 0xff8a8a8a;
constexpr uint32_t colour_scroll = 0xffb0b0a8;

// Tested against the low byte of a code, so it also works for the two-byte ones: 0xe050 has the
// bit clear and counts as a press.
constexpr uint16_t key_release_bit = 0x80;
constexpr uint16_t key_enter = 0x0d;
constexpr uint16_t key_backspace = 0x08;
constexpr uint16_t key_home = 0xe047;
constexpr uint16_t key_up = 0xe048;
constexpr uint16_t key_page_up = 0xe049;
constexpr uint16_t key_end = 0xe04f;
constexpr uint16_t key_down = 0xe050;
constexpr uint16_t key_page_down = 0xe051;

const client_decor decor = {"sarn", 4, {client_control::close}};

// Shared by all of file_manager's methods. An entry reference into it is good only until the next
// reload, which overwrites the entries.
folder_view view;

// Joins the folder view to a window. Input handlers change the view or the status and set dirty;
// turn then draws once for the whole batch of events. A change of folder goes through reload,
// which keeps the entries, the status line and the scroll position in step with the path.
struct file_manager {
  client_window window;
  // Kept between button events, because client_decor_click is given it again with each one.
  client_control pressed = client_control::none;
  // While this is not empty it takes the place of the entry count at the bottom of the window.
  line_text status;
  // The active state as last drawn; turn compares it with the window's flag to notice a change.
  bool active = false;
  bool dirty = true;

  // Counts whole rows only, and gives 0 when the window is too low for one, so callers have to
  // cope with 0.
  uint64_t rows() const {
    const int32_t room = window.height - list_top - status_height;
    return room > 0 ? static_cast<uint64_t>(room / row_height) : 0;
  }

  // Replaces the window by a new one of the given size. The old window is released only once the
  // new one exists, so a failure leaves the program with the window it had.
  bool open(int16_t x, int16_t y, uint16_t width, uint16_t height, bool placed) {
    client_window fresh;
    if (!(placed ? client_window_open_placed(fresh, width, height)
                 : client_window_open(fresh, x, y, width, height))) {
      return false;
    }
    client_window_release(window);
    window = fresh;
    client_decor_attach(window, decor);
    client_window_set(window, WM_OBJECT_FLAG_RESIZABLE);
    // A lower window has fewer rows, which could leave the selection below the last one.
    folder_show_selected(view, rows());
    dirty = true;
    return true;
  }

  // Needed after each change of the path. It also clears the previous message, so a status about a
  // file does not outlive its folder.
  void reload(const char* select_name, uint64_t select_length) {
    folder_load(view, select_name, select_length);
    status = {};
    if (!view.readable) {
      status.add("cannot list this folder");
    } else if (view.unlisted > 0) {
      status.add_unsigned(view.unlisted).add(" more entries not shown");
    }
    folder_show_selected(view, rows());
    dirty = true;
  }

  void go_up() {
    uint64_t name_start = 0;
    if (!folder_path_up(view, name_start)) return;
    // The folder just left is selected: its name is still in the buffer past the new end.
    line_text left;
    // Going up from "/obj/a", name_start is 5 and this collects "a". It has to happen before
    // reload, because folder_load writes a terminator at the new end, and in the root that falls
    // on the first character of the name.
    for (uint64_t i = name_start; i < folder_view::path_capacity && view.path[i] != '\0'; ++i) {
      left.add(view.path[i]);
    }
    reload(left.bytes, left.length);
  }

  // Builds a command line of program, blank and full path and starts it. Each outcome ends in a
  // status message, and the view itself stays unchanged.
  void open_file(const std_directory_entry& entry) {
    status = {};
    const char* program = folder_program_for(entry.name, entry.name_length);
    if (program == nullptr) {
      status.add("no program opens ").add_text(entry.name, entry.name_length);
      dirty = true;
      return;
    }
    // The command line is split at blanks, so a path with one cannot be handed over. The buffer
    // holds the longest program name, the longest path and the longest entry name.
    char command[folder_view::path_capacity + 160];
    uint64_t length = 0;
    auto add = [&](const char* text, uint64_t count) {
      // Stops at the end of the buffer; the text carries no terminator, so length goes along with
      // it to std_exec.
      for (uint64_t i = 0; i < count && length < sizeof command; ++i) command[length++] = text[i];
    };
    uint64_t program_length = 0;
    while (program[program_length] != '\0') ++program_length;
    add(program, program_length);
    add(" ", 1);
    add(view.path, view.path_length);
    // The root's path already ends in "/": this gives "3d /a.obj" there and "3d /obj/a.obj" one
    // folder down.
    if (view.path_length > 1) add("/", 1);
    add(entry.name, entry.name_length);
    bool blank = false;
    // Starts behind the blank that separates program and path, which would otherwise be found each
    // time: for "3d" that blank is at 2 and the search begins at 3.
    for (uint64_t i = program_length + 1; i < length; ++i) {
      blank |= command[i] == ' ' || command[i] == '\t';
    }
    if (blank) {
      status.add("a path with a blank cannot be opened");
    } else if (std_exec(command, length, 0, 0) == 0) {
      // A result of 0 from std_exec is treated as a failed start.
      status.add("cannot start ").add(program);
    } else {
      status.add("opened in ").add(program).add(": ").add_text(entry.name, entry.name_length);
    }
    dirty = true;
  }

  // Opens the selected entry: a folder is entered, a file goes to its program.
  void activate() {
    // Only the root can have an empty list, as other folders hold at least "..".
    if (view.count == 0) return;
    const std_directory_entry& entry = view.entries[view.selected];
    if (folder_is_up(entry)) {
      go_up();
    } else if (entry.kind == STD_ENTRY_FOLDER) {
      // The name lies in the entries that reload is about to overwrite, so it must be copied into
      // the path first, as this call does.
      if (folder_path_enter(view, entry.name, entry.name_length)) {
        reload(nullptr, 0);
      } else {
        status = {};
        status.add("the path is too long");
        dirty = true;
      }
    } else {
      open_file(entry);
    }
  }

  void move_selection(int64_t delta) {
    folder_select(view, delta);
    folder_show_selected(view, rows());
    dirty = true;
  }

  void take_key(uint16_t key) {
    // One row less than a page, so that a row of the old page stays in view: 10 rows move by 9. At
    // least 1, so the keys still work in a very low window.
    const auto page = static_cast<int64_t>(rows() > 1 ? rows() - 1 : 1);
    switch (key) {
      case key_enter:
        activate();
        break;
      case key_backspace:
        go_up();
        break;
      case key_up:
        move_selection(-1);
        break;
      case key_down:
        move_selection(1);
        break;
      case key_page_up:
        move_selection(-page);
        break;
      case key_page_down:
        move_selection(page);
        break;
      case key_home:
        // Moving by the whole count overshoots on purpose; folder_select stops at the first entry,
        // and for the End key at the last.
        move_selection(-static_cast<int64_t>(view.count));
        break;
      case key_end:
        move_selection(static_cast<int64_t>(view.count));
        break;
      default:
        break;
    }
  }

  void take_list_click(int16_t y) {
    // Must come before the division, which rounds towards zero and would turn a click up to 17
    // pixels above the list into row 0.
    if (y < list_top) return;
    const uint64_t row = static_cast<uint64_t>((y - list_top) / row_height);
    // The leftover strip below the last whole row belongs to no entry.
    if (row >= rows()) return;
    const uint64_t index = view.first + row;
    if (index >= view.count) return;
    // Compared before the selection changes. There is no time limit, and a file selected by
    // keyboard or by going to the first entry counts too, so one click opens it.
    const bool again = index == view.selected;
    view.selected = index;
    dirty = true;
    // Stays last, since activating may reload the list and make index meaningless.
    if (view.entries[index].kind == STD_ENTRY_FOLDER || again) activate();
  }

  // False when the window was closed.
  bool take_button(uint8_t button) {
    int16_t x = -1, y = -1;
    // Without a pointer position the button cannot be placed, so it is ignored and the program
    // goes on.
    if (!client_window_pointer(window, x, y)) return true;
    // The decoration sees each button event, not just left presses, and comes before the list.
    if (client_decor_click(window, decor, pressed, button, x, y) == client_control::close) {
      client_window_release(window);
      return false;
    }
    if (button == WM_MOUSE_LEFT_PRESS) take_list_click(y);
    return true;
  }

  void draw_icon(int32_t y, const std_directory_entry& entry) {
    if (entry.kind == STD_ENTRY_FOLDER) {
      client_fill(window, 8, y + 3, 6, 2, colour_folder_tab);
      client_fill(window, 8, y + 5, 14, 9, colour_folder);
    } else {
      // The edge is a 10 by 13 block with an 8 by 11 one laid over it, which leaves a border one
      // pixel wide.
      client_fill(window, 10, y + 2, 10, 13, colour_file_edge);
      client_fill(window, 11, y + 3, 8, 11, colour_file);
    }
  }

  void draw_row(int32_t y, const std_directory_entry& entry, bool selected) {
    const uint32_t text = selected ? colour_selected_text : colour_text;
    // Ends 10 pixels before the right edge, clear of the scroll bar, which starts 8 pixels from
    // it.
    if (selected) client_fill(window, 2, y, window.width - 12, row_height, colour_selected);
    draw_icon(y, entry);
    line_text size;
    if (entry.kind == STD_ENTRY_FILE) folder_size_text(entry.size, size);
    // Text is counted at 8 pixels a character. In a window 380 wide, "12 KiB" starts at 380 - 16 -
    // 48 = 316, which leaves the name (316 - 36) / 8 = 35 characters.
    const int32_t size_x = window.width - 16 - static_cast<int32_t>(size.length) * 8;
    // The name gives way to the size where both do not fit.
    const int32_t name_room = (size_x - 8 - 28) / 8;
    uint64_t shown = entry.name_length;
    if (name_room >= 0 && shown > static_cast<uint64_t>(name_room)) {
      shown = static_cast<uint64_t>(name_room);
    }
    client_text(window, 28, y + 1, entry.name, shown, text);
    client_text(window, size_x, y + 1, size.bytes, size.length,
                selected ? colour_selected_text : colour_quiet);
  }

  void draw_scroll_bar() {
    const uint64_t shown = rows();
    // Past this check count is at least 1, so the divisions below are defined.
    if (view.count <= shown || shown == 0) return;
    const int32_t track = static_cast<int32_t>(shown) * row_height;
    // With 10 rows of 40 entries the track is 180 pixels and the thumb 45; first 20 puts it at 90,
    // and the last page, first 30, at 135, ending exactly with the track.
    const auto thumb = static_cast<int32_t>(uint64_t(track) * shown / view.count);
    const auto offset = static_cast<int32_t>(uint64_t(track) * view.first / view.count);
    client_fill(window, window.width - 8, list_top + offset, 5, thumb > 6 ? thumb : 6,
                colour_scroll);
  }

  void draw() {
    active = client_window_has(window, WM_OBJECT_FLAG_ACTIVE);
    client_decor_draw(window, decor, active);
    // The body goes down first because the path strip, the rows and the scroll bar are painted
    // over it.
    client_fill(window, 0, client_header_height, window.width, window.height, colour_body);
    client_fill(window, 0, client_header_height, window.width, 22, colour_path);
    // The end of a long path matters most: what does not fit is cut from the front.
    const uint64_t room = window.width > 16 ? static_cast<uint64_t>(window.width - 16) / 8 : 0;
    // At 380 pixels wide 45 characters fit, so a path of 60 loses its first 15.
    const uint64_t skip = view.path_length > room ? view.path_length - room : 0;
    client_text(window, 8, path_top, view.path + skip, view.path_length - skip, colour_text);
    const uint64_t shown = rows();
    int32_t y = list_top;
    for (uint64_t i = view.first; i < view.count && i < view.first + shown; ++i) {
      draw_row(y, view.entries[i], i == view.selected);
      y += row_height;
    }
    if (view.readable && view.count == 0) {
      client_text(window, 28, list_top + 1, "(empty)", 7, colour_quiet);
    }
    draw_scroll_bar();
    line_text bottom;
    if (status.length > 0) {
      bottom.add(status);
    } else {
      // The ".." entry is not counted, as it is not something the folder holds.
      bottom.add_unsigned(view.count - (view.path_length > 1 ? 1 : 0)).add(" entries");
    }
    client_text(window, 8, window.height - status_height + 3, bottom.bytes, bottom.length,
                colour_quiet);
    client_window_flush(window);
    dirty = false;
  }

  // One round of the main loop: takes all waiting events, then a geometry offer, then draws if
  // needed. False means the window has been released, so nothing may be drawn after it.
  bool turn() {
    for (client_event event = client_event_next(); event.kind != client_event_kind::none;
         event = client_event_next()) {
      if (event.kind == client_event_kind::key && (event.key & key_release_bit) == 0) {
        take_key(event.key);
      } else if (event.kind == client_event_kind::button && !take_button(event.button)) {
        return false;
      } else if (event.kind == client_event_kind::wheel) {
        // The wheel turned towards the user counts up, and brings later entries into view.
        folder_scroll(view, int64_t{event.wheel} * wheel_rows, rows());
        dirty = true;
      }
    }
    client_geometry offer{};
    if (client_window_offer(window, offer) && offer.width > 0 && offer.height > 0) {
      // The result is not needed: if no window can be opened, the old one stays in use.
      open(offer.x, offer.y, offer.width, offer.height, false);
    }
    if (client_window_has(window, WM_OBJECT_FLAG_ACTIVE) != active) dirty = true;
    if (dirty) draw();
    return true;
  }
};

file_manager manager;

}  // namespace

extern "C" void _entry(uint64_t, char*) {
  // Runs before there is a window. Selection and first entry are both 0 then, so the row count has
  // no effect yet, and open brings the selection into view again.
  manager.reload(nullptr, 0);
  if (!manager.open(0, 0, window_width, window_height, true)) libstd::exit();
  while (manager.turn()) libstd::sleep(poll_pause);
  libstd::exit();
}
