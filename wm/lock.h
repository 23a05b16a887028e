// The main loop and the menu thread share the object table, the stacking list and their counts. The
// menu thread changes them once, when it creates the menu, while the main loop is already running;
// the object lock keeps the main loop from ever seeing them half changed. The main loop holds it
// across each frame, the menu thread across the creation and across each hide of the menu, so that
// no frame can show the menu between the menu thread's decision to hide it and the hide.
#pragma once

#include <stdint.h>

// A ticket lock: whoever asks first gets it first. The main loop takes the lock again right after
// giving it back, so a plain test-and-set lock could keep the menu thread waiting for ever.
struct wm_lock {
  uint32_t next;     // the ticket the next taker draws
  uint32_t serving;  // the ticket that holds the lock
};

inline void wm_lock_take(wm_lock* lock) {
  const uint32_t ticket = __atomic_fetch_add(&lock->next, 1, __ATOMIC_RELAXED);
  while (__atomic_load_n(&lock->serving, __ATOMIC_ACQUIRE) != ticket) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

inline void wm_lock_give(wm_lock* lock) {
  // Only the holder moves serving on, so the load and the store cannot interleave with another's.
  const uint32_t serving = __atomic_load_n(&lock->serving, __ATOMIC_RELAXED);
  __atomic_store_n(&lock->serving, serving + 1, __ATOMIC_RELEASE);
}

// Pointers of the state record that the menu thread reads on every turn without the lock
// (object_active) or publishes once (object_menu): every store and every load of them from either
// thread goes through these.
template <typename T>
inline T* wm_shared_load(T* const* field) {
  return __atomic_load_n(field, __ATOMIC_ACQUIRE);
}

template <typename T>
inline void wm_shared_store(T** field, T* value) {
  __atomic_store_n(field, value, __ATOMIC_RELEASE);
}

// One turn of the main loop, with the object lock held.
void wm_frame_locked();
