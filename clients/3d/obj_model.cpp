#include "obj_model.h"

#include <float.h>

#include <charconv>
#include <string_view>
#include <system_error>

namespace {

constexpr uint32_t most_face_corners = 64;
constexpr uint32_t edge_slot_bits = 14;
static_assert(obj_model::edge_slot_count == 1u << edge_slot_bits);

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// The blank-separated tokens of one line.
struct tokens {
  std::string_view rest;

  bool next(std::string_view& token) {
    size_t start = 0;
    while (start < rest.size() && blank(rest[start])) ++start;
    size_t stop = start;
    while (stop < rest.size() && !blank(rest[stop])) ++stop;
    token = rest.substr(start, stop - start);
    rest = rest.substr(stop);
    return !token.empty();
  }
};

enum class number { valid, malformed, out_of_range };

// The parser names a number too large and one too small for a double alike. The wider type tells
// them apart where it can; past its range too, the sign of the exponent does.
bool too_small(std::string_view token) {
  long double wide = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), wide);
  if (error == std::errc{}) return wide > -1 && wide < 1;
  const size_t exponent = token.find_first_of("eE");
  return exponent != std::string_view::npos && exponent + 1 < token.size() &&
         token[exponent + 1] == '-';
}

// A whole token as a decimal number: an optional sign ("+" too, as some writers put it), digits
// with an optional point, an optional exponent. "inf" and "nan" are numbers but not finite ones.
number read_number(std::string_view token, float& value) {
  if (!token.empty() && token[0] == '+') {
    token.remove_prefix(1);
    if (!token.empty() && token[0] == '-') return number::malformed;
  }
  double parsed = 0;
  const char* last = token.data() + token.size();
  const auto [end, error] = std::from_chars(token.data(), last, parsed, std::chars_format::general);
  if (end != last || token.empty()) return number::malformed;
  if (error == std::errc::result_out_of_range) {
    if (!too_small(token)) return number::out_of_range;
    parsed = 0;
  } else if (error != std::errc{}) {
    return number::malformed;
  }
  // Also false for a NaN.
  if (!(parsed >= -FLT_MAX && parsed <= FLT_MAX)) return number::out_of_range;
  value = static_cast<float>(parsed);
  return number::valid;
}

bool whole_integer(std::string_view token, int64_t& value) {
  const char* last = token.data() + token.size();
  const auto [end, error] = std::from_chars(token.data(), last, value);
  return error == std::errc{} && end == last && !token.empty();
}

// "v", "v/t", "v/t/n" or "v//n", each part an integer; the vertex index is the one used.
bool face_corner(std::string_view token, int64_t& index) {
  const size_t slash = token.find('/');
  if (!whole_integer(token.substr(0, slash), index)) return false;
  if (slash == std::string_view::npos) return true;
  const std::string_view rest = token.substr(slash + 1);
  const size_t second = rest.find('/');
  int64_t unused = 0;
  if (second == std::string_view::npos) return whole_integer(rest, unused);
  const std::string_view texture = rest.substr(0, second);
  return (texture.empty() || whole_integer(texture, unused)) &&
         whole_integer(rest.substr(second + 1), unused);
}

uint32_t edge_slot(uint32_t a, uint32_t b) {
  const uint64_t key = uint64_t{a} << 32 | b;
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15u) >> (64 - edge_slot_bits));
}

// The slots are never more than half full, so a probe always reaches a free one.
void add_edge(obj_model& model, uint32_t a, uint32_t b) {
  if (a == b) return;
  if (a > b) {
    const uint32_t t = a;
    a = b;
    b = t;
  }
  uint32_t slot = edge_slot(a, b);
  while (model.edge_slots[slot] != 0) {
    const obj_edge& edge = model.edges[model.edge_slots[slot] - 1];
    if (edge.a == a && edge.b == b) return;
    slot = (slot + 1) & (obj_model::edge_slot_count - 1);
  }
  if (model.edge_count == obj_model::most_edges) return;
  model.edges[model.edge_count] = {a, b};
  model.edge_slots[slot] = ++model.edge_count;
}

// False when a coordinate is out of range: the model is refused.
bool read_vertex(obj_model& model, tokens line) {
  float coordinates[3] = {};
  uint32_t count = 0;
  bool malformed = false;
  std::string_view token;
  // A fourth number (w) or three more (a colour) may follow; they are checked and not kept.
  while (line.next(token)) {
    float value = 0;
    switch (read_number(token, value)) {
      case number::out_of_range:
        return false;
      case number::malformed:
        malformed = true;
        break;
      case number::valid:
        if (count < 3) coordinates[count] = value;
        ++count;
        break;
    }
  }
  if (!malformed && count >= 3 && model.vertex_count < obj_model::most_vertices) {
    model.vertices[model.vertex_count++] = {coordinates[0], coordinates[1], coordinates[2]};
  }
  return true;
}

// A face with a corner that is not a vertex index, or names no vertex read, is left out.
void read_face(obj_model& model, tokens line) {
  uint32_t corners[most_face_corners];
  uint32_t count = 0;
  std::string_view token;
  while (line.next(token)) {
    int64_t index = 0;
    if (!face_corner(token, index)) return;
    if (index < 0) index += int64_t{model.vertex_count} + 1;
    if (index < 1 || index > model.vertex_count) return;
    if (count < most_face_corners) corners[count++] = static_cast<uint32_t>(index - 1);
  }
  for (uint32_t i = 0; count >= 2 && i < count; ++i) {
    add_edge(model, corners[i], corners[(i + 1) % count]);
  }
}

double coordinate(const obj_vertex& v, int axis) {
  return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

void empty(obj_model& model) {
  model.vertex_count = 0;
  model.edge_count = 0;
  for (uint32_t& slot : model.edge_slots) slot = 0;
}

}  // namespace

obj_refusal obj_parse(obj_model& model, const char* text, uint64_t length) {
  std::string_view rest(text, length);
  for (uint64_t line_number = 1; !rest.empty(); ++line_number) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    line = line.substr(0, line.find('#'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    tokens words{line};
    std::string_view keyword;
    if (!words.next(keyword)) continue;
    if (keyword == "v") {
      if (!read_vertex(model, words)) {
        empty(model);
        return {"a coordinate beyond the range of a float", line_number};
      }
    } else if (keyword == "f") {
      read_face(model, words);
    }
  }
  return {nullptr, 0};
}

void obj_normalise(obj_model& model) {
  if (model.vertex_count == 0) return;
  // In doubles: the coordinates are floats, so no difference or square below can overflow.
  double low[3], high[3];
  for (int axis = 0; axis < 3; ++axis) low[axis] = high[axis] = coordinate(model.vertices[0], axis);
  for (uint32_t i = 1; i < model.vertex_count; ++i) {
    for (int axis = 0; axis < 3; ++axis) {
      const double value = coordinate(model.vertices[i], axis);
      if (value < low[axis]) low[axis] = value;
      if (value > high[axis]) high[axis] = value;
    }
  }
  double centre[3], extent = 0;
  for (int axis = 0; axis < 3; ++axis) {
    centre[axis] = low[axis] / 2 + high[axis] / 2;
    const double half = high[axis] / 2 - low[axis] / 2;
    if (half > extent) extent = half;
  }
  if (extent <= 0) return;
  // Measured in units of the largest half extent, every squared distance lies within 3 and its
  // root, by Newton's method (to stay with what the system offers), within a few steps of 2.
  double largest = 0;
  for (uint32_t i = 0; i < model.vertex_count; ++i) {
    double squared = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const double d = (coordinate(model.vertices[i], axis) - centre[axis]) / extent;
      squared += d * d;
    }
    if (squared > largest) largest = squared;
  }
  double root = 2;
  for (int i = 0; i < 64; ++i) root = (root + largest / root) / 2;
  const double radius = root * extent;
  for (uint32_t i = 0; i < model.vertex_count; ++i) {
    obj_vertex& v = model.vertices[i];
    v = {static_cast<float>((v.x - centre[0]) / radius),
         static_cast<float>((v.y - centre[1]) / radius),
         static_cast<float>((v.z - centre[2]) / radius)};
  }
}
