// "test": a window that shows what it receives. Typed characters collect on one line; every key
// code, click and wheel step is logged; the strip carries minimise, maximise and close controls.
// A geometry offer (after a resize or a maximise) is taken by opening a window of the offered size
// and giving back the old one, since the window manager never resizes a window itself.
#include "clients/lib/client.h"
#include "clients/lib/decor.h"
#include "clients/lib/line_text.h"
#include "clients/lib/placement.h"
#include "platform/libstd.h"

namespace {

constexpr uint16_t first_width = 360;
constexpr uint16_t first_height = 240;
constexpr uint64_t log_lines = 8;
constexpr uint64_t poll_pause = 1;

constexpr uint32_t colour_body = 0xffe6e6e6;
constexpr uint32_t colour_text = 0xff1c1c1c;
constexpr uint32_t colour_quiet = 0xff606060;

constexpr uint16_t key_release_bit = 0x80;
constexpr uint16_t key_enter = 0x0d;
constexpr uint16_t key_backspace = 0x08;

const client_decor decor = {
    "test", 4, {client_control::close, client_control::maximise, client_control::minimise}};

struct tester {
  client_window window;
  line_text typed;
  line_text log[log_lines];
  uint64_t logged = 0;
  client_control pressed = client_control::none;
  bool active = false;
  bool dirty = true;

  void note(const line_text& line) {
    log[logged % log_lines] = line;
    ++logged;
    dirty = true;
  }

  // The first window takes its place in the cascade; later ones take the offered geometry.
  bool open(int16_t x, int16_t y, uint16_t width, uint16_t height, bool placed) {
    client_window fresh;
    if (!(placed ? client_window_open_placed(fresh, width, height)
                 : client_window_open(fresh, x, y, width, height))) {
      return false;
    }
    client_window_release(window);
    window = fresh;
    client_decor_attach(window, decor);
    client_window_set(window, WM_OBJECT_FLAG_RESIZABLE);
    dirty = true;
    return true;
  }

  void draw() {
    active = client_window_has(window, WM_OBJECT_FLAG_ACTIVE);
    client_decor_draw(window, decor, active);
    client_fill(window, 0, client_header_height, window.width, window.height, colour_body);
    int32_t y = client_header_height + 4;
    line_text heading;
    heading.add("typed: ").add(typed);
    client_text(window, 6, y, heading.bytes, heading.length, colour_text);
    y += 20;
    const uint64_t first = logged > log_lines ? logged - log_lines : 0;
    for (uint64_t i = first; i < logged; ++i, y += 16) {
      const line_text& line = log[i % log_lines];
      client_text(window, 6, y, line.bytes, line.length, colour_text);
    }
    // The size goes at the bottom, where the window is tall enough to keep it clear of the log.
    if (window.height - 20 >= y) {
      line_text size;
      size.add("window ").add_unsigned(window.width).add('x').add_unsigned(window.height);
      client_text(window, 6, window.height - 20, size.bytes, size.length, colour_quiet);
    }
    client_window_flush(window);
    dirty = false;
  }

  void take_key(uint16_t key) {
    line_text line;
    line.add("key ").add_hex(key, 4);
    if (key < key_release_bit) {
      if (key >= 0x20 && key < 0x7f) {
        line.add(" '").add(static_cast<char>(key)).add('\'');
        typed.add(static_cast<char>(key));
      } else if (key == key_backspace && typed.length > 0) {
        --typed.length;
      } else if (key == key_enter) {
        typed = {};
      }
    } else if (key < 0x100) {
      line.add(" (release)");
    }
    note(line);
  }

  // Returns false when the window was closed.
  bool take_button(uint8_t button) {
    int16_t x = -1, y = -1;
    client_window_pointer(window, x, y);
    line_text line;
    switch (button) {
      case WM_MOUSE_LEFT_PRESS:
        line.add("left press");
        break;
      case WM_MOUSE_LEFT_RELEASE:
        line.add("left release");
        break;
      case WM_MOUSE_RIGHT_PRESS:
        line.add("right press");
        break;
      case WM_MOUSE_RIGHT_RELEASE:
        line.add("right release");
        break;
      default:
        line.add("button ").add_hex(button, 2);
    }
    line.add(" at ").add_number(x).add(',').add_number(y);
    note(line);

    switch (client_decor_click(window, decor, pressed, button, x, y)) {
      case client_control::close:
        client_window_release(window);
        return false;
      case client_control::minimise:
        client_window_set(window, WM_OBJECT_FLAG_HIDE);
        break;
      case client_control::maximise:
        client_window_set(window, WM_OBJECT_FLAG_MAXIMIZE);
        break;
      case client_control::none:
        break;
    }
    return true;
  }

  void take_offer(const client_geometry& offer) {
    line_text line;
    line.add("offer ").add_unsigned(offer.width).add('x').add_unsigned(offer.height);
    line.add(" at ").add_number(offer.x).add(',').add_number(offer.y);
    // A zero size would be a request the window manager drops without an answer.
    if (offer.width == 0 || offer.height == 0) {
      note(line.add(": empty, kept"));
    } else if (!open(offer.x, offer.y, offer.width, offer.height, false)) {
      note(line.add(": no window"));
    } else {
      note(line.add(": taken"));
    }
  }

  bool turn() {
    for (client_event event = client_event_next(); event.kind != client_event_kind::none;
         event = client_event_next()) {
      if (event.kind == client_event_kind::key) take_key(event.key);
      if (event.kind == client_event_kind::button && !take_button(event.button)) return false;
      if (event.kind == client_event_kind::wheel) {
        line_text line;
        note(line.add("wheel ").add_number(event.wheel));
      }
    }
    client_geometry offer{};
    if (client_window_offer(window, offer)) take_offer(offer);
    if (client_window_has(window, WM_OBJECT_FLAG_ACTIVE) != active) dirty = true;
    if (dirty) draw();
    return true;
  }
};

tester program;

}  // namespace

extern "C" void _entry(uint64_t, char*) {
  if (!program.open(0, 0, first_width, first_height, true)) libstd::exit();
  while (program.turn()) libstd::sleep(poll_pause);
  libstd::exit();
}
