// The frame every client window draws for itself: a header strip with the window's name, by which
// the window manager lets the user drag it, and controls at its right end, which are not part of
// the strip so that a press on them is a click and not the start of a drag.
#pragma once

#include <stdint.h>

#include "client.h"

enum class client_control : uint8_t { none, minimise, maximise, close };

struct client_decor {
  const char* name = "";
  uint64_t name_length = 0;
  // Controls from the right end leftwards; none ends the list.
  client_control controls[3] = {client_control::close, client_control::none, client_control::none};
};

inline constexpr int32_t client_header_height = 20;
inline constexpr int32_t client_control_width = 20;

// Names the window and sets its header area: once for each window opened.
void client_decor_attach(client_window& window, const client_decor& decor);
// Draws the strip and its controls; the active window's strip is brighter.
void client_decor_draw(client_window& window, const client_decor& decor, bool active);
// The control under a point of the window, none when there is none.
client_control client_decor_hit(const client_window& window, const client_decor& decor, int32_t x,
                                int32_t y);
// Follows the left button over the controls: the control clicked by this button event, that is
// pressed and released over the same control, or none. pressed keeps the control of the last press.
client_control client_decor_click(const client_window& window, const client_decor& decor,
                                  client_control& pressed, uint8_t button, int32_t x, int32_t y);
