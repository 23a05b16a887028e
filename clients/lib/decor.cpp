/*
 * Paints a window's header and turns left button events into clicks on its controls. Drawing and
 * hit testing both count cells of equal width from the right edge, so a change to that layout must
 * be made in both, and in the strip width that attach reports for dragging. Nothing is remembered
 * here: the caller keeps the pressed control between events.
 */
#include "decor.h"

namespace {

constexpr uint32_t colour_active = 0xff3b6ea5;
constexpr uint32_t colour_inactive = 0xff4a4d52;
constexpr uint32_t colour_control = 0xff2b2e33;
constexpr uint32_t colour_close = 0xffa83a3a;
constexpr uint32_t colour_title = 0xffffffff;
// Must match the length of the controls array; the count is tested before the element, so a full
// list needs no closing none.
constexpr int32_t most_controls = 3;

int32_t control_count(const client_decor& decor) {
  int32_t count = 0;
  while (count < most_controls && decor.controls[count] != client_control::none) ++count;
  return count;
}

const char* glyph_of(client_control control) {
  switch (control) {
    case client_control::minimise:
      return "_";
    case client_control::maximise:
      return "+";
    case client_control::close:
      return "x";
    case client_control::none:
      break;
  }
  return " ";
}

}  // namespace

void client_decor_attach(client_window& window, const client_decor& decor) {
  // One control in a window 200 wide leaves a strip of 180.
  const int32_t strip = window.width - control_count(decor) * client_control_width;
  client_window_name(window, decor.name, decor.name_length);
  client_window_header(window, 0, client_header_height,
                       static_cast<uint16_t>(strip > 0 ? strip : 0));
}

void client_decor_draw(client_window& window, const client_decor& decor, bool active) {
  const int32_t controls = control_count(decor);
  client_fill(window, 0, 0, window.width, client_header_height,
              active ? colour_active : colour_inactive);
  client_text(window, 6, 2, decor.name, decor.name_length, colour_title);
  for (int32_t i = 0; i < controls; ++i) {
    const int32_t x = window.width - (i + 1) * client_control_width;
    const client_control control = decor.controls[i];
    client_fill(window, x + 2, 2, client_control_width - 4, client_header_height - 4,
                control == client_control::close ? colour_close : colour_control);
    client_text(window, x + 6, 2, glyph_of(control), 1, colour_title);
  }
}

client_control client_decor_hit(const client_window& window, const client_decor& decor, int32_t x,
                                int32_t y) {
  if (y < 0 || y >= client_header_height || x < 0 || x >= window.width) return client_control::none;
  // In a window 200 wide, x 185 gives 14 / 20 = 0, the rightmost control, and x 179 gives 20 / 20
  // = 1, the next one.
  const int32_t from_right = (window.width - 1 - x) / client_control_width;
  return from_right < control_count(decor) ? decor.controls[from_right] : client_control::none;
}

client_control client_decor_click(const client_window& window, const client_decor& decor,
                                  client_control& pressed, uint8_t button, int32_t x, int32_t y) {
  const client_control under = client_decor_hit(window, decor, x, y);
  // A press beside the controls stores none, so a later release over a control does not count as a
  // click.
  if (button == WM_MOUSE_LEFT_PRESS) pressed = under;
  if (button != WM_MOUSE_LEFT_RELEASE) return client_control::none;
  const client_control clicked = under == pressed ? under : client_control::none;
  // Forgotten after each release, so a second release without a press yields none.
  pressed = client_control::none;
  return clicked;
}
