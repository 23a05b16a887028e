/*
 * Runs the release step before the event step, whose pointer pass uses up the rest bits that
 * release notes.
 */
#include "compose.h"
#include "event.h"
#include "init.h"
#include "panel.h"
#include "release.h"

void wm_frame() {
  wm_release();
  wm_event();
  wm_panel();
  wm_compose();
}
