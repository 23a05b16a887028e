// What the processor and the system let the window manager's vector paths use. Each is asked once;
// only the main thread asks. The answers are read inline, since the searches of the zone steps ask
// for every zone.
#pragma once

#include <stdint.h>

enum class wm_cpu_answer : uint8_t { unknown, no, yes };
extern wm_cpu_answer wm_cpu_avx2_answer;
extern wm_cpu_answer wm_cpu_avx512_answer;
bool wm_cpu_ask_avx2();
bool wm_cpu_ask_avx512();

// AVX2: the processor has it and the system saves the 256-bit registers on a switch.
inline bool wm_cpu_avx2() {
  if (wm_cpu_avx2_answer == wm_cpu_answer::unknown) return wm_cpu_ask_avx2();
  return wm_cpu_avx2_answer == wm_cpu_answer::yes;
}
// AVX-512 F, VL, BW and DQ: the processor has them and the system saves the mask registers and the
// 512-bit registers on a switch.
inline bool wm_cpu_avx512() {
  if (wm_cpu_avx512_answer == wm_cpu_answer::unknown) return wm_cpu_ask_avx512();
  return wm_cpu_avx512_answer == wm_cpu_answer::yes;
}
