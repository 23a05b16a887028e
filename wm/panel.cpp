#include "panel.h"

#include "../platform/libfont.h"
#include "flags.h"
#include "init.h"

namespace {

// Columns 0 to 21 are the menu button and the last 50 columns a margin; entries live in between.
constexpr int32_t entry_area_start = 22;
constexpr int32_t right_margin = 50;
constexpr uint64_t widest_entry = 256;
constexpr int32_t name_column = 4;
constexpr int32_t name_row = 4;
constexpr int32_t underline_row = 20;
constexpr int32_t underline_rows = 2;

constexpr uint32_t colour_active = 0xff8ab256;
constexpr uint32_t colour_visible = 0xff404040;
constexpr uint32_t colour_hidden = wm_panel_colour;
constexpr uint32_t name_visible = 0xffffffff;
constexpr uint32_t name_hidden = 0xff808080;

struct panel_area {
  uint32_t* pixels;
  int32_t width;
  int32_t height;
};

bool qualifies(const wm_object_entry* object) {
  return !wm_owned_by_self(object) && object->descriptor->name_length != 0;
}

uint64_t list_index(const wm_object_entry* object) {
  for (uint64_t i = 0; i < wm->panel_count; ++i) {
    if (wm->panel_list[i] == object) return i;
  }
  return wm->panel_count;
}

void fill(const panel_area& panel, int32_t column, int32_t row, int32_t width, int32_t height,
          uint32_t colour) {
  for (int32_t y = row; y < row + height && y < panel.height; ++y) {
    for (int32_t x = column; x < column + width; ++x) panel.pixels[y * panel.width + x] = colour;
  }
}

// The longest prefix of the name whose drawing is at most room pixels wide. A drawn prefix is never
// narrower than a shorter one, which lets the search halve.
uint64_t fitting_length(const char* name, uint64_t length, int32_t room) {
  if (room <= 0) return 0;
  uint64_t fits = 0;
  uint64_t too_long = length + 1;
  while (too_long - fits > 1) {
    const uint64_t middle = fits + (too_long - fits) / 2;
    if (lib_font_length_string(wm_font, name, middle) <= static_cast<uint64_t>(room)) {
      fits = middle;
    } else {
      too_long = middle;
    }
  }
  return fits;
}

// One entry: its underline, then as much of its name as fits between column 4 of the slot and the
// gap column, so that no name reaches into the next entry or the right margin.
void draw_entry(const panel_area& panel, const wm_object_entry* object, int32_t start,
                int32_t width) {
  wm_descriptor* descriptor = object->descriptor;
  const bool visible = wm_flags_test(descriptor, WM_OBJECT_FLAG_VISIBLE);
  const uint32_t underline =
      object == wm->object_active ? colour_active : (visible ? colour_visible : colour_hidden);
  fill(panel, start, underline_row, width - 1, underline_rows, underline);

  // The client may rewrite its name at any moment: measure and draw one copy of it, so that what is
  // drawn is what was measured.
  char name[wm_name_capacity];
  const uint64_t length = descriptor->name_length;
  for (uint64_t i = 0; i < length; ++i) name[i] = descriptor->name[i];
  const uint64_t shown = fitting_length(name, length, width - 1 - name_column);
  if (shown == 0) return;
  lib_font(wm_font, name, shown, visible ? name_visible : name_hidden,
           panel.pixels + name_row * panel.width + start + name_column,
           static_cast<uint64_t>(panel.width), 0);
}

uint64_t bits_set(uint64_t word) {
  uint64_t count = 0;
  for (; word != 0; word &= word - 1) ++count;
  return count;
}

// Where the entry now at index `listed` was drawn: at the listed-th place that has not gone since.
// Every entry is an object of the stacking list, so the repaint drew at most 64 of them.
static_assert(wm_object_capacity <= 64);
void mark_gone(uint64_t listed) {
  for (uint64_t drawn = 0; drawn < 64; ++drawn) {
    if ((wm->panel_gone >> drawn) & 1) continue;
    if (listed-- == 0) {
      wm->panel_gone |= uint64_t{1} << drawn;
      return;
    }
  }
}

// Every repaint ends here: from now on the screen shows the list as it is.
void request_redraw() {
  wm->panel_gone = 0;
  wm->panel_refresh = 0;
  wm_flags_set(wm->object_panel->descriptor, WM_OBJECT_FLAG_FLUSH);
}

}  // namespace

void wm_panel_insert(wm_object_entry* object) {
  if (list_index(object) != wm->panel_count) return;
  wm->panel_list[wm->panel_count++] = object;
}

void wm_panel_remove(wm_object_entry* object) {
  const uint64_t index = list_index(object);
  if (index == wm->panel_count) return;
  for (uint64_t i = index + 1; i < wm->panel_count; ++i) wm->panel_list[i - 1] = wm->panel_list[i];
  --wm->panel_count;
  wm->panel_list[wm->panel_count] = nullptr;
  mark_gone(index);
  wm->panel_refresh = 1;
}

wm_object_entry* wm_panel_entry_at(uint16_t column) {
  const uint64_t width = wm->panel_entry_width;
  const uint64_t gone = wm->panel_gone;
  const uint64_t drawn = wm->panel_count + bits_set(gone);
  // An entry width of 0 leaves no entry to hit, so the division below never divides by 0.
  if (column < entry_area_start || column >= entry_area_start + drawn * width) return nullptr;
  const uint64_t place = (column - entry_area_start) / width;
  // Only the first 64 places can have gone; the list holds no more entries than live objects.
  if (place >= 64) return wm->panel_list[place - bits_set(gone)];
  if ((gone >> place) & 1) return nullptr;
  return wm->panel_list[place - bits_set(gone & ((uint64_t{1} << place) - 1))];
}

uint64_t wm_panel_clock() {
  return 0;
}

void wm_panel() {
  if (!wm->panel_refresh) return;

  for (uint64_t i = 0; i < wm->object_count; ++i) {
    if (qualifies(wm->object_list[i])) wm_panel_insert(wm->object_list[i]);
  }

  const wm_object_entry* object = wm->object_panel;
  const panel_area panel{wm_descriptor_pixels(object->descriptor), object->width, object->height};
  const int32_t area_width = panel.width - entry_area_start - right_margin;
  // A panel too narrow for any entry column keeps its pixels, and an entry width of 0 lets no click
  // find an entry; the list is kept all the same.
  if (area_width <= 0) {
    if (wm->panel_count != 0) wm->panel_entry_width = 0;
    request_redraw();
    return;
  }
  fill(panel, entry_area_start, 0, area_width, panel.height, wm_panel_colour);
  if (wm->panel_count == 0) {
    request_redraw();
    return;
  }

  uint64_t entry_width = static_cast<uint64_t>(area_width) / wm->panel_count;
  if (entry_width > widest_entry) entry_width = widest_entry;
  wm->panel_entry_width = entry_width;
  // More entries than columns give a width of 0: no entry has a pixel of its own, so none is drawn,
  // and a click finds none either.
  if (entry_width != 0) {
    const int32_t width = static_cast<int32_t>(entry_width);
    for (uint64_t i = 0; i < wm->panel_count; ++i) {
      draw_entry(panel, wm->panel_list[i], entry_area_start + static_cast<int32_t>(i) * width,
                 width);
    }
  }
  request_redraw();
}
