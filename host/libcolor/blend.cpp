/*
 * Gives the inline single-pixel blend a linkable symbol with C linkage.
 */
#include "color_blend.h"
#include "platform/libcolor.h"

extern "C" uint32_t lib_color_blend(uint32_t background, uint32_t foreground) {
  return color_blend(background, foreground);
}
