#include "menu.h"

#include "../platform/libfont.h"
#include "../platform/libimage.h"
#include "../platform/libstd.h"
#include "../platform/libstring.h"
#include "../platform/libui.h"
#include "flags.h"
#include "init.h"
#include "lock.h"
#include "object.h"
#include "state.h"

char wm_menu_header[13] = "Merul v0.635";

namespace {

constexpr uint64_t header_characters = sizeof(wm_menu_header) - 1;

struct launcher {
  const char* label;
  const char* command;  // one command line, passed whole
  const char* icon_path;
};

constexpr uint64_t launcher_count = 2;
constexpr launcher launchers[launcher_count] = {
    {"File Manager", "sarn", "/var/share/media/icon/default/app/system-file-manager.tga"},
    {"3D Viewer", "3d /var/share/media/obj/demo.obj", "/var/share/media/icon/3d.tga"},
};

constexpr uint16_t menu_flags =
    WM_OBJECT_FLAG_MENU | WM_OBJECT_FLAG_NO_RAISE | WM_OBJECT_FLAG_FIXED;
constexpr int16_t menu_x = -1;  // the leftmost column lies off the screen
// The menu's bottom row is the panel's top row, under the panel.
constexpr int16_t menu_rise = 69;
constexpr uint16_t menu_height = 70;
constexpr uint64_t margin = 5;
constexpr uint64_t list_y = 25;
constexpr uint64_t list_height = menu_height - list_y - margin;
constexpr uint64_t label_style = 9;
// Room beside a label for its 16-pixel icon.
constexpr uint64_t icon_allowance = 20;
constexpr uint64_t icon_file_side = 48;
constexpr uint64_t icon_side = 16;
constexpr uint64_t tga_header_size = 18;

constexpr uint64_t text_length(const char* text) {
  uint64_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

uint16_t read_u16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The file's image when it is a 48 x 48 one; length is what was actually read.
uint32_t* decode_icon(const uint8_t* data, uint64_t length) {
  if (length < tga_header_size) return nullptr;
  const uint32_t width = read_u16(data + 12);
  const uint32_t height = read_u16(data + 14);
  // The menu scales from 48 x 48; from a buffer of any other size the scaling would read past it.
  if (width != icon_file_side || height != icon_file_side) return nullptr;
  const uint32_t count = width * height;
  auto* pixels = static_cast<uint32_t*>(libstd::malloc(count * 4));
  if (pixels == nullptr) return nullptr;
  // Clear first: a file whose pixel data ends early leaves the rest transparent, not stale heap.
  for (uint32_t i = 0; i < count; ++i) pixels[i] = 0;
  lib_image_tga_parse(data, pixels, length);
  return pixels;
}

char* copy_text(const char* text) {
  const uint64_t length = text_length(text);
  auto* copy = static_cast<char*>(libstd::calloc(length + 1));
  if (copy == nullptr) return nullptr;
  for (uint64_t i = 0; i < length; ++i) copy[i] = text[i];
  return copy;
}

// Fills one record and measures the line it needs; false when its texts cannot be copied.
bool fill_entry(wm_menu_entry& entry, const launcher& from, uint64_t& width) {
  entry.icon = lib_image_scale(menu_icon_load(from.icon_path), icon_file_side, icon_file_side,
                               icon_side, icon_side);
  entry.label = copy_text(from.label);
  entry.command = copy_text(from.command);
  entry.reserved_32 = 0;
  if (entry.label == nullptr || entry.command == nullptr) return false;
  width = lib_font_length_string(wm_font, from.label, text_length(from.label));
  if (entry.icon != nullptr) width += icon_allowance;
  return true;
}

// Without a menu the thread stays, doing nothing; the menu button finds no menu and does nothing.
[[noreturn]] void idle() {
  for (;;) libstd::sleep(1);
}

wm_object_entry* create_menu(uint64_t owner, uint16_t width) {
  wm_lock_take(&wm->object_lock);
  const int16_t y = static_cast<int16_t>(wm->object_panel->y - menu_rise);
  wm_object_entry* menu = wm_object_create(menu_x, y, width, menu_height, menu_flags);
  if (menu != nullptr) {
    menu->pid = owner;
    wm_object_name(menu, "{menu}");
    wm_shared_store(&wm->object_menu, menu);
  }
  wm_lock_give(&wm->object_lock);
  return menu;
}

bool picked(const wm_menu_entry& entry) {
  return (__atomic_load_n(&entry.state, __ATOMIC_ACQUIRE) & wm_menu_entry_picked) != 0;
}

void launch(wm_menu_entry& entry) {
  std_exec(entry.command, lib_string_length(entry.command), 0, 1);
  __atomic_fetch_and(&entry.state, static_cast<uint8_t>(~wm_menu_entry_picked), __ATOMIC_ACQ_REL);
}

// The menu button hides a shown menu with the same update.
void hide(wm_object_entry* menu) {
  wm_flags_update(menu->descriptor, WM_OBJECT_FLAG_VISIBLE, WM_OBJECT_FLAG_HIDE);
}

uint64_t showings() {
  return __atomic_load_n(&wm->menu_showings, __ATOMIC_ACQUIRE);
}

// The flags first: the main thread makes the menu active before it shows it, so a menu seen shown
// is seen active too. In the other order a show between the two reads would look unfocused.
bool shown_unfocused(wm_object_entry* menu) {
  return wm_flags_test(menu->descriptor, WM_OBJECT_FLAG_VISIBLE) &&
         wm_shared_load(&wm->object_active) != menu;
}

// A turn that has decided to hide may be held up before its hide, while the user closes the menu
// and opens it again: hiding then would take away the menu just shown. The main thread shows the
// menu only inside a frame, and frames run under the object lock, so under that lock the decision
// is checked again and nothing can show the menu between the check and the hide.
void hide_after_pick(wm_object_entry* menu, uint64_t showing) {
  wm_lock_take(&wm->object_lock);
  if (showings() == showing) hide(menu);
  wm_lock_give(&wm->object_lock);
}

void hide_unfocused(wm_object_entry* menu) {
  wm_lock_take(&wm->object_lock);
  if (shown_unfocused(menu)) hide(menu);
  wm_lock_give(&wm->object_lock);
}

[[noreturn]] void run(lib_ui_handle* ui, wm_menu_entry* entries, wm_object_entry* menu) {
  for (;;) {
    // A pick seen in this turn was made in this showing of the menu, or in none later.
    const uint64_t showing = showings();
    lib_ui_event(ui);
    const bool first = picked(entries[0]);
    if (first) launch(entries[0]);
    if (picked(entries[1])) {
      launch(entries[1]);
      hide_after_pick(menu, showing);
    } else if (first) {
      hide_after_pick(menu, showing);
    } else if (shown_unfocused(menu)) {
      hide_unfocused(menu);
    }
    libstd::sleep(1);
  }
}

}  // namespace

uint32_t* menu_icon_load(const char* path) {
  std_file* file = libstd::fopen(path, 0);
  if (file == nullptr) return nullptr;
  const uint64_t size = file->size;
  uint32_t* pixels = nullptr;
  auto* data = static_cast<uint8_t*>(libstd::malloc(size));
  if (data != nullptr) {
    const uint64_t read = libstd::fread(file, data, size);
    pixels = decode_icon(data, read < size ? read : size);
    libstd::free(data);
  }
  libstd::fclose(file);
  return pixels;
}

void wm_menu() {
  const uint64_t owner = std_pid();
  uint64_t widest = lib_font_length_string(wm_font, wm_menu_header, header_characters);

  auto* entries =
      static_cast<wm_menu_entry*>(libstd::calloc(sizeof(wm_menu_entry) * launcher_count));
  if (entries == nullptr) idle();
  for (uint64_t i = 0; i < launcher_count; ++i) {
    uint64_t width = 0;
    if (!fill_entry(entries[i], launchers[i], width)) idle();
    if (width > widest) widest = width;
  }

  // A width past the 16-bit geometry would wrap to a sliver narrower than its own margins.
  if (widest > INT16_MAX - 2 * margin) idle();
  const uint16_t width = static_cast<uint16_t>(widest + 2 * margin);
  wm_object_entry* menu = create_menu(owner, width);
  if (menu == nullptr) idle();

  lib_ui_handle* ui = lib_ui(menu->descriptor);
  if (ui == nullptr) idle();
  lib_ui_add_label(ui, margin, margin, width - 2 * margin, wm_menu_header, label_style);
  lib_ui_add_list(ui, margin, list_y, width - 2 * margin, list_height, entries, launcher_count);
  lib_ui_flush(ui);
  run(ui, entries, menu);
}
