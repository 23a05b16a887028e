/*
 * Fills polygons by testing a grid of points in each pixel and blending the colour by the share of
 * points inside. fill_polygon counts the hits with polygon_contains and hands the share to
 * blend_over. The blending works on channels scaled to 0 to 1, in straight rather than
 * premultiplied alpha, and to_byte clamps and rounds them back.
 */
#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int samples_per_side = 4;

double channel(uint32_t pixel, int shift) {
  return ((pixel >> shift) & 0xff) / 255.0;
}

uint32_t to_byte(double value) {
  return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

}  // namespace

// Counts the edges crossed by a ray running right from p; an odd count means inside. Level edges
// fail the first comparison, so the division never meets a zero height. An empty shape gives
// false.
bool polygon_contains(const polygon& shape, point p) {
  bool inside = false;
  for (size_t i = 0, j = shape.size() - 1; i < shape.size(); j = i++) {
    const point a = shape[i];
    const point b = shape[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

double polygon_edge_distance(const polygon& shape, point p) {
  double best = INFINITY;
  for (size_t i = 0, j = shape.size() - 1; i < shape.size(); j = i++) {
    const point a = shape[j];
    const point b = shape[i];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length_squared = dx * dx + dy * dy;
    // The nearest point of the edge, as a fraction from a to b; an edge of no length takes 0 and
    // is measured as a point.
    double t = length_squared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length_squared : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
  }
  return best;
}

uint32_t blend_over(uint32_t background, uint32_t colour, double coverage) {
  const double alpha = channel(colour, 24) * coverage;
  const double below = channel(background, 24);
  const double out_alpha = alpha + below * (1 - alpha);
  if (out_alpha <= 0) return 0;
  uint32_t result = to_byte(out_alpha) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    // Dividing by out_alpha undoes the alpha weighting: opaque white at coverage 0.5 over a clear
    // pixel gives 0x80ffffff, not a grey.
    const double mixed =
        (channel(colour, shift) * alpha + channel(background, shift) * below * (1 - alpha)) /
        out_alpha;
    result |= to_byte(mixed) << shift;
  }
  return result;
}

void fill_polygon(argb_image& image, const polygon& shape, uint32_t colour) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      int covered = 0;
      for (int sy = 0; sy < samples_per_side; ++sy) {
        for (int sx = 0; sx < samples_per_side; ++sx) {
          // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel each way; 8 hits of 16 give
          // a coverage of 0.5.
          const point p{x + (sx + 0.5) / samples_per_side, y + (sy + 0.5) / samples_per_side};
          covered += polygon_contains(shape, p);
        }
      }
      if (covered == 0) continue;
      uint32_t& pixel = image.pixels[static_cast<size_t>(y) * image.width + x];
      pixel = blend_over(pixel, colour, covered / double(samples_per_side * samples_per_side));
    }
  }
}
