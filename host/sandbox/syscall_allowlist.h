// The system calls a hosted program may make: what the loader, the C and C++ runtimes and the
// system library need, and nothing that reaches another process, the file system beyond reading,
// or the network. Everything else fails with EPERM.
#pragma once

#include <stdint.h>

#include <span>

namespace sandbox {

// A test on one argument of the call.
struct argument_test {
  enum kind : uint8_t {
    any,       // no test
    equals,    // the argument is value
    has_bits,  // every bit of value is set in the argument
    lacks,     // no bit of value is set in the argument
    is_self,   // the argument is the calling process's own Linux pid
  };
  kind test = any;
  uint8_t index = 0;
  uint64_t value = 0;
};

// A call allowed when both of its tests hold. A call listed more than once is allowed when any of
// its entries holds.
struct allowed_call {
  int number;
  argument_test first{};
  argument_test second{};
};

// A call refused with an error of its own rather than EPERM, for a library that falls back to an
// older call on that error.
struct refused_call {
  int number;
  int error;
};

std::span<const allowed_call> allowed_calls();
// The calls the sanitizer runtimes add, in a build that has them (empty otherwise).
std::span<const allowed_call> sanitizer_calls();
std::span<const refused_call> refused_calls();

}  // namespace sandbox
