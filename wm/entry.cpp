/*
 * Starts the program: splits the command line into words in place and hands them to _main, which
 * initialises once and then runs locked frames without end.
 */
#include "../platform/libstring.h"
#include "init.h"
#include "lock.h"

uint64_t wm_split_words(char* text, uint64_t length, char** words) {
  uint64_t count = 0;
  uint64_t i = 0;
  while (i < length) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    if (words != nullptr) words[count] = text + i;
    ++count;
    while (i < length && text[i] != ' ') ++i;
    if (i < length) {
      // The counting pass must leave the spaces alone, because the second pass splits the same
      // text and must find the same number of words.
      if (words != nullptr) text[i] = '\0';
      ++i;
    }
  }
  return count;
}

extern "C" [[noreturn]] void _entry(uint64_t length, char* text) {
  length = lib_string_trim(text, length);
  const uint64_t count = wm_split_words(text, length, nullptr);
  // The word vector lives in this frame, sized for the words there are.
  auto** words = static_cast<char**>(__builtin_alloca((count + 1) * sizeof(char*)));
  wm_split_words(text, length, words);
  words[count] = nullptr;
  _main(count, words);
  std_syscall_empty();
  for (;;) {
  }
}

extern "C" void _main(uint64_t, char**) {
  wm_init();
  for (;;) wm_frame_locked();
}
