// The heap is the C library's. In a file of its own, so that the benchmarks can run the window
// manager with it on the fake platform.
#include <stdlib.h>

#include "platform/libstd.h"

void* libstd::malloc(uint64_t bytes) {
  return ::malloc(bytes);
}
void libstd::free(void* block) {
  ::free(block);
}
void* libstd::calloc(uint64_t bytes) {
  return ::calloc(1, bytes);
}
