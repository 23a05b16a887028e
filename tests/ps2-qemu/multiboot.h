// What a multiboot (version 1) loader hands over: the parts this kernel reads.
#pragma once

#include <stddef.h>
#include <stdint.h>

inline constexpr uint32_t multiboot_loader_magic = 0x2BADB002;
inline constexpr uint32_t multiboot_has_memory = 1u << 0;
inline constexpr uint32_t multiboot_has_modules = 1u << 3;

struct __attribute__((packed)) multiboot_info {
  uint32_t flags;
  uint32_t mem_lower;  // KiB below 1 MiB
  uint32_t mem_upper;  // KiB from 1 MiB up to the first hole
  uint32_t boot_device;
  uint32_t cmdline;
  uint32_t mods_count;
  uint32_t mods_addr;
};
static_assert(offsetof(multiboot_info, mem_upper) == 8);
static_assert(offsetof(multiboot_info, mods_count) == 20);
static_assert(offsetof(multiboot_info, mods_addr) == 24);

struct __attribute__((packed)) multiboot_module {
  uint32_t mod_start;
  uint32_t mod_end;  // exclusive
  uint32_t string;
  uint32_t reserved;
};
static_assert(sizeof(multiboot_module) == 16);
