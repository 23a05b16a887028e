// Loads a static x86-64 ELF executable by its program headers into the identity-mapped memory.
#pragma once

#include <stdint.h>

struct address_range {
  uint64_t start;
  uint64_t end;  // exclusive
};

inline constexpr int max_loaded_segments = 8;

struct loaded_program {
  uint64_t entry;
  int executable_count;
  address_range executable[max_loaded_segments];  // where code may legitimately be
};

struct load_limits {
  uint64_t lowest;  // segments must lie in [lowest, highest)
  uint64_t highest;
  const address_range* taken;  // ranges no segment may overlap: the kernel, the image itself
  int taken_count;
};

// On failure, names the reason on COM1 and returns false; nothing has been run.
bool elf_load(const uint8_t* image, uint64_t size, const load_limits& limits, loaded_program* out);

bool program_contains_code(const loaded_program& program, uint64_t address);
