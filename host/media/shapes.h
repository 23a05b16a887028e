// Anti-aliased drawing of filled polygons for the generated media: each pixel is sampled on a grid,
// so that the shapes' edges get partial alpha.
#pragma once

#include <stdint.h>

#include <vector>

#include "tga_file.h"

struct point {
  double x, y;
};

using polygon = std::vector<point>;

bool polygon_contains(const polygon& shape, point p);
// Distance from p to the polygon's outline.
double polygon_edge_distance(const polygon& shape, point p);

// Lays colour over the image where the polygon covers it, each pixel weighted by its coverage.
void fill_polygon(argb_image& image, const polygon& shape, uint32_t colour);

// Source-over of one pixel with a coverage between 0 and 1 applied to the colour's alpha.
uint32_t blend_over(uint32_t background, uint32_t colour, double coverage);
