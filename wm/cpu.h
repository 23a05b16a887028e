// What the processor and the system let the window manager's vector paths use.
#pragma once

// Whether AVX2 instructions may run: the processor has them and the system saves the wide
// registers on a switch. Asked once; only the main thread asks.
bool wm_cpu_avx2();
