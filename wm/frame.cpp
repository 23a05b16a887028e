#include "compose.h"
#include "event.h"
#include "init.h"
#include "object_pass.h"
#include "panel.h"
#include "release.h"
#include "zone.h"

void wm_frame() {
  wm_release();
  wm_event();
  wm_panel();
  wm_object();
  if (wm->zone_count != 0) {
    wm_zone();
    wm_fill();
    wm_sync();
  } else {
    libstd::sleep(1);
  }
}
