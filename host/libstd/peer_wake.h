// Ending a peer's sleep without a message, for the hosted client library: a client that asks its
// window manager for a redraw by a bit in the descriptor they share wakes the window manager with
// it, so that the redraw is composed at once even while the machine idles. It is the hosted
// library's own call; the operating system's window manager looks at the descriptors on its ticks.
#pragma once

#include <stdint.h>

// Only a process that shares memory with this one, either way, is woken; the machine checks.
extern "C" void std_wake_peer(uint64_t pid);
