#include "obj_model.h"

namespace {

constexpr uint32_t most_face_corners = 64;

struct reader {
  const char* at;
  const char* end;

  bool at_line_end() const { return at == end || *at == '\n' || *at == '\r'; }
  void skip_blanks() {
    while (at != end && (*at == ' ' || *at == '\t')) ++at;
  }
  void skip_line() {
    while (at != end && *at != '\n') ++at;
    if (at != end) ++at;
  }
  void skip_word() {
    while (!at_line_end() && *at != ' ' && *at != '\t') ++at;
  }
  bool word_is(const char* word) {
    const char* p = at;
    while (*word != '\0') {
      if (p == end || *p != *word) return false;
      ++p;
      ++word;
    }
    if (p != end && *p != ' ' && *p != '\t') return false;
    at = p;
    return true;
  }

  bool integer(int64_t& value) {
    skip_blanks();
    bool negative = false;
    if (at != end && (*at == '-' || *at == '+')) negative = *at++ == '-';
    if (at == end || *at < '0' || *at > '9') return false;
    value = 0;
    while (at != end && *at >= '0' && *at <= '9') {
      if (value < (int64_t{1} << 40)) value = value * 10 + (*at - '0');
      ++at;
    }
    if (negative) value = -value;
    return true;
  }

  bool number(float& value) {
    skip_blanks();
    bool negative = false;
    if (at != end && (*at == '-' || *at == '+')) negative = *at++ == '-';
    double result = 0;
    bool digits = false;
    while (at != end && *at >= '0' && *at <= '9') {
      result = result * 10 + (*at++ - '0');
      digits = true;
    }
    if (at != end && *at == '.') {
      ++at;
      for (double scale = 0.1; at != end && *at >= '0' && *at <= '9'; scale /= 10) {
        result += (*at++ - '0') * scale;
        digits = true;
      }
    }
    if (!digits) return false;
    if (at != end && (*at == 'e' || *at == 'E')) {
      ++at;
      int64_t exponent = 0;
      if (!integer(exponent)) return false;
      for (; exponent > 0 && exponent < 400; --exponent) result *= 10;
      for (; exponent < 0 && exponent > -400; ++exponent) result /= 10;
    }
    value = static_cast<float>(negative ? -result : result);
    return true;
  }
};

void add_edge(obj_model& model, uint32_t a, uint32_t b) {
  if (a == b) return;
  if (a > b) {
    const uint32_t t = a;
    a = b;
    b = t;
  }
  for (uint32_t i = 0; i < model.edge_count; ++i) {
    if (model.edges[i].a == a && model.edges[i].b == b) return;
  }
  if (model.edge_count < obj_model::most_edges) model.edges[model.edge_count++] = {a, b};
}

void read_vertex(obj_model& model, reader& in) {
  obj_vertex v{};
  if (in.number(v.x) && in.number(v.y) && in.number(v.z) &&
      model.vertex_count < obj_model::most_vertices) {
    model.vertices[model.vertex_count++] = v;
  }
}

void read_face(obj_model& model, reader& in) {
  uint32_t corners[most_face_corners];
  uint32_t count = 0;
  for (;;) {
    int64_t index = 0;
    if (!in.integer(index)) break;
    in.skip_word();  // the /texture/normal parts
    if (index < 0) index += model.vertex_count + 1;
    if (index < 1 || index > model.vertex_count) return;  // a face with a bad corner is left out
    if (count < most_face_corners) corners[count++] = static_cast<uint32_t>(index - 1);
  }
  for (uint32_t i = 0; count >= 2 && i < count; ++i) {
    add_edge(model, corners[i], corners[(i + 1) % count]);
  }
}

}  // namespace

void obj_parse(obj_model& model, const char* text, uint64_t length) {
  reader in{text, text + length};
  while (in.at != in.end) {
    in.skip_blanks();
    if (in.word_is("v")) {
      read_vertex(model, in);
    } else if (in.word_is("f")) {
      read_face(model, in);
    }
    in.skip_line();
  }
}

void obj_normalise(obj_model& model) {
  if (model.vertex_count == 0) return;
  obj_vertex low = model.vertices[0], high = model.vertices[0];
  for (uint32_t i = 1; i < model.vertex_count; ++i) {
    const obj_vertex& v = model.vertices[i];
    low = {v.x < low.x ? v.x : low.x, v.y < low.y ? v.y : low.y, v.z < low.z ? v.z : low.z};
    high = {v.x > high.x ? v.x : high.x, v.y > high.y ? v.y : high.y, v.z > high.z ? v.z : high.z};
  }
  const obj_vertex centre = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
  float largest = 0;
  for (uint32_t i = 0; i < model.vertex_count; ++i) {
    obj_vertex& v = model.vertices[i];
    v = {v.x - centre.x, v.y - centre.y, v.z - centre.z};
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (squared > largest) largest = squared;
  }
  if (largest <= 0) return;
  // The square root by Newton's method, to stay with what the system offers.
  float radius = largest > 1 ? largest : 1;
  for (int i = 0; i < 64; ++i) radius = (radius + largest / radius) / 2;
  for (uint32_t i = 0; i < model.vertex_count; ++i) {
    obj_vertex& v = model.vertices[i];
    v = {v.x / radius, v.y / radius, v.z / radius};
  }
}
