/*
 * Holds the object lock across one frame; taking it again inside would spin for ever.
 */
#include "lock.h"

#include "init.h"
#include "state.h"

void wm_frame_locked() {
  wm_lock_take(&wm->object_lock);
  wm_frame();
  wm_lock_give(&wm->object_lock);
}
