// Composition of the assigned zones into the back buffer, and the copy to the framebuffer.
#pragma once

// The second half of a frame: the object pass, then, when there is damage, assignment, fill and
// sync; a frame without damage sleeps one tick instead.
void wm_compose();

// Composes every zone assigned to an object of the stacking list, lowest object first.
void wm_fill();
// De-overlaps the zones, copies them from the back buffer to the framebuffer and empties the list.
void wm_sync();
