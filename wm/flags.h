// Flag words are written by several parties at once: the owning client, the main thread and the
// menu thread. Every change is an atomic bit operation so that a bit another writer sets between
// our read and our write-back is never lost.
#pragma once

#include <stdint.h>

#include "protocol.h"

inline uint16_t* wm_flags_word(wm_descriptor* descriptor) {
  static_assert(offsetof(wm_descriptor, flags) == 0);
  return reinterpret_cast<uint16_t*>(descriptor);
}

inline uint16_t wm_flags_load(wm_descriptor* descriptor) {
  return __atomic_load_n(wm_flags_word(descriptor), __ATOMIC_ACQUIRE);
}

inline bool wm_flags_test(wm_descriptor* descriptor, uint16_t bits) {
  return (wm_flags_load(descriptor) & bits) != 0;
}

inline void wm_flags_set(wm_descriptor* descriptor, uint16_t bits) {
  __atomic_fetch_or(wm_flags_word(descriptor), bits, __ATOMIC_ACQ_REL);
}

inline void wm_flags_clear(wm_descriptor* descriptor, uint16_t bits) {
  __atomic_fetch_and(wm_flags_word(descriptor), static_cast<uint16_t>(~bits), __ATOMIC_ACQ_REL);
}

// Clears and sets bits in one step; returns the word as it was before.
inline uint16_t wm_flags_update(wm_descriptor* descriptor, uint16_t clear, uint16_t set) {
  uint16_t* word = wm_flags_word(descriptor);
  uint16_t old = __atomic_load_n(word, __ATOMIC_RELAXED);
  uint16_t desired;
  do {
    desired = static_cast<uint16_t>((old & ~clear) | set);
  } while (
      !__atomic_compare_exchange_n(word, &old, desired, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED));
  return old;
}

// Clears bits and reports whether any of them was set, so that a request is served exactly once.
inline bool wm_flags_take(wm_descriptor* descriptor, uint16_t bits) {
  return (__atomic_fetch_and(wm_flags_word(descriptor), static_cast<uint16_t>(~bits),
                             __ATOMIC_ACQ_REL) &
          bits) != 0;
}

// Replaces the whole word, where a step owns the object outright (a block no client sees).
inline void wm_flags_store(wm_descriptor* descriptor, uint16_t word) {
  __atomic_store_n(wm_flags_word(descriptor), word, __ATOMIC_RELEASE);
}
