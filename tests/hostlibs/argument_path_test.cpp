#include "clients/lib/argument_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct argument_case {
  std::string text;
  uint64_t length;
  const char* path;
};

TEST(ArgumentPath, IsTheFirstWordOfTheArgumentText) {
  const argument_case cases[] = {
      {"/var/share/media/obj/demo.obj", 29, "/var/share/media/obj/demo.obj"},
      {"/a/b.tga --large", 16, "/a/b.tga"},
      {"/a/b.tga  two blanks", 20, "/a/b.tga"},
      {std::string("/a\0/b", 5), 5, "/a"},
      {" /a", 3, ""},
      {"", 0, ""},
  };
  for (const argument_case& c : cases) {
    // The system hands a program its argument text ended by a zero; nothing past that is touched.
    std::string text = c.text;
    text.push_back('\0');
    text.push_back('X');
    EXPECT_STREQ(client_argument_path(c.length, text.data()), c.path) << c.text;
    EXPECT_EQ(text[text.size() - 1], 'X') << c.text;
  }
}

}  // namespace
