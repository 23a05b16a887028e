// The mouse buttons' history, for the hosted UI library: how often each button went down and came
// up, so that a toolkit polling less often than the user clicks still sees every click. It is the
// hosted library's own call; the operating system's UI library learns of clicks its own way.
#pragma once

#include <stdint.h>

struct std_button_counts {
  uint32_t presses[3];  // left, right, middle
  uint32_t releases[3];
};

extern "C" void std_mouse_button_counts(std_button_counts* counts);
