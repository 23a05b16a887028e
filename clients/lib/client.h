// The client side of the window protocol: asking the window manager for a window, drawing into it,
// naming it, asking for redraws, reading its events and geometry offers, and giving it back. Built
// only on the system library and the protocol header, as any program of the system would be.
#pragma once

#include <stdint.h>

#include "wm/protocol.h"

struct client_window {
  wm_descriptor* descriptor = nullptr;  // 0 while no window is open
  uint32_t* pixels = nullptr;
  uint16_t width = 0;
  uint16_t height = 0;
};

// How long a request waits for its reply, in sleep units (on the hosted system a sixtieth of a
// second each while the machine is lively, as a request makes it, a quarter while it idles; a
// sleep ends early when a message arrives): five seconds at least.
inline constexpr uint64_t client_reply_patience = 300;

// The window manager is the process that owns the framebuffer.
uint64_t client_manager_pid();

// The request message for a window of that geometry.
wm_message client_request(int16_t x, int16_t y, uint16_t width, uint16_t height);
// The descriptor address a reply carries (0 when the window manager made no window).
uint64_t client_reply_address(const wm_message& reply);

// Asks for a window and waits, polling, for the window manager's reply. False when there is no
// window manager, it made no window, or no reply came in time.
bool client_window_open(client_window& window, int16_t x, int16_t y, uint16_t width,
                        uint16_t height);
// Closes the window: the window manager removes it in its next frame; this side lets go of the
// block at once.
void client_window_release(client_window& window);

// Sets the name shown on the panel (cut to the descriptor's capacity).
void client_window_name(client_window& window, const char* name, uint64_t length);
// The strip, from (x, 0), by which the window is dragged.
void client_window_header(client_window& window, uint8_t x, uint8_t height, uint16_t width);
// Sets or clears describing and request bits, atomically. A bit that setting turns on wakes the
// window manager, which may be asleep.
void client_window_set(client_window& window, uint16_t bits);
void client_window_clear(client_window& window, uint16_t bits);
bool client_window_has(client_window& window, uint16_t bits);
// Asks for the whole window to be composed again.
void client_window_flush(client_window& window);

// The pointer over the window, or false when it is elsewhere.
bool client_window_pointer(client_window& window, int16_t& x, int16_t& y);

struct client_geometry {
  int16_t x, y;
  uint16_t width, height;
};

// Takes a geometry offer if one is waiting: clears the offer bit first, so that an offer the window
// manager writes while this one is read is seen at the next call.
bool client_window_offer(client_window& window, client_geometry& offer);

enum class client_event_kind : uint8_t { none, key, button, wheel };

struct client_event {
  client_event_kind kind = client_event_kind::none;
  uint16_t key = 0;    // key code (key events)
  uint8_t button = 0;  // WM_MOUSE_* code (button events)
  int8_t wheel = 0;    // wheel movement (wheel events)
};

// What an event message says; kind none for a message of another type.
client_event client_event_decode(const wm_message& message);
// The next waiting event from the window manager: keys first, then buttons and the wheel. Kind
// none when nothing waits. Event messages from any other process are taken and dropped.
client_event client_event_next();

// Drawing into the window's pixels; everything is clipped to the window.
void client_fill(client_window& window, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint32_t colour);
// Draws the whole glyphs of the text that fit in the window from (x, y); returns the width drawn.
uint64_t client_text(client_window& window, int32_t x, int32_t y, const char* text, uint64_t length,
                     uint32_t colour);
void client_line(client_window& window, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 uint32_t colour);
