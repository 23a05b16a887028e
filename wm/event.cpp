#include "event.h"

void wm_event() {
  // Event messages set only their own bytes; the rest of the record is what this buffer held
  // before, which starts as zeros in every pass.
  wm_message buffer{};
  wm_event_requests(&buffer);
}
