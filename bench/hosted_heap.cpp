// The heap as the hosted system gives it, the C library's, in place of the fake's records: wm_fill
// takes and gives back a scratch array every frame, and a small zone such as the cursor's would
// otherwise pay the fake's lock and bookkeeping, which no running window manager does.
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
