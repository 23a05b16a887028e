// The script reader checks every number against its range before anything runs, and names the
// line of the first bad one.
#include "script.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr machine::screen_size screen{1024, 768};

struct Case {
  const char* line;
  const char* error;  // what the message must say; nullptr: the line is good
};

// Gives an empty string when the text parses and the reader's message when it does not, so a test
// can compare one value for both outcomes.
std::string error_of(const std::string& text) {
  std::string error;
  const auto parsed = machine::parse_script("case.script", text, screen, error);
  return parsed ? std::string() : error;
}

TEST(ScriptRanges, EveryNumberIsCheckedBeforeUse) {
  // The huge numbers aim at the arithmetic of the checks. 99999999999999999999 does not fit in 64
  // bits, so it fails as a number before any range applies, while 9223372036854775807 is the
  // largest signed 64-bit value: adding 1 to it for the far edge of a rectangle would overflow.
  // The near misses sit one step outside: rows 700 + 69 reach 769 on a screen of 768, and pixel
  // column 1024 follows the last one, 1023.
  const Case cases[] = {
      // The pointer: signed 16-bit coordinates, which the driver keeps on the screen.
      {"move -2147483648 0", "move takes X and Y from -32768 to 32767"},
      {"move 2147483647 2147483647", "move takes X and Y from -32768 to 32767"},
      {"move 0 32768", "move takes X and Y from -32768 to 32767"},
      {"move -32768 32767", nullptr},
      {"move 99999999999999999999 0", "not a number: 99999999999999999999"},
      // Points and rectangles on the screen.
      {"expect pixel 99999999999 0 0x000000", "the pixel lies off the screen"},
      {"expect pixel 1024 0 0x000000", "the pixel lies off the screen"},
      {"expect pixel 0 -1 0x000000", "the pixel lies off the screen"},
      {"expect pixel 1023 767 0xffffff", nullptr},
      {"expect changed s 9223372036854775807 0 9223372036854775807 1", "the rectangle must lie"},
      {"expect changed s 1 0 9223372036854775807 1", "the rectangle must lie"},
      {"expect same s 1000 0 100 10", "the rectangle must lie on the 1024x768 screen"},
      {"expect same s 0 700 10 69", "the rectangle must lie"},
      {"expect same s 0 0 0 10", "the rectangle must lie on the 1024x768 screen, at least 1x1"},
      {"expect same s -1 0 10 10", "the rectangle must lie"},
      {"expect same s 0 0 1024 768", nullptr},
      // Counts, times and bytes.
      {"wait 600001 ms", "wait wants a count from 0 to 600000"},
      {"wait -1 frames", "wait wants a count from 0 to 600000"},
      {"wait 600000 frames", nullptr},
      {"wheel 0", "the wheel turns -1000 to 1000 steps, not 0"},
      {"wheel 1001", "the wheel turns -1000 to 1000 steps, not 0"},
      {"expect gone test within 600001 ms", "\"within\" ends the line"},
      {"expect message test 256", "message bytes are 0 to 255"},
      {"expect message test 1 -1", "message bytes are 0 to 255"},
      {"expect nomessage test 300", "message types are 0 to 255"},
      {"expect pixel 0 0 0x1000000", "colour is 0xRRGGBB"},
  };
  for (const Case& c : cases) {
    const std::string error = error_of(c.line);
    if (c.error == nullptr) {
      EXPECT_EQ(error, "") << c.line;
    } else {
      EXPECT_NE(error.find(std::string("case.script:1: ") + c.error), std::string::npos)
          << c.line << " gave: " << error;
    }
  }
}

TEST(ScriptRanges, TheMessageNamesTheLineOfTheFirstBadNumber) {
  EXPECT_EQ(error_of("# a comment\n\nmove 1 2\nmove 1 40000\nwheel 0\n"),
            "case.script:4: move takes X and Y from -32768 to 32767");
}

TEST(ScriptRanges, TheScreenSizeIsTheOneTheMachineRuns) {
  std::string error;
  // On a 320x200 screen the last pixel is 319, 199. The same script would pass on the 1024x768
  // screen of the other tests, as would column 320 below, so the limits must come from the size
  // passed in.
  EXPECT_TRUE(machine::parse_script("small", "expect pixel 319 199 0x000000", {320, 200}, error));
  EXPECT_FALSE(machine::parse_script("small", "expect pixel 320 0 0x000000", {320, 200}, error));
  // The message is read after the failing call, which is the one that fills it.
  EXPECT_NE(error.find("small:1: the pixel lies off the screen: X is 0 to 319, Y 0 to 199"),
            std::string::npos)
      << error;
}

}  // namespace
