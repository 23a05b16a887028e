// TGA decoding: colour-mapped, true-colour and grey images, plain or run-length encoded, with any
// of the four origins. The caller sized the pixel buffer from the width and height in the file's
// header, so those are the bounds. A file is read twice: once to check that every pixel it
// promises is there and valid, then to write them, so a broken file is refused with the buffer
// untouched, and no byte past the file's end is ever read.
#include "platform/libimage.h"

namespace {

constexpr uint64_t header_size = 18;
// One run-length packet of a byte and a pixel stands for up to 128 pixels: a header that promises
// more pixels than that could come from the file is not believed.
constexpr uint64_t most_pixels_per_byte = 128;

constexpr uint8_t kind_mapped = 1;
constexpr uint8_t kind_true_colour = 2;
constexpr uint8_t kind_grey = 3;
constexpr uint8_t type_run_length = 8;

constexpr uint8_t descriptor_alpha_bits = 0x0F;
constexpr uint8_t descriptor_right_to_left = 0x10;
constexpr uint8_t descriptor_top_to_bottom = 0x20;
constexpr uint8_t descriptor_interleaving = 0xC0;  // an obsolete row order, not decoded

constexpr uint8_t packet_run = 0x80;
constexpr uint8_t packet_count = 0x7F;

constexpr uint32_t opaque = 0xFF000000;

uint32_t read_u16(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0] | bytes[1] << 8);
}

uint32_t bytes_of(uint32_t bits) {
  return (bits + 7) / 8;
}

// A 5-bit channel widened by repeating its top bits: 0 stays 0, 31 becomes 255.
uint32_t widen5(uint32_t value) {
  return (value << 3) | (value >> 2);
}

struct image {
  uint64_t width, height;
  uint8_t kind;
  bool run_length;
  uint32_t pixel_bits;
  // Whether the descriptor counts alpha bits. Only the one attribute bit of a 16-bit colour
  // needs it: writers leave that bit at 0 in opaque images. The fourth byte of a 32-bit colour
  // and the second of a 16-bit grey value are alpha whatever the descriptor says, as every
  // writer means them and as files decoded so far relied on.
  bool alpha;
  bool right_to_left, top_to_bottom;
  const uint8_t* map;
  uint32_t map_first, map_length, map_bits;
  const uint8_t* data;
  const uint8_t* end;
};

// A colour value of 15, 16, 24 or 32 bits, stored blue first, as ARGB.
uint32_t colour(const uint8_t* at, uint32_t bits, bool alpha) {
  if (bits == 15 || bits == 16) {
    const uint32_t value = read_u16(at);
    const uint32_t a = bits == 16 && alpha && !(value & 0x8000) ? 0 : opaque;
    return a | widen5(value >> 10 & 31) << 16 | widen5(value >> 5 & 31) << 8 | widen5(value & 31);
  }
  const uint32_t a = bits == 32 ? static_cast<uint32_t>(at[3]) << 24 : opaque;
  return a | static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[1]) << 8 | at[0];
}

// One pixel as stored; false when it names no entry of the colour map.
bool pixel(const image& file, const uint8_t* at, uint32_t& argb) {
  switch (file.kind) {
    case kind_mapped: {
      const uint32_t index = file.pixel_bits == 8 ? at[0] : read_u16(at);
      if (index < file.map_first || index - file.map_first >= file.map_length) return false;
      argb = colour(file.map + (index - file.map_first) * bytes_of(file.map_bits), file.map_bits,
                    file.alpha);
      return true;
    }
    case kind_grey: {
      const uint32_t a = file.pixel_bits == 16 ? static_cast<uint32_t>(at[1]) << 24 : opaque;
      argb = a | at[0] * 0x010101u;
      return true;
    }
    default:
      argb = colour(at, file.pixel_bits, file.alpha);
      return true;
  }
}

// Every pixel of the file in stored order, handed to put (index in the buffer, rows from the top
// and columns from the left, ARGB). False at the first missing or invalid pixel. A run-length
// packet may go on into the next row; what it holds beyond the last pixel is not used.
template <typename Put>
bool decode(const image& file, Put put) {
  const uint64_t count = file.width * file.height;
  const uint32_t size = bytes_of(file.pixel_bits);
  const uint8_t* at = file.data;
  auto place = [&file](uint64_t stored) {
    const uint64_t row = stored / file.width, column = stored % file.width;
    const uint64_t y = file.top_to_bottom ? row : file.height - 1 - row;
    const uint64_t x = file.right_to_left ? file.width - 1 - column : column;
    return y * file.width + x;
  };
  uint64_t done = 0;
  while (done < count) {
    uint64_t packet = 1;
    bool run = false;
    if (file.run_length) {
      if (at == file.end) return false;
      run = (*at & packet_run) != 0;
      packet = (*at & packet_count) + 1u;
      ++at;
    }
    if (packet > count - done) packet = count - done;
    uint32_t argb = 0;
    for (uint64_t i = 0; i < packet; ++i) {
      if (i == 0 || !run) {
        if (static_cast<uint64_t>(file.end - at) < size || !pixel(file, at, argb)) return false;
        at += size;
      }
      put(place(done + i), argb);
    }
    done += packet;
  }
  return true;
}

bool depth_fits(uint8_t kind, uint32_t bits) {
  switch (kind) {
    case kind_mapped:
    case kind_grey:
      return bits == 8 || bits == 16;
    default:
      return bits == 15 || bits == 16 || bits == 24 || bits == 32;
  }
}

bool map_depth_fits(uint32_t bits) {
  return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// The header's promises, checked against each other and against the file's length.
bool read_header(const uint8_t* file, uint64_t length, image& out) {
  if (length < header_size) return false;
  const uint8_t type = file[2];
  out.kind = type & ~type_run_length;
  out.run_length = (type & type_run_length) != 0;
  if (out.kind != kind_mapped && out.kind != kind_true_colour && out.kind != kind_grey) {
    return false;
  }
  const uint8_t map_type = file[1];
  if (map_type > 1 || (out.kind == kind_mapped && map_type != 1)) return false;
  out.width = read_u16(file + 12);
  out.height = read_u16(file + 14);
  if (out.width == 0 || out.height == 0) return false;
  if (out.width * out.height > (length - header_size) * most_pixels_per_byte) return false;
  out.pixel_bits = file[16];
  if (!depth_fits(out.kind, out.pixel_bits)) return false;
  const uint8_t descriptor = file[17];
  if (descriptor & descriptor_interleaving) return false;
  out.alpha = (descriptor & descriptor_alpha_bits) != 0;
  out.right_to_left = (descriptor & descriptor_right_to_left) != 0;
  out.top_to_bottom = (descriptor & descriptor_top_to_bottom) != 0;

  uint64_t offset = header_size + file[0];
  out.map = nullptr;
  out.map_first = out.map_length = out.map_bits = 0;
  if (map_type == 1) {
    out.map_first = read_u16(file + 3);
    out.map_length = read_u16(file + 5);
    out.map_bits = file[7];
    if (!map_depth_fits(out.map_bits)) return false;
    if (out.kind == kind_mapped && out.map_length == 0) return false;
    // A true-colour or grey image may carry a map it does not use: it is skipped.
    const uint64_t map_size = uint64_t{out.map_length} * bytes_of(out.map_bits);
    if (offset > length || map_size > length - offset) return false;
    out.map = file + offset;
    offset += map_size;
  }
  if (offset > length) return false;
  out.data = file + offset;
  out.end = file + length;
  return true;
}

}  // namespace

extern "C" uint8_t lib_image_tga_parse(const uint8_t* file, uint32_t* pixels,
                                       uint64_t file_length) {
  if (file == nullptr || pixels == nullptr) return 0;
  image header{};
  if (!read_header(file, file_length, header)) return 0;
  if (!decode(header, [](uint64_t, uint32_t) {})) return 0;
  decode(header, [pixels](uint64_t at, uint32_t argb) { pixels[at] = argb; });
  return 1;
}
