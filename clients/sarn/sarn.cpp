// "sarn", the file manager: a window listing the system root's folders. The system library opens
// files but has no call that lists a folder, so the list is the one the build writes into the root
// as it lays it out, "/var/share/folders", one folder a line.
#include "clients/lib/client.h"
#include "clients/lib/decor.h"
#include "clients/lib/line_text.h"
#include "platform/libstd.h"

namespace {

constexpr const char* folder_list_path = "/var/share/folders";
constexpr uint64_t most_folders = 32;
constexpr uint64_t largest_list = 16384;
constexpr int32_t line_height = 18;
constexpr uint16_t window_width = 340;
constexpr uint64_t poll_pause = 1;

constexpr uint32_t colour_body = 0xfff2f2ee;
constexpr uint32_t colour_text = 0xff1c1c1c;
constexpr uint32_t colour_folder = 0xffe0a838;
constexpr uint32_t colour_folder_tab = 0xffb98320;

const client_decor decor = {"sarn", 4, {client_control::close}};

struct folder_list {
  char* text = nullptr;
  const char* names[most_folders] = {};
  uint64_t lengths[most_folders] = {};
  uint64_t count = 0;
};

// Reads the list and cuts it into lines in place; an unreadable list leaves the count at 0.
folder_list read_folders() {
  folder_list list;
  std_file* file = libstd::fopen(folder_list_path, 0);
  if (file == nullptr) return list;
  const uint64_t size = file->size < largest_list ? file->size : largest_list;
  list.text = static_cast<char*>(libstd::calloc(size + 1));
  const uint64_t read = list.text != nullptr ? libstd::fread(file, list.text, size) : 0;
  libstd::fclose(file);
  uint64_t start = 0;
  for (uint64_t i = 0; i <= read && list.count < most_folders; ++i) {
    if (i < read && list.text[i] != '\n') continue;
    if (i > start) {
      list.names[list.count] = list.text + start;
      list.lengths[list.count] = i - start;
      ++list.count;
    }
    start = i + 1;
  }
  return list;
}

void draw(client_window& window, const folder_list& list, bool active) {
  client_decor_draw(window, decor, active);
  client_fill(window, 0, client_header_height, window.width, window.height, colour_body);
  int32_t y = client_header_height + 6;
  if (list.count == 0) {
    line_text line;
    line.add("no folder list at ").add(folder_list_path);
    client_text(window, 8, y, line.bytes, line.length, colour_text);
  }
  for (uint64_t i = 0; i < list.count; ++i, y += line_height) {
    client_fill(window, 8, y + 3, 6, 2, colour_folder_tab);
    client_fill(window, 8, y + 5, 14, 9, colour_folder);
    client_text(window, 28, y, list.names[i], list.lengths[i], colour_text);
  }
  client_window_flush(window);
}

}  // namespace

extern "C" void _entry(uint64_t, char*) {
  const folder_list list = read_folders();
  const uint64_t lines = list.count > 0 ? list.count : 1;
  const auto height = static_cast<uint16_t>(client_header_height + 12 + lines * line_height);
  client_window window;
  if (!client_window_open(window, 200, 140, window_width, height)) libstd::exit();
  client_decor_attach(window, decor);
  bool active = client_window_has(window, WM_OBJECT_FLAG_ACTIVE);
  draw(window, list, active);

  client_control pressed = client_control::none;
  for (;;) {
    for (client_event event = client_event_next(); event.kind != client_event_kind::none;
         event = client_event_next()) {
      if (event.kind != client_event_kind::button) continue;
      int16_t x = -1, y = -1;
      client_window_pointer(window, x, y);
      if (client_decor_click(window, decor, pressed, event.button, x, y) == client_control::close) {
        client_window_release(window);
        libstd::exit();
      }
    }
    if (client_window_has(window, WM_OBJECT_FLAG_ACTIVE) != active) {
      active = !active;
      draw(window, list, active);
    }
    libstd::sleep(poll_pause);
  }
}
