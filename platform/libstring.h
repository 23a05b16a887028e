// Text helpers.
#pragma once

#include <stdint.h>

extern "C" {
// Length of the text once trimmed; its characters stay where they were.
uint64_t lib_string_trim(char* text, uint64_t length);
// Bytes before the terminating zero.
uint64_t lib_string_length(const char* text);
}
