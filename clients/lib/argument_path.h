// The path a program is started with: the first word of its argument text.
#pragma once

#include <stdint.h>

// Cuts the argument text at its first blank, in place, and returns it as the path; a program
// started without an argument gets the empty path.
inline const char* client_argument_path(uint64_t length, char* text) {
  uint64_t path_length = 0;
  while (path_length < length && text[path_length] != ' ' && text[path_length] != '\0') {
    ++path_length;
  }
  if (path_length < length) text[path_length] = '\0';
  return length > 0 ? text : "";
}
