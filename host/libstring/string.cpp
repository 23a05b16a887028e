// Text helpers. Trimming moves the kept characters to the start of the text, so that the text still
// begins at the address the caller holds, and ends it with a zero byte when there is room.
#include "platform/libstring.h"

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0';
}

}  // namespace

extern "C" uint64_t lib_string_trim(char* text, uint64_t length) {
  if (text == nullptr) return 0;
  uint64_t end = length;
  while (end > 0 && is_blank(text[end - 1])) --end;
  uint64_t start = 0;
  while (start < end && is_blank(text[start])) ++start;
  const uint64_t kept = end - start;
  for (uint64_t i = 0; i < kept; ++i) text[i] = text[start + i];
  if (kept < length) text[kept] = '\0';
  return kept;
}

extern "C" uint64_t lib_string_length(const char* text) {
  if (text == nullptr) return 0;
  uint64_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}
