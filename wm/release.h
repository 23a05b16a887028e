// Removal of objects whose owner closed them or ended.
#pragma once

// Releases every object whose owner process is gone or whose descriptor asks for it, in one call.
void wm_release();
