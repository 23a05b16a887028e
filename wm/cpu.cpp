/*
 * Lets a vector path run only if the system saves its registers (XCR0) and CPUID leaf 7 lists its
 * features. Either query yields 0 on failure, which ends as a no. The ask functions store the
 * verdict for the header's inline readers.
 */
#include "cpu.h"

#include <cpuid.h>
#include <stdint.h>

namespace {

constexpr uint32_t sse_and_avx_state = 0x6;
constexpr uint32_t avx512_state = 0xe0;  // mask registers and both halves of the 512-bit ones

// The extended state the system saves on a switch, or 0 when it keeps the processor from saying.
uint32_t saved_state() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
  if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return 0;
  uint32_t xcr0_low = 0, xcr0_high = 0;
  // Without OSXSAVE this instruction faults, so the check above must come first.
  __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  return xcr0_low;
}

uint32_t extended_features() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return 0;
  return ebx;
}

bool has_avx2() {
  // Every bit must be set: a state of 0x2 masks to 0x2, not 0x6, and means no.
  if ((saved_state() & sse_and_avx_state) != sse_and_avx_state) return false;
  return (extended_features() & bit_AVX2) != 0;
}

bool has_avx512() {
  constexpr uint32_t state = sse_and_avx_state | avx512_state;
  if ((saved_state() & state) != state) return false;
  constexpr uint32_t features = bit_AVX2 | bit_AVX512F | bit_AVX512VL | bit_AVX512BW | bit_AVX512DQ;
  return (extended_features() & features) == features;
}

wm_cpu_answer answer_of(bool yes) {
  return yes ? wm_cpu_answer::yes : wm_cpu_answer::no;
}

}  // namespace

wm_cpu_answer wm_cpu_avx2_answer = wm_cpu_answer::unknown;
wm_cpu_answer wm_cpu_avx512_answer = wm_cpu_answer::unknown;

bool wm_cpu_ask_avx2() {
  // A no is stored too, so later calls skip the slow CPUID query.
  wm_cpu_avx2_answer = answer_of(has_avx2());
  return wm_cpu_avx2_answer == wm_cpu_answer::yes;
}

bool wm_cpu_ask_avx512() {
  wm_cpu_avx512_answer = answer_of(has_avx512());
  return wm_cpu_avx512_answer == wm_cpu_answer::yes;
}
