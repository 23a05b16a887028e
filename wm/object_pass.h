// The per-frame pass over the objects' request bits.
#pragma once

// Serves the redraw, hide, maximise and name requests of every object in the stacking list and
// keeps the active bit on the active object only.
void wm_object();
