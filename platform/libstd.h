// The system library: pages, sharing, messages, input, framebuffer, processes, threads and the
// small C library that comes with it.
#pragma once

#include <stddef.h>
#include <stdint.h>

// libstd's C-library calls carry the plain C names on the operating system. On a hosted build they
// would collide with the host's C library, so there they are bound to prefixed symbols; this is the
// one place where that mapping is made.
#if defined(FRONTEND_ON_OS)
#define LIBSTD_C_SYMBOL(name) #name
#else
#define LIBSTD_C_SYMBOL(name) "libstd_" #name
#endif

// Filled by std_framebuffer.
struct __attribute__((packed)) std_framebuffer_record {
  uint64_t base;  // framebuffer memory in the caller's address space
  int16_t width;
  int16_t height;
  uint8_t reserved[4];
  uint64_t pitch;  // bytes per scan line
  uint64_t pid;    // owner of the framebuffer
};
static_assert(offsetof(std_framebuffer_record, base) == 0);
static_assert(offsetof(std_framebuffer_record, width) == 8);
static_assert(offsetof(std_framebuffer_record, height) == 10);
static_assert(offsetof(std_framebuffer_record, pitch) == 16);
static_assert(offsetof(std_framebuffer_record, pid) == 24);
static_assert(sizeof(std_framebuffer_record) == 32);

// Filled by std_mouse: the pointer as the kernel keeps it.
struct __attribute__((packed)) wm_mouse_state {
  uint16_t x;
  uint16_t y;
  int8_t wheel;  // wheel position counter; only its change matters
  uint8_t reserved_5;
  uint8_t buttons;  // bit 0 left, bit 1 right
  uint8_t reserved_7;
};
static_assert(offsetof(wm_mouse_state, x) == 0);
static_assert(offsetof(wm_mouse_state, y) == 2);
static_assert(offsetof(wm_mouse_state, wheel) == 4);
static_assert(offsetof(wm_mouse_state, buttons) == 6);
static_assert(sizeof(wm_mouse_state) == 8);

// The record fopen returns.
struct __attribute__((packed)) std_file {
  uint64_t handle;
  uint64_t size;  // file length in bytes
};
static_assert(offsetof(std_file, size) == 8);

using std_thread_function = void (*)();

extern "C" {
void* std_memory_alloc(uint64_t pages);  // page-aligned, zero-filled; 0 on failure
uint8_t std_memory_release(void* address, uint64_t pages);
uint64_t std_memory_share(uint64_t pid, void* address, uint64_t pages,
                          uint64_t mode);                       // 0 on failure
uint64_t std_ipc_receive_by_type(void* message, uint8_t type);  // sender, or 0; never blocks
uint8_t std_ipc_send(uint64_t pid, const void* message);
void std_mouse(wm_mouse_state* state);
uint16_t std_keyboard();  // next key code, 0 when none waits
void std_framebuffer(std_framebuffer_record* record);
uint64_t std_pid();
uint8_t std_pid_exist(uint64_t pid);
uint64_t std_exec(const char* command, uint64_t length, uint64_t a, uint64_t b);
uint64_t std_thread(std_thread_function function, const char* name, uint64_t name_size);
void std_syscall_empty();
}

namespace libstd {
void* malloc(uint64_t bytes) __asm__(LIBSTD_C_SYMBOL(malloc));
void free(void* block) __asm__(LIBSTD_C_SYMBOL(free));
void* calloc(uint64_t bytes) __asm__(LIBSTD_C_SYMBOL(calloc));
std_file* fopen(const char* path, uint64_t mode) __asm__(LIBSTD_C_SYMBOL(fopen));
uint64_t fread(std_file* file, void* destination, uint64_t bytes) __asm__(LIBSTD_C_SYMBOL(fread));
void fclose(std_file* file) __asm__(LIBSTD_C_SYMBOL(fclose));
[[noreturn]] void exit() __asm__(LIBSTD_C_SYMBOL(exit));
void sleep(uint64_t units) __asm__(LIBSTD_C_SYMBOL(sleep));
}  // namespace libstd
