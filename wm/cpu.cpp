#include "cpu.h"

#include <cpuid.h>
#include <stdint.h>

namespace {

bool ask() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return false;
  uint32_t xcr0_low = 0, xcr0_high = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  constexpr uint32_t sse_and_avx_state = 0x6;
  if ((xcr0_low & sse_and_avx_state) != sse_and_avx_state) return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx & bit_AVX2) != 0;
}

enum class answer : uint8_t { unknown, no, yes };
answer avx2 = answer::unknown;

}  // namespace

bool wm_cpu_avx2() {
  if (avx2 == answer::unknown) avx2 = ask() ? answer::yes : answer::no;
  return avx2 == answer::yes;
}
