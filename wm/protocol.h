// What a client program shares with the window manager: the descriptor block of a window, its flag
// bits, and the 40-byte message record with its codes. Clients include this header alone.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Flag bits of a descriptor's flag word.
enum : uint16_t {
  WM_OBJECT_FLAG_ACTIVE = 0x0001,       // the object has the focus (told to the owner)
  WM_OBJECT_FLAG_VISIBLE = 0x0002,      // receives zones, pointer hits and the focus
  WM_OBJECT_FLAG_FIXED = 0x0004,        // never dragged
  WM_OBJECT_FLAG_NO_RAISE = 0x0008,     // a press activates without raising
  WM_OBJECT_FLAG_RELEASE = 0x0010,      // remove the object
  WM_OBJECT_FLAG_NAME = 0x0020,         // the name changed
  WM_OBJECT_FLAG_TRANSPARENT = 0x0040,  // objects below show through
  WM_OBJECT_FLAG_RESIZABLE = 0x0100,    // super + right button resizes
  WM_OBJECT_FLAG_PROPERTIES = 0x0200,   // the new_* fields hold a geometry offer
  WM_OBJECT_FLAG_MAXIMIZE = 0x0400,     // asks for the largest geometry
  WM_OBJECT_FLAG_MENU = 0x0800,         // kind bit: pinned
  WM_OBJECT_FLAG_FLUSH = 0x1000,        // compose the whole object again
  WM_OBJECT_FLAG_PANEL = 0x2000,        // kind bit: pinned
  WM_OBJECT_FLAG_CURSOR = 0x4000,       // kind bit: pinned, always topmost
  WM_OBJECT_FLAG_HIDE = 0x8000,         // make the object invisible
};

inline constexpr uint64_t wm_descriptor_header_size = 4096;
inline constexpr uint64_t wm_name_capacity = 255;

// The first page of an object's block; its pixels follow at +4096, width x height ARGB values row
// after row. Written by both sides at any time: see the flag protocol above. Blocks are
// page-aligned, which the alignment states so that the flag word can be reached atomically.
struct __attribute__((packed, aligned(8))) wm_descriptor {
  uint16_t flags;
  uint8_t reserved_2[6];
  uint64_t pixel;   // the pixel area's address in the owner's address space
  int16_t mouse_x;  // pointer relative to the object while over it, else -1
  int16_t mouse_y;
  int16_t mouse_z;  // wheel movement of this frame while over it, else 0
  int16_t x;
  int16_t y;
  uint16_t width;
  uint16_t height;
  uint8_t reserved_30[4];
  int16_t new_x;  // geometry offer, valid while WM_OBJECT_FLAG_PROPERTIES is set
  int16_t new_y;
  uint16_t new_width;
  uint16_t new_height;
  uint8_t reserved_42[8];
  uint8_t header_x;  // the strip by which the window is dragged, in object coordinates
  uint8_t header_height;
  uint16_t header_width;
  uint8_t name_length;  // 0: no name, not on the panel
  char name[wm_name_capacity];
  uint8_t reserved_310[wm_descriptor_header_size - 310];
};

static_assert(offsetof(wm_descriptor, flags) == 0);
static_assert(offsetof(wm_descriptor, pixel) == 8);
static_assert(offsetof(wm_descriptor, mouse_x) == 16);
static_assert(offsetof(wm_descriptor, mouse_y) == 18);
static_assert(offsetof(wm_descriptor, mouse_z) == 20);
static_assert(offsetof(wm_descriptor, x) == 22);
static_assert(offsetof(wm_descriptor, y) == 24);
static_assert(offsetof(wm_descriptor, width) == 26);
static_assert(offsetof(wm_descriptor, height) == 28);
static_assert(offsetof(wm_descriptor, new_x) == 34);
static_assert(offsetof(wm_descriptor, new_y) == 36);
static_assert(offsetof(wm_descriptor, new_width) == 38);
static_assert(offsetof(wm_descriptor, new_height) == 40);
static_assert(offsetof(wm_descriptor, header_x) == 50);
static_assert(offsetof(wm_descriptor, header_height) == 51);
static_assert(offsetof(wm_descriptor, header_width) == 52);
static_assert(offsetof(wm_descriptor, name_length) == 54);
static_assert(offsetof(wm_descriptor, name) == 55);
static_assert(offsetof(wm_descriptor, reserved_310) == 310);
static_assert(sizeof(wm_descriptor) == wm_descriptor_header_size);

inline uint32_t* wm_descriptor_pixels(wm_descriptor* descriptor) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(descriptor) +
                                     wm_descriptor_header_size);
}

// Messages: byte 0 is the type.
enum : uint8_t {
  WM_MESSAGE_TYPE_WINDOW = 0,
  WM_MESSAGE_TYPE_KEYBOARD = 1,
  WM_MESSAGE_TYPE_MOUSE = 2,
};

enum : uint8_t { WM_WINDOW_CREATE = 0 };

// Button event codes; a release is the complement of its press.
enum : uint8_t {
  WM_MOUSE_NONE = 0x00,
  WM_MOUSE_LEFT_PRESS = 0x01,
  WM_MOUSE_LEFT_RELEASE = 0xFE,
  WM_MOUSE_RIGHT_PRESS = 0x02,
  WM_MOUSE_RIGHT_RELEASE = 0xFD,
};

// The two key codes the window manager itself acts on; every code is forwarded.
enum : uint16_t {
  WM_KEY_SUPER_PRESS = 0xE05B,
  WM_KEY_SUPER_RELEASE = 0xE0DB,
};

inline constexpr size_t wm_message_size = 40;

struct __attribute__((packed)) wm_message_window_request {
  uint8_t type;
  uint8_t request;  // WM_WINDOW_CREATE
  uint16_t x;       // taken as signed
  uint16_t y;
  uint16_t width;   // not 0
  uint16_t height;  // not 0
  uint8_t unused[30];
};

struct __attribute__((packed)) wm_message_window_reply {
  uint8_t type;
  uint64_t address;  // the descriptor block in the client's space; 0 when no window was made
  uint8_t unused[31];
};

struct __attribute__((packed)) wm_message_keyboard {
  uint8_t type;
  uint16_t key;
  uint8_t undefined[37];
};

struct __attribute__((packed)) wm_message_mouse {
  uint8_t type;
  uint8_t button;  // WM_MOUSE_*
  int8_t wheel;    // wheel movement; 0 in button events
  uint8_t undefined[37];
};

union wm_message {
  uint8_t bytes[wm_message_size];
  uint8_t type;
  wm_message_window_request request;
  wm_message_window_reply reply;
  wm_message_keyboard keyboard;
  wm_message_mouse mouse;
};

static_assert(offsetof(wm_message_window_request, request) == 1);
static_assert(offsetof(wm_message_window_request, x) == 2);
static_assert(offsetof(wm_message_window_request, y) == 4);
static_assert(offsetof(wm_message_window_request, width) == 6);
static_assert(offsetof(wm_message_window_request, height) == 8);
static_assert(sizeof(wm_message_window_request) == wm_message_size);
static_assert(offsetof(wm_message_window_reply, address) == 1);
static_assert(sizeof(wm_message_window_reply) == wm_message_size);
static_assert(offsetof(wm_message_keyboard, key) == 1);
static_assert(sizeof(wm_message_keyboard) == wm_message_size);
static_assert(offsetof(wm_message_mouse, button) == 1);
static_assert(offsetof(wm_message_mouse, wheel) == 2);
static_assert(sizeof(wm_message_mouse) == wm_message_size);
static_assert(sizeof(wm_message) == wm_message_size);
