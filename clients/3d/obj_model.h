// A wireframe read from a Wavefront OBJ text: its vertices ("v x y z", an optional w or colour
// after them) and the edges of its faces ("f a b c ...", each index possibly followed by
// /texture/normal parts, negative indices counting back from the last vertex). "#" starts a
// comment; other lines are ignored. Numbers are read strictly: a token that is not wholly a
// number leaves its line out. Capacities are fixed; what exceeds them is left out, and an edge
// shared by two faces is kept once.
#pragma once

#include <stdint.h>

struct obj_vertex {
  float x, y, z;
};

struct obj_edge {
  uint32_t a, b;  // vertex indices from 0
};

struct obj_model {
  static constexpr uint32_t most_vertices = 4096;
  static constexpr uint32_t most_edges = 8192;
  // Open addressing over the edges: each slot holds an edge's position + 1, or 0 when free. Twice
  // as many slots as edges keep the probes short.
  static constexpr uint32_t edge_slot_count = 2 * most_edges;
  obj_vertex vertices[most_vertices];
  uint32_t vertex_count;
  obj_edge edges[most_edges];
  uint32_t edge_count;
  uint32_t edge_slots[edge_slot_count];
};

// Why a model was refused, with the line (from 1) that made it so.
struct obj_refusal {
  const char* reason;  // nullptr: the model was read
  uint64_t line;
};

// Fills model (which the caller zeroed) from length bytes of OBJ text. A coordinate beyond the
// range of a float (1e39, 1e400, inf, nan) refuses the whole model: the model is left empty.
obj_refusal obj_parse(obj_model& model, const char* text, uint64_t length);

// Moves the model's centre to the origin and scales it so that every vertex lies within distance 1.
void obj_normalise(obj_model& model);
