/*
 * Checks the two string helpers: lib_string_trim, which works in place and returns the new length,
 * and lib_string_length.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/libstring.h"

namespace {

TEST(StringTrim, KeepsTheTextAtItsAddressWithoutTheBlanksAround) {
  struct Case {
    std::string text;
    std::string kept;
  };
  const Case cases[] = {
      {"test", "test"},
      {"  3d /var/share/media/obj/demo.obj \n", "3d /var/share/media/obj/demo.obj"},
      {"\t a b \t", "a b"},
      {"   ", ""},
      {"", ""},
      {std::string("sarn\0\0", 6), "sarn"},
  };
  for (const Case& c : cases) {
    std::string buffer = c.text;
    // Taken before the call, so text behind leading blanks must have been moved down to the
    // buffer's start.
    const char* address = buffer.data();
    const uint64_t length = lib_string_trim(buffer.data(), buffer.size());
    EXPECT_EQ(length, c.kept.size());
    EXPECT_EQ(std::string(address, length), c.kept) << '"' << c.text << '"';
    // A zero is expected only after a cut; otherwise that byte lies beyond the length passed in.
    if (length < c.text.size()) {
      EXPECT_EQ(address[length], '\0');
    }
  }
}

TEST(StringLength, CountsBytesBeforeTheZero) {
  EXPECT_EQ(lib_string_length("sarn"), 4u);
  EXPECT_EQ(lib_string_length("3d /var/share/media/obj/demo.obj"), 32u);
  EXPECT_EQ(lib_string_length(""), 0u);
}

}  // namespace
