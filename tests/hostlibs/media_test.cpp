/*
 * Checks the generated cursor, icons and demo model by passing them through the code that reads
 * them in use: images are encoded as TGA and decoded again, the model text goes through the OBJ
 * parser. The tests then probe a few telling pixels and counts instead of comparing whole
 * pictures.
 */
#include "media.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/3d/obj_model.h"
#include "platform/libimage.h"

namespace {

// The media go through the system's own decoder, as the window manager reads them.
std::vector<uint32_t> decoded(const argb_image& image) {
  const std::vector<uint8_t> file = tga_encode(image);
  std::vector<uint32_t> pixels(size_t{image.width} * image.height);
  EXPECT_EQ(lib_image_tga_parse(file.data(), pixels.data(), file.size()), 1);
  // The round trip must be exact, so the pixel checks in the callers hold for the generated image
  // as well.
  EXPECT_EQ(pixels, image.pixels);
  return pixels;
}

TEST(Media, TheCursorIsAnArrowFromTheTopLeftWithSoftEdges) {
  const argb_image arrow = cursor();
  ASSERT_EQ(arrow.width, 16);
  ASSERT_EQ(arrow.height, 24);
  const std::vector<uint32_t> pixels = decoded(arrow);
  auto alpha = [&](int x, int y) { return pixels[y * 16 + x] >> 24; };
  EXPECT_GT(alpha(0, 0), 100u) << "the tip is the hot spot";
  EXPECT_EQ(alpha(15, 0), 0u) << "beside the tip is clear";
  EXPECT_EQ(pixels[8 * 16 + 3], 0xfff8f8f8u) << "the body is white";
  int soft = 0;
  // Only partial alpha counts as soft; clear and opaque pixels add nothing.
  for (uint32_t p : pixels) soft += (p >> 24) > 0 && (p >> 24) < 255;
  EXPECT_GT(soft, 10) << "the edge fades";
}

TEST(Media, TheIconsAre48By48AndPartlyTransparent) {
  for (const argb_image& icon : {file_manager_icon(), viewer_icon()}) {
    ASSERT_EQ(icon.width, 48);
    ASSERT_EQ(icon.height, 48);
    const std::vector<uint32_t> pixels = decoded(icon);
    EXPECT_EQ(pixels[0] >> 24, 0u);
    EXPECT_EQ(pixels[24 * 48 + 24] >> 24, 255u);
  }
}

TEST(Media, TheDemoModelIsAnIcosahedron) {
  const std::string text = demo_model();
  obj_model model{};
  obj_parse(model, text.data(), text.size());
  EXPECT_EQ(model.vertex_count, 12u);
  // Twenty triangles have 60 sides and each edge belongs to two of them, so 30 remains only if the
  // parser merges shared edges.
  EXPECT_EQ(model.edge_count, 30u);
}

}  // namespace
