/*
 * Opens a window by a message to the process that owns the framebuffer, then works with that
 * process through a shared block holding a descriptor and the pixels. Drawing writes straight into
 * the pixels, and a flush afterwards asks for them to be composed. Requests are descriptor bits
 * raised through set_and_wake, while input comes back as messages fetched one at a time. An
 * unopened or released window has null pointers, which the window functions test, so calls on it
 * do nothing.
 */
#include "client.h"

#include "host/libstd/peer_wake.h"
#include "platform/libfont.h"
#include "platform/libstd.h"
#include "wm/flags.h"

namespace {

constexpr uint8_t font = 1;
constexpr int32_t glyph_width = 8;
constexpr int32_t glyph_height = 16;

// Adding 4095 before dividing rounds up to whole 4096-byte pages: one byte past a page boundary
// costs another page. The product is taken in 64 bits, so the largest window does not overflow.
uint64_t block_pages(uint16_t width, uint16_t height) {
  return (wm_descriptor_header_size + uint64_t{width} * height * 4 + 4095) / 4096;
}

int32_t clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : value > high ? high : value;
}

// Sets the bits; a bit that was not set yet is a request the window manager may be asleep for, so
// it is woken (once until it has served the bit, which clears it).
void set_and_wake(wm_descriptor* descriptor, uint16_t bits) {
  const uint16_t before = wm_flags_update(descriptor, 0, bits);
  // With several bits, one that was clear is enough to wake: before 01 and bits 11 leaves 01,
  // which differs from 11.
  if ((before & bits) != bits) std_wake_peer(client_manager_pid());
}

}  // namespace

uint64_t client_manager_pid() {
  // Starts zeroed, so the pid reads 0 if the call fills nothing in; client_window_open takes 0 to
  // mean there is no manager.
  std_framebuffer_record record{};
  std_framebuffer(&record);
  return record.pid;
}

wm_message client_request(int16_t x, int16_t y, uint16_t width, uint16_t height) {
  wm_message message{};
  message.request.type = WM_MESSAGE_TYPE_WINDOW;
  message.request.request = WM_WINDOW_CREATE;
  // The cast keeps the bit pattern of a negative position: -1 travels as 65535.
  message.request.x = static_cast<uint16_t>(x);
  message.request.y = static_cast<uint16_t>(y);
  message.request.width = width;
  message.request.height = height;
  return message;
}

uint64_t client_reply_address(const wm_message& reply) {
  return reply.reply.address;
}

bool client_window_open(client_window& window, int16_t x, int16_t y, uint16_t width,
                        uint16_t height) {
  // Cleared before anything can fail, so that after a false return the window is an unopened one
  // and not a stale one.
  window = {};
  const uint64_t manager = client_manager_pid();
  if (manager == 0 || width == 0 || height == 0) return false;
  wm_message message = client_request(x, y, width, height);
  if (!std_ipc_send(manager, &message)) return false;
  for (uint64_t waited = 0; waited < client_reply_patience; ++waited) {
    wm_message reply{};
    const uint64_t sender = std_ipc_receive_by_type(&reply, WM_MESSAGE_TYPE_WINDOW);
    if (sender == 0) {
      libstd::sleep(1);
      continue;
    }
    // A type-0 message from anyone else is no answer to this request.
    if (sender != manager) continue;
    const uint64_t address = client_reply_address(reply);
    // Address 0 is a refusal, and ends the wait at once instead of using up the remaining tries.
    if (address == 0) return false;
    window.descriptor = reinterpret_cast<wm_descriptor*>(address);
    window.pixels = wm_descriptor_pixels(window.descriptor);
    // The size is the one asked for, not one read from the reply. It serves as the row length in
    // drawing and as the block size on release.
    window.width = width;
    window.height = height;
    return true;
  }
  return false;
}

void client_window_release(client_window& window) {
  if (window.descriptor == nullptr) return;
  // Woken while the block is still shared: a peer's wake is honoured only then.
  set_and_wake(window.descriptor, WM_OBJECT_FLAG_RELEASE);
  // The page count is worked out again from width and height, so these must still be the values
  // the window was opened with.
  std_memory_release(window.descriptor, block_pages(window.width, window.height));
  // Makes a second release, or drawing after this one, do nothing.
  window = {};
}

void client_window_name(client_window& window, const char* name, uint64_t length) {
  if (window.descriptor == nullptr) return;
  if (length > wm_name_capacity) length = wm_name_capacity;
  for (uint64_t i = 0; i < length; ++i) window.descriptor->name[i] = name[i];
  window.descriptor->name_length = static_cast<uint8_t>(length);
  // Raised last, after the bytes and length are in place, because it is what asks the manager to
  // look at the name.
  set_and_wake(window.descriptor, WM_OBJECT_FLAG_NAME);
}

// Only stores the three fields: no request bit is raised here and nobody is woken.
void client_window_header(client_window& window, uint8_t x, uint8_t height, uint16_t width) {
  if (window.descriptor == nullptr) return;
  window.descriptor->header_x = x;
  window.descriptor->header_height = height;
  window.descriptor->header_width = width;
}

void client_window_set(client_window& window, uint16_t bits) {
  if (window.descriptor != nullptr) set_and_wake(window.descriptor, bits);
}

void client_window_clear(client_window& window, uint16_t bits) {
  if (window.descriptor != nullptr) wm_flags_clear(window.descriptor, bits);
}

bool client_window_has(client_window& window, uint16_t bits) {
  return window.descriptor != nullptr && wm_flags_test(window.descriptor, bits);
}

void client_window_flush(client_window& window) {
  client_window_set(window, WM_OBJECT_FLAG_FLUSH);
}

// x and y are left alone when no window is open, but are overwritten even when the pointer is
// elsewhere, which a negative coordinate signals. The two loads are separate, so a moving pointer
// may give x and y from different moments.
bool client_window_pointer(client_window& window, int16_t& x, int16_t& y) {
  if (window.descriptor == nullptr) return false;
  x = __atomic_load_n(&window.descriptor->mouse_x, __ATOMIC_RELAXED);
  y = __atomic_load_n(&window.descriptor->mouse_y, __ATOMIC_RELAXED);
  return x >= 0 && y >= 0;
}

bool client_window_offer(client_window& window, client_geometry& offer) {
  if (window.descriptor == nullptr ||
      !wm_flags_take(window.descriptor, WM_OBJECT_FLAG_PROPERTIES)) {
    return false;
  }
  const wm_descriptor& d = *window.descriptor;
  // Four separate loads may mix two offers if the manager writes meanwhile. The bit was taken
  // beforehand, so the newer offer raises it again and the next call reads it whole.
  offer = {__atomic_load_n(&d.new_x, __ATOMIC_RELAXED), __atomic_load_n(&d.new_y, __ATOMIC_RELAXED),
           __atomic_load_n(&d.new_width, __ATOMIC_RELAXED),
           __atomic_load_n(&d.new_height, __ATOMIC_RELAXED)};
  return true;
}

client_event client_event_decode(const wm_message& message) {
  client_event event;
  if (message.type == WM_MESSAGE_TYPE_KEYBOARD) {
    event.kind = client_event_kind::key;
    event.key = message.keyboard.key;
  } else if (message.type == WM_MESSAGE_TYPE_MOUSE) {
    // A mouse message without a button code is a wheel movement; press and release codes pass
    // through unchanged.
    if (message.mouse.button == WM_MOUSE_NONE) {
      event.kind = client_event_kind::wheel;
      event.wheel = message.mouse.wheel;
    } else {
      event.kind = client_event_kind::button;
      event.button = message.mouse.button;
    }
  }
  return event;
}

client_event client_event_next() {
  constexpr uint8_t types[] = {WM_MESSAGE_TYPE_KEYBOARD, WM_MESSAGE_TYPE_MOUSE};
  const uint64_t manager = client_manager_pid();
  // Returns at the first event found, so a caller empties the queues by calling until it gets kind
  // none.
  for (uint8_t type : types) {
    wm_message message{};
    // Any process may send any process a message of these types, but the machine stamps each
    // with its true sender: input that the window manager did not send is dropped unread.
    for (uint64_t sender = std_ipc_receive_by_type(&message, type); sender != 0;
         sender = std_ipc_receive_by_type(&message, type)) {
      if (sender == manager) return client_event_decode(message);
    }
  }
  return {};
}

void client_fill(client_window& window, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint32_t colour) {
  if (window.pixels == nullptr || width <= 0 || height <= 0) return;
  // Both edges are clamped separately: x -5 with width 20 fills columns 0 to 14, and a rectangle
  // wholly outside collapses to an empty range.
  const int32_t left = clamp(x, 0, window.width);
  const int32_t right = clamp(x + width, 0, window.width);
  const int32_t top = clamp(y, 0, window.height);
  const int32_t bottom = clamp(y + height, 0, window.height);
  for (int32_t row = top; row < bottom; ++row) {
    uint32_t* line = window.pixels + int64_t{row} * window.width;
    for (int32_t column = left; column < right; ++column) line[column] = colour;
  }
}

uint64_t client_text(client_window& window, int32_t x, int32_t y, const char* text, uint64_t length,
                     uint32_t colour) {
  // Text is not cut vertically: unless all 16 rows fit, nothing is drawn and 0 is returned.
  if (window.pixels == nullptr || text == nullptr || y < 0 || y + glyph_height > window.height) {
    return 0;
  }
  // Glyphs left of the window are skipped whole, and so are those that would cross its right edge.
  while (length > 0 && x < 0) {
    ++text;
    --length;
    x += glyph_width;
  }
  if (x >= window.width) return 0;
  // From x 6 in a window 200 wide, 194 / 8 = 24 glyphs fit.
  const uint64_t fitting = static_cast<uint64_t>((window.width - x) / glyph_width);
  if (length > fitting) length = fitting;
  if (length == 0) return 0;
  return lib_font(font, text, length, colour, window.pixels + int64_t{y} * window.width + x,
                  window.width, 0);
}

// Bresenham's algorithm for all directions, with both ends drawn. dy is kept negative or zero, so
// error weighs the two axes against each other in integers. From (0,0) to (4,2), dx is 4, dy is -2
// and error starts at 2, giving (0,0), (1,1), (2,1), (3,2), (4,2).
void client_line(client_window& window, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 uint32_t colour) {
  if (window.pixels == nullptr) return;
  const int32_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
  const int32_t dy = y1 > y0 ? y0 - y1 : y1 - y0;
  const int32_t step_x = x0 < x1 ? 1 : -1;
  const int32_t step_y = y0 < y1 ? 1 : -1;
  int32_t error = dx + dy;
  for (;;) {
    // Clipping point by point keeps the slope of a line that starts or ends outside the window.
    if (x0 >= 0 && y0 >= 0 && x0 < window.width && y0 < window.height) {
      window.pixels[int64_t{y0} * window.width + x0] = colour;
    }
    if (x0 == x1 && y0 == y1) break;
    // Taken once, so that the second test does not see the error already changed by the first;
    // both may pass, which makes a diagonal step.
    const int32_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += step_x;
    }
    if (twice <= dx) {
      error += dx;
      y0 += step_y;
    }
  }
}
