/*
 * Builds the cursor and icons as layers of flat-coloured polygons on a transparent image, and the
 * demo model as text. Each image starts in blank, and each fill_polygon call blends over the
 * earlier ones, so the order of the calls decides what lies on top. Coordinates are in pixels, x
 * to the right and y downwards, and may be fractional.
 */
#include "media.h"

#include <cmath>
#include <sstream>

#include "shapes.h"

namespace {

// Zero pixels are fully transparent, so whatever no polygon covers stays see-through.
argb_image blank(uint16_t width, uint16_t height) {
  return {width, height, std::vector<uint32_t>(size_t{width} * height, 0)};
}

}  // namespace

// The pointer's hot spot is the image's top-left pixel, so the arrow's tip sits there. A dark
// outline around a white body keeps it visible on any background; the sampled edges fade out.
argb_image cursor() {
  argb_image image = blank(16, 24);
  fill_polygon(image,
               {{0, 0},
                {0, 18.2},
                {4.6, 14.3},
                {7.6, 21.2},
                {10.6, 19.9},
                {7.7, 13.3},
                {13.3, 13.3},
                {1, 0}},
               0xff101010);
  // Drawn second and inset from the first shape, so that the dark fill remains only as a rim.
  fill_polygon(
      image,
      {{1.4, 3.1}, {1.4, 15.4}, {5.1, 12.2}, {8.2, 19.5}, {9.1, 19.1}, {6.0, 12.0}, {10.4, 12.0}},
      0xfff8f8f8);
  return image;
}

argb_image file_manager_icon() {
  argb_image image = blank(48, 48);
  fill_polygon(image, {{4, 9}, {18, 9}, {22, 13}, {44, 13}, {44, 40}, {4, 40}}, 0xffb9791a);
  fill_polygon(image, {{3, 19}, {45, 19}, {43, 41}, {5, 41}}, 0xfff0b73a);
  // An alpha of 0x60, about 38 percent, lets the shape drawn before it show through.
  fill_polygon(image, {{5, 21}, {43, 21}, {42.8, 23}, {5.2, 23}}, 0x60ffffff);
  return image;
}

argb_image viewer_icon() {
  argb_image image = blank(48, 48);
  fill_polygon(image, {{24, 4}, {42, 13.5}, {24, 23}, {6, 13.5}}, 0xff8fbfff);
  fill_polygon(image, {{6, 13.5}, {24, 23}, {24, 44}, {6, 34.5}}, 0xff3e6fc2);
  fill_polygon(image, {{24, 23}, {42, 13.5}, {42, 34.5}, {24, 44}}, 0xff2a4f91);
  return image;
}

// An icosahedron with its twelve vertices on three golden rectangles.
std::string demo_model() {
  const double g = (1 + std::sqrt(5.0)) / 2;
  const double vertices[12][3] = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0},
                                  {0, -1, g}, {0, 1, g}, {0, -1, -g}, {0, 1, -g},
                                  {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
  // OBJ counts vertices from 1, so 12 here means vertices[11]. Each triple runs counter-clockwise
  // seen from outside; swapping two numbers would turn that face's normal inwards.
  const int faces[20][3] = {{1, 12, 6}, {1, 6, 2},  {1, 2, 8},   {1, 8, 11}, {1, 11, 12},
                            {2, 6, 10}, {6, 12, 5}, {12, 11, 3}, {11, 8, 7}, {8, 2, 9},
                            {4, 10, 5}, {4, 5, 3},  {4, 3, 7},   {4, 7, 9},  {4, 9, 10},
                            {5, 10, 6}, {3, 5, 12}, {7, 3, 11},  {9, 7, 8},  {10, 9, 2}};
  std::ostringstream out;
  out << "# An icosahedron, the demo model of the 3D viewer.\no icosahedron\n";
  // Six significant digits: g comes out as 1.61803.
  out.precision(6);
  for (const auto& v : vertices) out << "v " << v[0] << " " << v[1] << " " << v[2] << "\n";
  for (const auto& f : faces) out << "f " << f[0] << " " << f[1] << " " << f[2] << "\n";
  return out.str();
}
