#include "init.h"

void wm_frame() {
  if (wm->zone_count == 0) libstd::sleep(1);
}
