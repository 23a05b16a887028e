// The small UI toolkit: labels and lists drawn into a descriptor's pixel area, and the pointer
// watched through the descriptor's pointer fields and the mouse buttons' history.
//
// A list item is picked when the left button goes down and comes up again over the same item; the
// press alone picks nothing, so that the click which opens a window never picks what appears under
// the pointer, and a press dragged off an item cancels. The toolkit takes every press and release
// from the counts the machine keeps, in order, so that a click that begins and ends between two
// polls is not lost. The item under the pointer is drawn highlighted. The toolkit sets bit 0x08 of
// a picked item's state and leaves its other bits alone. While its descriptor is hidden, an event
// call waits for input (see lib_ui_event).
#include "color_blend.h"
#include "host/libstd/button_counts.h"
#include "platform/libfont.h"
#include "platform/libstd.h"
#include "platform/libui.h"
#include "wm/flags.h"
#include "wm/protocol.h"

namespace {

constexpr uint64_t most_labels = 8;
constexpr uint64_t most_lists = 4;
constexpr uint64_t none = ~uint64_t{0};

constexpr uint8_t font = 1;
constexpr uint64_t glyph_width = 8;
constexpr uint64_t text_height = 16;
constexpr uint64_t row_height = 20;
constexpr uint64_t icon_side = 16;
constexpr uint64_t icon_allowance = 20;  // the icon and a gap of 4 before the text
constexpr uint64_t row_padding = (row_height - text_height) / 2;

constexpr uint64_t hidden_wait = 60;  // sleep units: a second, or fifteen on an idle machine

constexpr uint32_t colour_background = 0xff2a2d33;
constexpr uint32_t colour_text = 0xffffffff;
constexpr uint32_t colour_rule = 0xff6a7080;
constexpr uint32_t colour_highlight = 0xff3d5a80;

// Label styles: bit 0 draws a rule under the label, bit 3 centres the text in its width.
constexpr uint64_t style_rule = 0x01;
constexpr uint64_t style_centred = 0x08;

struct label {
  uint64_t x, y, width;
  const char* text;
  uint64_t style;
};

struct list {
  uint64_t x, y, width, height;
  wm_menu_entry* items;
  uint64_t count;
};

// The pixel area as the window manager reads it: width x height values at block + 4096.
struct canvas {
  uint32_t* pixels;
  uint64_t width;
  uint64_t height;

  void fill(uint64_t x, uint64_t y, uint64_t w, uint64_t h, uint32_t colour) const {
    for (uint64_t row = y; row < y + h && row < height; ++row) {
      for (uint64_t column = x; column < x + w && column < width; ++column) {
        pixels[row * width + column] = colour;
      }
    }
  }

  // Draws as many whole glyphs as fit in max_width and in the canvas; a text whose rows do not fit
  // is not drawn, since the font library writes whatever box it is given.
  void text(uint64_t x, uint64_t y, uint64_t max_width, const char* text, uint64_t length,
            uint32_t colour) const {
    if (text == nullptr || y + text_height > height || x >= width) return;
    if (x + max_width > width) max_width = width - x;
    const uint64_t fitting = max_width / glyph_width;
    if (length > fitting) length = fitting;
    if (length == 0) return;
    lib_font(font, text, length, colour, pixels + y * width + x, width, 0);
  }

  void icon(uint64_t x, uint64_t y, const uint32_t* icon) const {
    for (uint64_t row = 0; row < icon_side && y + row < height; ++row) {
      for (uint64_t column = 0; column < icon_side && x + column < width; ++column) {
        uint32_t& pixel = pixels[(y + row) * width + x + column];
        pixel = color_blend(pixel, icon[row * icon_side + column]);
      }
    }
  }
};

uint64_t text_length(const char* text) {
  uint64_t length = 0;
  while (text != nullptr && text[length] != '\0') ++length;
  return length;
}

uint64_t visible_rows(const list& element) {
  const uint64_t rows = element.height / row_height;
  return rows < element.count ? rows : element.count;
}

}  // namespace

struct lib_ui_handle {
  wm_descriptor* descriptor;
  label labels[most_labels];
  uint64_t label_count;
  list lists[most_lists];
  uint64_t list_count;
  // The left button's presses and releases taken so far; it is held while they differ.
  uint32_t presses_seen, releases_seen;
  uint64_t pressed_list, pressed_item;
  uint64_t hover_list, hover_item;

  canvas area() const {
    return {wm_descriptor_pixels(descriptor), descriptor->width, descriptor->height};
  }

  void draw_label(const label& element) const {
    const canvas c = area();
    const uint64_t length = text_length(element.text);
    uint64_t x = element.x;
    const uint64_t width = lib_font_length_string(font, element.text, length);
    if ((element.style & style_centred) && width < element.width) x += (element.width - width) / 2;
    c.text(x, element.y, element.x + element.width - x, element.text, length, colour_text);
    if (element.style & style_rule)
      c.fill(element.x, element.y + text_height + 1, element.width, 1, colour_rule);
  }

  void draw_list(uint64_t index) const {
    const canvas c = area();
    const list& element = lists[index];
    for (uint64_t item = 0; item < visible_rows(element); ++item) {
      const wm_menu_entry& entry = element.items[item];
      const uint64_t y = element.y + item * row_height;
      const bool lit = hover_list == index && hover_item == item;
      c.fill(element.x, y, element.width, row_height, lit ? colour_highlight : colour_background);
      uint64_t text_x = element.x;
      if (entry.icon != nullptr) {
        if (element.width >= icon_side) c.icon(element.x, y + row_padding, entry.icon);
        text_x += icon_allowance;
      }
      if (text_x >= element.x + element.width) continue;
      c.text(text_x, y + row_padding, element.x + element.width - text_x, entry.label,
             text_length(entry.label), colour_text);
    }
  }

  void draw_all() const {
    const canvas c = area();
    c.fill(0, 0, c.width, c.height, colour_background);
    for (uint64_t i = 0; i < label_count; ++i) draw_label(labels[i]);
    for (uint64_t i = 0; i < list_count; ++i) draw_list(i);
  }

  // The list item under the pointer, from the pointer fields the window manager writes every frame.
  void item_under_pointer(uint64_t& list_index, uint64_t& item_index) const {
    list_index = item_index = none;
    const int16_t x = __atomic_load_n(&descriptor->mouse_x, __ATOMIC_RELAXED);
    const int16_t y = __atomic_load_n(&descriptor->mouse_y, __ATOMIC_RELAXED);
    if (x < 0 || y < 0) return;
    const auto px = static_cast<uint64_t>(x);
    const auto py = static_cast<uint64_t>(y);
    for (uint64_t i = 0; i < list_count; ++i) {
      const list& element = lists[i];
      if (px < element.x || px >= element.x + element.width || py < element.y) continue;
      const uint64_t item = (py - element.y) / row_height;
      if (item < visible_rows(element)) {
        list_index = i;
        item_index = item;
        return;
      }
    }
  }
};

extern "C" lib_ui_handle* lib_ui(wm_descriptor* descriptor) {
  if (descriptor == nullptr) return nullptr;
  // The system's heap: a handle lives as long as its UI, which is the program's whole run.
  auto* ui = static_cast<lib_ui_handle*>(libstd::calloc(sizeof(lib_ui_handle)));
  if (ui == nullptr) return nullptr;
  ui->descriptor = descriptor;
  // Clicks from before the toolkit existed are not its to take.
  std_button_counts counts{};
  std_mouse_button_counts(&counts);
  ui->presses_seen = counts.presses[0];
  ui->releases_seen = counts.releases[0];
  ui->pressed_list = ui->pressed_item = ui->hover_list = ui->hover_item = none;
  return ui;
}

extern "C" void lib_ui_add_label(lib_ui_handle* ui, uint64_t x, uint64_t y, uint64_t width,
                                 const char* text, uint64_t style) {
  if (ui == nullptr || ui->label_count == most_labels) return;
  ui->labels[ui->label_count++] = {x, y, width, text, style};
}

extern "C" void lib_ui_add_list(lib_ui_handle* ui, uint64_t x, uint64_t y, uint64_t width,
                                uint64_t height, wm_menu_entry* items, uint64_t count) {
  if (ui == nullptr || ui->list_count == most_lists) return;
  if (items == nullptr) count = 0;
  ui->lists[ui->list_count++] = {x, y, width, height, items, count};
}

extern "C" void lib_ui_flush(lib_ui_handle* ui) {
  if (ui == nullptr) return;
  ui->draw_all();
  wm_flags_set(ui->descriptor, WM_OBJECT_FLAG_FLUSH);
}

extern "C" void lib_ui_event(lib_ui_handle* ui) {
  if (ui == nullptr) return;
  // Hidden, the elements can take nothing from the user until the window manager shows them, which
  // it does on input: the call waits for input (the button counts read below mark this thread as
  // one that reads it), or a second, instead of its thread turning at every tick. Shown, it
  // returns at once.
  if (!wm_flags_test(ui->descriptor, WM_OBJECT_FLAG_VISIBLE)) libstd::sleep(hidden_wait);
  uint64_t list_index, item_index;
  ui->item_under_pointer(list_index, item_index);

  // The transitions since the last call alternate, starting from the state seen then; the pointer
  // is known only as it is now, so each of them counts as made where it is now.
  std_button_counts counts{};
  std_mouse_button_counts(&counts);
  for (;;) {
    const bool down = ui->presses_seen != ui->releases_seen;
    if (!down && counts.presses[0] != ui->presses_seen) {
      ++ui->presses_seen;
      ui->pressed_list = list_index;
      ui->pressed_item = item_index;
    } else if (down && counts.releases[0] != ui->releases_seen) {
      ++ui->releases_seen;
      if (list_index != none && list_index == ui->pressed_list && item_index == ui->pressed_item) {
        __atomic_fetch_or(&ui->lists[list_index].items[item_index].state, wm_menu_entry_picked,
                          __ATOMIC_ACQ_REL);
      }
      ui->pressed_list = ui->pressed_item = none;
    } else {
      break;
    }
  }

  if (list_index != ui->hover_list || item_index != ui->hover_item) {
    const uint64_t old_list = ui->hover_list;
    ui->hover_list = list_index;
    ui->hover_item = item_index;
    if (old_list != none) ui->draw_list(old_list);
    if (list_index != none && list_index != old_list) ui->draw_list(list_index);
    // Hidden, the drawing waits in the pixels: showing the object composes it whole.
    if (wm_flags_test(ui->descriptor, WM_OBJECT_FLAG_VISIBLE)) {
      wm_flags_set(ui->descriptor, WM_OBJECT_FLAG_FLUSH);
    }
  }
}
