/*
 * Builds the state that the rest of the program reaches through the global wm, in an order the
 * later steps depend on. The state page and the lists come first, because wm_object_create
 * searches the table and inserts into the stacking list. The workbench, the panel and the cursor
 * are then made through it and painted straight into their own pixel blocks. A failed allocation
 * here ends the process, while an unusable cursor file only leads to a built-in image.
 */
#include "init.h"

#include "../platform/libfont.h"
#include "../platform/libimage.h"
#include "flags.h"
#include "menu.h"
#include "object.h"

wm_state* wm;

namespace {

// No pinned kind is among these bits, so wm_object_insert keeps the workbench out of the pinned
// head and lists later windows ahead of it.
constexpr uint16_t workbench_flags =
    WM_OBJECT_FLAG_FLUSH | WM_OBJECT_FLAG_NO_RAISE | WM_OBJECT_FLAG_FIXED | WM_OBJECT_FLAG_VISIBLE;
constexpr uint16_t panel_flags = WM_OBJECT_FLAG_PANEL | workbench_flags;
constexpr uint16_t cursor_flags = WM_OBJECT_FLAG_CURSOR | WM_OBJECT_FLAG_FLUSH |
                                  WM_OBJECT_FLAG_TRANSPARENT | WM_OBJECT_FLAG_VISIBLE;
constexpr const char cursor_path[] = "/var/share/media/cursor/default.tga";
constexpr uint16_t builtin_cursor_width = 16;
constexpr uint16_t builtin_cursor_height = 32;
constexpr uint64_t tga_header_size = 18;

void* alloc_or_exit(uint64_t pages) {
  void* block = std_memory_alloc(pages);
  if (block == nullptr) libstd::exit();
  return block;
}

wm_object_entry* create_or_exit(int16_t x, int16_t y, uint16_t width, uint16_t height,
                                uint16_t flags) {
  wm_object_entry* entry = wm_object_create(x, y, width, height, flags);
  if (entry == nullptr) libstd::exit();
  return entry;
}

uint32_t* pixels_of(wm_object_entry* entry) {
  return wm_descriptor_pixels(entry->descriptor);
}

// Grey from level 40 at the top to level 8 at the bottom, each row computed on its own in double
// precision so that every row lands on the same level on every machine.
void fill_gradient(wm_object_entry* workbench) {
  const int32_t width = workbench->width;
  const int32_t height = workbench->height;
  uint32_t* pixel = pixels_of(workbench);
  for (int32_t row = 0; row < height; ++row) {
    // A single row would divide by zero, so it takes the top level.
    const double fraction =
        height > 1 ? static_cast<double>(row) / static_cast<double>(height - 1) : 0.0;
    const double level = fraction * -32.0 + 40.0;
    // The cast cuts the fraction off: with 768 rows, row 1 is at about 39.96 and becomes 39, so
    // level 40, the pixel 0xff282828, appears in row 0 alone.
    const uint32_t grey = static_cast<uint32_t>(static_cast<int32_t>(level)) & 0xff;
    const uint32_t value = 0xff000000u + grey * 0x010101u;
    for (int32_t column = 0; column < width; ++column) *pixel++ = value;
  }
}

void paint_panel(wm_object_entry* panel) {
  const int32_t width = panel->width;
  const int32_t height = panel->height;
  uint32_t* pixels = pixels_of(panel);
  for (int32_t i = 0; i < width * height; ++i) pixels[i] = wm_panel_colour;
  // The menu button: three bars centred in the square at the panel's left end.
  const int32_t column = height / 2;
  const int32_t row = (height - 16) / 2;
  lib_font(wm_font, "|||", 3, 0xffffffff, pixels + row * width + column,
           static_cast<uint64_t>(width), 1);
}

struct cursor_image {
  std_file* file;
  uint8_t* data;
  uint64_t pages;
};

// Reads the cursor file when there is one with a usable header; data stays 0 otherwise.
cursor_image read_cursor_file() {
  cursor_image image{libstd::fopen(cursor_path, 0), nullptr, 0};
  if (image.file == nullptr) return image;
  const uint64_t size = image.file->size;
  // create_cursor reads the size fields in bytes 12 to 15, which a file of at least 18 bytes is
  // sure to hold.
  if (size >= tga_header_size) {
    image.pages = (size + wm_page_size - 1) / wm_page_size;
    image.data = static_cast<uint8_t*>(std_memory_alloc(image.pages));
    if (image.data != nullptr) libstd::fread(image.file, image.data, size);
  }
  return image;
}

void release_cursor_file(cursor_image& image) {
  if (image.data != nullptr) std_memory_release(image.data, image.pages);
  if (image.file != nullptr) libstd::fclose(image.file);
}

uint16_t read_u16(const uint8_t* bytes) {
  // Low byte first: 0x20, 0x01 gives 0x0120, which is 288.
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

wm_object_entry* create_cursor() {
  const int16_t x = static_cast<int16_t>(wm->object_workbench->width / 2);
  const int16_t y = static_cast<int16_t>(wm->object_workbench->height / 2);
  cursor_image image = read_cursor_file();

  wm_object_entry* cursor = nullptr;
  if (image.data != nullptr) {
    cursor =
        wm_object_create(x, y, read_u16(image.data + 12), read_u16(image.data + 14), cursor_flags);
  }
  // Noted before the fallback fills cursor, since only an object sized from the file's header may
  // receive the decoded pixels.
  const bool from_file = cursor != nullptr;
  // No file, no buffer for it, or a size no object can have: the built-in white cursor.
  if (!from_file) {
    cursor = wm_object_create(x, y, builtin_cursor_width, builtin_cursor_height, cursor_flags);
  }
  if (cursor == nullptr) {
    release_cursor_file(image);
    libstd::exit();
  }

  uint32_t* pixels = pixels_of(cursor);
  // The product cannot overflow: wm_object_create refuses 2^31 pixel bytes or more, so count stays
  // below 2^29.
  const int32_t count = int32_t{cursor->width} * cursor->height;
  for (int32_t i = 0; i < count; ++i) pixels[i] = 0xffffffff;
  if (from_file) lib_image_tga_parse(image.data, pixels, image.file->size);
  // Comes after the parse, which still needs both the data and the file's size.
  release_cursor_file(image);
  return cursor;
}

}  // namespace

void wm_init() {
  wm = static_cast<wm_state*>(alloc_or_exit(1));
  // Set before the first object is made, because wm_object_create stamps this pid on its entry.
  wm->pid = std_pid();
  std_framebuffer(&wm->framebuffer);
  // Only the framebuffer's owner runs as the window manager.
  if (wm->framebuffer.pid != wm->pid) libstd::exit();

  wm->object_table = static_cast<wm_object_entry*>(alloc_or_exit(1));
  wm->object_list = static_cast<wm_object_entry**>(alloc_or_exit(1));
  wm->panel_list = static_cast<wm_object_entry**>(alloc_or_exit(1));
  wm->zone_list = static_cast<wm_zone_entry*>(alloc_or_exit(wm_zone_list_pages));

  const int16_t width = wm->framebuffer.width;
  const int16_t height = wm->framebuffer.height;
  wm->canvas.width = width;
  wm->canvas.height = height;
  const uint64_t back_buffer_bytes = uint64_t(uint16_t(width)) * uint16_t(height) * 4;
  // 8191 is one extra page plus 4095 to round up: 1024 x 768 needs 3145728 bytes, exactly 768
  // pages, and gets 769.
  auto* back_buffer = static_cast<wm_descriptor*>(alloc_or_exit((back_buffer_bytes + 8191) / 4096));
  back_buffer->pixel = reinterpret_cast<uint64_t>(wm_descriptor_pixels(back_buffer));
  wm->canvas.descriptor = back_buffer;

  wm->object_workbench = create_or_exit(0, 0, static_cast<uint16_t>(width),
                                        static_cast<uint16_t>(height), workbench_flags);
  wm_object_name(wm->object_workbench, "{workbench}");
  fill_gradient(wm->object_workbench);

  wm->object_panel = create_or_exit(0, static_cast<int16_t>(height - wm_panel_height),
                                    static_cast<uint16_t>(width), wm_panel_height, panel_flags);
  wm_object_name(wm->object_panel, "{panel}");
  paint_panel(wm->object_panel);
  wm->panel_count = 0;

  // While object_cursor is still null, wm_object_insert gives index 0 to an object with the cursor
  // bit, so the list now reads cursor, panel, workbench.
  wm->object_cursor = create_cursor();
  wm_object_name(wm->object_cursor, "{cursor}");

  // Started only once the panel exists, since the menu thread places its menu relative to
  // object_panel->y.
  std_thread(wm_menu, "wm menu", 8);
  std_exec("test", 4, 0, 1);
}
