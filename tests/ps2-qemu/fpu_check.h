// The x87/SSE check of the interrupted code: the idle halt runs with a known register pattern
// loaded, and after each wake-up the state must be exactly what it was before the halt.
#pragma once

#include <stdint.h>

struct fpu_check_totals {
  uint64_t checks;
  uint64_t clobbered;
  // The driver's stubs save into the page at 0xFFFFFFFFFFFFF000, and the only code they can
  // interrupt is the checked halt: after the first of them the page holds the halted state.
  bool save_area_holds_halted_state;
};

// Halts until an interrupt has run; reports on COM1 when the state did not survive it.
void fpu_checked_halt();
fpu_check_totals fpu_check_results();
