// "image": a TGA picture of the system root, named on the command line, in a window of its size
// (cut to the screen). Translucent pixels show over a chequered ground, so that alpha can be seen.
#include "clients/lib/argument_path.h"
#include "clients/lib/client.h"
#include "clients/lib/decor.h"
#include "clients/lib/line_text.h"
#include "clients/lib/placement.h"
#include "platform/libimage.h"
#include "platform/libstd.h"

namespace {

// Bytes read from a file at most, 32 MiB. Of a longer file only this leading part reaches the
// decoder.
constexpr uint64_t largest_file = 32 << 20;
constexpr uint64_t tga_header_size = 18;
constexpr uint16_t narrowest = 200;
constexpr uint16_t lowest = 60;
constexpr int32_t chequer = 8;
constexpr uint64_t poll_pause = 5;

constexpr uint32_t colour_light = 0xffd8d8d8;
constexpr uint32_t colour_dark = 0xffa8a8a8;
constexpr uint32_t colour_body = 0xff202428;
constexpr uint32_t colour_text = 0xffd0d0d0;

// 5 is the length of the name. The two control slots not given here become none, which ends the
// list after close.
const client_decor decor = {"image", 5, {client_control::close}};

// load sets all three fields together, so null pixels go with a width and height of 0.
struct picture {
  uint32_t* pixels = nullptr;
  uint16_t width = 0;
  uint16_t height = 0;
};

// Low byte first: the bytes 0x80 0x02 give 0x80 | 0x02 << 8 = 640. Reading bytewise needs no
// alignment.
uint16_t read_u16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// Reads and decodes the file; a picture without pixels when that fails.
picture load(const char* path) {
  picture loaded;
  std_file* file = libstd::fopen(path, 0);
  if (file == nullptr) return loaded;
  const uint64_t size = file->size < largest_file ? file->size : largest_file;
  auto* bytes = static_cast<uint8_t*>(libstd::malloc(size > 0 ? size : 1));
  const uint64_t read = bytes != nullptr ? libstd::fread(file, bytes, size) : 0;
  libstd::fclose(file);
  // This also covers a failed malloc, which leaves read at 0, and keeps the size fields at offsets
  // 12 and 14 inside what was read.
  if (read >= tga_header_size) {
    const uint16_t width = read_u16(bytes + 12);
    const uint16_t height = read_u16(bytes + 14);
    // Widened to 64 bits first, since 65535 * 65535 * 4 overflows 32. The extra 4 keeps the
    // request above zero when a side is 0.
    auto* pixels = static_cast<uint32_t*>(libstd::calloc(uint64_t{width} * height * 4 + 4));
    if (pixels != nullptr && width > 0 && height > 0 &&
        lib_image_tga_parse(bytes, pixels, read) != 0) {
      loaded = {pixels, width, height};
    } else {
      libstd::free(pixels);
    }
  }
  libstd::free(bytes);
  return loaded;
}

// Blends each colour channel by the alpha of top and returns an opaque pixel. The weights add up
// to 255 and the 127 rounds to nearest, so no channel spills into the next: 0xff at alpha 128 over
// 0xa8 gives (32640 + 21336 + 127) / 255 = 212.
uint32_t over(uint32_t top, uint32_t ground) {
  const uint32_t alpha = top >> 24;
  uint32_t mixed = 0xff000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t a = (top >> shift) & 0xff;
    const uint32_t b = (ground >> shift) & 0xff;
    mixed |= ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
  }
  return mixed;
}

void draw(client_window& window, const picture& shown, const char* path, bool active) {
  client_decor_draw(window, decor, active);
  const int32_t body = window.height - client_header_height;
  client_fill(window, 0, client_header_height, window.width, body, colour_body);
  if (shown.pixels == nullptr) {
    line_text line;
    line.add("cannot read ").add(path);
    client_text(window, 8, client_header_height + 8, line.bytes, line.length, colour_text);
    client_window_flush(window);
    return;
  }
  // Centred where the window is larger than the picture, cut where it is smaller.
  const int32_t left = window.width > shown.width ? (window.width - shown.width) / 2 : 0;
  // A 100 by 40 picture gets a window of 200 by 80, so left is 50 and top is 20 + (60 - 40) / 2 =
  // 30.
  const int32_t top = client_header_height + (body > shown.height ? (body - shown.height) / 2 : 0);
  for (int32_t y = 0; y < shown.height && top + y < window.height; ++y) {
    uint32_t* row = window.pixels + int64_t{top + y} * window.width + left;
    const uint32_t* from = shown.pixels + int64_t{y} * shown.width;
    for (int32_t x = 0; x < shown.width && left + x < window.width; ++x) {
      // The squares count from the picture's corner, not the window's: at y 0, x 0 to 7 is light
      // and x 8 to 15 dark.
      const bool light = ((x / chequer) + (y / chequer)) % 2 == 0;
      row[x] = over(from[x], light ? colour_light : colour_dark);
    }
  }
  client_window_flush(window);
}

}  // namespace

extern "C" void _entry(uint64_t length, char* text) {
  const char* path = client_argument_path(length, text);
  const picture shown = load(path);

  const uint16_t wanted_width = shown.width > narrowest ? shown.width : narrowest;
  // Held in 32 bits because a picture 65535 high plus the header exceeds a uint16_t; the call
  // below cuts it to 65535.
  const int32_t wanted_height =
      client_header_height + (shown.height > lowest ? shown.height : lowest);
  client_window window;
  if (!client_window_open_placed(
          window, wanted_width,
          static_cast<uint16_t>(wanted_height < 65535 ? wanted_height : 65535))) {
    libstd::exit();
  }
  client_decor_attach(window, decor);
  bool active = client_window_has(window, WM_OBJECT_FLAG_ACTIVE);
  draw(window, shown, path, active);

  // Kept outside the loop because press and release arrive as separate events, perhaps in
  // different passes.
  client_control pressed = client_control::none;
  for (;;) {
    for (client_event event = client_event_next(); event.kind != client_event_kind::none;
         event = client_event_next()) {
      if (event.kind != client_event_kind::button) continue;
      // If the pointer call writes nothing, -1 lies outside every control. Its result can be
      // ignored, as the hit test rejects negative coordinates.
      int16_t x = -1, y = -1;
      client_window_pointer(window, x, y);
      if (client_decor_click(window, decor, pressed, event.button, x, y) == client_control::close) {
        client_window_release(window);
        libstd::exit();
      }
    }
    // Only a change of the active bit repaints; the picture itself stays the same.
    if (client_window_has(window, WM_OBJECT_FLAG_ACTIVE) != active) {
      active = !active;
      draw(window, shown, path, active);
    }
    libstd::sleep(poll_pause);
  }
}
