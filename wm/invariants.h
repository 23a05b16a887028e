// The invariants the window manager's structures keep between the steps of a frame, stated once for
// the tests and the fuzzers.
#pragma once

// 0 when every invariant holds, else a text naming the first one broken: every live object of the
// table once in the stacking list and nothing else there, the cursor at index 0, the workbench
// last, the resize shade without the focus, the counts within their capacities, the panel entries
// in the stacking list, every zone inside the screen.
const char* wm_invariant_broken();
inline bool wm_invariants_hold() {
  return wm_invariant_broken() == nullptr;
}

// 0 when no two zones of the list overlap (as after a de-overlap), else a text saying so.
const char* wm_zone_overlap_found();
