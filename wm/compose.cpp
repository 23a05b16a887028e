/*
 * Composes the damaged zones, testing their count only after the object pass.
 */
#include "compose.h"

#include "../platform/libstd.h"
#include "object_pass.h"
#include "zone.h"

void wm_compose() {
  wm_object();
  if (wm->zone_count != 0) {
    wm_zone();
    wm_fill();
    wm_sync();
  } else {
    libstd::sleep(1);
  }
}
