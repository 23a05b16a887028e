// The event pass: client requests, then pointer and keyboard.
#pragma once

#include "protocol.h"

// One event pass. Every message of the pass goes through one zero-filled buffer.
void wm_event();
// Answers every waiting window request, in the order the library delivers them.
void wm_event_requests(wm_message* buffer);
