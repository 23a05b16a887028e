// The order in which composition takes the zones: grouped by object, the lowest object of the
// stacking list first, each object's zones in list order.
#pragma once

#include "state.h"

// Copies every zone assigned to an object of the stacking list into out, in that order, and
// returns how many it copied. out has room for zone_count records. Zones that are unassigned, or
// whose object is not in the stacking list, are left out.
uint64_t wm_compose_order(wm_zone_entry* out);

// The same, by looking for each object's zones in the whole list in turn: the reference the fast
// form is tested against.
uint64_t wm_compose_order_plain(wm_zone_entry* out);
