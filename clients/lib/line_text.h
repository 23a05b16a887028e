// A line of text built piece by piece in a fixed buffer, for the clients' status lines; what does
// not fit is cut off.
#pragma once

#include <stdint.h>

// The text ends at length, not at a zero byte: a full line has no terminator, so readers must pass
// length along.
struct line_text {
  static constexpr uint64_t capacity = 96;
  char bytes[capacity] = {};
  uint64_t length = 0;

  line_text& add(char c) {
    // The other add functions all end up here, so this one test bounds them.
    if (length < capacity) bytes[length++] = c;
    return *this;
  }
  line_text& add(const char* text) {
    while (text != nullptr && *text != '\0') add(*text++);
    return *this;
  }
  line_text& add_text(const char* text, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) add(text[i]);
    return *this;
  }
  line_text& add(const line_text& other) {
    for (uint64_t i = 0; i < other.length; ++i) add(other.bytes[i]);
    return *this;
  }
  line_text& add_number(int64_t value) {
    if (value < 0) {
      add('-');
      // Negated as unsigned, because the lowest int64_t has no positive counterpart.
      return add_unsigned(static_cast<uint64_t>(0) - static_cast<uint64_t>(value));
    }
    return add_unsigned(static_cast<uint64_t>(value));
  }
  line_text& add_unsigned(uint64_t value) {
    // The largest uint64_t has 20 digits. They come out lowest first, 305 as 5, 0, 3, and are
    // added backwards.
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) add(digits[--count]);
    return *this;
  }
  line_text& add_hex(uint64_t value, int width) {
    add("0x");
    // Exactly width digits: 0x2f with width 4 gives 0x002f, and higher digits are dropped.
    for (int shift = (width - 1) * 4; shift >= 0; shift -= 4) {
      add("0123456789abcdef"[(value >> shift) & 0xf]);
    }
    return *this;
  }
};
