// Listing a folder of the system root: a call of the hosted system library that only client
// programs use (the window manager has no need of folders). Paths resolve as fopen resolves them:
// inside the system root only, ".." and symbolic links included.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum : uint8_t {
  STD_ENTRY_FILE = 1,
  STD_ENTRY_FOLDER = 2,
  // Anything else: a device, a pipe, or a link that leads nowhere inside the root.
  STD_ENTRY_OTHER = 3,
};

inline constexpr uint64_t std_entry_name_capacity = 118;

// One entry of a folder. A name longer than the capacity is not listed, since a program could not
// open it by a shortened name.
struct __attribute__((packed)) std_directory_entry {
  uint64_t size;  // bytes, for files; 0 for anything else
  uint8_t kind;   // STD_ENTRY_*
  uint8_t name_length;
  char name[std_entry_name_capacity];  // not terminated
};
static_assert(offsetof(std_directory_entry, size) == 0);
static_assert(offsetof(std_directory_entry, kind) == 8);
static_assert(offsetof(std_directory_entry, name_length) == 9);
static_assert(offsetof(std_directory_entry, name) == 10);
static_assert(sizeof(std_directory_entry) == 128);

// Returned when the folder cannot be listed.
inline constexpr uint64_t std_directory_failed = ~uint64_t{0};

extern "C" {
// Lists the folder at the absolute path, "." and ".." left out, in no particular order. Writes at
// most capacity entries and returns how many the folder holds (which may be more), or
// std_directory_failed when the path names no folder inside the root.
uint64_t std_directory(const char* path, std_directory_entry* entries, uint64_t capacity);
}
