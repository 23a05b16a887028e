// The text renderer: one 8 x 16 bitmap font for every font selector. Only the glyphs' set pixels
// are written, in the caller's colour; the rest of the text's box keeps what it held, so text can
// go over any background. The mode says where the destination lies in the box: 0 (and every value
// without bit 0) at its left edge, 1 at its horizontal centre.
#include <stddef.h>

#include "platform/libfont.h"

namespace {

constexpr uint64_t glyph_width = 8;
constexpr uint64_t glyph_height = 16;
constexpr uint8_t mode_centred = 0x01;

constexpr uint8_t glyphs[256][glyph_height] = {
#include "glyphs_8x16.inc"
};

}  // namespace

extern "C" uint64_t lib_font_length_string(uint8_t, const char*, uint64_t length) {
  return length * glyph_width;
}

extern "C" uint64_t lib_font(uint8_t font, const char* text, uint64_t length, uint32_t colour,
                             uint32_t* destination, uint64_t pitch, uint8_t mode) {
  const uint64_t width = lib_font_length_string(font, text, length);
  if (text == nullptr || destination == nullptr || length == 0) return 0;
  uint32_t* box = destination;
  if (mode & mode_centred) box -= width / 2;
  for (uint64_t i = 0; i < length; ++i) {
    const uint8_t* glyph = glyphs[static_cast<uint8_t>(text[i])];
    uint32_t* cell = box + i * glyph_width;
    for (uint64_t row = 0; row < glyph_height; ++row) {
      const uint8_t bits = glyph[row];
      for (uint64_t column = 0; column < glyph_width; ++column) {
        if (bits & (0x80u >> column)) cell[row * pitch + column] = colour;
      }
    }
  }
  return width;
}
