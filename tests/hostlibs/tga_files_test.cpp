// The TGA decoder against files the build writes with Pillow and by hand (write_tga_cases.py):
// every valid layout decodes to exactly the pixels written beside it, every broken file is refused
// with the buffer untouched. Each file is held in a buffer of its exact size, so a read past its
// end shows in the sanitizer builds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/libimage.h"

namespace {

struct TgaCase {
  std::string name;
  bool valid;
  friend void PrintTo(const TgaCase& c, std::ostream* out) { *out << c.name; }
};

std::string case_path(const std::string& name, const char* extension) {
  return std::string(TGA_CASES_DIR) + "/" + name + extension;
}

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<TgaCase> cases() {
  std::vector<TgaCase> list;
  std::ifstream in(std::string(TGA_CASES_DIR) + "/cases.txt");
  std::string name, outcome;
  while (in >> name >> outcome) list.push_back({name, outcome == "decode"});
  return list;
}

constexpr uint32_t guard = 0xdeadbeef;
constexpr size_t guard_pixels = 64;
constexpr size_t width = 13, height = 7;  // of every valid file

class TgaFiles : public testing::TestWithParam<TgaCase> {};

TEST_P(TgaFiles, DecodeExactlyOrAreRefusedUntouched) {
  const std::vector<uint8_t> file = file_bytes(case_path(GetParam().name, ".tga"));
  std::vector<uint32_t> pixels(width * height + guard_pixels, guard);

  const uint8_t decoded = lib_image_tga_parse(file.data(), pixels.data(), file.size());

  if (!GetParam().valid) {
    EXPECT_EQ(decoded, 0);
    for (uint32_t pixel : pixels) ASSERT_EQ(pixel, guard);
    return;
  }
  ASSERT_EQ(decoded, 1);
  const std::vector<uint8_t> bytes = file_bytes(case_path(GetParam().name, ".argb"));
  ASSERT_EQ(bytes.size(), width * height * 4);
  for (size_t i = 0; i < width * height; ++i) {
    const uint32_t expected =
        static_cast<uint32_t>(bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16) |
        static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    ASSERT_EQ(pixels[i], expected) << "pixel " << i % width << ", " << i / width;
  }
  for (size_t i = width * height; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], guard);
}

INSTANTIATE_TEST_SUITE_P(Written, TgaFiles, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<TgaCase>& param) {
                           return param.param.name;
                         });

// The list itself: a build that wrote no files would pass the table above without a case.
TEST(TgaFileList, HoldsEveryLayout) {
  size_t valid = 0, broken = 0;
  for (const TgaCase& c : cases()) (c.valid ? valid : broken) += 1;
  EXPECT_GE(valid, 150u);
  EXPECT_GE(broken, 20u);
}

}  // namespace
