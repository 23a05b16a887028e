// The small UI toolkit that draws labels and lists into a descriptor block and runs them.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct wm_descriptor;
struct lib_ui_handle;

// One item of a list element.
struct __attribute__((packed)) wm_menu_entry {
  uint8_t state;  // bit 0x08: picked by the user; the other bits are the toolkit's
  uint8_t reserved_1[7];
  uint32_t* icon;  // 16 x 16 ARGB pixels, or 0
  char* label;
  char* command;
  uint64_t reserved_32;
};
static_assert(offsetof(wm_menu_entry, state) == 0);
static_assert(offsetof(wm_menu_entry, icon) == 8);
static_assert(offsetof(wm_menu_entry, label) == 16);
static_assert(offsetof(wm_menu_entry, command) == 24);
static_assert(offsetof(wm_menu_entry, reserved_32) == 32);
static_assert(sizeof(wm_menu_entry) == 40);

inline constexpr uint8_t wm_menu_entry_picked = 0x08;

extern "C" {
lib_ui_handle* lib_ui(wm_descriptor* descriptor);
void lib_ui_add_label(lib_ui_handle* ui, uint64_t x, uint64_t y, uint64_t width, const char* text,
                      uint64_t style);
void lib_ui_add_list(lib_ui_handle* ui, uint64_t x, uint64_t y, uint64_t width, uint64_t height,
                     wm_menu_entry* items, uint64_t count);
void lib_ui_flush(lib_ui_handle* ui);
void lib_ui_event(lib_ui_handle* ui);
}
