// What the processor and the system let the window manager's vector paths use. Each is asked once;
// only the main thread asks.
#pragma once

// AVX2: the processor has it and the system saves the 256-bit registers on a switch.
bool wm_cpu_avx2();
// AVX-512 F, VL, BW and DQ: the processor has them and the system saves the mask registers and the
// 512-bit registers on a switch.
bool wm_cpu_avx512();
