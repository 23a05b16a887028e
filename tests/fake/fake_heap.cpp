// The fake heap's entry points, in an object of their own so that a build may link the hosted heap
// instead: the fake records every block, so that tests can fail an allocation and find a block
// that outlives its frame.
#include "../../platform/libstd.h"
#include "fake_platform.h"

namespace libstd {

void* malloc(uint64_t bytes) {
  return fake::platform().alloc_bytes(bytes, false);
}
void free(void* block) {
  fake::platform().free_bytes(block);
}
void* calloc(uint64_t bytes) {
  return fake::platform().alloc_bytes(bytes, true);
}

}  // namespace libstd
